// The framework's linear fader: a thumb, made as a copy of the "thumbStart" marker, moves along the
// straight track from "thumbStart" to "thumbEnd" and sets the normalized value; the track may lie at
// any slant.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"

namespace VQ {

class LButton;
class LControlFactory;

class LSlider : public LPanel {
public:
    LSlider(const RCPtr<LControl>& parent, const String& name);
    ~LSlider() override;

    // Registers the slider's create function for "Framework.Slider"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Added virtual operations, in slot order ----------------------------------------------------------

    virtual double SetValueAndUpdateThumb(double normalized);
    virtual void SetValueFromThumb();
    virtual void UpdateThumbPosition();
    // The thumb position on the track nearest to the point less the grip offset.
    virtual PointT<int32_t> ProjectPointToTrack(const PointT<int32_t>& point);
    // The distance from the track start over the track's length, unclamped; 0 for a track of no length.
    virtual double PositionToValue(const PointT<int32_t>& point);
    virtual double GetValue();

    // Overrides ------------------------------------------------------------------------------------------

    // During a thumb drag the value waits for the release.
    double SetValue(double normalized) override;
    void CheckClientSize() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    VQRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    VQRESULT OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    void LeftClickAction(const RCPtr<LMouseButtonParam>& param) override;
    VQRESULT KeyUnhandled(const RCPtr<LKeyParam>& param) override;
    void OnIdle() override;
    VQRESULT Initialize() override;
    VQRESULT AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor) override;
    // Hides the markers and takes the hot spot from "thumbStart".
    VQRESULT OnCreated() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    const RCPtr<LButton>& GetThumb() const { return m_thumb; }
    bool IsThumbDragging() const { return m_thumbDragging; }
    bool IsPaging() const { return m_paging; }
    bool IsKeyAdjusting() const { return m_keyAdjusting; }
    double GetPageStep() const { return m_pageStep; }
    const PointT<int32_t>& GetHotSpot() const { return m_hotSpot; }

protected:
    VQRESULT OnThumbMouseMove(const RCPtr<LNotificationDistributor>& sender,
                              const RCPtr<LNotification>& notification);
    VQRESULT OnThumbLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);
    void PageToward(const PointT<int32_t>& point);
    // The thumb's description: "thumbStart"'s, undocked at its absolute position; none without it.
    RCPtr<LControlDescriptor> MakeThumbDescriptor() const;
    // "NID_VALUE_CHANGE_CAPTURE" with the drag's state.
    void SendCapture(bool captured);
    // Adds the step in range units and sets the value; handled.
    VQRESULT StepValue(double units);

    LControlHandlers<LSlider, LPanel> m_handlers{this};
    RCPtr<LButton> m_thumb;
    RCPtr<LControl> m_thumbStart;
    RCPtr<LControl> m_thumbEnd;
    bool m_thumbDragging = false;
    PointT<int32_t> m_gripOffset;
    double m_pageStep = 0.1;
    bool m_paging = false;
    // Seconds.
    double m_lastRepeatTick = 0;
    double m_timeToNextRepeat = 0;
    // A value set from outside during a thumb drag; -1 for none.
    double m_pendingValue = -1.0;
    bool m_keyAdjusting = false;
    PointT<int32_t> m_hotSpot;

private:
    PointT<double> Start() const;
    PointT<double> End() const;
    PointT<double> ThumbPosition() const;
    void MoveThumbTo(const PointT<int32_t>& position);
};

} // namespace VQ
