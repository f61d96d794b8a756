// A progress bar: the progress as the width of an overlay, the percentage in a label, and on request
// an estimate of the time remaining, worded from the framework's string table, in a second label.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"

namespace VQ {

class LControlFactory;
class LLabel;

class LProgressBar : public LControl {
public:
    LProgressBar(const RCPtr<LControl>& parent, const String& name);
    ~LProgressBar() override;

    // Registers the bar's create function for "Framework.ProgressBar"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Added virtual operations, in slot order ----------------------------------------------------------

    // Shows the time-remaining label with the seconds worded as hours, minutes and seconds; a negative
    // number reads as 0 seconds.
    virtual void SetTimeRemaining(int32_t seconds);
    // Switching on takes the clock and the value as the start of the estimate; switching off leaves
    // the last text shown.
    virtual void SetEstimateTimeRemaining(bool estimate);

    // Overrides ------------------------------------------------------------------------------------------

    void OnValueChanged() override;
    // Finds the parts, reads the time words and sets the range 0..100.
    VQRESULT Initialize() override;
    VQRESULT OnCreated() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    bool IsEstimating() const { return m_estimating; }
    const RCPtr<LControl>& GetActiveOverlay() const { return m_activeOverlay; }
    const RCPtr<LLabel>& GetTimeRemainingLabel() const { return m_timeRemainingLabel; }
    const RCPtr<LLabel>& GetPercentCompleteLabel() const { return m_percentCompleteLabel; }

protected:
    void UpdateEstimate(double value);

    LControlHandlers<LProgressBar, LControl> m_handlers{this};
    RCPtr<LControl> m_activeOverlay;
    RCPtr<LLabel> m_timeRemainingLabel;
    RCPtr<LLabel> m_percentCompleteLabel;
    String m_hourText;
    String m_hoursText;
    String m_minuteText;
    String m_minutesText;
    String m_secondText;
    String m_secondsText;
    String m_remainingText;
    // Application clock, seconds.
    double m_estimateStartTime = 0;
    double m_estimateStartValue = 0;
    double m_sampleTime = 0;
    double m_sampleValue = 0;
    bool m_estimating = false;
};

} // namespace VQ
