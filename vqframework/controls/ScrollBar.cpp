// The scroll bar: thumb size and place from the value, paging while the channel is held, line steps
// from the arrows, thumb drags with values held back until the release, and the navigation keys.
#include "vqframework/controls/ScrollBar.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/IdleTiming.h"
#include "vqframework/graphics/RectRegion.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VQ {

namespace {

// Condition bits read from part notifications and conditions: mouse over the channel, left button
// down, left drag, hover.
constexpr uint32_t ScrollBarMouseOverBit = 0x4;
constexpr uint32_t ScrollBarLeftDownBit = 0x10;
constexpr uint32_t ScrollBarLeftDragBit = 0x80;
constexpr uint32_t ScrollBarHoverBit = 0x1000;

// Steps and the thumb size are fractions of the range: clamped into 0..1; NaN keeps the old one.
double ScrollBarFraction(double fraction, double previous)
{
    return std::isnan(fraction) ? previous : std::clamp(fraction, 0.0, 1.0);
}

// What a key does to a bar: which orientation it needs (-1 either) and the new value from the
// current one and the steps.
enum class ScrollBarKeyAction { LineBack, LineForward, PageBack, PageForward, Start, End };

// maskBit is the bit in m_keyMask that enables the key; SetKeyMask keeps eight bits, one per
// entry.
constexpr struct {
    uint32_t code;
    uint32_t maskBit;
    int32_t vertical;
    ScrollBarKeyAction action;
} ScrollBarKeys[] = {
    {0x20260000, 0x01, 1, ScrollBarKeyAction::LineBack},    // Up
    {0x20280000, 0x02, 1, ScrollBarKeyAction::LineForward}, // Down
    {0x20250000, 0x04, 0, ScrollBarKeyAction::LineBack},    // Left
    {0x20270000, 0x08, 0, ScrollBarKeyAction::LineForward}, // Right
    {0x20210000, 0x10, 1, ScrollBarKeyAction::PageBack},    // Page Up
    {0x20220000, 0x20, 1, ScrollBarKeyAction::PageForward}, // Page Down
    {0x20240000, 0x40, -1, ScrollBarKeyAction::Start},      // Home
    {0x20230000, 0x80, -1, ScrollBarKeyAction::End},        // End
};

double ScrollBarRound(double value)
{
    // Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3, and -2.4 gives trunc(-2.9) = -2.
    return std::signbit(value) ? std::trunc(value - 0.5) : std::trunc(value + 0.5);
}

LConditionsParam* ScrollBarConditionsOf(const RCPtr<LNotification>& notification)
{
    // Null when there is no notification or its payload is not a conditions payload.
    return notification ? dynamic_cast<LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
}

bool ScrollBarBecame(const LConditionsParam& param, uint32_t bits)
{
    // True when any of the bits is set now and none was set before. ScrollBarCleared below is the
    // reverse.
    return (param.currentConditions & bits) && !(param.previousConditions & bits);
}

bool ScrollBarCleared(const LConditionsParam& param, uint32_t bits)
{
    return !(param.currentConditions & bits) && (param.previousConditions & bits);
}

} // namespace

LScrollbar::LScrollbar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
    // Default range 0..100 with taper 0.
    m_rangeMin = 0;
    m_rangeMax = 100;
    m_taper = 0;
}

LScrollbar::~LScrollbar() = default;

VQRESULT LScrollbar::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.ScrollBar"), &LControl::Create<LScrollbar>);
}

VQRESULT LScrollbar::SetKeyMask(uint32_t mask)
{
    // Handlers are registered only when the mask first goes from zero to nonzero while handlers
    // are enabled. A later zero mask leaves them registered, and OnSiblingKey checks the mask bits
    // instead.
    if (mask != 0 && m_keyMask == 0 && m_handlers.IsEnabled()) {
        if (m_parent)
            (void)m_handlers->RegisterHandler(&LScrollbar::OnSiblingKey, m_parent, SiblingKeyName, 0);
        (void)m_handlers->AddHandler(&LScrollbar::OnSiblingKey, SiblingKeyName);
    }
    // Bits above the low eight are dropped but still reported: 0x1FF stores 0xFF and returns
    // E_INVALIDARG.
    m_keyMask = mask & 0xFF;
    return mask > 0xFF ? E_INVALIDARG : S_OK;
}

