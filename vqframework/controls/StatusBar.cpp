#include "vqframework/controls/StatusBar.h"

#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Label.h"
#include "vqframework/storage/Holder.h"

namespace VQ {

namespace status_bar {

using TextObject = LWrapperStringable<LControl::String, &StringToString, LTaggableObject>;

constexpr char16_t SetTextId[] = u"NID_SET_STATUS_TEXT";

} // namespace status_bar

LStatusBar::LStatusBar(const RCPtr<LControl>& parent, const String& name)
    : LControl(parent, name), m_textQueue(new LNotificationQueue())
{
}

LStatusBar::~LStatusBar() = default;

VQRESULT LStatusBar::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.StatusBar"), &LControl::Create<LStatusBar>);
}

VQRESULT LStatusBar::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    m_label = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChild(String(u"label1")).Get()));
    if (m_label)
        m_defaultText = m_label->GetString(String(u"LABEL"));
    if (!m_handlers.IsEnabled())
        m_handlers.Enable();
    // Without its label the bar has nowhere to show a text: its queue stays unbound, so that posts
    // are refused rather than accepted and dropped.
    if (m_label && !m_queueBound) {
        const RCPtr<LNotificationDistributor> self(this);
        (void)m_handlers->RegisterHandler(&LStatusBar::OnSetStatusText, self, status_bar::SetTextId,
                                          NotificationFlagCoalesce);
        if (m_textQueue->SetDistributor(self) == S_OK) {
            m_queueBound = true;
            AddCyclicReferences(1);
        }
    }
    // Timed, with no time of its own: a post wakes the loop and keeps it ticking until drained, so the
    // loop need not tick for the bar otherwise.
    RequestTimedIdle();
    return result;
}

VQRESULT LStatusBar::ApplyCreateParams()
{
    const VQRESULT result = LControl::ApplyCreateParams();
    SetNotFocusable(true);
    return result;
}

VQRESULT LStatusBar::OnCreated()
{
    const VQRESULT result = LControl::OnCreated();
    SetNotFocusable(true);
    return result;
}

void LStatusBar::OnIdle()
{
    (void)m_textQueue->ProcessNotifications(false);
}

VQRESULT LStatusBar::SetStatusText(const String& text)
{
    return m_textQueue->Post(LNotification::Create(status_bar::SetTextId, status_bar::TextObject::Create(text)));
}

VQRESULT LStatusBar::SetStatusTextImmediate(const String& text)
{
    if (!m_label)
        return E_FAIL;
    // Texts posted earlier go first, so that none of them overwrites this one at the next pass.
    (void)m_textQueue->ProcessNotifications(false);
    m_label->SetText(text);
    if (const RCPtr<LRootWindow> window = GetRootWindow())
        window->Redraw();
    return S_OK;
}

VQRESULT LStatusBar::OnSetStatusText(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const RCPtr<status_bar::TextObject> text = RCPtrDynamicCast<status_bar::TextObject>(notification->GetPayload());
    if (m_label && text)
        m_label->SetText(*text);
    return 1;
}

void LStatusBar::LetGoOfQueue()
{
    // Uncounted before the queue lets go of the bar, so that this release is not taken for the last
    // outside one.
    if (m_queueBound) {
        m_queueBound = false;
        AddCyclicReferences(-1);
    }
    m_textQueue->Shutdown();
}

VQRESULT LStatusBar::Close()
{
    // Held: the queue and the parent's list may hold the last references.
    const RCPtr<LControl> self(this);
    LetGoOfQueue();
    return LControl::Close();
}

VQRESULT LStatusBar::ReleaseCyclicReferences()
{
    LetGoOfQueue();
    return LControl::ReleaseCyclicReferences();
}

void LStatusBar::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LStatusBar::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
