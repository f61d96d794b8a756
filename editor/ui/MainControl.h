// The root control of the editor's main window and the one place where the screen meets the engine:
// it routes every value the engine reports to the panel that shows it, and hands every value the user
// edits in a panel to the engine, unless it is the echo of a value being shown.
#pragma once

#include "devicecontrol/generatedcode/engine/inc/RootModuleInterface.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/storage/ParamValue.h"

class LDeviceView;

namespace VQ {

class LMainControl : public LControl, public IRootModule {
public:
    LMainControl(const RCPtr<LControl>& parent, const String& name);
    ~LMainControl() override;

    // LControl -----------------------------------------------------------------------------------------

    // Finds "viewDevice" (a runtime error without it), listens for the engine's changes, numbers the
    // UI tree from the engine's first id and switches device polling on.
    VQRESULT Initialize() override;
    // Switches device polling on again when the live control is rebuilt; leaves the rectangle.
    int32_t AdjustWindowRect(RectT<double>& rect) override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;
    VQRESULT ReleaseCyclicReferences() override;

    // IRootModule --------------------------------------------------------------------------------------

    // A panel's edited value, forwarded to the engine unless its id and key are those being applied.
    int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value) override;
    using IRootModule::GetDevice;
    // The device view; empty before Initialize.
    RCPtr<IDevice> GetDevice() override;
    // The UI tree has none.
    RCPtr<LDeviceCommunicationInterface> GetDeviceCommunication() override;
    void ParamValueChanged(const ParamDescriptor& descriptor, const Variant& value) override;

    // Shows one value in the panel of its id (id -2 re-reads the remote devices; -8 shows nothing). A panel
    // that throws on its value leaves it unshown.
    void ApplyParamChange(const ParamDescriptor& descriptor, const Variant& value);

private:
    // "NID_PARAM_MODULE_STATE_CHANGE": one value or a list of them, applied in order (list entries whose
    // id is not a 32-bit integer skipped); returns 1.
    VQRESULT OnParamModuleStateChange(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification);
    // Asks the engine for the remote devices; when it cannot tell, says so and asks the program to end,
    // once: afterwards it asks nothing more.
    void ReadRemoteDevices();

    LControlHandlers<LMainControl, LControl, HandlerFalse::PassesOn> m_handlers{this};
    // The value ApplyParamChange is showing; id -1 outside it.
    ParamDescriptor m_appliedParam;
    RCPtr<LDeviceView> m_deviceView;
    // Set once the program has been asked to end for want of the remote devices.
    bool m_exitRequested = false;
};

} // namespace VQ
