// A control the user picks up with the left button, carries with the pointer and lets go, after which
// it leaves its parent. It moves within the control tree only; nothing comes from other programs.
#pragma once

#include "vqframework/control/Control.h"

namespace VQ {

class LControlFactory;

class LFileDropper : public LControl {
public:
    LFileDropper(const RCPtr<LControl>& parent, const String& name);
    ~LFileDropper() override;

    // Registers "Framework.FileDropper"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Visible and never focusable; 0.
    VQRESULT OnCreated() override;
    // A left press prepares a move that the first pointer movement, however small, starts.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // Notes that the pointer left the press point: the drag core starts the drag at the press itself.
    void OnDragStep(const RCPtr<LPointWithModifiersParam>& param) override;
    // Puts the control where it was dropped, then has the parent close it at the next idle pass; a
    // release without any movement since the press carried nothing and closes nothing.
    VQRESULT DragDrop() override;

private:
    bool m_carried = false;
};

} // namespace VQ
