// The framework's scroll bar: a thumb sliding in a channel between two arrow buttons, keeping its
// position as the control's normalized value; it draws nothing itself and only moves its parts.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/ScrollBarControl.h"

namespace VQ {

class LButton;
class LControlFactory;

class LScrollbar : public LControl, public IScrollBarControl {
public:
    LScrollbar(const RCPtr<LControl>& parent, const String& name);
    ~LScrollbar() override;

    // Registers the scroll bar's create function for "Framework.ScrollBar"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Which keys the bar answers (one bit per key); E_INVALIDARG for bits above 0xFF, whose low
    // eight bits are kept all the same.
    VQRESULT SetKeyMask(uint32_t mask);
    uint32_t GetKeyMask() const { return m_keyMask; }

    // While the thumb is dragged the value is kept for the release; otherwise clamped and shown.
    double SetValue(double normalized) override;
    // Keeps the value in range units; LControl's checks.
    VQRESULT SetRange(double minimum, double maximum, int32_t taper) override;
    void CheckClientSize() override;
    // Ends a running page repeat with the idle request the base gives back.
    VQRESULT Close() override;
    void OnIdle() override;
    VQRESULT Initialize() override;
    // The bar and its parts never take the focus; the thumb is never shorter than it is thick.
    VQRESULT OnCreated() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    double GetLineStep() const override { return m_lineStep; }
    double GetPageStep() const override { return m_pageStep; }
    double GetThumbSize() const override { return m_thumbFraction; }
    // Each clamped into 0..1; NaN is ignored.
    void SetLineStep(double step) override;
    void SetPageStep(double step) override;
    void SetThumbSize(double size) override;
    // Measures the channel again too: the view may have just shown the bar at its new size.
    void LayoutThumb() override { CheckClientSize(); }

    bool IsVertical() const { return m_vertical != 0; }
    bool IsThumbDragging() const { return m_thumbDragging; }
    const RCPtr<LButton>& GetThumb() const { return m_thumb; }
    double GetThumbLength() const { return m_thumbLength; }
    double GetMinThumbLength() const { return m_minThumbLength; }
    // 0 none, 1 before the thumb, 2 after it.
    int32_t GetPagingRegion() const { return m_pagingRegion; }

protected:
    void UpdateThumbSize();
    void UpdateThumbPosition();
    // 1 from the channel's start up to the thumb, 2 from the thumb's end to the channel's end (both
    // edges inclusive), else 0; the point in the channel's client coordinates.
    int32_t HitTestChannel(const PointT<double>& point) const;
    void UpdateChannelLook();
    void ResetChannelLook();
    bool IsPointerOverPagingRegion();
    double ApplyValue(double normalized);
    void SetValueFromThumb();

    VQRESULT OnChannelLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification);
    VQRESULT OnChannelHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    VQRESULT OnThumbLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);
    VQRESULT OnThumbMouseMove(const RCPtr<LNotificationDistributor>& sender,
                              const RCPtr<LNotification>& notification);
    VQRESULT OnArrowAutoRepeat(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);
    VQRESULT OnSiblingKey(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    LControlHandlers<LScrollbar, LControl> m_handlers{this};
    int32_t m_vertical = 1;
    RCPtr<LButton> m_thumb;
    // Fractions of the range.
    double m_lineStep = 0.02;
    double m_pageStep = 0.2;
    double m_thumbFraction = 0.1;
    // Pixels.
    double m_minThumbLength = 10.0;
    double m_thumbLength = 0;
    double m_channelStart = 0;
    double m_channelEnd = 0;
    double m_channelOrigin = 0;
    bool m_thumbDragging = false;
    PointT<double> m_gripOffset;
    int32_t m_pagingRegion = 0;
    // Seconds.
    double m_pageRepeatInterval = 0.2;
    double m_pageRepeatDelay = 0.4;
    double m_lastRepeatTick = 0;
    double m_timeToNextRepeat = 0;
    // A value set from outside during a drag; -1 for none.
    double m_pendingValue = -1;
    uint32_t m_keyMask = 0;

private:
    int32_t Axis() const { return m_vertical ? 1 : 0; }
    // The thumb's free run along the channel; 0 or less when the thumb fills it.
    double ThumbRun() const { return m_channelEnd - m_channelStart - m_thumbLength; }
    void SetThumbPosition(double position);

    RCPtr<LControl> m_channel;
    RCPtr<LButton> m_dec;
    RCPtr<LButton> m_inc;
};

} // namespace VQ
