// The progress bar: overlay width and percentage from the value, and the time remaining estimated from
// the mean rate of progress since estimating began.
#include "vqframework/controls/ProgressBar.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/Label.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/storage/StringFormat.h"

#include <cmath>
#include <utility>

namespace VQ {

// The parent and name go straight to LControl; the parts are found later, in Initialize.
LProgressBar::LProgressBar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LProgressBar::~LProgressBar() = default;

// Maps the type name to the generic create function, so the factory can build a bar by that name.
VQRESULT LProgressBar::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.ProgressBar"), &LControl::Create<LProgressBar>);
}

VQRESULT LProgressBar::Initialize()
{
    // The base runs first and its result is returned at the end, but the parts and words are
    // looked up even when it failed.
    const VQRESULT result = LControl::Initialize();
    m_handlers.Enable();
    m_activeOverlay = FindChild(String(u"activeOverlay"));
    // A part of this name that is not an LLabel leaves the pointer null, and SetTimeRemaining then
    // does nothing. The label stays hidden until the first estimate is shown.
    m_timeRemainingLabel = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChild(String(u"timeRemainingLabel")).Get()));
    if (m_timeRemainingLabel)
        m_timeRemainingLabel->SetVisible(false);
    m_percentCompleteLabel = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChild(String(u"percentCompleteLabel")).Get()));

    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    // A missing services object, factory or table leaves every time word empty.
    const RCPtr<LStringTable> table = factory ? factory->GetFrameworkStringTable() : nullptr;
    const std::pair<const char16_t*, String*> words[] = {
        {u"HOURS_SINGULAR", &m_hourText},     {u"HOURS_PLURAL", &m_hoursText},
        {u"MINUTES_SINGULAR", &m_minuteText}, {u"MINUTES_PLURAL", &m_minutesText},
        {u"SECONDS_SINGULAR", &m_secondText}, {u"SECONDS_PLURAL", &m_secondsText},
        {u"REMAINING", &m_remainingText}};
    for (const auto& [id, text] : words) {
        // A word the table lacks stays empty, also when a rebuild drops it.
        *text = String();
        if (table)
            (void)table->GetString(id, *text);
    }
    SetValue(0.0);
    (void)SetRange(0.0, 100.0, 0);
    return result;
}

VQRESULT LProgressBar::OnCreated()
{
    SetNotFocusable(true);
    OnValueChanged();
    return S_OK;
}

void LProgressBar::OnValueChanged()
{
    LControl::OnValueChanged();
    // Holds a reference so the bar stays alive while the parts' setters run.
    const RCPtr<LControl> self(this);
    const double value = m_value;
    // m_value is read as a fraction 0..1, so the label shows 0..100 whatever the range.
    const double percent = value * 100.0;
    if (m_activeOverlay) {
        // The overlay width is the bar's width times the fraction: a 200-wide bar at 0.374 gives
        // 200 * 37.4 / 100 = 74.8 before RoundToPixels.
        const int32_t width = RoundToPixels(m_rect.width * percent / 100.0);
        if (width <= 0) {
            m_activeOverlay->SetVisible(false);
        } else {
            m_activeOverlay->SetVisible(true);
            if (const RCPtr<LLayoutDescriptor>& layout = m_activeOverlay->GetLayout()) {
                LayoutPositionSpec position;
                LayoutSizeSpec size;
                // Only placement 0 is rewritten, as a size of its own; the overlay keeps its
                // position.
                layout->GetPlacement(0, position, size);
                size.kind = ReferenceSelf;
                size.abs = width;
                m_activeOverlay->SetPlacement(0, position, size);
            }
        }
    }
    if (m_percentCompleteLabel)
        m_percentCompleteLabel->SetText(VQ::ToString(percent, 0));
    // Runs before the check below, so the value that reaches 1 still gets an estimate: (1 - 1) /
    // rate = 0 seconds.
    if (m_estimating)
        UpdateEstimate(value);
    // Reaching the end stops estimating. A later SetEstimateTimeRemaining(true) starts again from
    // the clock and value at that call.
    if (value >= 1.0)
        m_estimating = false;
}

void LProgressBar::UpdateEstimate(double value)
{
    const double now = GetApplicationTimeSeconds();
    // The negated comparisons also return on NaN. Nothing happens unless the value has risen past
    // the sample and the clock has moved past the sample time.
    if (!(value - m_sampleValue > 0) || !(now - m_sampleTime > 0))
        return;
    // The sample moves at most once a second, so the gate above compares against a value up to a
    // second old.
    if (now - m_sampleTime > 1.0) {
        m_sampleValue = value;
        m_sampleTime = now;
    }
    // The mean rate since the start. The sample never falls below the start value, so the rate is
    // positive here; checked all the same, since dividing by anything else gives no time at all.
    const double rate = (value - m_estimateStartValue) / (now - m_estimateStartTime);
    if (!(rate > 0) || !std::isfinite(rate))
        return;
    // Example: start 0.2 at 10 s and now 0.5 at 40 s give a rate of 0.3 / 30 = 0.01 per second, so
    // (1 - 0.5) / 0.01 = 50 seconds.
    SetTimeRemaining(RoundToPixels((1.0 - value) / rate));
}

void LProgressBar::SetTimeRemaining(int32_t seconds)
{
    if (!m_timeRemainingLabel)
        return;
    const RCPtr<LControl> self(this);
    m_timeRemainingLabel->SetVisible(true);
    const String space(u" ");
    String text;
    if (seconds == 0) {
        text = String(u"0") + space + m_secondsText + space + m_remainingText;
    } else {
        // Example: 3725 gives 1 hour, (3725 % 3600) / 60 = 2 minutes and 125 % 60 = 5 seconds. A
        // negative count gives all zeros.
        const int32_t hours = seconds >= 3600 ? seconds / 3600 : 0;
        const int32_t minutes = seconds >= 60 ? (seconds % 3600) / 60 : 0;
        const int32_t rest = seconds > 0 ? (seconds % 3600) % 60 : 0;
        if (hours > 0) {
            text += VQ::ToString(hours, 0) + space + (hours == 1 ? m_hourText : m_hoursText) + space;
            // Under an hour's heading the minutes are never skipped: 3605 reads 1 hour, 0 minutes,
            // 5 seconds.
            if (minutes == 0)
                text += String(u"0") + space + m_minutesText + space;
        }
        if (minutes > 0)
            text += VQ::ToString(minutes, 0) + space + (minutes == 1 ? m_minuteText : m_minutesText) + space;
        // Seconds are always written, so 120 reads 2 minutes, 0 seconds, remaining.
        text += VQ::ToString(rest, 0) + space + (rest == 1 ? m_secondText : m_secondsText) + space + m_remainingText;
    }
    m_timeRemainingLabel->SetText(text);
}

void LProgressBar::SetEstimateTimeRemaining(bool estimate)
{
    // A repeated call does not restart the estimate from a new start point.
    if (estimate == m_estimating)
        return;
    m_estimating = estimate;
    if (!estimate)
        return;
    // The sample starts at the start point, so the first estimate needs both a later clock and a
    // higher value.
    m_estimateStartTime = m_sampleTime = GetApplicationTimeSeconds();
    m_estimateStartValue = m_sampleValue = m_value;
}

void LProgressBar::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // Notifications go to the handler table, which calls the registered member functions.
    m_handlers.Receive(sender, notification);
}

VQRESULT LProgressBar::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