double LScrollbar::SetValue(double normalized)
{
    // During a thumb drag the pointer owns the value. Any value set meanwhile is held, the last
    // one winning, and applied at release if it lies in 0..1.
    if (m_thumbDragging) {
        m_pendingValue = normalized;
        return m_value;
    }
    return ApplyValue(normalized);
}

double LScrollbar::ApplyValue(double normalized)
{
    const RCPtr<LControl> self(this);
    // Clamps into 0..1, but passes NaN on unchanged.
    LControl::SetValue(std::isnan(normalized) ? normalized : std::clamp(normalized, 0.0, 1.0));
    UpdateThumbPosition();
    return m_value;
}

VQRESULT LScrollbar::SetRange(double minimum, double maximum, int32_t taper)
{
    const RCPtr<LControl> self(this);
    // The value is taken in range units before the range changes and then re-normalized into the
    // new range. Going through SetValue, it is clamped, or held as pending during a drag.
    const double value = NormalizedToValue(m_value);
    const VQRESULT result = LControl::SetRange(minimum, maximum, taper);
    SetValue(ValueToNormalized(value));
    UpdateThumbPosition();
    return result;
}

void LScrollbar::CheckClientSize()
{
    LControl::CheckClientSize();
    if (!m_thumb || !m_channel)
        return;
    const int32_t axis = Axis();
    const RectT<double> client = m_channel->GetLookClientRect(-1);
    const PointT<double> clientOrigin{client.x, client.y};
    const PointT<double> clientSize{client.width, client.height};
    const PointT<double> channelPosition{m_channel->GetRect().x, m_channel->GetRect().y};
    // Thumb positions are measured from the channel's client area along the bar's axis, where axis
    // 1 picks y. Example: a channel at y 16 with a client inset of 2 and height 100 gives origin
    // 18, start 0 and end 100.
    m_channelOrigin = channelPosition[axis] + clientOrigin[axis];
    m_channelStart = 0;
    m_channelEnd = clientSize[axis];
    UpdateThumbSize();
    UpdateThumbPosition();
}

void LScrollbar::UpdateThumbSize()
{
    if (!m_thumb)
        return;
    const int32_t axis = Axis();
    // Length is the channel length times the thumb fraction, at least the minimum, rounded half
    // up. With a 100 channel, 0.25 gives 25, and 0.05 gives the minimum if that is larger.
    m_thumbLength = std::trunc(std::max((m_channelEnd - m_channelStart) * m_thumbFraction, m_minThumbLength) + 0.5);
    if (const RCPtr<LLayoutDescriptor>& layout = m_thumb->GetLayout()) {
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        layout->GetPlacement(axis, position, size);
        size.kind = ReferenceSelf;
        size.rel = 0;
        size.abs = m_thumbLength;
        m_thumb->SetPlacement(axis, position, size);
    }
    // A new length changes the run, so the position is recomputed.
    UpdateThumbPosition();
}

void LScrollbar::UpdateThumbPosition()
{
    // During a drag the thumb follows the pointer, not the value.
    if (m_thumbDragging || !m_thumb)
        return;
    // A thumb that fills the channel has no run to move along: it stays at the start.
    const double run = ThumbRun();
    // Example: a run of 75 at value 0.5 gives round(37.5) = 38.
    const double position = run > 0 ? ScrollBarRound(run * m_value + m_channelStart) : m_channelStart;
    const PointT<double> current{m_thumb->GetRect().x, m_thumb->GetRect().y};
    // SetPlacement is skipped when the thumb is already at that place along the axis.
    if (position != current[Axis()])
        SetThumbPosition(position);
}

void LScrollbar::SetThumbPosition(double position)
{
    // Expects m_thumb to be set; every caller checks it first.
    const RCPtr<LLayoutDescriptor>& layout = m_thumb->GetLayout();
    if (!layout)
        return;
    LayoutPositionSpec place;
    LayoutSizeSpec size;
    layout->GetPlacement(Axis(), place, size);
    place.kind = ReferenceClient;
    place.anchor = 0;
    place.rel = 0;
    place.abs = position;
    // The place is an absolute offset from the channel's client edge, with no relative part.
    m_thumb->SetPlacement(Axis(), place, size);
}

