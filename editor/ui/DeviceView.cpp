#include "editor/ui/DeviceView.h"

#include "editor/preset/PresetManager.h"
#include "vqframework/system/FileDialog.h"

using namespace VQ;

namespace {

template <class T> RCPtr<T> ChildAs(const LControl& view, const char16_t* name)
{
    return RCPtr<T>(dynamic_cast<T*>(view.FindChild(LControl::String(name)).Get()));
}

} // namespace

LDeviceView::LDeviceView(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LDeviceView::~LDeviceView() = default;

VQRESULT LDeviceView::Initialize()
{
    return LControl::Initialize();
}

void LDeviceView::RegisterRootWindowHandlers()
{
    LControl::RegisterRootWindowHandlers();
}

VQRESULT LDeviceView::GetMenuItemState(const RCPtr<LMenuDescriptor>&, int32_t, const String&, LMenuItemInfo&)
{
    return S_OK;
}

void LDeviceView::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    LControl::Receive(sender, notification);
}

VQRESULT LDeviceView::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return LControl::Unregister(distributor, id);
}

RCPtr<LStatusView> LDeviceView::GetStatusView()
{
    return m_statusView;
}

LDeviceView::String LDeviceView::GetPresetFileExtension()
{
    return String(u"rkt4");
}

LDeviceView::String LDeviceView::GetPresetFileFilter(int32_t)
{
    return String();
}

LDeviceView::String LDeviceView::GetPresetFileDefaultExtension()
{
    return String();
}

VQRESULT LDeviceView::LoadPreset()
{
    return E_NOTIMPL;
}

VQRESULT LDeviceView::SavePreset()
{
    return E_NOTIMPL;
}

VQRESULT LDeviceView::ShowSavePresetDialog(String&)
{
    return E_NOTIMPL;
}

VQRESULT LDeviceView::ShowOpenPresetDialog(String&)
{
    return E_NOTIMPL;
}

RCPtr<IMidiChannel> LDeviceView::GetMidiChannel()
{
    return ChildAs<IMidiChannel>(*this, u"midiChannel");
}

RCPtr<IPadBank> LDeviceView::GetPadBank()
{
    return ChildAs<IPadBank>(*this, u"padBank1");
}

RCPtr<IKnobBank> LDeviceView::GetKnobBank()
{
    return ChildAs<IKnobBank>(*this, u"knobBank1");
}

VQRESULT LDeviceView::ReleaseCyclicReferences()
{
    return LControl::ReleaseCyclicReferences();
}
