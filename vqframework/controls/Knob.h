// The framework's rotary control: an image-strip knob whose looks are the frames of its rotation,
// turned by a linear or a radial drag, the arrow keys and the wheel.
#pragma once

#include "vqframework/control/Control.h"

namespace VQ {

class LControlFactory;

class LKnob : public LControl {
public:
    LKnob(const RCPtr<LControl>& parent, const String& name);
    ~LKnob() override;

    // Registers the knob's create function for "Framework.Knob"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // During a drag the value waits for the release.
    double SetValue(double normalized) override;
    // Shows the frame of the value.
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    VQRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    VQRESULT OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override;
    VQRESULT Initialize() override;
    // Counts the frames and finds the focus and disabled images, the linear range and the centre.
    VQRESULT OnCreated() override;

    // Sets the value from the angle of point (knob coordinates) around the centre.
    void RadialGestureAt(const PointT<double>& point);

    bool IsRadial() const { return m_radial != 0; }
    int32_t GetLinearFullRange() const { return m_linearFullRange; }
    double GetStartAngle() const { return m_startAngle; }
    double GetEndAngle() const { return m_endAngle; }
    double GetFineMultiplier() const { return m_fineMultiplier; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    const PointT<int32_t>& GetCenter() const { return m_center; }
    int32_t GetFocusLookIndex() const { return m_focusLookIndex; }
    int32_t GetDisabledLookIndex() const { return m_disabledLookIndex; }

protected:
    // Every frame takes the image of look source, or its own again for -1.
    void SwapFrameImages(int32_t source);
    // The look whose image the frames show in the given conditions: disabled over focused; -1 their
    // own.
    int32_t FrameImageSource(uint32_t conditions) const;
    // Changes the value by delta range units, clamped.
    void StepValue(double delta);

    int32_t m_radial = 0;
    // Pixels for the whole range in the linear gesture; 0 derives it from the frames.
    int32_t m_linearFullRange = 0;
    bool m_linearRangeDerived = false;
    // Degrees in 0..360, clockwise from straight up.
    double m_startAngle = 0;
    double m_endAngle = 0;
    double m_fineMultiplier = 0;
    uint32_t m_frameCount = 0;
    PointT<int32_t> m_lastPointer;
    PointT<int32_t> m_previousPointer;
    PointT<int32_t> m_center;
    // A value set from outside during a drag; -1 for none.
    double m_pendingValue = -1;
    int32_t m_focusLookIndex = -1;
    int32_t m_disabledLookIndex = -1;
    bool m_keyAdjusting = false;
};

} // namespace VQ
