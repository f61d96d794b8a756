#include "editor/ui/MainControl.h"

#include "devicecontrol/communication/DeviceCommunicationInterface.h"
#include "devicecontrol/generatedcode/engine/src/EngineNotificationNames.h"
#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/ui/DeviceView.h"
#include "vqframework/services/ApplicationNotificationNames.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/services/MessageBoxStyles.h"

#include <stdexcept>

namespace VQ {

namespace {

// The engine's request to read the remote-device list again.
constexpr int32_t RemoteDeviceListParam = -2;
constexpr int32_t IgnoredSpecialParam = -8;

} // namespace

LMainControl::LMainControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LMainControl::~LMainControl() = default;

VQRESULT LMainControl::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    if (Failed(result))
        return result;
    m_handlers.Enable();
    m_deviceView = RCPtr<LDeviceView>(dynamic_cast<LDeviceView*>(FindChild(String(u"viewDevice")).Get()));
    if (!m_deviceView)
        VQ_THROW_DETAIL(std::runtime_error, "Null Pointer : LMainControl couldn't find viewDevice");
    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LMainControl::OnParamModuleStateChange, GetNotificationCenter(),
                                                ParamModuleStateChangeName, 0));
    const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance();
    // The UI tree takes the engine's numbering, so that an id finds its panel as it finds its module.
    IRootModule::SetFirstParamID(nullptr, engine ? engine->GetFirstParamID() : 0, 0);
    if (engine)
        (void)engine->EnableDevicePolling(true);
    return result;
}

int32_t LMainControl::AdjustWindowRect(RectT<double>&)
{
    if (const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance())
        (void)engine->EnableDevicePolling(true);
    return 0;
}

void LMainControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LMainControl::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

VQRESULT LMainControl::ReleaseCyclicReferences()
{
    // The view is also a child; holding it here would keep the tree alive past its release.
    m_deviceView.Release();
    return LControl::ReleaseCyclicReferences();
}

int32_t LMainControl::SetParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    // A panel rebuilds its value after each of its controls is set; while a value is being shown
    // those partial values are echoes, not edits.
    if (descriptor.id == m_appliedParam.id && descriptor.key == m_appliedParam.key)
        return S_FALSE;
    const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance();
    return engine ? engine->SetParamValue(descriptor, value) : E_FAIL;
}

RCPtr<IDevice> LMainControl::GetDevice()
{
    return RCPtr<IDevice>(m_deviceView.Get());
}

RCPtr<LDeviceCommunicationInterface> LMainControl::GetDeviceCommunication()
{
    return RCPtr<LDeviceCommunicationInterface>();
}

void LMainControl::ParamValueChanged(const ParamDescriptor&, const Variant&) {}

void LMainControl::ApplyParamChange(const ParamDescriptor& descriptor, const Variant& value)
{
    m_appliedParam = descriptor;
    // Reset however the panel's update ends.
    struct Reset {
        ParamDescriptor& applied;
        ~Reset() { applied = ParamDescriptor(); }
    } reset{m_appliedParam};

    if (descriptor.id == RemoteDeviceListParam) {
        if (value.GetType() == Variant::TypeEmpty)
            ReadRemoteDevices();
        return;
    }
    if (descriptor.id == IgnoredSpecialParam || value.GetType() == Variant::TypeEmpty)
        return;
    const RCPtr<LParameterizedModule> module = IRootModule::GetModule(descriptor.id);
    if (!module)
        return;
    try {
        (void)module->SetParamValueLocal(m_appliedParam, value, true);
    } catch (const std::exception&) {
        // One panel failing on its value costs that value only; the engine's other values still show.
    }
}

void LMainControl::ReadRemoteDevices()
{
    // The program is already on its way out; the user has been told.
    if (m_exitRequested)
        return;
    const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance();
    Array<Variant> devices;
    if (engine && Succeeded(engine->GetRemoteDevices(devices)))
        return;
    // Without the list the program cannot tell which controllers it talks to.
    IApplicationServices* services = GetApplicationServices();
    if (services)
        (void)services->ShowMessageBox(GetString(String(u"HARDWARE_CONFIG_ERROR_TITLE")),
                                       GetString(String(u"HARDWARE_CONFIG_ERROR_MESSAGE")),
                                       MessageBoxStyle::IconError);
    m_exitRequested = true;
    if (const RCPtr<LNotificationCenter>& center = GetNotificationCenter())
        (void)center->Post(AppExitRequestName, nullptr);
}

VQRESULT LMainControl::OnParamModuleStateChange(const RCPtr<LNotificationDistributor>&,
                                                const RCPtr<LNotification>& notification)
{
    const RCPtr<LRefCountedObject> payload = notification ? notification->GetPayload() : nullptr;
    if (const RCPtr<ParamChangePair> change = RCPtrDynamicCast<ParamChangePair>(payload)) {
        ApplyParamChange(change->key, change->value);
    } else if (const RCPtr<ParamValuesWrapper> list = RCPtrDynamicCast<ParamValuesWrapper>(payload)) {
        ParamValues::Reader reader(*list);
        ParamDescriptor descriptor;
        Variant value;
        for (int32_t result; (result = reader.Next(value, descriptor.id, descriptor.key)) != -4;) {
            // A malformed entry, or one whose id is not a number, is skipped; the rest still applies.
            if (result == 0 && reader.GetIdItem().GetType() == Variant::TypeInt32)
                ApplyParamChange(descriptor, value);
        }
    }
    return 1;
}

} // namespace VQ
