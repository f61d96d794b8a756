#include "editor/ui/MainControl.h"

#include "devicecontrol/communication/DeviceCommunicationInterface.h"
#include "editor/ui/DeviceView.h"

namespace VQ {

LMainControl::LMainControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LMainControl::~LMainControl() = default;

VQRESULT LMainControl::Initialize()
{
    return LControl::Initialize();
}

int32_t LMainControl::AdjustWindowRect(RectT<double>&)
{
    return 0;
}

void LMainControl::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    LControl::Receive(sender, notification);
}

VQRESULT LMainControl::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return LControl::Unregister(distributor, id);
}

VQRESULT LMainControl::ReleaseCyclicReferences()
{
    return LControl::ReleaseCyclicReferences();
}

int32_t LMainControl::SetParamValue(const ParamDescriptor&, const Variant&)
{
    return E_NOTIMPL;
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

void LMainControl::ApplyParamChange(const ParamDescriptor&, const Variant&) {}

VQRESULT LMainControl::OnParamModuleStateChange(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return 1;
}

} // namespace VQ
