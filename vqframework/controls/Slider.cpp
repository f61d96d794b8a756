// The slider: the thumb follows the value along the track, a drag projects the pointer onto the track,
// a press beside the thumb pages toward the pointer while held, and arrows and wheel step by one unit.
#include "vqframework/controls/Slider.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlDescriptor.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/IdleTiming.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/storage/Holder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VQ {

namespace {

// Masks tested against LConditionsParam's current and previous conditions; the helpers below read
// a change of any of these bits between the two sets.
constexpr uint32_t SliderContainsFocusBit = 0x2;
constexpr uint32_t SliderMouseOverBit = 0x4;
constexpr uint32_t SliderLeftDragBit = 0x80;
constexpr uint32_t SliderHoverBit = 0x1000;
constexpr uint32_t SliderEnabledBit = 0x400;

// Seconds: a held press on the slider's body waits SliderPageDelay before its first repeated page,
// then pages every SliderPageInterval.
constexpr double SliderPageDelay = 0.3;
constexpr double SliderPageInterval = 0.1;

double SliderRound(double value)
{
    return std::signbit(value) ? std::trunc(value - 0.5) : std::trunc(value + 0.5);
}

// True only on a transition: none of the bits set before and at least one set now. SliderCleared
// is the reverse test.
bool SliderBecame(const LConditionsParam& param, uint32_t bits)
{
    return (param.currentConditions & bits) && !(param.previousConditions & bits);
}

bool SliderCleared(const LConditionsParam& param, uint32_t bits)
{
    return !(param.currentConditions & bits) && (param.previousConditions & bits);
}

PointT<int32_t> SliderRounded(const PointT<double>& point)
{
    return {int32_t(SliderRound(point.x)), int32_t(SliderRound(point.y))};
}

// Clamps into the int32_t range before converting, so a difference such as 3e9 becomes INT32_MAX.
int32_t SliderSaturated(double value)
{
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

LSlider::LSlider(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LSlider::~LSlider() = default;

// Makes "Framework.Slider" in layouts create an LSlider; the factory's result is passed back.
VQRESULT LSlider::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.Slider"), &LControl::Create<LSlider>);
}

// The track runs between the top-left corners of the hidden "thumbStart" and "thumbEnd" markers;
// without a start marker the track starts at the origin.
PointT<double> LSlider::Start() const
{
    return m_thumbStart ? PointT<double>{m_thumbStart->GetRect().x, m_thumbStart->GetRect().y} : PointT<double>{};
}

PointT<double> LSlider::End() const
{
    // Without an end marker the track has no length, and PositionToValue then maps every point to
    // 0.
    return m_thumbEnd ? PointT<double>{m_thumbEnd->GetRect().x, m_thumbEnd->GetRect().y} : Start();
}

PointT<double> LSlider::ThumbPosition() const
{
    return m_thumb ? PointT<double>{m_thumb->GetRect().x, m_thumb->GetRect().y} : PointT<double>{};
}

// Rewrites only the absolute offsets and keeps each axis's size spec. The thumb's descriptor has
// its anchor and rel zeroed (MakeThumbDescriptor), so the absolute offset alone places it. Without
// a thumb or layout nothing moves.
void LSlider::MoveThumbTo(const PointT<int32_t>& position)
{
    const RCPtr<LLayoutDescriptor>& layout = m_thumb ? m_thumb->GetLayout() : RCPtr<LLayoutDescriptor>();
    if (!layout)
        return;
    LayoutPositionSpec x, y;
    LayoutSizeSpec width, height;
    layout->GetPlacement(0, x, width);
    layout->GetPlacement(1, y, height);
    x.abs = position.x;
    y.abs = position.y;
    m_thumb->SetPlacementXY(x, width, y, height);
}

double LSlider::SetValueAndUpdateThumb(double normalized)
{
    // Holds a reference for the whole call, so the slider outlives anything reached from SetValue
    // that drops its other references.
    const RCPtr<LControl> self(this);
    LControl::SetValue(normalized);
    UpdateThumbPosition();
    // Returns what the base stored, read back through GetValue, rather than the argument.
    return GetValue();
}

void LSlider::SetValueFromThumb()
{
    if (!m_thumb)
        return;
    // Used while dragging. Because UpdateThumbPosition is skipped during a drag, the thumb stays
    // where the pointer put it instead of snapping to the value's own spot.
    SetValueAndUpdateThumb(PositionToValue(SliderRounded(ThumbPosition())));
}

void LSlider::UpdateThumbPosition()
{
    if (m_thumbDragging || !m_thumb)
        return;
    const PointT<int32_t> s = SliderRounded(Start());
    const PointT<int32_t> e = SliderRounded(End());
    const double v = GetValue();
    // Differences in double: markers at the ends of the 32-bit range are further apart than an
    // int32_t holds.
    const PointT<int32_t> p{int32_t(SliderRound(s.x + (double(e.x) - s.x) * v)),
                            int32_t(SliderRound(s.y + (double(e.y) - s.y) * v))};
    const PointT<int32_t> current = SliderRounded(ThumbPosition());
    if (p.x != current.x || p.y != current.y)
        MoveThumbTo(p);
}

PointT<int32_t> LSlider::ProjectPointToTrack(const PointT<int32_t>& point)
{
    // In double, as every difference here: coordinates near the ends of the 32-bit range must not
    // overflow.
    const PointT<double> q{double(point.x) - m_gripOffset.x, double(point.y) - m_gripOffset.y};
    const PointT<int32_t> s = SliderRounded(Start());
    const PointT<int32_t> e = SliderRounded(End());
    const PointT<double> thumb = ThumbPosition();
    double x = 0, y = 0;
    // Both tests on the rounded ends, as the slope is: ends equal only before rounding would give an
    // infinite slope.
    if (s.x == e.x) {
        // A vertical track keeps the thumb's column and follows the pointer's y; the next branch
        // does the same for a horizontal track.
        x = std::trunc(thumb.x);
        y = q.y;
    } else if (s.y == e.y) {
        x = q.x;
        y = std::trunc(thumb.y);
    } else {
        // Foot of the perpendicular from q onto y = m·x + c, x = (qy + qx/m − c)/(m + 1/m). For
        // start (0,0), end (100,100): m = 1, c = 0, and q = (60,40) gives x = 100/2 = 50, y = 50.
        const float m = float(double(e.y) - s.y) / float(double(e.x) - s.x);
        const float c = float(s.y) - float(s.x) * m;
        const float fx = ((float(q.y) + float(q.x) / m) - c) / (m + 1.0f / m);
        x = SliderRound(fx);
        y = SliderRound(float(x) * m + c);
    }
    // Keeps both coordinates inside the rectangle the ends span, so a pointer beyond either end
    // leaves the thumb at that end.
    x = std::clamp(x, double(std::min(s.x, e.x)), double(std::max(s.x, e.x)));
    y = std::clamp(y, double(std::min(s.y, e.y)), double(std::max(s.y, e.y)));
    return {int32_t(x), int32_t(y)};
}

// Value is the distance from the start over the track's length, using the unrounded ends. Start
// (10,50), end (110,50) and point (35,50) give 25/100 = 0.25.
double LSlider::PositionToValue(const PointT<int32_t>& point)
{
    const PointT<double> s = Start();
    const PointT<double> e = End();
    const double length = std::hypot(e.x - s.x, e.y - s.y);
    // Coinciding markers make a track of no length: every point is its start.
    if (!(length > 0))
        return 0;
    return std::hypot(point.x - s.x, point.y - s.y) / length;
}

double LSlider::GetValue()
{
    return m_value;
}

double LSlider::SetValue(double normalized)
{
    // During a drag the request is only stored. The release in OnThumbLeftDragChange applies it if
    // it lies in 0..1. Meanwhile callers get the current value back.
    if (m_thumbDragging) {
        m_pendingValue = normalized;
        return GetValue();
    }
    SetValueAndUpdateThumb(normalized);
    return GetValue();
}

// After the base relays out, the "thumb" child is looked up by name if none is known yet. This
// covers one added through AddChildFromDescriptor. The thumb is then placed again for the markers'
// new positions.
void LSlider::CheckClientSize()
{
    LPanel::CheckClientSize();
    if (!m_thumb)
        m_thumb = RCPtr<LButton>(dynamic_cast<LButton*>(FindChild(String(u"thumb")).Get()));
    if (m_thumb)
        UpdateThumbPosition();
}

void LSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LPanel::OnConditionsChanged(param);
    if (!param)
        return;
    const RCPtr<LControl> self(this);
    // A left drag on the slider's own body starts paging. The thumb is a separate button, so a
    // press on it does not arrive here. The first page comes after SliderPageDelay through OnIdle.
    // Each drag branch returns at once, so focus or enabled bits changing in the same notice leave
    // the look as it is.
    if (SliderBecame(*param, SliderLeftDragBit)) {
        if (IsEnabled(true) && !m_paging) {
            m_paging = true;
            RequestIdle();
            m_lastRepeatTick = GetApplicationTimeSeconds();
            m_timeToNextRepeat = SliderPageDelay;
        }
        return;
    }
    if (SliderCleared(*param, SliderLeftDragBit)) {
        if (m_paging) {
            m_paging = false;
            ReleaseIdle();
        }
        return;
    }
    if (SliderCleared(*param, SliderContainsFocusBit)) {
        // Losing the focus ends a key adjustment with a key-up notice with no payload, so a
        // listener that saw key-down still gets its end.
        if (m_keyAdjusting) {
            m_keyAdjusting = false;
            Send(LNotification::Create(ValueChangeKeyUpName, RCPtr<LRefCountedObject>()));
        }
        // Looks: 1 while focused, 2 while disabled, 0 otherwise.
        SelectLook(IsEnabled(true) ? 0 : 2);
    } else if (SliderBecame(*param, SliderContainsFocusBit)) {
        SelectLook(1);
    } else if ((param->currentConditions ^ param->previousConditions) & SliderEnabledBit) {
        if (param->currentConditions & SliderEnabledBit)
            SelectLook((param->currentConditions & SliderContainsFocusBit) ? 1 : 0);
        else
            SelectLook(2);
    }
}

VQRESULT LSlider::StepValue(double units)
{
    const RCPtr<LControl> self(this);
    // Steps in range units, not normalized ones, and goes through SetValue, so a step made
    // mid-drag becomes the pending value.
    SetValue(ValueToNormalized(NormalizedToValue(GetValue()) + units));
    return 0;
}

VQRESULT LSlider::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return 1;
    // Direction 1 steps up by one unit; any other direction steps down. A missing param returns 1
    // without stepping.
    return StepValue(param->direction == 1 ? 1.0 : -1.0);
}

