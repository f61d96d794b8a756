// The panel's keyboard handling: Tab between its children and out at the ends, keys relayed between
// siblings, and unhandled keys passed up.
#include "vqframework/control/Panel.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationServices.h"

namespace VQ {

namespace {

// Tab navigation counts a control as a target if it can take focus itself or holds a child that
// can.
bool MayReceiveFocus(const RCPtr<LControl>& control)
{
    return control->CanTakeFocus() || control->HasFocusableChild();
}

} // namespace

LPanel::LPanel(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LPanel::~LPanel() = default;

// All three class names create an LPanel; the first failed registration ends the loop.
VQRESULT LPanel::RegisterCreateFunctions(LControlFactory& factory)
{
    for (const char16_t* className :
         {u"Framework.Panel", u"Framework.ScrollChannel", u"Framework.ComboSlider.DropDownPanel"})
        VQ_CHECK_RESULT(factory.RegisterControlCreateFunction(String(className), &LControl::Create<LPanel>));
    return S_OK;
}

VQRESULT LPanel::Initialize()
{
    const VQRESULT result = LScrollView::Initialize();
    // A failed base initialisation returns its own result, and a panel without a parent returns
    // before registering, so it never receives sibling keys.
    if (result < 0 || !m_parent)
        return result;
    m_panelHandler.Enable();
    // Without the registration the panel still works, only without its siblings' keys.
    try {
        // The handler is enabled before this call and stays enabled when the registration fails.
        VQ_CHECK_RESULT(m_panelHandler->RegisterHandler(&LPanel::OnSiblingKey, m_parent, SiblingKeyName, 0));
    } catch (const FailedResultException&) {
        return E_FAIL;
    }
    return S_OK;
}

void LPanel::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_panelHandler.Receive(sender, notification);
}

VQRESULT LPanel::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_panelHandler.Unregister(distributor, id);
}

VQRESULT LPanel::OnSiblingKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    // Only a payload of LSiblingKeyParam is handled; the panel's answer goes back in
    // sibling->result, and the handler returns S_FALSE either way.
    auto* sibling = notification ? dynamic_cast<LSiblingKeyParam*>(notification->GetPayload().Get()) : nullptr;
    if (!sibling)
        return S_FALSE;
    // This reference keeps the panel alive while the key is sent to its siblings.
    const RCPtr<LControl> self(this);
    sibling->result = SendSiblingKey(LKeyParam::Create(sibling->key, 1));
    return S_FALSE;
}

VQRESULT LPanel::KeyUnhandled(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // Siblings come first: any answer but S_FALSE counts as handled. Next comes the parent, with
    // this panel appended to the key's path.
    if (SendSiblingKey(param) != S_FALSE)
        return S_OK;
    if (const RCPtr<LControl> parent = m_parent) {
        param->path.Add(self);
        return parent->KeyUnhandled(param);
    }
    // At the top only the application's hot keys: the window's own are not asked on this path.
    IApplicationServices* application = GetApplicationServices();
    const RCPtr<LGlobalHotKeyManager> manager = application ? application->GetHotKeyManager() : nullptr;
    return manager ? manager->HandleKey(param) : S_FALSE;
}

VQRESULT LPanel::TabNavigate(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const uint32_t code = param->key.GetCode();
    const bool backward = (code & KeyCode::ShiftBit) != 0;
    // With Ctrl held, the children are not walked and the key goes straight to the parent.
    if (!(code & KeyCode::CtrlBit)) {
        const uint32_t pathCount = param->path.GetCount();
        // The last control on the path is the child the key came from; with an empty path the walk
        // starts from an empty control.
        RCPtr<LControl> start = pathCount ? param->path.GetAt(pathCount - 1) : RCPtr<LControl>();
        RCPtr<LControl> candidate = GetNextTabChild(start, backward);
        // Bounded for overrides of GetNextTabChild whose walk never comes round to start.
        for (uint32_t step = 0; candidate && candidate != start && step <= 2 * m_children.GetCount() + 1; ++step) {
            if (MayReceiveFocus(candidate)) {
                candidate->SetFocus(!backward);
                return S_OK;
            }
            // A start the walk passes over would never come round again.
            if (start && (!start->IsVisible(true) || !start->IsEnabled(true)))
                start = candidate;
            candidate = GetNextTabChild(candidate, backward);
        }
    }
    // When no child can take focus, the panel adds itself to the path and passes the key up; at
    // the top it returns S_FALSE.
    param->path.Add(self);
    if (const RCPtr<LControl> parent = m_parent)
        return parent->TabNavigate(param);
    return S_FALSE;
}

RCPtr<LControl> LPanel::GetNextTabChild(const RCPtr<LControl>& from, bool backward)
{
    const RCPtr<LControl> next = LControl::GetNextTabChild(from, backward);
    if (!m_parent || !next)
        return next;
    const int32_t i = GetChildIndex(from, ChildControlList::OrderTab);
    const int32_t j = GetChildIndex(next, ChildControlList::OrderTab);
    // Under a parent the walk does not wrap. For example, with children at tab indices 0, 1 and 2,
    // a forward step from 2 that yields index 0 gives an empty control, so Tab leaves the panel.
    if (backward ? j >= i : i >= j)
        return RCPtr<LControl>();
    return next;
}

} // namespace VQ
