/*
 * Initialize wires a click handler to each standard button child that FindPart finds, DoModal runs
 * the dialog as a modal root window, and Close sends the closing notice, ends the root window and
 * then sends the closed notice. The m_closed flag is cleared by DoModal and set only after the
 * window accepted the end, which turns a repeated Close into a no-op. OnStandardButtonClick maps
 * the clicked button's name to a result through the StandardButtons table.
 */
#include "vqframework/controls/Dialog.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/services/ApplicationServices.h"

namespace VQ {

namespace {

struct StandardButton {
    const char16_t* name;
    int32_t result;
};

// In the order they are looked up.
constexpr StandardButton StandardButtons[] = {
    {u"buttonNo", LDialog::ResultNo},         {u"buttonYes", LDialog::ResultYes},
    {u"buttonIgnore", LDialog::ResultIgnore}, {u"buttonRetry", LDialog::ResultRetry},
    {u"buttonAbort", LDialog::ResultAbort},   {u"buttonCancel", LDialog::ResultCancel},
    {u"buttonClose", LDialog::ResultOK},      {u"buttonOK", LDialog::ResultOK},
};

} // namespace

LDialog::LDialog(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LDialog::~LDialog() = default;

VQRESULT LDialog::Initialize()
{
    const VQRESULT result = LScrollView::Initialize();
    m_dialogHandler.Enable();
    // A table entry with no matching child is skipped, and a failed registration is ignored, so
    // neither changes the returned result.
    for (const StandardButton& button : StandardButtons)
        if (const RCPtr<LControl> child = FindPart(*this, String(button.name)))
            (void)m_dialogHandler->RegisterHandler(&LDialog::OnStandardButtonClick, child, LeftClickName, 0);
    return result;
}

void LDialog::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    m_dialogHandler.Receive(sender, notification);
}

VQRESULT LDialog::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_dialogHandler.Unregister(distributor, id);
}

int32_t LDialog::DoModal()
{
    IApplicationServices* application = GetApplicationServices();
    if (!application)
        return E_FAIL;
    // Cleared for each showing, so a dialog run again after an earlier close can be closed again.
    m_closed = false;
    // With the close box, which closes the dialog as Cancel.
    return application->RunModalRootWindow(RCPtr<LControl>(this), true);
}

void LDialog::OnClosed() {}

VQRESULT LDialog::Close(int32_t result)
{
    // Listeners may drop the last other reference to the dialog.
    if (m_closed)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    // Stored before the closing notice so its listeners can read the pending result through
    // GetResultCode; it also stays stored when a listener vetoes.
    m_resultCode = result;
    const RCPtr<LCancelArgs> closing = LCancelArgs::Create();
    Send(LNotification::Create(DialogClosingName, closing));
    if (closing->cancel)
        return S_FALSE;
    const RCPtr<LRootWindow> window = GetRootWindow();
    const VQRESULT ended = window ? window->Close(m_resultCode) : E_FAIL;
    if (Failed(ended))
        return ended;
    // Set only after the window accepted the end, so a failure above leaves the dialog able to try
    // closing again.
    m_closed = true;
    Send(LNotification::Create(DialogClosedName));
    OnClosed();
    return S_OK;
}

VQRESULT LDialog::OnStandardButtonClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> button(dynamic_cast<LControl*>(sender.Get()));
    if (!button)
        return S_FALSE;
    // Held because Close sends notifications whose listeners may release the dialog while this
    // handler still runs.
    const RCPtr<LControl> self(this);
    const String& name = button->GetName();
    if (name == u"buttonOK" || name == u"buttonClose") {
        // A focused control that refuses to let go of the focus keeps the dialog open.
        if (!Failed(button->SetFocus(true)))
            (void)Close(ResultOK);
        return S_FALSE;
    }
    // OK and Close returned above, so this loop only maps the other six names; a name not in the
    // table closes nothing.
    for (const StandardButton& standard : StandardButtons) {
        if (name == standard.name) {
            (void)Close(standard.result);
            break;
        }
    }
    return S_FALSE;
}

} // namespace VQ