// Region 1 lies before the thumb and region 2 after it; 0 means on the thumb, outside the channel,
// or no thumb. Example: a thumb at 30, 20 long, gives 1 for 10 and for 30, 0 for 40, and 2 for 50
// and 60, with both edges counting as channel.
int32_t LScrollbar::HitTestChannel(const PointT<double>& point) const
{
    if (!m_thumb)
        return 0;
    const int32_t axis = Axis();
    const double c = point[axis];
    const RectT<double>& thumb = m_thumb->GetRect();
    const double p = axis ? thumb.y : thumb.x;
    const double s = axis ? thumb.height : thumb.width;
    if (m_channelStart <= c && c <= p)
        return 1;
    if (p + s <= c && c <= m_channelEnd)
        return 2;
    return 0;
}

bool LScrollbar::IsPointerOverPagingRegion()
{
    // The channel's own mouse-over condition must be set before the cursor is tested.
    if (!m_channel || !(m_channel->GetConditions() & ScrollBarMouseOverBit))
        return false;
    const RCPtr<LRootWindow>& window = GetRootWindow();
    if (!window)
        return false;
    // Client coordinates throughout, as the press is measured.
    const PointT<int32_t> cursor = window->GetCursorPos();
    const PointT<double> channel = m_channel->GetPositionInWindow();
    const RectT<double> client = m_channel->GetLookClientRect(-1);
    const PointT<double> point{cursor.x - channel.x - client.x, cursor.y - channel.y - client.y};
    // Paging repeats only while the pointer stays over the region that was pressed.
    return HitTestChannel(point) == m_pagingRegion;
}

void LScrollbar::UpdateChannelLook()
{
    if (!m_channel)
        return;
    if (!IsPointerOverPagingRegion()) {
        ResetChannelLook();
        return;
    }
    const RCPtr<LControl> channel = m_channel;
    // Look layer 1 shows the pressed stretch, and layer 0 shows the rest of the channel.
    channel->SetLookOpacity(1, 1.0f, false);
    channel->ClearLookRegion(1);

    const int32_t axis = Axis();
    const RectT<double> client = channel->GetLookClientRect(0);
    const RectT<double>& thumb = m_thumb->GetRect();
    const double origin = axis ? client.y : client.x;
    // Thumb edges are moved into channel coordinates and rounded. Example: client origin 2, thumb
    // at 30 and 20 long gives edges 32 and 52; region 1 covers 0..32, and region 2 covers 52 to
    // the channel length.
    const double thumbStart = (axis ? thumb.y : thumb.x) + origin;
    const double thumbEnd = thumbStart + (axis ? thumb.height : thumb.width);
    const double length = axis ? channel->GetRect().height : channel->GetRect().width;
    const double thickness = axis ? channel->GetRect().width : channel->GetRect().height;
    const double from = m_pagingRegion == 1 ? 0.0 : std::floor(thumbEnd + 0.5);
    const double to = m_pagingRegion == 1 ? std::floor(thumbStart + 0.5) : length;
    RectRegion paged;
    // The stretch spans the channel's full thickness across the axis.
    if (axis)
        paged.AddRect(0, int32_t(from), int32_t(thickness), int32_t(to));
    else
        paged.AddRect(int32_t(from), 0, int32_t(to), int32_t(thickness));
    channel->SetLookRegion(1, paged);
    channel->SetLookRegionExcept(0, 1);
}

void LScrollbar::ResetChannelLook()
{
    if (!m_channel)
        return;
    // Drops the paged stretch and shows layer 0 over the whole channel.
    m_channel->ClearLookRegions();
    m_channel->SetLookOpacity(0, 1.0f, true);
}

void LScrollbar::SetValueFromThumb()
{
    const double run = ThumbRun();
    if (!m_thumb || run <= 0)
        return;
    const RectT<double>& thumb = m_thumb->GetRect();
    const double position = Axis() ? thumb.y : thumb.x;
    // Calls the base setter directly, because the override would only store the value as pending
    // while a drag runs. This is the inverse of UpdateThumbPosition: 38 on a run of 75 gives about
    // 0.507.
    LControl::SetValue(std::clamp((position - m_channelStart) / run, 0.0, 1.0));
    UpdateThumbPosition();
}

