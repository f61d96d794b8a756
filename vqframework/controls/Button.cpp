// The button: looks by state, value on click, radio groups, auto-repeat and simulated clicks, all
// timed on idle ticks against the application's seconds clock.
#include "vqframework/controls/Button.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/IdleTiming.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationServices.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace VQ {

namespace {

constexpr uint32_t ButtonOverOrHighlightedBit = 0x1000;
constexpr uint32_t ButtonLeftDownBit = 0x10;
constexpr uint32_t ButtonCapturedBit = 0x8;

// Enter without modifiers, pressed.
constexpr uint32_t ButtonEnterKey = 0x200d0000;

// A create parameter's text, lower-cased, is "true"; absent or anything else is false.
bool ButtonParamIsTrue(const RCPtr<LStringTable>& params, std::u16string_view id, bool& present)
{
    LControl::String text;
    // present is set whatever the text says, so the caller can tell an explicit "false" from a
    // missing key and leave the flag's current value alone when the key is missing.
    present = params->GetString(id, text);
    return present && text.ToLower() == LControl::String(u"true");
}

} // namespace

LButton::LButton(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LButton::~LButton() = default;

VQRESULT LButton::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.Button"), &LControl::Create<LButton>);
}

VQRESULT LButton::Initialize()
{
    // A failing base result, which is negative, returns before the handler table is enabled or any
    // create parameter is read.
    const VQRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    m_handlers.Enable();
    VQ_CHECK_RESULT(AddButtonHandlers());
    try {
        // Without a descriptor or create parameters, both flags keep their defaults. For example,
        // "IS_RADIO" given as "TRUE" sets radio, "no" clears it, and no key leaves it unchanged.
        if (const RCPtr<LStringTable> params = m_descriptor ? m_descriptor->GetCreateParams() : RCPtr<LStringTable>()) {
            bool present = false;
            const bool autoValueSet = ButtonParamIsTrue(params, u"AUTO_VALUE_SET", present);
            if (present)
                SetAutoValueSet(autoValueSet);
            const bool isRadio = ButtonParamIsTrue(params, u"IS_RADIO", present);
            if (present)
                SetIsRadio(isRadio);
        }
    } catch (const std::runtime_error&) {
        return result;
    }
    return S_OK;
}

VQRESULT LButton::AddButtonHandlers()
{
    // Sent straight to the button by its owner (a numeric field's arrow keys), without a sender.
    return m_handlers->AddHandler(&LButton::OnSimulateClick, SimulateClickName);
}

void LButton::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_handlers.Receive(sender, notification);
}

VQRESULT LButton::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

VQRESULT LButton::OnSimulateClick(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (IsEnabled(true))
        SimulateClick();
    return S_OK;
}

VQRESULT LButton::SetAutoValueSet(bool autoValueSet)
{
    m_autoValueSet = autoValueSet;
    return S_OK;
}

VQRESULT LButton::SetIsRadio(bool isRadio)
{
    m_isRadio = isRadio;
    return S_OK;
}

bool LButton::SetChecked(bool checked)
{
    // Held because SetValue may reach listeners that drop other references. The return reads the
    // value after those listeners have run.
    const RCPtr<LControl> self(this);
    SetValue(checked ? 1.0 : 0.0);
    return IsChecked();
}

void LButton::SetAutoRepeat(bool autoRepeat)
{
    m_autoRepeat = autoRepeat;
    m_isRepeating = false;
    ReleaseIdleWhenDone();
}

VQRESULT LButton::UpdateLook()
{
    // The pressed look of a simulated click stays until OnIdle clears the flag and calls
    // UpdateLook again.
    if (m_ignoresPointer || m_isSimulatingClick)
        return S_OK;
    // Worked looks: enabled, checked, focused and hovered gives 1 + 7 + 3 = 11, and pressed the
    // same way gives 12. Disabled gives 6 or 13, whatever the hover or focus.
    int32_t look = 0;
    if (!IsEnabled(true)) {
        look = IsChecked() ? LookCheckedDisabled : LookDisabled;
    } else {
        if (m_captured && m_leftDrag)
            look = (m_mouseOver || m_keepsPressedLookOutside) ? LookPressed : LookHover;
        else
            look = (m_mouseOver && !m_captured) ? LookHover : LookNormal;
        if (IsChecked())
            look += LookCheckedOffset;
        if (m_hasFocus)
            look += LookFocusedOffset;
    }
    SelectLook(look);
    return S_OK;
}

void LButton::OnValueChanged()
{
    // A sibling's listener may drop the last other reference to this button.
    const RCPtr<LControl> self(this);
    // Only a radio button turning checked clears the group. A sibling set to 0 is unchecked, so
    // its own value change never clears the group again.
    if (m_isRadio && IsChecked() && m_parent) {
        const RCPtr<LControl> parent = m_parent;
        // A snapshot: a sibling's value change may reach receivers that change the children.
        std::vector<RCPtr<LControl>> siblings;
        const ChildControlList& children = parent->GetChildren();
        for (uint32_t i = children.GetCount(); i-- > 0;)
            siblings.push_back(children.GetAt(i, ChildControlList::OrderInsertion));
        for (const RCPtr<LControl>& sibling : siblings) {
            auto* button = dynamic_cast<LButton*>(sibling.Get());
            // Every radio LButton under the same parent belongs to one group. Other controls and
            // non-radio buttons keep their values.
            if (button && button != this && button->m_isRadio)
                button->SetValue(0.0);
        }
    }
    UpdateLook();
}