VQRESULT LSlider::OnMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return 1;
    return StepValue(param->direction == 3 ? 1.0 : -1.0);
}

void LSlider::LeftClickAction(const RCPtr<LMouseButtonParam>& param)
{
    if (param)
        PageToward({param->x, param->y});
}

// The hot spot is subtracted so the pointer is compared with the position the thumb's top-left
// would take there. Distances from the start decide the direction. With a page step of 0.2 and
// value 0.5, a target of 0.4 gives max(0.3, 0.4) = 0.4, and a target of 0.1 gives 0.3.
void LSlider::PageToward(const PointT<int32_t>& point)
{
    const RCPtr<LControl> self(this);
    // Differences in double: coordinates near the ends of the 32-bit range must not overflow.
    const PointT<int32_t> q{SliderSaturated(double(point.x) - m_hotSpot.x),
                            SliderSaturated(double(point.y) - m_hotSpot.y)};
    const double target = PositionToValue(q);
    const PointT<int32_t> s = SliderRounded(Start());
    const PointT<int32_t> t = SliderRounded(ThumbPosition());
    const double toPoint = std::hypot(double(q.x) - s.x, double(q.y) - s.y);
    const double toThumb = std::hypot(double(t.x) - s.x, double(t.y) - s.y);
    // A page never carries the thumb past the pointer.
    const double value = toThumb > toPoint ? std::max(GetValue() - m_pageStep, target)
                                           : std::min(GetValue() + m_pageStep, target);
    SetValueAndUpdateThumb(value);
}

