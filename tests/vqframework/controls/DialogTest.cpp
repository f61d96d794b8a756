// The dialog: its standard buttons' result codes, the veto of a close, OK refused while the focus
// cannot move, the frame's close box as Cancel, and its modal run in a second root window over the
// main one.
#include "vqframework/controls/Dialog.h"

#include "tests/harness/UIHarness.h"
#include "tests/vqframework/controlbase/ControlBaseTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/graphics/RectRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Testing::HarnessControl;
using Testing::UIHarness;

// Dialog that counts its OnClosed calls and exposes whether its dialog handler holds a left-click
// handler for a given child, so tests can check close-once behaviour and which children it
// watches.
class RecordingDialog : public LDialog {
public:
    using LDialog::LDialog;

    void OnClosed() override
    {
        ++closedHooks;
        // Still calls the base so the dialog's own closing work runs after the count is taken.
        LDialog::OnClosed();
    }
    bool IsWatching(const RCPtr<LControl>& child) const
    {
        // True only when the dialog's handler has registered a NID_LEFT_CLICK handler for this
        // exact child pointer.
        return m_dialogHandler.HasHandler(child, u"NID_LEFT_CLICK");
    }

    // The tests expect exactly 1 after a completed modal run and 0 when Close failed.
    int closedHooks = 0;
};

// An entry that refuses to give up the focus while its text is invalid, as a validating text box does.
class StubbornEntry : public HarnessControl {
public:
    using HarnessControl::HarnessControl;
    // While invalid is set the entry keeps the focus, which is how the tests make OK and Close do
    // nothing.
    bool CanLoseFocus() override { return !invalid; }
    bool invalid = false;
};

// Factory registered for the class name Test.Dialog, so every dialog the skin builds is a
// RecordingDialog.
RCPtr<LControl>& CreateDialog(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                              const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<RecordingDialog>(out, parent, descriptor);
}

// Factory registered for the class name Test.Entry, so the skin's entry is a StubbornEntry.
RCPtr<LControl>& CreateEntry(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                             const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<StubbornEntry>(out, parent, descriptor);
}

// Each standard button name paired with the result code DoModal returns when it is clicked; the
// array order also sets each button's x position and tab stop in DialogSkin.
const struct {
    const char16_t* name;
    // buttonOK and buttonClose share result 1, and buttonCancel's result 2 is also what the close
    // box gives in the tests below.
    int32_t result;
} StandardButtons[] = {
    {u"buttonOK", 1},    {u"buttonClose", 1}, {u"buttonCancel", 2}, {u"buttonAbort", 3},
    {u"buttonRetry", 4}, {u"buttonIgnore", 5}, {u"buttonYes", 6},   {u"buttonNo", 7},
};

// Builds one skin child positioned relative to the parent's client area; width comes from the
// argument and height is always 30.
std::string Child(const std::string& name, const std::string& className, int x, int y, int width, int tabStop)
{
    return R"(<SubControl Name=")" + name + R"(" Class=")" + className + R"(" TabStop=")" + std::to_string(tabStop) +
           R"(" XPositionToControl="Client" XPositionAbs=")" + std::to_string(x) +
           R"(" YPositionToControl="Client" YPositionAbs=")" + std::to_string(y) +
           R"(" XSizeToControl="Self" XSizeAbs=")" + std::to_string(width) +
           R"(" YSizeToControl="Self" YSizeAbs="30"><Skin Name="Plain" LookList="Harness.Plain" /></SubControl>)";
}

// Wraps the children in a Test.Dialog 320 by 200 at (50, 40); the modal test expects this
// rectangle offset by the main window's client origin.
std::string Dialog(const std::string& name, const std::string& children)
{
    return R"(<SubControl Name=")" + name + R"(" Class="Test.Dialog" XPositionAbs="50" YPositionAbs="40"
              XSizeToControl="Self" XSizeAbs="320" YSizeToControl="Self" YSizeAbs="200">
              <Skin Name="Plain" LookList="Harness.Plain" />)" +
           children + "</SubControl>";
}

