// The image of the controller in the main window: the UI tree's device module, which hands out the
// MIDI channel panel and the two banks, and the carrier of the editor's commands (the program bank's
// get and send buttons, the main menu's entries, opening and saving program files).
#pragma once

#include "devicecontrol/generatedcode/engine/inc/RootModuleInterface.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/notification/NotificationHandler.h"

#include <span>

namespace VQ {
class LFileDialog;
class LPresetManager;
} // namespace VQ

// Handed out by the device view; nothing uses it yet.
class LStatusView : public virtual VQ::LRefCountedObject {
public:
    static VQ::RCPtr<LStatusView> Create() { return VQ::RCPtr<LStatusView>(new LStatusView()); }

private:
    LStatusView() = default;
};

class LDeviceView : public VQ::LControl, public VQ::IDevice {
public:
    LDeviceView(const VQ::RCPtr<VQ::LControl>& parent, const String& name);
    ~LDeviceView() override;

    // LControl -----------------------------------------------------------------------------------------

    VQ::VQRESULT Initialize() override;
    // The menu entries' and the hot keys' requests, registered when the view is attached to its window.
    void RegisterRootWindowHandlers() override;
    // Taken back when the view's tree leaves its window, so that the closed view answers nothing.
    void UnregisterRootWindowHandlers() override;
    // 0 for every entry, leaving the state its menu descriptor gives.
    VQ::VQRESULT GetMenuItemState(const VQ::RCPtr<VQ::LMenuDescriptor>& menu, int32_t index, const String& command,
                                  VQ::LMenuItemInfo& info) override;
    void Receive(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                 const VQ::RCPtr<VQ::LNotification>& notification) override;
    VQ::VQRESULT Unregister(const VQ::RCPtr<VQ::LNotificationDistributor>& distributor, const char16_t* id) override;

    // The device view's own operations ---------------------------------------------------------------

    virtual VQ::RCPtr<LStatusView> GetStatusView();
    // The manager that loads and saves the view's program files; null before Initialize.
    const VQ::RCPtr<VQ::LPresetManager>& GetPresetManager() const { return m_presetManager; }
    // "rkt4".
    virtual String GetPresetFileExtension();
    // "RKT4 Editor (*.rkt4)|*.rkt4|All Files (*.*)|*.*" with the application's texts; the flag (1 for
    // the open dialog, 0 for the save dialog) changes nothing.
    virtual String GetPresetFileFilter(int32_t flag);
    // "*.rkt4".
    virtual String GetPresetFileDefaultExtension();
    // Asks for a program file and loads it into the engine, telling the user when it cannot be
    // loaded. The dialog's negative result when cancelled, else the load result.
    virtual VQ::VQRESULT LoadPreset();
    // Asks where to save the engine's program and writes it there, telling the user when it cannot.
    // The dialog's negative result when cancelled, else the save result.
    virtual VQ::VQRESULT SavePreset();
    // The file dialogs; 0 with the chosen path, negative when cancelled.
    virtual VQ::VQRESULT ShowSavePresetDialog(String& path);
    virtual VQ::VQRESULT ShowOpenPresetDialog(String& path);

    // IDevice: the children "midiChannel", "padBank1" and "knobBank1"; empty when missing or of
    // another kind.
    using VQ::IDevice::GetKnobBank;
    using VQ::IDevice::GetMidiChannel;
    using VQ::IDevice::GetPadBank;
    VQ::RCPtr<VQ::IMidiChannel> GetMidiChannel() override;
    VQ::RCPtr<VQ::IPadBank> GetPadBank() override;
    VQ::RCPtr<VQ::IKnobBank> GetKnobBank() override;

    VQ::VQRESULT ReleaseCyclicReferences() override;

private:
    using Handler = VQ::LNotificationHandler<LDeviceView>::Handler;
    struct MenuRequest {
        const char16_t* id;
        Handler handler;
    };

    // The requests the view answers for its root window.
    static std::span<const MenuRequest> RootWindowRequests();

    // A program-bank button's click or a menu entry's request for one program; each returns 1.
    template <int32_t Program>
    VQ::VQRESULT OnGetPreset(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                             const VQ::RCPtr<VQ::LNotification>& notification);
    template <int32_t Program>
    VQ::VQRESULT OnSendPreset(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                              const VQ::RCPtr<VQ::LNotification>& notification);
    // The menu's and the hot keys' file requests, exit and About; each returns 1.
    VQ::VQRESULT OnLoadPresetRequest(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                                     const VQ::RCPtr<VQ::LNotification>& notification);
    VQ::VQRESULT OnSavePresetRequest(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                                     const VQ::RCPtr<VQ::LNotification>& notification);
    VQ::VQRESULT OnExitRequest(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                               const VQ::RCPtr<VQ::LNotification>& notification);
    VQ::VQRESULT OnAboutRequest(const VQ::RCPtr<VQ::LNotificationDistributor>& sender,
                                const VQ::RCPtr<VQ::LNotification>& notification);

    // Gives the main menu the view's updater when the view sits in the main control.
    void AttachMainMenu();

    VQ::LControlHandlers<LDeviceView, VQ::LControl, VQ::HandlerFalse::PassesOn> m_handlers{this};
    VQ::RCPtr<LStatusView> m_statusView;
    VQ::RCPtr<VQ::LPresetManager> m_presetManager;
    VQ::RCPtr<VQ::LFileDialog> m_fileDialog;
};