VQRESULT LScrollbar::Close()
{
    // The base drops the idle request paging holds; a bar put back into a tree starts clean.
    if (m_pagingRegion == 1 || m_pagingRegion == 2)
        ResetChannelLook();
    // Clearing the region keeps a later press from starting as paging.
    m_pagingRegion = 0;
    return LControl::Close();
}

void LScrollbar::SetLineStep(double step)
{
    // Steps are fractions of the normalized range: a line step of 0.1 crosses the bar in ten arrow
    // presses.
    m_lineStep = ScrollBarFraction(step, m_lineStep);
}

void LScrollbar::SetPageStep(double step)
{
    m_pageStep = ScrollBarFraction(step, m_pageStep);
}

void LScrollbar::SetThumbSize(double size)
{
    // The thumb is only resized when UpdateThumbSize next runs, through CheckClientSize.
    m_thumbFraction = ScrollBarFraction(size, m_thumbFraction);
}

void LScrollbar::OnIdle()
{
    LControl::OnIdle();
    // Returns without moving m_lastRepeatTick when the pointer is off the region; the hover
    // handler resets the tick on return.
    if ((m_pagingRegion != 1 && m_pagingRegion != 2) || !IsPointerOverPagingRegion())
        return;
    const RCPtr<LControl> self(this);
    const double now = GetApplicationTimeSeconds();
    // Counts down by the time since the last tick. The first page comes on the press, the next
    // after m_pageRepeatDelay, then one every m_pageRepeatInterval.
    m_timeToNextRepeat -= now - m_lastRepeatTick;
    m_lastRepeatTick = now;
    // The clock counts whole milliseconds; a remainder below half of one is rounding left over from
    // the sums of seconds, which would put the page off by a whole idle tick.
    if (m_timeToNextRepeat < IdleTimeTolerance) {
        m_timeToNextRepeat = m_pageRepeatInterval;
        SetValue(m_value + (m_pagingRegion == 1 ? -m_pageStep : m_pageStep));
        UpdateChannelLook();
    }
}

VQRESULT LScrollbar::OnChannelLeftDragChange(const RCPtr<LNotificationDistributor>&,
                                             const RCPtr<LNotification>& notification)
{
    const LConditionsParam* param = ScrollBarConditionsOf(notification);
    if (!param || !m_channel)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const bool wasPaging = m_pagingRegion == 1 || m_pagingRegion == 2;
    if (ScrollBarBecame(*param, ScrollBarLeftDownBit)) {
        const RectT<double> client = m_channel->GetLookClientRect(-1);
        const RectT<double>& channel = m_channel->GetRect();
        // The press point is moved into the channel's client coordinates, measured as
        // HitTestChannel expects.
        const PointT<double> point{param->point.x - ScrollBarRound(channel.x + client.x),
                                   param->point.y - ScrollBarRound(channel.y + client.y)};
        m_pagingRegion = HitTestChannel(point);
        if (m_pagingRegion == 1 || m_pagingRegion == 2) {
            // One page happens at once on the press, before any repeat.
            SetValue(m_value + (m_pagingRegion == 1 ? -m_pageStep : m_pageStep));
            UpdateChannelLook();
            m_lastRepeatTick = GetApplicationTimeSeconds();
            m_timeToNextRepeat = m_pageRepeatDelay;
            // One idle request however many presses come while paging runs.
            if (!wasPaging)
                RequestIdle();
        } else if (wasPaging) {
            ResetChannelLook();
            ReleaseIdle();
        }
    } else if (wasPaging && !(param->currentConditions & (ScrollBarLeftDownBit | ScrollBarLeftDragBit))) {
        // Ends when the left button is up, whether or not the capture went with it: with a second
        // button held the capture outlives the left one, and clears later without a word here.
        m_pagingRegion = 0;
        ResetChannelLook();
        ReleaseIdle();
    }
    if (m_pagingRegion == 1 || m_pagingRegion == 2)
        UpdateChannelLook();
    return S_FALSE;
}

