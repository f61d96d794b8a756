// The small text window that explains the control under the pointer: made as a child of that control,
// shown after the pointer rested on it for a moment, just below the pointer, and gone after a while.
#pragma once

#include "vqframework/control/Control.h"
#include "vqframework/control/ToolTipControl.h"

#include <cstdint>

namespace VQ {

class LControlFactory;

class LToolTip : public LControl, public IToolTipControl {
public:
    LToolTip(const RCPtr<LControl>& parent, const String& name);
    ~LToolTip() override;

    // Registers "Framework.ToolTip"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Waits for the show delay, or shows at once when another tooltip went less than the hand-over
    // time ago; 0.
    VQRESULT Show() override;
    // Records the hide time when the tooltip was on screen and has the parent close it at the next
    // idle pass; 0.
    VQRESULT Hide() override;
    // Puts the tooltip below the pointer, moved inside the window where it would pass an edge.
    void Place();

    // Hidden until Show or the idle tick shows it.
    VQRESULT OnCreated() override;
    // Not focusable, and hovering it is hovering its parent; reads no create parameter.
    VQRESULT ApplyCreateParams() override;
    // Never see-through: wherever its rectangle lies, the tooltip is under the pointer.
    bool IsTransparentAt(const PointT<int32_t>& point) override;
    void OnIdle() override;
    int32_t GetIdleDueMs() override;

    // state: 0 hidden, 1 waiting to be shown, 2 shown.
    static constexpr int32_t StateHidden = 0;
    static constexpr int32_t StateWaiting = 1;
    static constexpr int32_t StateShown = 2;

    int32_t GetState() const { return m_state; }

private:
    int32_t m_state = StateHidden;
    // The application's millisecond clock when the state began.
    uint32_t m_stateTime = 0;
};

} // namespace VQ