void LButton::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    if (m_autoRepeat && param) {
        const uint32_t previous = param->previousConditions;
        const uint32_t current = param->currentConditions;
        // Example: previous 0x1008 and current 0x1018 give turnedOn 0x10 and turnedOff 0, so only
        // the left-down bit acts.
        const uint32_t turnedOn = current & ~previous;
        const uint32_t turnedOff = previous & ~current;
        // The pointer's return restarts the countdown from now, so the time left carries over.
        if (turnedOn & ButtonOverOrHighlightedBit)
            m_lastRepeatTick = GetApplicationTimeSeconds();
        // Not an else: a press may come in the same change as the hover, where the platform sends
        // no move before it.
        if ((turnedOn & ButtonLeftDownBit) && IsEnabled(true) && !m_isRepeating) {
            // The first repeat goes out at once. OnIdle sends the next one after m_repeatDelay
            // (0.3 s), then one every m_repeatInterval (0.1 s).
            m_isRepeating = true;
            HoldIdle();
            m_lastRepeatTick = GetApplicationTimeSeconds();
            m_timeToNextRepeat = m_repeatDelay;
            Send(LNotification::Create(ButtonAutoRepeatName));
        } else if ((turnedOff & ButtonCapturedBit) && m_isRepeating) {
            m_isRepeating = false;
            ReleaseIdleWhenDone();
        }
    }
    UpdateLook();
}

void LButton::SetEnabled(bool enabled)
{
    LControl::SetEnabled(enabled);
    UpdateLook();
}

void LButton::LeftClickAction(const RCPtr<LMouseButtonParam>&)
{
    // With automatic setting off, the click leaves the value to the button's listeners. Otherwise
    // a checked check box goes to 0, an unchecked one to 1, and a radio button always to 1.
    if (!m_autoValueSet)
        return;
    // A radio button is never unchecked by its own click.
    SetValue(IsChecked() && !m_isRadio ? 0.0 : 1.0);
}

bool LButton::ContainsPoint(const PointT<int32_t>& point)
{
    return !m_ignoresPointer && LControl::ContainsPoint(point);
}

VQRESULT LButton::OnKey(const RCPtr<LKeyParam>& param)
{
    if (param && param->key.GetCode() == ButtonEnterKey) {
        SimulateClick();
        return S_OK;
    }
    return LControl::OnKey(param);
}

void LButton::SimulateClick()
{
    const RCPtr<LControl> self(this);
    // A second request during a running one completes the first click now, so each request gives
    // exactly one click. The timer and the pressed look then restart.
    if (m_isSimulatingClick)
        CompleteSimulatedClick();
    m_isSimulatingClick = true;
    SetFocus(true);
    HoldIdle();
    m_simulatedClickStart = GetApplicationTimeSeconds();
    // The pressed look is 2, or 9 when checked. The focus offset is left out even though the
    // button has just taken the focus.
    SelectLook(IsChecked() ? LookCheckedOffset + LookPressed : LookPressed);
    Invalidate({0, 0, m_rect.width, m_rect.height}, m_layout ? m_layout->ClipToParent : true);
}

void LButton::CompleteSimulatedClick()
{
    if (!IsEnabled(true))
        return;
    if (m_autoRepeat)
        Send(LNotification::Create(ButtonAutoRepeatName));
    const RCPtr<LRootWindow> window = GetRootWindow();
    LeftClick(LMouseButtonParam::Create(1, {0, 0}, 0, 0, window ? window->GetMouseButtons() : 0, 0));
}

void LButton::OnIdle()
{
    const RCPtr<LControl> self(this);
    const double now = GetApplicationTimeSeconds();
    // Example: with a 0.15 s duration, the click ends once more than 0.15 minus IdleTimeTolerance
    // has passed, so a tick that arrives slightly early still ends it.
    if (m_isSimulatingClick && now - m_simulatedClickStart > m_simulatedClickDuration - IdleTimeTolerance) {
        // Cleared before the click, so a listener's SimulateClick starts a new click instead of
        // completing this one a second time.
        m_isSimulatingClick = false;
        ReleaseIdleWhenDone();
        m_simulatedClickStart = 0;
        UpdateLook();
        CompleteSimulatedClick();
    }
    // Repeats pause while the pointer is off the button, and the time away is not counted.
    // Example: a 0.3 delay with ticks 0.1 apart falls to 0.2, then 0.1, then about 0, which sends
    // a repeat and resets the countdown to 0.1.
    if (m_isRepeating && m_mouseOver && IsEnabled(true)) {
        m_timeToNextRepeat -= now - m_lastRepeatTick;
        m_lastRepeatTick = now;
        if (m_timeToNextRepeat < IdleTimeTolerance) {
            m_timeToNextRepeat = m_repeatInterval;
            Send(LNotification::Create(ButtonAutoRepeatName));
        }
    }
}

VQRESULT LButton::Close()
{
    // The base drops every idle request the button holds.
    m_isRepeating = false;
    m_isSimulatingClick = false;
    m_simulatedClickStart = 0;
    m_idleHeld = false;
    return LControl::Close();
}

void LButton::HoldIdle()
{
    if (m_idleHeld)
        return;
    m_idleHeld = Succeeded(RequestIdle());
}

void LButton::ReleaseIdleWhenDone()
{
    if (!m_idleHeld || m_isRepeating || m_isSimulatingClick)
        return;
    m_idleHeld = false;
    ReleaseIdle();
}

LControl::String LButton::GetTooltipText()
{
    return IsTextClipped() ? m_text : LControl::GetTooltipText();
}

} // namespace VQ