VQRESULT LScrollbar::OnChannelHoverChange(const RCPtr<LNotificationDistributor>&,
                                          const RCPtr<LNotification>& notification)
{
    const LConditionsParam* param = ScrollBarConditionsOf(notification);
    if (!param)
        return S_FALSE;
    // Time spent off the channel does not count towards the next page.
    if (ScrollBarBecame(*param, ScrollBarHoverBit))
        m_lastRepeatTick = GetApplicationTimeSeconds();
    if (m_pagingRegion == 1 || m_pagingRegion == 2)
        UpdateChannelLook();
    return S_FALSE;
}

VQRESULT LScrollbar::OnThumbLeftDragChange(const RCPtr<LNotificationDistributor>&,
                                           const RCPtr<LNotification>& notification)
{
    const LConditionsParam* param = ScrollBarConditionsOf(notification);
    if (!param || !m_thumb)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    if (ScrollBarBecame(*param, ScrollBarLeftDragBit)) {
        m_thumbDragging = true;
        const RectT<double>& thumb = m_thumb->GetRect();
        // The grip offset is where along the thumb it was grabbed, so the thumb does not jump to
        // the pointer.
        m_gripOffset = {ScrollBarRound(param->point.x - thumb.x), ScrollBarRound(param->point.y - thumb.y)};
        // -1 marks that no value was set during the drag.
        m_pendingValue = -1;
    } else if (ScrollBarCleared(*param, ScrollBarLeftDragBit)) {
        m_thumbDragging = false;
        const double pending = std::exchange(m_pendingValue, -1.0);
        // Kept as given during the drag; one outside 0..1 is dropped rather than clamped.
        if (pending >= 0 && pending <= 1)
            ApplyValue(pending);
    }
    return S_FALSE;
}

VQRESULT LScrollbar::OnThumbMouseMove(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification)
{
    // Acts only on the thumb's own moves during a drag.
    if (!m_thumbDragging || !m_thumb || sender.Get() != static_cast<LNotificationDistributor*>(m_thumb.Get()))
        return S_OK;
    const auto* param = notification ? dynamic_cast<LPointWithModifiersParam*>(notification->GetPayload().Get())
                                     : nullptr;
    // A thumb as long as the channel or longer cannot move, and its value cannot follow it.
    const double run = ThumbRun();
    if (!param || run <= 0)
        return S_OK;
    const RCPtr<LControl> self(this);
    const int32_t axis = Axis();
    const RectT<double>& thumb = m_thumb->GetRect();
    const double current = ScrollBarRound(axis ? thumb.y : thumb.x);
    // The move point is relative to the thumb. Example: thumb at 40, grip 8 and pointer 13 into
    // the thumb give 53 - 8 = 45, clamped to start..start + run.
    const double pointer = current + (axis ? param->y : param->x);
    const double target = std::clamp(pointer - m_gripOffset[axis], m_channelStart, m_channelStart + run);
    if (target != current) {
        SetThumbPosition(target);
        SetValueFromThumb();
    }
    return S_OK;
}

VQRESULT LScrollbar::OnArrowAutoRepeat(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> self(this);
    // The sender is matched by identity. Each auto-repeat tick moves one line step, and SetValue
    // clamps at the ends.
    if (m_dec && sender.Get() == static_cast<LNotificationDistributor*>(m_dec.Get()))
        SetValue(m_value - m_lineStep);
    else if (m_inc && sender.Get() == static_cast<LNotificationDistributor*>(m_inc.Get()))
        SetValue(m_value + m_lineStep);
    return S_FALSE;
}

VQRESULT LScrollbar::OnSiblingKey(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    auto* sibling = notification ? dynamic_cast<LSiblingKeyParam*>(notification->GetPayload().Get()) : nullptr;
    if (!sibling || !IsVisible(true))
        return S_OK;
    const uint32_t code = sibling->key.GetCode();
    for (const auto& key : ScrollBarKeys) {
        if (key.code != code)
            continue;
        // A key that is masked off or meant for the other orientation is left alone, with result
        // untouched.
        if (!(m_keyMask & key.maskBit) || (key.vertical >= 0 && key.vertical != m_vertical))
            return S_OK;
        const RCPtr<LControl> self(this);
        switch (key.action) {
        case ScrollBarKeyAction::LineBack: SetValue(m_value - m_lineStep); break;
        case ScrollBarKeyAction::LineForward: SetValue(m_value + m_lineStep); break;
        case ScrollBarKeyAction::PageBack: SetValue(m_value - m_pageStep); break;
        case ScrollBarKeyAction::PageForward: SetValue(m_value + m_pageStep); break;
        // Home and End jump to the ends on either orientation.
        case ScrollBarKeyAction::Start: SetValue(0); break;
        case ScrollBarKeyAction::End: SetValue(1); break;
        }
        // result is set to 0 only when the bar used the key.
        sibling->result = 0;
        return S_OK;
    }
    return S_OK;
}

