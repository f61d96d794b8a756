// The knob: frames chosen by the value, a linear drag with a diagonal filter and a fine mode under
// Ctrl, a radial drag following the pointer's angle, and the arrow keys and the wheel.
#include "vqframework/controls/Knob.h"

#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controlbase/VisualPart.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/storage/Holder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace VQ {

namespace {

constexpr uint32_t KnobHasFocusBit = 0x1;
constexpr uint32_t KnobLeftDragBit = 0x80;
constexpr uint32_t KnobEnabledBit = 0x400;
constexpr uint32_t KnobControlKey = 0x11;

double KnobRound(double value)
{
    return std::signbit(value) ? std::trunc(value - 0.5) : std::trunc(value + 0.5);
}

// Into 0..360 in one step: a loop of whole turns would never end for a huge angle. An angle that is
// not finite has no direction and counts as 0.
double KnobNormalizeAngle(double angle)
{
    if (!std::isfinite(angle))
        return 0;
    double normalized = std::fmod(angle, 360.0);
    if (normalized < 0)
        normalized += 360.0;
    // A tiny negative angle comes back as 360 itself.
    return normalized >= 360.0 ? 0.0 : normalized;
}

double KnobParamNumber(const RCPtr<LStringTable>& params, const char16_t* id)
{
    LControl::String text;
    return params->GetString(id, text) ? text.ToDouble() : 0.0;
}

} // namespace

LKnob::LKnob(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LKnob::~LKnob() = default;

VQRESULT LKnob::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.Knob"), &LControl::Create<LKnob>);
}

VQRESULT LKnob::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    if (const RCPtr<LStringTable> params = m_descriptor ? m_descriptor->GetCreateParams() : RCPtr<LStringTable>()) {
        String text;
        if (params->GetString(u"LINEAR_GESTURE_FULL_RANGE", text))
            m_linearFullRange = text.ToInt();
        m_startAngle = KnobParamNumber(params, u"RADIAL_GESTURE_START_ANGLE");
        m_endAngle = KnobParamNumber(params, u"RADIAL_GESTURE_END_ANGLE");
        m_fineMultiplier = KnobParamNumber(params, u"FINE_ADJUST_MULTIPLIER");
    }
    // A range of one pixel has no steps; such a range is derived from the frames instead.
    if (m_linearFullRange < 2)
        m_linearFullRange = 0;
    if (!std::isfinite(m_startAngle))
        m_startAngle = 0;
    if (!std::isfinite(m_endAngle))
        m_endAngle = 0;
    m_radial = (m_startAngle != 0 || m_endAngle != 0) ? 1 : 0;
    m_startAngle = KnobNormalizeAngle(m_startAngle);
    m_endAngle = KnobNormalizeAngle(m_endAngle);
    // A negative multiplier would turn the fine gesture backwards.
    if (!(m_fineMultiplier > 0) || !std::isfinite(m_fineMultiplier))
        m_fineMultiplier = 0.25;
    (void)SetRange(0, 127, 0);
    return result;
}

VQRESULT LKnob::OnCreated()
{
    const VQRESULT result = LControl::OnCreated();
    const uint32_t lookCount = GetLookCount();
    uint32_t frames = 0;
    while (frames < lookCount && GetLook(int32_t(frames)))
        ++frames;
    m_frameCount = frames;

    m_focusLookIndex = -1;
    m_disabledLookIndex = -1;
    const int32_t n = int32_t(frames);
    if (uint32_t(n + 1) < lookCount && GetLook(n + 1))
        m_focusLookIndex = n + 1;
    if (uint32_t(n + 2) < lookCount && GetLook(n + 2))
        m_disabledLookIndex = n + 2;
    if (const int32_t source = FrameImageSource(GetConditions()); source >= 0)
        SwapFrameImages(source);

    // Every frame gets the same whole number of pixels; without frames the range is the default. A
    // rebuild from a skin with another strip derives it again.
    if (!m_radial && (m_linearFullRange == 0 || m_linearRangeDerived)) {
        m_linearRangeDerived = true;
        // At least a pixel a frame: a long strip would otherwise round to a range of 0.
        m_linearFullRange = frames ? int32_t(double(frames) * std::max(1.0, KnobRound(128.0 / double(frames)))) : 128;
    }

    if (GetLook(-1)) {
        const RectT<double> client = GetLookClientRect(-1);
        m_center = {int32_t(client.x + client.width * 0.5), int32_t(client.y + client.height * 0.5)};
    } else {
        m_center = {int32_t(m_rect.width * 0.5), int32_t(m_rect.height * 0.5)};
    }
    OnValueChanged();
    return result;
}