// "main": the main window's panel with a "target" at (10, 10); "dialog": an entry at (10, 10) first in
// tab order and the eight standard buttons in a row at y 150; "mixedCase": standard names in other
// letter cases, and "buttonYes"; "about": no standard button.
std::string DialogSkin()
{
    // The entry comes first with tab stop 1, so it is the first control in tab order.
    std::string buttons = Child("entry", "Test.Entry", 10, 10, 100, 1);
    int index = 0;
    for (const auto& button : StandardButtons) {
        // Button at index i sits at x = 10 + 35 * i with tab stop 2 + i; for example buttonNo,
        // index 7, lands at x 255, which is the position the modal test checks.
        buttons += Child(Testing::U8(String(button.name)), "Harness.Control", 10 + 35 * index, 150, 30, 2 + index);
        ++index;
    }
    // These three buttons overlap no others, at x 10, 45 and 80; only buttonYes matches a standard
    // name exactly.
    const std::string mixedCase = Child("BUTTONCANCEL", "Harness.Control", 10, 150, 30, 1) +
                                  Child("buttonok", "Harness.Control", 45, 150, 30, 2) +
                                  Child("buttonYes", "Harness.Control", 80, 150, 30, 3);
    // A dialog holding no standard button, so its frame's close box is its only way to close.
    const std::string about = Child("logo", "Harness.Control", 10, 10, 100, 1);
    return R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><Skins>
        <Skin Name="Dialogs" FontName="Arial" FontSize="9">
        <SubControl Name="main" Class="Harness.Panel"><Skin Name="Plain" LookList="Harness.Plain" />)" +
           Child("target", "Harness.Control", 10, 10, 100, 1) + "</SubControl>" + Dialog("dialog", buttons) +
           Dialog("mixedCase", mixedCase) + Dialog("about", about) +
           "</Skin></Skins></Varquen_Skin_Definitions>";
}

// Fixture that builds the main panel, creates named dialogs, records their notifications in log
// and runs scripted input through harness.modalActions while DoModal blocks.
class DialogTest : public ::testing::Test {
protected:
    DialogTest()
    {
        // Both classes are registered before ParseXML and Build so the skin's class names resolve
        // to the test classes.
        harness.RegisterControlClass(u"Test.Dialog", &CreateDialog);
        harness.RegisterControlClass(u"Test.Entry", &CreateEntry);
        const std::string skin = DialogSkin();
        // On a parse failure the parser's error text is added to the failure message.
        EXPECT_EQ(S_OK, harness.Factory().ParseXML(skin.data(), int32_t(skin.size())))
            << harness.Factory().GetParseErrorText().ToUTF8().GetString();
        EXPECT_TRUE(harness.Build(u"main"));
    }
    // The destructor body runs before any member is destroyed, so each listener is unregistered
    // while harness and log still exist.
    ~DialogTest() override
    {
        for (const RCPtr<test::RecordingClient>& listener : listeners)
            listener->UnregisterAll();
    }