VQRESULT LSlider::KeyUnhandled(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return LPanel::KeyUnhandled(param);
    const uint32_t code = param->key.GetCode();
    const uint32_t virtualKey = param->key.GetVirtualKey();
    const RCPtr<LControl> self(this);
    // Releases in this virtual-key range end the adjustment. Releases are codes with neither
    // KeyDownBit nor NoKeyBit set.
    if (virtualKey >= 0x25 && virtualKey <= 0x28 && !(code & (KeyCode::KeyDownBit | KeyCode::NoKeyBit))) {
        // Listeners get the key notices in pairs: a release that stepped nothing (Ctrl held, or
        // the focus gone meanwhile) announces no end.
        if (std::exchange(m_keyAdjusting, false))
            Send(LNotification::Create(ValueChangeKeyUpName, RCPtr<LRefCountedObject>(param.Get())));
        return 0;
    }
    // Four exact codes step +1 or −1; any other code, modifiers included, goes to the base.
    double units = 0;
    if (code == 0x20260000 || code == 0x20270000)
        units = 1;
    else if (code == 0x20250000 || code == 0x20280000)
        units = -1;
    else
        return LPanel::KeyUnhandled(param);
    // Only the first step of a run sends key-down. Later repeats stay silent until a release or a
    // focus loss clears m_keyAdjusting.
    if (!m_keyAdjusting) {
        m_keyAdjusting = true;
        Send(LNotification::Create(ValueChangeKeyDownName, RCPtr<LRefCountedObject>(param.Get())));
    }
    return StepValue(units);
}

