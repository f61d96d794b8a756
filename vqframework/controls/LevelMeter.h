// A level meter: the level as the length of an overlay along the meter's long side, a peak marker
// placed between two reference parts, and a clip light that a new clip counter turns on and that may
// be latched until the user clicks it. The overlay, marker and light are the skin's own children.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"

namespace VQ {

class LControlFactory;

class LLevelMeter : public LControl {
public:
    LLevelMeter(const RCPtr<LControl>& parent, const String& name);
    ~LLevelMeter() override;

    // Registers the meter's create function for "Framework.LevelMeter"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Added virtual operations, in slot order ----------------------------------------------------------

    // SetLevelAndClip with the stored clip counter: the light goes off unless latching is on.
    virtual VQRESULT SetLevel(double level, double peak);
    // Level and peak are fractions of the meter's length; a counter other than the stored one turns
    // the clip light on. 0.
    virtual VQRESULT SetLevelAndClip(double level, double peak, int32_t clipCounter);
    // Turns the light off in every case; E_FAIL without a clip light, else 0.
    virtual VQRESULT SetClipLatching(bool latching);
    virtual bool IsClipLit();
    virtual int32_t GetClipCounter();
    // Stores the counter without touching the display.
    virtual void SetClipCounter(int32_t clipCounter);

    // Overrides ------------------------------------------------------------------------------------------

    // A value set from outside shows as a level without peak.
    void OnValueChanged() override;
    VQRESULT Initialize() override;
    // Takes the axis from the meter's shape and the peak range from "peakLo" and "peakHi".
    VQRESULT OnCreated() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // 0 horizontal, 1 vertical.
    int32_t GetAxis() const { return m_axis; }
    bool IsClipLatching() const { return m_clipLatching; }
    const RCPtr<LControl>& GetActiveOverlay() const { return m_activeOverlay; }
    const RCPtr<LControl>& GetClipLight() const { return m_clipLight; }
    // None when the skin lacks "peakLo" or "peakHi".
    const RCPtr<LControl>& GetPeakMarker() const { return m_peakMarker; }

protected:
    // "NID_LEFT_CLICK" of the clip light while latching: a lit light goes off and is announced.
    VQRESULT OnClipLightClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    void ShowLevel(double level);
    void ShowPeak(double peak);

    LControlHandlers<LLevelMeter, LControl> m_handlers{this};
    int32_t m_clipCounter = 0;
    bool m_clipLatching = false;
    PointT<double> m_peakLowPosition;
    PointT<double> m_peakHighPosition;
    RCPtr<LControl> m_peakMarker;
    RCPtr<LControl> m_activeOverlay;
    RCPtr<LControl> m_clipLight;
    bool m_inSetLevel = false;
    int32_t m_axis = 0;
};

} // namespace VQ
