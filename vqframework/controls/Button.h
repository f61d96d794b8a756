// The framework's push button, toggle button, radio button and check box in one control: one of
// fourteen looks chosen by state, a click that may set the value, radio groups among siblings,
// repeats while held, and a visible simulated click for Enter and "NID_SIMULATE_CLICK".
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"

namespace VQ {

class LControlFactory;

class LButton : public LControl {
public:
    // Looks of the 14-look list: a base state, +3 with the keyboard focus, +7 checked.
    static constexpr int32_t LookNormal = 0;
    static constexpr int32_t LookHover = 1;
    static constexpr int32_t LookPressed = 2;
    static constexpr int32_t LookFocusedOffset = 3;
    static constexpr int32_t LookDisabled = 6;
    static constexpr int32_t LookCheckedOffset = 7;
    static constexpr int32_t LookCheckedDisabled = 13;

    LButton(const RCPtr<LControl>& parent, const String& name);
    ~LButton() override;

    // Registers the button's create function for "Framework.Button"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Each 0.
    virtual VQRESULT SetAutoValueSet(bool autoValueSet);
    virtual VQRESULT SetIsRadio(bool isRadio);
    // The value 1 or 0; whether the button is checked afterwards.
    virtual bool SetChecked(bool checked);
    // Shows the look of the current state alone; 0.
    virtual VQRESULT UpdateLook();
    // Shows the pressed look for a moment, then clicks; a click still pending is completed first.
    virtual void SimulateClick();

    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    void SetEnabled(bool enabled) override;
    void LeftClickAction(const RCPtr<LMouseButtonParam>& param) override;
    bool ContainsPoint(const PointT<int32_t>& point) override;
    // Enter alone (0x200d0000) clicks; 0 for it, 1 for every other key.
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override;
    void OnIdle() override;
    // Throws a failed result when the "NID_SIMULATE_CLICK" handler cannot be added.
    VQRESULT Initialize() override;
    // Ends a running repeat or simulated click with the idle request the base gives back, so that the
    // button starts clean if it is put back into a tree.
    VQRESULT Close() override;
    // The whole text when the shown look cuts it off, else the "TOOLTIP" text.
    String GetTooltipText() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Set by owning controls rather than by the skin: the arrows of scroll bars and numeric fields
    // repeat, dragged thumbs keep their pressed look, list check boxes leave the pointer to the item.
    void SetAutoRepeat(bool autoRepeat);
    void SetKeepsPressedLookOutside(bool keeps) { m_keepsPressedLookOutside = keeps; }
    void SetIgnoresPointer(bool ignores) { m_ignoresPointer = ignores; }

    bool GetAutoValueSet() const { return m_autoValueSet; }
    bool GetIsRadio() const { return m_isRadio; }
    bool GetAutoRepeat() const { return m_autoRepeat; }
    bool IsChecked() const { return m_value >= 0.5; }
    bool IsRepeating() const { return m_isRepeating; }
    bool IsSimulatingClick() const { return m_isSimulatingClick; }

protected:
    // Adds the "NID_SIMULATE_CLICK" handler to the button's table; the handler table's result.
    // Virtual so that a test can make the registration fail.
    virtual VQRESULT AddButtonHandlers();
    VQRESULT OnSimulateClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    LControlHandlers<LButton, LControl> m_handlers{this};
    bool m_autoValueSet = false;
    bool m_isRadio = false;
    bool m_autoRepeat = false;
    bool m_ignoresPointer = false;
    bool m_isRepeating = false;
    bool m_keepsPressedLookOutside = false;
    // Seconds, on the application's seconds clock.
    double m_repeatInterval = 0.1;
    double m_repeatDelay = 0.3;
    double m_lastRepeatTick = 0;
    double m_timeToNextRepeat = 0;
    double m_simulatedClickDuration = 0.15;
    double m_simulatedClickStart = 0;
    bool m_isSimulatingClick = false;

private:
    // One idle request covers both the repeat and the simulated click: taken when the first of them
    // starts, given back when neither runs any more.
    void HoldIdle();
    void ReleaseIdleWhenDone();
    // The made-up left click of a simulated click: its autorepeat when the button repeats, then the
    // click; nothing when the button was disabled meanwhile, as a disabled button never clicks.
    void CompleteSimulatedClick();

    bool m_idleHeld = false;
};

} // namespace VQ