void LSlider::OnIdle()
{
    LPanel::OnIdle();
    const uint32_t conditions = GetConditions();
    // The clock below advances only while paging, hovered and enabled. Time spent away therefore
    // still counts, and a page falls due at once on return if its wait has passed.
    if (!m_paging || !(conditions & (SliderMouseOverBit | SliderHoverBit)) || !IsEnabled(true))
        return;
    const RCPtr<LControl> self(this);
    const double now = GetApplicationTimeSeconds();
    m_timeToNextRepeat -= now - m_lastRepeatTick;
    m_lastRepeatTick = now;
    // Fires once the remaining wait drops below IdleTimeTolerance rather than zero, so an idle
    // call arriving slightly early still pages.
    if (m_timeToNextRepeat >= IdleTimeTolerance)
        return;
    m_timeToNextRepeat = SliderPageInterval;
    const RCPtr<LRootWindow>& window = GetRootWindow();
    if (!window)
        return;
    const PointT<int32_t> cursor = window->GetCursorPos();
    const PointT<double> origin = GetPositionInWindow();
    // The cursor's window coordinates become the slider's own by subtracting its rounded position
    // in the window.
    PageToward({cursor.x - int32_t(SliderRound(origin.x)), cursor.y - int32_t(SliderRound(origin.y))});
}

// Clones the start marker's descriptor. It is undocked, has no tab stop, and has zero anchor and
// rel, so only MoveThumbTo's absolute offsets place it. It is named "thumb" for the lookups
// elsewhere. It is empty without a factory or marker.
RCPtr<LControlDescriptor> LSlider::MakeThumbDescriptor() const
{
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    const RCPtr<LControlDescriptor> source = m_thumbStart ? m_thumbStart->GetControlDescriptor()
                                                          : RCPtr<LControlDescriptor>();
    if (!factory || !source)
        return {};
    const RCPtr<LLayoutDescriptor>& sourceLayout = source->GetLayout();
    RCPtr<LLayoutDescriptor> layout = sourceLayout ? sourceLayout->Clone() : LLayoutDescriptor::Create();
    layout->XIsDocked = false;
    layout->YIsDocked = false;
    layout->TabStop = 0;
    layout->XPosition.anchor = 0;
    layout->YPosition.anchor = 0;
    layout->XPosition.rel = 0;
    layout->YPosition.rel = 0;
    RCPtr<LControlDescriptor> clone;
    factory->CloneControlDescriptor(clone, source, layout, String(u"thumb"));
    return clone;
}

VQRESULT LSlider::Initialize()
{
    // Handlers stay off while the base builds the children, and are on again before the thumb's
    // handlers are registered below.
    m_handlers.Disable();
    m_thumb = nullptr;
    if (LPanel::Initialize() < 0)
        return E_FAIL;
    m_handlers.Enable();
    m_thumbEnd = FindChild(String(u"thumbEnd"));
    m_thumbStart = FindChild(String(u"thumbStart"));
    if (m_thumbStart) {
        IApplicationServices* services = GetApplicationServices();
        LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
        const RCPtr<LControlDescriptor> descriptor = MakeThumbDescriptor();
        RCPtr<LControl> control;
        if (factory && descriptor)
            factory->CreateControl(control, descriptor, RCPtr<LControl>(this));
        m_thumb = RCPtr<LButton>(dynamic_cast<LButton*>(control.Get()));
        if (m_thumb) {
            m_thumb->SetVisible(true);
            const RCPtr<LNotificationDistributor> thumb(m_thumb.Get());
            (void)m_handlers->RegisterHandler(&LSlider::OnThumbMouseMove, thumb, MouseMoveName, 0);
            (void)m_handlers->RegisterHandler(&LSlider::OnThumbLeftDragChange, thumb,
                                              LeftDragConditionChangeName, 0);
            m_thumb->SetKeepsPressedLookOutside(true);
        } else if (control) {
            // Only a button can be the thumb; anything else would sit there unmoved.
            control->Close();
        }
    }
    CheckClientSize();
    // Range 0..127 after the thumb exists. Drag threshold 0 makes a press count as a drag at once,
    // which paging relies on.
    SetRange(0, 127, 0);
    SetDragThreshold(0);
    return 0;
}