    // The dynamic_cast gives null if the named control is not a RecordingDialog; the null is then
    // returned after the failed expectation.
    RCPtr<RecordingDialog> Make(const char16_t* name = u"dialog")
    {
        RCPtr<RecordingDialog> dialog(dynamic_cast<RecordingDialog*>(harness.CreateTopLevelControl(name).Get()));
        EXPECT_TRUE(dialog);
        if (dialog) {
            // Every dialog made here logs its closing and closed notifications, which is what
            // ClosedOnce and the other log checks compare against.
            Listen(dialog, u"NID_DIALOG_CLOSING");
            Listen(dialog, u"NID_DIALOG_CLOSED");
        }
        return dialog;
    }
    RCPtr<test::RecordingClient> Listen(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
    {
        // Every listener made here is tagged "dialog", the target's click listener too, and with
        // withId set it logs entries such as "dialog:NID_DIALOG_CLOSED".
        RCPtr<test::RecordingClient> listener(new test::RecordingClient("dialog", &log));
        listener->withId = true;
        listener->Register(distributor, id, 0);
        // Kept in the fixture so the registration lasts as long as the test.
        listeners.push_back(listener);
        return listener;
    }
    // A listener of the closing notification that cancels while veto is set.
    void Veto(const RCPtr<LDialog>& dialog)
    {
        // This listener has no log, so vetoes leave log unchanged and only closingSeen counts
        // them.
        RCPtr<test::RecordingClient> listener(new test::RecordingClient("veto", nullptr));
        listener->Register(dialog, u"NID_DIALOG_CLOSING", 0);
        listeners.push_back(listener);
        // veto is read through this on each notification, so a test can change it mid-run and the
        // next close is allowed.
        listener->action = [this](test::RecordingClient&, const auto&, const auto& note) {
            ++closingSeen;
            // A payload that is not LCancelArgs is left untouched and the close goes ahead.
            if (auto* args = dynamic_cast<LCancelArgs*>(note->GetPayload().Get()))
                args->cancel = veto;
        };
    }
    void ClickChild(const RCPtr<LDialog>& dialog, const char16_t* name)
    {
        const RCPtr<LControl> child = dialog->FindChild(String(name));
        // ASSERT_TRUE only returns from this helper, so a missing child skips the click while the
        // test keeps going.
        ASSERT_TRUE(child) << Testing::U8(String(name));
        harness.Click(UIHarness::CenterOf(child));
    }
    // Whether the dialog's window still runs its modal loop.
    bool Running() { return harness.DialogRootWindow() && harness.DialogWindow().IsModal(); }

    // Tests push lambdas into harness.modalActions; each runs inside the dialog's modal loop,
    // because DoModal does not return until the dialog closes.
    UIHarness harness;
    std::vector<std::string> log;
    std::vector<RCPtr<test::RecordingClient>> listeners;
    // Defaults to vetoing, so a dialog with Veto attached refuses every close until a test clears
    // this.
    bool veto = true;
    int closingSeen = 0;
};

// The log of one successful close: one closing notification, then one closed notification.
const std::vector<std::string> ClosedOnce{"dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSED"};

// The parameter is an index into StandardButtons.
class StandardButtonTest : public DialogTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(StandardButtonTest, ClosesTheModalRunWithItsResult)
{
    // The click is queued as a modal action, since it must happen while DoModal is running.
    const auto& button = StandardButtons[GetParam()];
    const RCPtr<RecordingDialog> dialog = Make();
    harness.modalActions.push_back([&] { ClickChild(dialog, button.name); });
    EXPECT_EQ(button.result, dialog->DoModal());
    EXPECT_EQ(button.result, dialog->GetResultCode());
    EXPECT_EQ(ClosedOnce, log);
    EXPECT_EQ(1, dialog->closedHooks);
    // The window's EndModal ran exactly once, with the button's code.
    EXPECT_EQ(std::vector<int32_t>{button.result}, harness.DialogWindow().endModalResults);
    EXPECT_EQ(std::vector<bool>{true}, harness.App().modalRuns) << "the dialog's window has a close box";
}

// Indices 0 to 7, one instance for each of the eight standard buttons.
INSTANTIATE_TEST_SUITE_P(EachButton, StandardButtonTest, ::testing::Range<size_t>(0, std::size(StandardButtons)));

TEST_F(DialogTest, FindsStandardButtonsWhateverTheirCaseButClosesOnlyForTheExactName)
{
    // The dialog is watching all three buttons, yet clicks on BUTTONCANCEL and buttonok must not
    // end the run; only buttonYes does, with 6.
    const RCPtr<RecordingDialog> dialog = Make(u"mixedCase");
    for (const char16_t* name : {u"BUTTONCANCEL", u"buttonok", u"buttonYes"})
        EXPECT_TRUE(dialog->IsWatching(dialog->FindChild(String(name)))) << Testing::U8(String(name));
    bool stillRunning = false;
    harness.modalActions.push_back([&] { ClickChild(dialog, u"BUTTONCANCEL"); });
    harness.modalActions.push_back([&] { ClickChild(dialog, u"buttonok"); });
    harness.modalActions.push_back([&] {
        // Checked in the last action, after the first two clicks, to show that neither of them
        // closed the dialog.
        stillRunning = Running();
        ClickChild(dialog, u"buttonYes");
    });
    EXPECT_EQ(6, dialog->DoModal());
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(ClosedOnce, log) << "only buttonYes closed the dialog";
}

TEST_F(DialogTest, AVetoKeepsTheDialogOpenAgainstCancelAndTheCloseBox)
{
    // The first two closes are vetoed and logged as closing only; the third goes through, and the
    // close box ends the run with Cancel's 2.
    const RCPtr<RecordingDialog> dialog = Make();
    Veto(dialog);
    std::vector<bool> running;
    harness.modalActions.push_back([&] { ClickChild(dialog, u"buttonCancel"); });
    harness.modalActions.push_back([&] {
        running.push_back(Running());
        harness.CloseBox();
    });
    harness.modalActions.push_back([&] {
        running.push_back(Running());
        veto = false;
        harness.CloseBox();
    });
    EXPECT_EQ(2, dialog->DoModal());
    EXPECT_EQ((std::vector<bool>{true, true}), running);
    // Each of the three closing notifications reached the veto listener, including the one that
    // was allowed.
    EXPECT_EQ(3, closingSeen);
    EXPECT_EQ(1, dialog->closedHooks);
    EXPECT_EQ((std::vector<std::string>{"dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSING",
                                        "dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSED"}),
              log);
    EXPECT_EQ(std::vector<int32_t>{2}, harness.DialogWindow().endModalResults);
}

TEST_F(DialogTest, ADialogWithoutStandardButtonsClosesThroughItsFrameAsCancel)
{
    // Clicking logo must do nothing; the close box then ends the run with 2.
    const RCPtr<RecordingDialog> dialog = Make(u"about");
    harness.modalActions.push_back([&] { ClickChild(dialog, u"logo"); });
    harness.modalActions.push_back([&] { harness.CloseBox(); });
    EXPECT_EQ(2, dialog->DoModal());
    EXPECT_EQ(ClosedOnce, log);
}

TEST_F(DialogTest, ASecondCloseBeforeTheWindowHasGoneChangesNothing)
{
    // The second close arrives in the same action, so the dialog is still present but already
    // closing.
    const RCPtr<RecordingDialog> dialog = Make();
    // OK and then the close box in one batch of input, before the window's next pass.
    harness.modalActions.push_back([&] {
        ClickChild(dialog, u"buttonOK");
        harness.CloseBox();
    });
    EXPECT_EQ(1, dialog->DoModal());
    // The close box's Cancel code does not overwrite OK's 1.
    EXPECT_EQ(1, dialog->GetResultCode());
    EXPECT_EQ(ClosedOnce, log);
    EXPECT_EQ(1, dialog->closedHooks);
}

// The parameter is the button name; buttonOK and buttonClose both give result 1.
class FocusRefusalTest : public DialogTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(FocusRefusalTest, OKAndCloseDoNothingWhileTheFocusedEntryKeepsTheFocus)
{
    // The first click, made while the entry is invalid, must be refused without any notification;
    // the second, made after the entry is fixed, closes the dialog with 1.
    const char16_t* name = GetParam();
    const RCPtr<RecordingDialog> dialog = Make();
    const RCPtr<StubbornEntry> entry(dynamic_cast<StubbornEntry*>(dialog->FindChild(String(u"entry")).Get()));
    const RCPtr<LControl> button = dialog->FindChild(String(name));
    bool entryFocused = false;
    bool stillRunning = false;
    harness.modalActions.push_back([&] {
        // The dialog's window took the focus when it was shown: its first control has it.
        entryFocused = harness.DialogRootWindow()->GetFocusControl() == entry;
        entry->invalid = true;
        ClickChild(dialog, name);
    });
    harness.modalActions.push_back([&] {
        stillRunning = Running();
        entry->invalid = false;
        ClickChild(dialog, name);
    });
    EXPECT_EQ(1, dialog->DoModal());
    EXPECT_TRUE(entryFocused);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(ClosedOnce, log) << "the refused click sent nothing";
    // Checked after DoModal returns.
    EXPECT_TRUE(button->HasFocus()) << "the focus moved to the button before the close";
}

INSTANTIATE_TEST_SUITE_P(OKAndClose, FocusRefusalTest, ::testing::Values(u"buttonOK", u"buttonClose"));

TEST_F(DialogTest, CloseReportsNothingClosedWhenTheRootWindowCannotEnd)
{
    // Not shown in any window, then shown in a root window that has no platform window.
    const RCPtr<RecordingDialog> dialog = Make();
    // The dialog is not in any root window yet, so Close fails.
    EXPECT_EQ(E_FAIL, dialog->Close(2));
    // The root window reuses the harness's renderer but gets null for its platform window.
    const RCPtr<LRootWindow> windowless = LRootWindow::Create(harness.RootWindow()->GetRenderer(), nullptr);
    windowless->SetRootControl(dialog);
    // This close still fails, but it records the code 3 and sends a second closing notification,
    // and no closed notification follows.
    EXPECT_EQ(E_FAIL, dialog->Close(3));
    EXPECT_EQ(3, dialog->GetResultCode());
    EXPECT_EQ((std::vector<std::string>{"dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSING"}), log);
    EXPECT_EQ(0, dialog->closedHooks);
    // Breaks the reference cycle between the window and the dialog set as its root control.
    windowless->ReleaseCyclicReferences();
}

TEST_F(DialogTest, DoModalFailsWhenNoWindowCanBeMade)
{
    const RCPtr<RecordingDialog> dialog = Make();
    // No window can be made for the run, so DoModal fails before EndModal is called and before any
    // notification is sent.
    harness.App().openModalRootWindow = [](const RCPtr<LControl>&) -> IWindowOSServices* { return nullptr; };
    EXPECT_EQ(E_FAIL, dialog->DoModal());
    EXPECT_TRUE(harness.DialogWindow().endModalResults.empty());
    EXPECT_TRUE(log.empty());
}

// The harness's second root window: the dialog, placed over the main window at its rectangle, takes
// the input; the main window is disabled until the dialog has gone and then active again.
TEST_F(DialogTest, TheModalRunDisablesTheMainWindowAndGivesItBackAfterwards)
{
    const RCPtr<RecordingDialog> dialog = Make();
    // The main window's "target" at (10, 10); clicking it logs "dialog:NID_LEFT_CLICK" through the
    // listener on the next line.
    const RCPtr<LControl> first = harness.Find(u"target");
    Listen(first, u"NID_LEFT_CLICK");
    // Holds values read inside the modal action, because the assertions on them run only after
    // DoModal returns.
    struct {
        int32_t windows = 0;
        bool ownerEnabled = true;
        bool dialogActive = false;
        RectT<int32_t> dialogRect;
        size_t logged = 0;
        std::vector<PointT<int32_t>> painted;
        // The expected value is (255, 150): x is 10 + 35 * 7 for buttonNo at index 7, and y is the
        // row at 150.
        PointT<double> noPosition;
    } during;
    harness.modalActions.push_back([&] {
        during.windows = harness.App().GetRootWindowCount();
        during.ownerEnabled = harness.Window().enabled;
        during.dialogActive = harness.App().GetActiveRootWindow() == harness.DialogRootWindow().Get();
        during.dialogRect = harness.DialogRootWindow()->GetScreenRect();
        // The dialog fills its window and draws its children where the skin put them.
        harness.Renderer().calls.clear();
        // One region covering the whole 320 by 200 dialog, so each child is painted.
        RectRegion region;
        region.AddRect(0, 0, 320, 200);
        harness.DialogRootWindow()->Paint(region);
        for (const auto& call : harness.Renderer().calls)
            during.painted.push_back(PointT<int32_t>{call.rect.width, call.rect.height});
        during.noPosition = dialog->FindChild(String(u"buttonNo"))->GetPositionInWindow();
        // The user reaches the main window: its input is dropped while it is disabled.
        harness.Activate(harness.RootWindow());
        harness.Click(UIHarness::CenterOf(first));
        during.logged = log.size();
        // The dialog's window is activated again so the next action's click reaches buttonNo.
        harness.Activate(harness.DialogRootWindow());
    });
    harness.modalActions.push_back([&] { ClickChild(dialog, u"buttonNo"); });
    EXPECT_EQ(7, dialog->DoModal());

    EXPECT_EQ(2, during.windows);
    EXPECT_FALSE(during.ownerEnabled);
    EXPECT_TRUE(during.dialogActive);
    const PointT<int32_t> origin = harness.Window().clientOrigin;
    EXPECT_EQ((RectT<int32_t>{origin.x + 50, origin.y + 40, 320, 200}), during.dialogRect);
    EXPECT_EQ(0u, during.logged) << "the disabled main window took a click";
    // The vector is padded to ten entries with 30 by 30 for the eight buttons.
    std::vector<PointT<int32_t>> painted{{320, 200}, {100, 30}};
    painted.resize(10, {30, 30});
    EXPECT_EQ(painted, during.painted);
    EXPECT_EQ((PointT<double>{255, 150}), during.noPosition);

    EXPECT_EQ(1, harness.App().GetRootWindowCount());
    EXPECT_FALSE(harness.DialogRootWindow());
    EXPECT_TRUE(harness.Window().enabled);
    EXPECT_EQ(harness.RootWindow().Get(), harness.App().GetActiveRootWindow());
    EXPECT_EQ(nullptr, dialog->GetRootWindow()) << "the dialog went with its window";
    // With the main window enabled again, the same click now reaches target and is logged after
    // the close.
    harness.Click(UIHarness::CenterOf(first));
    EXPECT_EQ((std::vector<std::string>{"dialog:NID_DIALOG_CLOSING", "dialog:NID_DIALOG_CLOSED",
                                        "dialog:NID_LEFT_CLICK"}),
              log);
}

} // namespace
} // namespace VQ
