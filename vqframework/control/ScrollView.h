// A container whose content may be larger than its client area: it keeps the content's size, shows
// its "hBar" and "vBar" scroll bars only when the content does not fit, and keeps the bars and the
// scroll offset in step both ways.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/ScrollBarControl.h"

#include <cstdint>

namespace VQ {

class LScrollView : public LControl {
public:
    // Axes of ShowScrollBar and OnScrollBarShown.
    static constexpr int32_t AxisHorizontal = 0;
    static constexpr int32_t AxisVertical = 1;
    // Auto-extent modes: the width, the height or both follow the children.
    static constexpr int32_t AutoExtentNone = 0;
    static constexpr int32_t AutoExtentX = 1;
    static constexpr int32_t AutoExtentY = 2;
    static constexpr int32_t AutoExtentBoth = 3;

    LScrollView(const RCPtr<LControl>& parent, const String& name);
    ~LScrollView() override;

    // Overrides of LControl, in its slot order ---------------------------------------------------------

    RectT<double> GetClientRect() override;
    void CheckClientSize() override;
    // Moves the bars to the new offset without their value changes scrolling the view again.
    void ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void InvalidateChildInCache(const RCPtr<LControl>& child) override;
    // A named maximum gives the children's extent on that axis.
    PointT<double> GetMaxSize() override;
    PointT<double> SetScrollOffset(const PointT<double>& offset) override;
    // (0, 0, extent - view) per axis, at least 0; an extent that is not positive leaves the axis unbounded.
    RectT<double> GetScrollRange(const RCPtr<LControl>& control) override;
    // The client area less the shown bars.
    RectT<double> GetViewRect() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    void OnChildRemoved(const RCPtr<LControl>& child, int32_t index) override;
    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    // 1 when no bar is shown; else a line (page with Shift) on a bar and 0.
    VQRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    VQRESULT OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    VQRESULT Initialize() override;
    // "AUTO_CLIENT_EXTENT_X" and "AUTO_CLIENT_EXTENT_Y".
    VQRESULT ApplyCreateParams() override;
    RectT<double> GetVisibleRect() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Added virtual operations ------------------------------------------------------------------------

    // Lays the bars out again; a view that keeps an image of its content also redraws it whole.
    virtual void RefreshScrollBars();
    virtual void OnViewRectChanged();
    virtual void OnScrollBarShown(int32_t axis);

    // Content size --------------------------------------------------------------------------------------

    // 1 when both values equal the stored ones (within the tolerance of a double); else stores them,
    // refreshes the bars, sends "NID_CLIENT_EXTENT_CHANGE" and returns 0. E_INVALIDARG for a value
    // that is not finite.
    VQRESULT SetClientExtent(double width, double height);
    const PointT<double>& GetClientExtent() const { return m_clientExtent; }
    // Stores the mode and margins and computes the extent from the children; 0.
    VQRESULT SetAutoClientExtent(int32_t mode, int32_t marginX, int32_t marginY);
    // 1 without an auto-extent mode; else SetClientExtent's result (0 for an unknown mode).
    VQRESULT UpdateAutoClientExtent();
    // The largest right and bottom edges of the children not docked on that axis, whole pixels.
    PointT<double> ChildrenExtent();

    // Bars ------------------------------------------------------------------------------------------------

    // The space the bars take: the corner's size, else the vertical bar's width and the horizontal bar's height.
    PointT<double> GetBarsRect();
    // 1 when a layout of the bars is already running, else 0.
    VQRESULT LayoutScrollBars();
    // Ranges, steps and thumbs of the bars for the extent and the view.
    void UpdateScrollBars();
    void ShowScrollBar(int32_t axis, bool show);
    // Takes the bar thicknesses and listens to the bars; 0.
    VQRESULT HookScrollBars();

    const RCPtr<LControl>& GetHorizontalBar() const { return m_hBar; }
    const RCPtr<LControl>& GetVerticalBar() const { return m_vBar; }
    const RCPtr<LControl>& GetCorner() const { return m_corner; }

protected:
    // The handler of a bar's "NID_VALUE_CHANGE": the bar's value becomes the offset on its axis; 1.
    VQRESULT OnScrollBarValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    LControlHandlers<LScrollView, LControl> m_viewHandler{this};
    // Re-entry guards: the notifications a bar layout, an offset change or a resize cause come back here.
    bool m_layingOutBars = false;
    bool m_settingScrollOffset = false;
    bool m_computingClientRect = false;
    // Children found by name; the bars only when they are scroll bars.
    RCPtr<LControl> m_hBar;
    RCPtr<LControl> m_vBar;
    RCPtr<LControl> m_corner;
    PointT<double> m_clientExtent;
    // The thickness a bar takes when shown.
    double m_vBarWidth = 0;
    double m_hBarHeight = 0;
    // Per axis (0 X, 1 Y): non-zero makes the bar count lines of lineSize pixels instead of pixels.
    int32_t m_lineStepMode[2] = {0, 0};
    int32_t m_lineSize[2] = {0, 0};
    int32_t m_autoExtentMode = AutoExtentNone;
    int32_t m_autoExtentMargin[2] = {0, 0};
    // A left drag scrolls the content with the pointer.
    bool m_dragScroll = false;
    // GetVisibleRect reports at least this much.
    PointT<double> m_minimumVisibleSize;

private:
    // The bar of an axis with its scroll-bar interface; null when there is none.
    IScrollBarControl* BarOf(int32_t axis) const;
    const RCPtr<LControl>& BarControl(int32_t axis) const { return axis == AxisVertical ? m_vBar : m_hBar; }
    // Line mode needs a positive line size to divide by; otherwise the axis counts pixels.
    bool InLineMode(int32_t axis) const { return m_lineStepMode[axis] != 0 && m_lineSize[axis] > 0; }
    VQRESULT StepBar(int32_t axis, const LMouseWheelParam& param, bool negative);
    // Sets the size of the target (the axis's bar or the corner) across that bar to the thickness.
    void SetCrossThickness(const RCPtr<LControl>& target, int32_t axis, double thickness);
};

} // namespace VQ