void LKnob::SwapFrameImages(int32_t source)
{
    RCPtr<LBitmap> bitmap;
    ResizeType resizeType{};
    if (source >= 0) {
        if (const RCPtr<LLook>& look = GetLook(source); look && look->GetClientPart()) {
            bitmap = look->GetClientPart()->GetBitmap();
            resizeType = look->GetClientPart()->GetResizeType();
        }
    }
    for (int32_t frame = int32_t(m_frameCount) - 1; frame >= 0; --frame)
        (void)SetLookImage(bitmap, resizeType, true, frame);
}

double LKnob::SetValue(double normalized)
{
    if (GetConditions() & KnobLeftDragBit) {
        m_pendingValue = normalized;
        return m_value;
    }
    return LControl::SetValue(normalized);
}

void LKnob::OnValueChanged()
{
    LControl::OnValueChanged();
    if (m_frameCount == 0)
        return;
    (void)SelectLook(int32_t(KnobRound(double(m_frameCount - 1) * m_value)));
}

void LKnob::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    const uint32_t previous = param->previousConditions;
    const uint32_t current = param->currentConditions;
    const uint32_t changed = previous ^ current;

    if ((changed & KnobLeftDragBit) && (current & KnobLeftDragBit)) {
        const PointT<int32_t> press{int32_t(KnobRound(param->point.x - m_rect.x)),
                                    int32_t(KnobRound(param->point.y - m_rect.y))};
        m_lastPointer = m_previousPointer = press;
        // The jump to the press's angle is a value change of its own, sent before the capture notice
        // on purpose: listeners see the drag start from the value it starts at.
        if (m_radial)
            RadialGestureAt({double(press.x), double(press.y)});
        m_pendingValue = -1;
        Send(LNotification::Create(ValueChangeCaptureName,
                                   RCPtr<LRefCountedObject>(LHolder<bool>::Create(true).Get())));
    } else if (changed & KnobLeftDragBit) {
        if (m_pendingValue >= 0 && m_pendingValue <= 1)
            LControl::SetValue(m_pendingValue);
        m_pendingValue = -1;
        Send(LNotification::Create(ValueChangeCaptureName,
                                   RCPtr<LRefCountedObject>(LHolder<bool>::Create(false).Get())));
    } else if ((changed & KnobHasFocusBit) && !(current & KnobHasFocusBit) && m_keyAdjusting) {
        m_keyAdjusting = false;
        Send(LNotification::Create(ValueChangeKeyUpName));
    }

    // Chosen from the whole state, so that a disabled knob losing the focus keeps its disabled
    // image.
    const bool focusMatters = (changed & KnobHasFocusBit) && m_focusLookIndex > 0;
    const bool enabledMatters = (changed & KnobEnabledBit) && m_disabledLookIndex > 0;
    if (focusMatters || enabledMatters)
        SwapFrameImages(FrameImageSource(current));
}

int32_t LKnob::FrameImageSource(uint32_t conditions) const
{
    if (m_disabledLookIndex > 0 && !(conditions & KnobEnabledBit))
        return m_disabledLookIndex;
    if (m_focusLookIndex > 0 && (conditions & KnobHasFocusBit))
        return m_focusLookIndex;
    return -1;
}