VQRESULT LScrollbar::Initialize()
{
    // Handlers go off and the key mask to zero first, so a second Initialize starts clean and
    // SetKeyMask registers the key handler again.
    m_handlers.Disable();
    m_thumb = nullptr;
    m_channel = nullptr;
    m_dec = nullptr;
    m_inc = nullptr;
    m_keyMask = 0;
    if (LControl::Initialize() < 0)
        return E_FAIL;
    m_handlers.Enable();

    m_channel = FindPart(*this, String(u"channel"));
    if (m_channel) {
        const RCPtr<LNotificationDistributor> channel(m_channel.Get());
        (void)m_handlers->RegisterHandler(&LScrollbar::OnChannelLeftDragChange, channel,
                                          LeftDragConditionChangeName, 0);
        (void)m_handlers->RegisterHandler(&LScrollbar::OnChannelHoverChange, channel, HoverConditionChangeName, 0);
        // The thumb is looked for inside the channel and must be an LButton, or it stays null.
        m_thumb = RCPtr<LButton>(dynamic_cast<LButton*>(FindPart(*m_channel, String(u"thumb")).Get()));
        if (m_thumb) {
            const RCPtr<LNotificationDistributor> thumb(m_thumb.Get());
            (void)m_handlers->RegisterHandler(&LScrollbar::OnThumbMouseMove, thumb, MouseMoveName, 0);
            (void)m_handlers->RegisterHandler(&LScrollbar::OnThumbLeftDragChange, thumb,
                                              LeftDragConditionChangeName, 0);
            m_thumb->SetKeepsPressedLookOutside(true);
        }
    }
    m_dec = RCPtr<LButton>(dynamic_cast<LButton*>(FindPart(*this, String(u"dec")).Get()));
    m_inc = RCPtr<LButton>(dynamic_cast<LButton*>(FindPart(*this, String(u"inc")).Get()));
    for (const RCPtr<LButton>& arrow : {m_dec, m_inc}) {
        if (!arrow)
            continue;
        (void)m_handlers->RegisterHandler(&LScrollbar::OnArrowAutoRepeat, RCPtr<LNotificationDistributor>(arrow.Get()),
                                          ButtonAutoRepeatName, 0);
        arrow->SetAutoRepeat(true);
    }
    if (m_dec && m_inc) {
        const RectT<double>& dec = m_dec->GetRect();
        const RectT<double>& inc = m_inc->GetRect();
        // The bar is vertical when inc lies further from dec in y than in x. dec (0,0) with inc
        // (0,84) is vertical; with inc (84,0) it is horizontal. Without both arrows m_vertical
        // keeps its value.
        m_vertical = (inc.x - dec.x) <= (inc.y - dec.y) ? 1 : 0;
    }
    // Channel metrics come before the key mask, which registers the key handler.
    CheckClientSize();
    (void)SetKeyMask(0xFF);
    return S_OK;
}

VQRESULT LScrollbar::OnCreated()
{
    const VQRESULT result = LControl::OnCreated();
    SetNotFocusable(true);
    for (const RCPtr<LControl>& part :
         {RCPtr<LControl>(m_dec), RCPtr<LControl>(m_inc), m_channel, RCPtr<LControl>(m_thumb)})
        if (part)
            part->SetNotFocusable(true);
    // Without a thumb the default minimum stays.
    if (m_thumb)
        m_minThumbLength = m_vertical ? m_thumb->GetRect().width : m_thumb->GetRect().height;
    // Measured again, so the thumb length uses the new minimum.
    CheckClientSize();
    return result;
}

void LScrollbar::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Notifications go to the handler table, which calls the registered member functions.
    m_handlers.Receive(sender, notification);
}

VQRESULT LScrollbar::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
