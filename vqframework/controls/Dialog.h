// The root control of a dialog window: it runs itself modally in a window of its own, ends with a
// result code that listeners may veto, and turns clicks on its standard buttons into result codes.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/DialogControl.h"
#include "vqframework/control/ScrollView.h"

#include <cstdint>

namespace VQ {

class LDialog : public LScrollView, public IDialogControl {
public:
    // Result codes of the standard buttons.
    static constexpr int32_t ResultOK = 1;
    static constexpr int32_t ResultCancel = 2;
    static constexpr int32_t ResultAbort = 3;
    static constexpr int32_t ResultRetry = 4;
    static constexpr int32_t ResultIgnore = 5;
    static constexpr int32_t ResultYes = 6;
    static constexpr int32_t ResultNo = 7;

    LDialog(const RCPtr<LControl>& parent, const String& name);
    ~LDialog() override;

    // Overrides of LControl --------------------------------------------------------------------------

    // The scroll view's, then listens to the clicks of the standard buttons among the children (names
    // found without regard to case); returns the scroll view's result.
    VQRESULT Initialize() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Added virtual operations ------------------------------------------------------------------------

    // Shows the dialog in a modal window of its own over the active window and runs it: the result
    // it was closed with, or E_FAIL when no window could be made.
    virtual int32_t DoModal();
    // Runs after a close nobody vetoed; nothing here.
    virtual void OnClosed();

    // Sends "NID_DIALOG_CLOSING" (LCancelArgs); unless a listener cancels, ends the window with the
    // result at its next notification pass, sends "NID_DIALOG_CLOSED" and runs OnClosed. 0 when
    // closed, 1 when vetoed or closed already (a second close before the window has gone, say OK
    // and then the close box in one batch of input, changes nothing), the root window's failure
    // (E_FAIL without a window) when it could not be ended: then the dialog does not count as closed.
    VQRESULT Close(int32_t result) override;
    using LControl::Close;

    // The result of the last Close.
    int32_t GetResultCode() const { return m_resultCode; }

protected:
    // The handler of a standard button's "NID_LEFT_CLICK": OK and Close first take the focus and close
    // only when they got it, so that a control refusing to let go (an invalid entry) keeps the dialog
    // open; the others close at once. Names are compared exactly. 1.
    VQRESULT OnStandardButtonClick(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);

    LControlHandlers<LDialog, LScrollView> m_dialogHandler{this};

private:
    int32_t m_resultCode = 0;
    // A close was accepted since the dialog was last shown.
    bool m_closed = false;
};

} // namespace VQ