void LKnob::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LControl::OnMouseMove(param);
    if (!param || !(GetConditions() & KnobLeftDragBit))
        return;
    const PointT<int32_t> p{param->x, param->y};
    if (m_radial) {
        RadialGestureAt({double(p.x), double(p.y)});
        return;
    }
    bool fine = false;
    if (IApplicationServices* services = GetApplicationServices()) {
        bool toggled = false;
        (void)services->GetKeyState(KnobControlKey, fine, toggled);
    }
    // In 64 bits: pointer coordinates near the ends of the 32-bit range must not overflow.
    int64_t a = int64_t{p.x} - m_lastPointer.x;
    int64_t b = int64_t{p.y} - m_lastPointer.y;
    const int64_t t = (int64_t{p.x} - m_previousPointer.x) - (int64_t{p.y} - m_previousPointer.y);
    // A dominant component going against the trend of the last two moves is dropped.
    if (a > 0 && b > 0) {
        if (t > 0 && b > a)
            b = 0;
        else if (t < 0 && a > b)
            a = 0;
    } else if (a < 0 && b < 0) {
        if (t > 0 && b > a)
            a = 0;
        else if (t < 0 && a > b)
            b = 0;
    }
    const double range = double(m_linearFullRange);
    double d = double(a - b) / (range - 1);
    if (fine)
        d *= m_fineMultiplier;
    const double v = std::clamp(m_value + d, 0.0, 1.0);
    // A multiplier as large as the range would leave no step at all; a tiny one an infinite count
    // that makes the value NaN. Beyond 2^52 steps a double has nothing finer to round to.
    const double steps = std::clamp(fine ? range / m_fineMultiplier - 1 : range - 1, 1.0, 0x1p52);
    LControl::SetValue(KnobRound(steps * v) / steps);
    m_previousPointer = m_lastPointer;
    m_lastPointer = p;
}

void LKnob::RadialGestureAt(const PointT<double>& point)
{
    const double dx = point.x - m_center.x;
    const double dy = point.y - m_center.y;
    if (dx == 0 && dy == 0)
        return;
    double a = KnobNormalizeAngle((std::atan2(dy, dx) + std::numbers::pi / 2) * 180.0 / std::numbers::pi);
    const double s = m_startAngle;
    double e = m_endAngle;
    if (e <= s)
        e += 360;
    if (a <= s)
        a += 360;
    if (a > e)
        LControl::SetValue(a > e + (s + 360 - e) / 2 ? 0.0 : 1.0);
    else
        LControl::SetValue((a - s) / (e - s));
}

void LKnob::StepValue(double delta)
{
    SetValue(ValueToNormalized(NormalizedToValue(m_value) + delta));
}

VQRESULT LKnob::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return 1;
    StepValue(param->direction == 1 ? 1 : -1);
    return 0;
}

VQRESULT LKnob::OnMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return 1;
    StepValue(param->direction == 3 ? 1 : -1);
    return 0;
}

VQRESULT LKnob::OnKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return 1;
    const RCPtr<LControl> self(this);
    const uint32_t code = param->key.GetCode();
    const uint32_t virtualKey = param->key.GetVirtualKey();
    if (virtualKey >= 0x25 && virtualKey <= 0x28 && !(code & (KeyCode::KeyDownBit | KeyCode::NoKeyBit))) {
        // Listeners get the key notices in pairs: a release that stepped nothing (Ctrl held, or
        // the focus gone meanwhile) announces no end.
        if (std::exchange(m_keyAdjusting, false))
            Send(LNotification::Create(ValueChangeKeyUpName, RCPtr<LRefCountedObject>(param.Get())));
        return 0;
    }
    double delta = 0;
    if (code == 0x20260000 || code == 0x20270000)
        delta = 1;
    else if (code == 0x20280000 || code == 0x20250000)
        delta = -1;
    else
        return 1;
    if (!m_keyAdjusting) {
        m_keyAdjusting = true;
        Send(LNotification::Create(ValueChangeKeyDownName, RCPtr<LRefCountedObject>(param.Get())));
    }
    StepValue(delta);
    return 0;
}

} // namespace VQ