VQRESULT LSlider::OnCreated()
{
    const VQRESULT result = LPanel::OnCreated();
    // The markers are never shown; only their rects and layouts are used.
    for (const RCPtr<LControl>& marker : {m_thumbEnd, m_thumbStart})
        if (marker)
            marker->SetVisible(false);
    if (m_thumbStart) {
        const RectT<double>& start = m_thumbStart->GetRect();
        // The hot spot is the marker's centre unless an anchor is set. A 20×10 marker gives
        // (10,5); an X anchor of 0.25 makes x = 5.
        m_hotSpot = SliderRounded({start.width / 2, start.height / 2});
        if (const RCPtr<LLayoutDescriptor>& layout = m_thumbStart->GetLayout()) {
            if (layout->XPosition.anchor != 0)
                m_hotSpot.x = int32_t(SliderRound(layout->XPosition.anchor * start.width));
            if (layout->YPosition.anchor != 0)
                m_hotSpot.y = int32_t(SliderRound(layout->YPosition.anchor * start.height));
        }
    }
    CheckClientSize();
    return result;
}

VQRESULT LSlider::AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    // A "thumb" child added without a descriptor gets the one built from the start marker and is
    // shown.
    if (child && !descriptor && child->GetName() == String(u"thumb")) {
        const RCPtr<LControlDescriptor> built = MakeThumbDescriptor();
        const VQRESULT result = LPanel::AddChildFromDescriptor(child, built);
        child->SetVisible(true);
        return result;
    }
    return LPanel::AddChildFromDescriptor(child, descriptor);
}

VQRESULT LSlider::OnThumbLeftDragChange(const RCPtr<LNotificationDistributor>&,
                                        const RCPtr<LNotification>& notification)
{
    const auto* param = notification ? dynamic_cast<LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (!param || !m_thumb)
        return 1;
    const RCPtr<LControl> self(this);
    if (SliderBecame(*param, SliderLeftDragBit)) {
        m_thumbDragging = true;
        const PointT<double> thumb = ThumbPosition();
        // Grip offset is the press point minus the thumb's top-left, kept so that
        // ProjectPointToTrack moves the corner, not the pointer.
        m_gripOffset = SliderRounded({param->point.x - thumb.x, param->point.y - thumb.y});
        m_pendingValue = -1;
        SendCapture(true);
    } else if (SliderCleared(*param, SliderLeftDragBit)) {
        m_thumbDragging = false;
        const double pending = std::exchange(m_pendingValue, -1.0);
        // The −1 meaning "none" fails this test, so only a value set during the drag is applied.
        // This happens before the capture-end notice, so listeners see the final value first.
        if (pending >= 0 && pending <= 1)
            SetValueAndUpdateThumb(pending);
        SendCapture(false);
    }
    return 1;
}

void LSlider::SendCapture(bool captured)
{
    Send(LNotification::Create(ValueChangeCaptureName,
                               RCPtr<LRefCountedObject>(LHolder<bool>::Create(captured).Get())));
}

VQRESULT LSlider::OnThumbMouseMove(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification)
{
    // Only moves of the thumb itself during its own drag count.
    if (!m_thumbDragging || !m_thumb || sender.Get() != static_cast<LNotificationDistributor*>(m_thumb.Get()))
        return 0;
    auto* param = notification ? dynamic_cast<LPointWithModifiersParam*>(notification->GetPayload().Get()) : nullptr;
    if (!param)
        return 0;
    const RCPtr<LControl> self(this);
    // Into the frame the markers and the thumb are placed in.
    const PointT<int32_t> origin = SliderRounded(ThumbPosition());
    // The payload is changed in place. Its coordinates are relative to the thumb, and adding the
    // thumb's rounded origin puts them in the slider's frame.
    param->x = SliderSaturated(double(param->x) + origin.x);
    param->y = SliderSaturated(double(param->y) + origin.y);
    const PointT<int32_t> target = ProjectPointToTrack({param->x, param->y});
    // The value is taken from the thumb only when the projected spot moved, so jitter along the
    // track's normal sends nothing.
    if (target.x != origin.x || target.y != origin.y) {
        MoveThumbTo(target);
        SetValueFromThumb();
    }
    return 0;
}

void LSlider::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Notifications are routed through the handler table that Initialize filled.
    m_handlers.Receive(sender, notification);
}

VQRESULT LSlider::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
