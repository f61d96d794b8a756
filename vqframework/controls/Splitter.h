// A bar between two panes of a skin that the user drags to share space between them: it resizes the
// pane before it (its anchor) and keeps the panes laid out after it within their size limits.
#pragma once

#include "vqframework/control/Control.h"

namespace VQ {

class LControlFactory;

class LSplitterBase : public LControl {
public:
    // 0: the bar moves along Y; 1: along X.
    static constexpr int32_t OrientationHorizontal = 0;
    static constexpr int32_t OrientationVertical = 1;
    // Stands for "no maximum" in the limits.
    static constexpr double NoMaximum = 4503599627370496.0;

    LSplitterBase(const RCPtr<LControl>& parent, const String& name, int32_t orientation);
    ~LSplitterBase() override;

    // Registers "Framework.SplitterH" and "Framework.SplitterV"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Takes the resize cursor of the bar's orientation.
    VQRESULT Initialize() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // Fixes the bar absolutely for the drag and works out how far it may go.
    VQRESULT BeginDrag() override;
    // The anchor grows or shrinks with the bar.
    void OnDragStep(const RCPtr<LPointWithModifiersParam>& param) override;
    // The bar is placed after its anchor again.
    VQRESULT DragDrop() override;
    void GetDragLimits(RectT<double>& limits) override;
    // After the layout, pulls the bar back within the limits of its anchor and its dependants.
    VQRESULT UpdateLayout(int32_t width, int32_t height) override;

    // Selects the look from the state: 0 normal, 1 hover or dragged away, 2 dragged over, +3 with
    // the focus, 6 disabled.
    void UpdateLook();

    int32_t GetOrientation() const { return m_orientation; }
    int32_t GetAxis() const { return m_orientation == OrientationHorizontal ? 1 : 0; }
    double GetMinPosition() const { return m_minPosition; }
    double GetMaxPosition() const { return m_maxPosition; }
    const RCPtr<LControl>& GetAnchor() const { return m_anchor; }

private:
    // Narrows [lo, hi] by the siblings after the bar that depend on it; computed tells to use
    // their layout as computed now and to count only those held by a limit.
    void ApplyDependantLimits(double position, bool computed, double& lo, double& hi);

    int32_t m_orientation;
    double m_minPosition = 0;
    double m_maxPosition = NoMaximum;
    double m_savedOffset = 0;
    float m_savedRelative = 0;
    RCPtr<LControl> m_anchor;
    double m_anchorStartSize = 0;
};

// A horizontal bar, dragged up and down.
class LSplitterH : public LSplitterBase {
public:
    LSplitterH(const RCPtr<LControl>& parent, const String& name)
        : LSplitterBase(parent, name, OrientationHorizontal)
    {
    }
};

// A vertical bar, dragged left and right.
class LSplitterV : public LSplitterBase {
public:
    LSplitterV(const RCPtr<LControl>& parent, const String& name)
        : LSplitterBase(parent, name, OrientationVertical)
    {
    }
};

} // namespace VQ
