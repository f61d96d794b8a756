// Pointer, wheel, key and focus dispatch of a root window, seen through controls that record what
// reaches them.
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/control/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using String = StringT<char16_t, char>;
using Log = std::vector<std::string>;

// Records the calls a root window makes on it, with their parameters, and finds children by their
// rectangles alone.
class RecordingControl : public Testing::TestControl {
public:
    using TestControl::TestControl;

    void SetTooltip(const char16_t* text) { m_tooltipText = String(text); }

    VQRESULT MouseEnter() override { return Note("enter"); }
    VQRESULT MouseLeave() override { return Note("leave"); }
    // Logs the point in this control's own coordinates, then the modifiers and pointer index. For
    // example, a press at client (250, 130) with modifiers 8 reaches a as "move 150,30 m8 i0".
    VQRESULT MouseMove(const RCPtr<LPointWithModifiersParam>& p) override
    {
        return Note("move " + Point(p->x, p->y) + " m" + std::to_string(p->modifiers) + " i" +
                    std::to_string(p->pointerIndex));
    }
    VQRESULT MouseDown(const RCPtr<LMouseButtonParam>& p) override { return Note("down " + Button(*p)); }
    VQRESULT MouseUp(const RCPtr<LMouseButtonParam>& p) override { return Note("up " + Button(*p)); }
    // Returns wheelResult, not S_OK. In the wheel test, 0 keeps the wheel at this control. 1 lets
    // the window also hand it to the focus control.
    VQRESULT MouseWheel(const RCPtr<LMouseWheelParam>& p) override
    {
        Note("wheel " + Point(p->x, p->y) + " d" + std::to_string(p->direction) + " m" + std::to_string(p->modifiers));
        return wheelResult;
    }
    VQRESULT MouseHWheel(const RCPtr<LMouseWheelParam>& p) override
    {
        Note("hwheel " + Point(p->x, p->y) + " d" + std::to_string(p->direction));
        return wheelResult;
    }
    // A null parameter logs code 0, so the override never dereferences a missing key.
    void KeyInput(const RCPtr<LKeyParam>& p) override { Note("key " + std::to_string(p ? p->key.GetCode() : 0)); }
    VQRESULT ReleaseCapture() override { return Note("release capture"); }
    // Logs and reports success, the only answer the deactivate and tab tests need.
    bool KillFocus() override
    {
        Note("kill focus");
        return true;
    }
    VQRESULT UpdateLayout(int32_t width, int32_t height) override { return Note("layout " + Point(width, height)); }
    VQRESULT SetFocus(bool first) override { return Note(first ? "focus first" : "focus last"); }
    VQRESULT ShowTooltip(bool show) override { return Note(show ? "tooltip on" : "tooltip off"); }

    // The topmost child containing the point, else the control itself when the point is inside it.
    void HitTest(RCPtr<LControl>& hit, const PointT<int32_t>& point, bool, PointT<int32_t>& hitPoint,
                 int32_t&) override
    {
        // Walks the children from the last inserted to the first, so a later child covers an
        // earlier one. An empty list skips the loop and tests this control alone.
        for (uint32_t i = GetChildren().GetCount(); i-- > 0;) {
            const RCPtr<LControl>& child = GetChildren().GetAt(i, ChildControlList::OrderInsertion);
            const RectT<double>& r = child->GetRect();
            // A half-open test in this control's coordinates. a at (100, 100, 200, 100) takes x
            // 100 to 299 and y 100 to 199. (250, 130) falls in a, and a is asked about (150, 30).
            if (point.x >= r.x && point.y >= r.y && point.x < r.x + r.width && point.y < r.y + r.height) {
                int32_t priority = 0;
                // Positions are truncated to int32_t before being taken off. The first child
                // containing the point answers, and the search stops there even if that child sets
                // no hit. Through a and then c, client (115, 125) becomes (15, 25) and then (5,
                // 5).
                child->HitTest(hit, {point.x - int32_t(r.x), point.y - int32_t(r.y)}, true, hitPoint, priority);
                return;
            }
        }
        // The point is already relative to this control, so only its own width and height bound
        // it. (1300, 600) lies outside root's 1200 x 550.
        if (point.x >= 0 && point.y >= 0 && point.x < GetRect().width && point.y < GetRect().height) {
            hit = RCPtr<LControl>(this);
            hitPoint = point;
        } else {
            // Outside everything the hit is cleared, which is how the window drops the hover at
            // (1300, 600).
            hit = RCPtr<LControl>();
        }
    }

    // A null log drops the call silently, which lets a test mute one control during setup.
    // Returning S_OK lets each override return Note directly.
    VQRESULT Note(const std::string& what)
    {
        if (log)
            log->push_back(std::string(GetName().ToUTF8().GetString()) + ":" + what);
        return S_OK;
    }
    static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    // Formats button, point, double-click flag, held buttons and pointer, e.g. "b1 150,30 dbl0
    // held1 i0".
    static std::string Button(const LMouseButtonParam& p)
    {
        return "b" + std::to_string(p.button) + " " + Point(p.x, p.y) + " dbl" + std::to_string(p.doubleClick) +
               " held" + std::to_string(p.buttonsHeld) + " i" + std::to_string(p.pointerIndex);
    }

    // Points at the fixture's log; null records nothing.
    Log* log = nullptr;
    // Starts at 0, which the wheel test treats as keeping the wheel at this control.
    VQRESULT wheelResult = 0;
};

// root fills the fake's 1200 x 550 client area; a and b sit side by side, c inside a.
class RootWindowInputTest : public ::testing::Test {
protected:
    // root is installed before its children exist, and the log is cleared at the end. Whatever
    // setup logged does not reach the tests.
    RootWindowInputTest() : window(LRootWindow::Create({}, &services))
    {
        root = Place({}, u"root", {0, 0, 1200, 550});
        window->SetRootControl(root);
        a = Place(root, u"a", {100, 100, 200, 100});
        b = Place(root, u"b", {400, 100, 200, 100});
        c = Place(a, u"c", {10, 20, 50, 50});
        log.clear();
    }
    // The window and its tree refer to each other. Releasing both cycles lets them be freed when
    // the fixture's pointers go.
    ~RootWindowInputTest() override
    {
        window->ReleaseCyclicReferences();
        root->ReleaseCyclicReferences();
    }

    // Every control shares the fixture's log, so one vector shows the order of calls across
    // controls.
    RCPtr<RecordingControl> Place(const RCPtr<LControl>& parent, const char16_t* name, const RectT<double>& rect)
    {
        RCPtr<RecordingControl> control = Testing::PlaceControl<RecordingControl>(parent, name, rect);
        control->log = &log;
        return control;
    }

    // A press or release where the pointer already is, so that no move runs first.
    void Button(int32_t kind, int32_t button, const PointT<int32_t>& point, int32_t pointer = 0)
    {
        // Putting the fake cursor on the point makes the window see no movement, so it sends no
        // move before the button.
        services.cursorPos = point;
        window->MouseButton(kind, button, 0, point, pointer);
    }

    // Declared first so it is destroyed last, after the controls that hold its address.
    Log log;
    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<RecordingControl> root;
    RCPtr<RecordingControl> a;
    RCPtr<RecordingControl> b;
    RCPtr<RecordingControl> c;
};

// Short names for the three kinds of button event MouseButton takes.
constexpr int32_t Press = LRootWindow::ButtonPress;
constexpr int32_t Release = LRootWindow::ButtonRelease;
constexpr int32_t DoubleClick = LRootWindow::ButtonDoubleClick;

TEST_F(RootWindowInputTest, PressGoesToTheControlUnderThePointInItsCoordinates)
{
    // The fake reports button 1 held, and every press here passes that on as held1.
    services.mouseButtons = 1;
    // The hover moves to a first (enter), then a gets the press at local (150, 30).
    Button(Press, 1, {250, 130});
    // Pointer 3, button 4: the hover leaves a for c, and c gets (115 - 100 - 10, 125 - 100 - 20) =
    // (5, 5).
    Button(Press, 4, {115, 125}, 3);
    // No child covers (1000, 500), so root is hit and gets the point unchanged.
    Button(Press, 2, {1000, 500});
    EXPECT_EQ((Log{"a:enter", "a:down b1 150,30 dbl0 held1 i0", "a:leave", "c:enter", "c:down b4 5,5 dbl0 held1 i3",
                   "c:leave", "root:enter", "root:down b2 1000,500 dbl0 held1 i0"}),
              log);

    // Outside every control nothing is pressed, and the hover goes.
    log.clear();
    // Beyond root's 1200 x 550 no control is hit: root only leaves, and no press is delivered.
    Button(Press, 1, {1300, 600});
    EXPECT_EQ((Log{"root:leave"}), log);
    EXPECT_FALSE(window->GetHoverControl());
}

TEST_F(RootWindowInputTest, APointAwayFromTheCursorIsFirstAMove)
{
    // The cursor is left at (0, 0) so the press below lands somewhere else.
    services.cursorPos = {0, 0};
    // Modifiers 8 reach the synthesized move as m8. The press shows held0 because the fake reports
    // no buttons here.
    window->MouseButton(Press, 1, 8, {250, 130}, 0);
    EXPECT_EQ((Log{"a:enter", "a:move 150,30 m8 i0", "a:down b1 150,30 dbl0 held0 i0"}), log);
}

TEST_F(RootWindowInputTest, TheCaptureControlGetsPressesMovesAndReleasesInItsOwnCoordinates)
{
    services.cursorPos = {130, 150};
    // (130, 150) falls in a at (30, 50) and then in c at (20, 30), so c becomes the hover.
    window->MouseMove({130, 150}, 0, 0);
    ASSERT_EQ(RCPtr<LControl>(c), window->GetHoverControl());
    ASSERT_EQ(S_OK, window->SetCaptureControl(c));
    log.clear();

    // Over b: no enter for b, the hover leaves c (the capture control is not under the point).
    window->MouseMove({450, 150}, 1, 0);
    // c still gets the move, in its own coordinates: 450 - 100 - 10 = 340 and 150 - 100 - 20 = 30.
    EXPECT_EQ((Log{"c:leave", "c:move 340,30 m1 i0"}), log);
    EXPECT_FALSE(window->GetHoverControl());

    log.clear();
    // Press and release over b go to c at the same (340, 30), without an enter for b.
    Button(Press, 2, {450, 150});
    Button(Release, 2, {450, 150});
    // Away from the cursor: the move first finds c again, the capture control, as the hover.
    window->MouseButton(Release, 1, 0, {120, 130}, 0);
    EXPECT_EQ((Log{"c:down b2 340,30 dbl0 held0 i0", "c:up b2 340,30 dbl0 held0 i0", "c:enter",
                   "c:move 10,10 m0 i0", "c:up b1 10,10 dbl0 held0 i0"}),
              log);
    // c is under (120, 130), so the synthesized move made it the hover again.
    EXPECT_EQ(RCPtr<LControl>(c), window->GetHoverControl());

    // Another capture control releases the first.
    log.clear();
    // Setting b replaces c as capture control, and c hears ReleaseCapture.
    EXPECT_EQ(S_OK, window->SetCaptureControl(b));
    EXPECT_EQ((Log{"c:release capture"}), log);
    // A null capture is refused, and b stays the capture control.
    EXPECT_EQ(E_INVALIDARG, window->SetCaptureControl(RCPtr<LControl>()));
    EXPECT_EQ(RCPtr<LControl>(b), window->GetCaptureControl());
}

TEST_F(RootWindowInputTest, ReleaseWithoutCaptureIsDropped)
{
    // Without a capture control this press is recorded for pointer 0 as button 1 held.
    Button(Press, 1, {250, 130});
    log.clear();
    Button(Release, 1, {250, 130});
    EXPECT_TRUE(log.empty());
    // The held bit is cleared even though no control hears the release.
    EXPECT_EQ(0u, window->GetPointerButtons(0));
}

TEST_F(RootWindowInputTest, InactiveWindowOrNoServicesDropInput)
{
    // Sends one of each pointer event at a point inside a.
    const auto sendAll = [this] {
        window->MouseMove({250, 130}, 0, 0);
        window->MouseButton(Press, 1, 0, {250, 130}, 0);
        window->MouseButton(DoubleClick, 1, 0, {250, 130}, 0);
        window->MouseButton(Release, 1, 0, {250, 130}, 0);
        window->MouseWheel({250, 130}, 0, 0);
    };
    // a holds the capture, so releases would have a target if input were not dropped.
    window->SetCaptureControl(a);
    log.clear();
    services.active = false;
    sendAll();
    EXPECT_TRUE(log.empty());
    // The press was dropped too, so no button was recorded as held.
    EXPECT_EQ(0u, window->GetPointerButtons(0));

    services.active = true;
    // With the services gone the window drops input even though the fake would report active.
    window->ClearOSServices();
    sendAll();
    EXPECT_TRUE(log.empty());
}

TEST_F(RootWindowInputTest, DoubleClickFlagsThePressAndItsReleaseOnly)
{
    // The control takes the capture at its press, as controls do.
    a->log = nullptr;
    struct Step {
        int32_t kind;
        int32_t button;
        const char* expected;
    } steps[] = {
        {Press, 1, "a:down b1 150,30 dbl0 held0 i0"},      {Release, 1, "a:up b1 150,30 dbl0 held0 i0"},
        {DoubleClick, 1, "a:down b1 150,30 dbl1 held0 i0"}, {Release, 4, "a:up b4 150,30 dbl0 held0 i0"},
        {Release, 1, "a:up b1 150,30 dbl1 held0 i0"},       {Press, 1, "a:down b1 150,30 dbl0 held0 i0"},
        {Release, 1, "a:up b1 150,30 dbl0 held0 i0"},       {DoubleClick, 4, "a:down b4 150,30 dbl1 held0 i0"},
        {Press, 4, "a:down b4 150,30 dbl0 held0 i0"},       {Release, 4, "a:up b4 150,30 dbl0 held0 i0"},
    };
    // a takes the capture at its press. Every release in the table then has a target, since a
    // release without capture is dropped.
    Button(Press, 1, {250, 130});
    window->SetCaptureControl(a);
    a->log = &log;
    log.clear();
    Button(Release, 1, {250, 130});
    log.clear();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        // The table shows dbl1 only on a DoubleClick press and on the release of that same button.
        // A release of 4 between them stays dbl0. A plain press of 4 after a double-click of 4
        // resets the flag for its release. held0 throughout because the fake reports no buttons.
        Button(step.kind, step.button, {250, 130});
        EXPECT_EQ((Log{step.expected}), log);
        log.clear();
    }
    // Buttons other than 1, 2 and 4 reach no control and change no held button.
    Button(Press, 2, {250, 130});
    log.clear();
    // None of these counts as a button. Press, double-click and release all leave the held value
    // at 2 and log nothing.
    for (const int32_t button : {8, 3, -1, 0}) {
        SCOPED_TRACE(button);
        Button(Press, button, {250, 130});
        Button(DoubleClick, button, {250, 130});
        EXPECT_EQ(2u, window->GetPointerButtons(0));
        Button(Release, button, {250, 130});
        EXPECT_EQ(2u, window->GetPointerButtons(0));
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(RootWindowInputTest, PointerIndicesZeroToNineKeepTheirHeldButtons)
{
    struct Case {
        int32_t pointer;
        uint32_t held;
    } cases[] = {{0, 5}, {9, 5}, {-1, 0}, {10, 0}, {1000, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pointer);
        Button(Press, 1, {250, 130}, k.pointer);
        Button(DoubleClick, 4, {250, 130}, k.pointer);
        EXPECT_EQ(k.held, window->GetPointerButtons(k.pointer));
        // a takes the capture so the two releases are delivered and clear their bits.
        window->SetCaptureControl(a);
        Button(Release, 1, {250, 130}, k.pointer);
        Button(Release, 4, {250, 130}, k.pointer);
        EXPECT_EQ(0u, window->GetPointerButtons(k.pointer));
        // Cleared so that the next case starts without a capture control.
        window->ClearCaptureControl();
    }
    for (int32_t pointer = 0; pointer < LRootWindow::PointerCount; ++pointer)
        EXPECT_EQ(0u, window->GetPointerButtons(pointer));
}

TEST_F(RootWindowInputTest, TooltipHidesAtAPress)
{
    a->SetTooltip(u"tip");
    // The tooltip is shown as the hover enters a, before the enter and the move.
    window->MouseMove({250, 130}, 0, 0);
    EXPECT_EQ((Log{"a:tooltip on", "a:enter", "a:move 150,30 m0 i0"}), log);
    log.clear();
    // The press hides the tooltip before a sees it.
    Button(Press, 1, {250, 130});
    EXPECT_EQ((Log{"a:tooltip off", "a:down b1 150,30 dbl0 held0 i0"}), log);
}

TEST_F(RootWindowInputTest, WheelGoesToTheTargetInClientPixelsThenToTheFocusControl)
{
    struct Case {
        // Directions 0 and 1 reach MouseWheel and 2 and 3 reach MouseHWheel. A target result of 1
        // passes the wheel on to b when b has the focus. The point stays in client pixels, (250,
        // 130), not a's (150, 30).
        int32_t direction;
        VQRESULT targetResult;
        bool focus;
        Log expected;
    } cases[] = {
        {0, 0, true, {"a:wheel 250,130 d0 m8"}},
        {1, 1, false, {"a:wheel 250,130 d1 m8"}},
        {1, 1, true, {"a:wheel 250,130 d1 m8", "b:wheel 250,130 d1 m8"}},
        {2, 0, true, {"a:hwheel 250,130 d2"}},
        {3, 1, true, {"a:hwheel 250,130 d3", "b:hwheel 250,130 d3"}},
        {3, 1, false, {"a:hwheel 250,130 d3"}},
    };
    // Makes a the hover, the target of every case below.
    window->MouseMove({250, 130}, 0, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.direction);
        a->wheelResult = k.targetResult;
        if (k.focus)
            window->SetFocusControl(b);
        else
            window->ClearFocusControl();
        log.clear();
        window->MouseWheel({250, 130}, 8, k.direction);
        EXPECT_EQ(k.expected, log);
    }

    // The capture control takes the wheel wherever the pointer is, still in client pixels, and the
    // hover stays.
    window->SetCaptureControl(b);
    b->wheelResult = 0;
    log.clear();
    window->MouseWheel({250, 130}, 0, 1);
    EXPECT_EQ((Log{"b:wheel 250,130 d1 m0"}), log);
    EXPECT_EQ(RCPtr<LControl>(a), window->GetHoverControl());
}

TEST_F(RootWindowInputTest, KeysGoToTheFocusControlOnly)
{
    // One key event sent twice, first with no focus control and then with c focused.
    const RCPtr<LKeyParam> key = LKeyParam::Create(KeyCode(0x20410000), 1);
    // No focus control yet, so the key reaches nobody.
    window->KeyInput(key);
    EXPECT_TRUE(log.empty());
    window->SetFocusControl(c);
    b->SetTooltip(u"tip");
    // b becomes the hover and shows its tooltip, so the key below has a tooltip to hide.
    window->SetHoverControl(b);
    log.clear();
    // The hover's tooltip is hidden first, then the key goes to c alone. b is the hover but not
    // the focus.
    window->KeyInput(key);
    EXPECT_EQ((Log{"b:tooltip off", "c:key " + std::to_string(0x20410000)}), log);
}

TEST_F(RootWindowInputTest, ResizeLaysTheRootOut)
{
    // The new client size goes to the root as its layout size.
    window->OnResize(640, 480);
    EXPECT_EQ((Log{"root:layout 640,480"}), log);
}

TEST_F(RootWindowInputTest, RestoreFocusPrefersThePreviousFocusOfThisWindow)
{
    // Setting and then clearing c leaves c as this window's previous focus.
    window->SetFocusControl(c);
    window->ClearFocusControl();
    // c gets SetFocus(true), the first-focus form.
    window->RestoreFocus();
    EXPECT_EQ((Log{"c:focus first"}), log);

    // Still focused: the root takes it.
    log.clear();
    window->SetFocusControl(c);
    // c is the current focus, not a previous one, so root is asked instead.
    window->RestoreFocus();
    EXPECT_EQ((Log{"root:focus first"}), log);

    // A previous focus no longer in the tree is passed over.
    window->ClearFocusControl();
    // Detached from the tree, c no longer counts as a previous focus.
    c->SetParent(RCPtr<LControl>());
    log.clear();
    window->RestoreFocus();
    EXPECT_EQ((Log{"root:focus first"}), log);
    // c is out of the tree, so the fixture's teardown does not reach it; its cycles are released
    // here.
    c->ReleaseCyclicReferences();

    log.clear();
    // Clearing the root logs whatever it logs; that entry is discarded before RestoreFocus runs.
    window->SetRootControl(RCPtr<LControl>());
    log.clear();
    // Without a root control there is no one to focus.
    window->RestoreFocus();
    EXPECT_TRUE(log.empty());
}

TEST_F(RootWindowInputTest, DeactivateDropsTheHoverThenFocusesAndKillsTheRoot)
{
    // a becomes the hover so the deactivation has one to drop.
    window->SetHoverControl(a);
    log.clear();
    // The order tested is: hover leave, then root SetFocus(true), then root KillFocus.
    window->OnDeactivate();
    EXPECT_EQ((Log{"a:leave", "root:focus first", "root:kill focus"}), log);
    EXPECT_FALSE(window->GetHoverControl());
}

RCPtr<LKeyParam> TabKey(bool shift)
{
    return LKeyParam::Create(KeyCode::FromVirtualKey(9, true, false, shift ? KeyCode::ModifierShift : 0), 1);
}

TEST_F(RootWindowInputTest, TabPastTheEndWithOneWindowGoesRoundIt)
{
    // The application knows this window alone.
    app.services.rootWindows = {window.Get()};
    // Forward tab past the end kills root's focus and then focuses the first control again.
    // Shift-tab instead ends with focus last.
    window->FocusNextWindow(TabKey(false));
    window->FocusNextWindow(TabKey(true));
    EXPECT_EQ((Log{"root:kill focus", "root:focus first", "root:kill focus", "root:focus last"}), log);

    // An inactive or modal window keeps the focus where it is.
    log.clear();
    services.active = false;
    // An inactive window ignores the tab.
    window->FocusNextWindow(TabKey(false));
    services.active = true;
    services.modal = true;
    // An active but modal window ignores it too.
    window->FocusNextWindow(TabKey(false));
    EXPECT_TRUE(log.empty());
}

TEST_F(RootWindowInputTest, TabPastTheEndWithSeveralWindowsFocusesTheNextOne)
{
    Testing::FakeWindowOSServices second;
    Testing::FakeWindowOSServices third;
    const RCPtr<LRootWindow> secondWindow = LRootWindow::Create({}, &second);
    const RCPtr<LRootWindow> thirdWindow = LRootWindow::Create({}, &third);
    app.services.rootWindows = {window.Get(), secondWindow.Get(), thirdWindow.Get()};
    // Only the window a case starts from is active when its tab is sent.
    second.active = false;
    third.active = false;

    struct Case {
        LRootWindow* from;
        bool shift;
        Testing::FakeWindowOSServices* focused;
    } cases[] = {
        {window.Get(), false, &second},
        {window.Get(), true, &third},
        {thirdWindow.Get(), false, &services},
        {secondWindow.Get(), true, &services},
    };
    for (const Case& k : cases) {
        // Each case starts from no focus requests and every window inactive.
        for (Testing::FakeWindowOSServices* s : {&services, &second, &third}) {
            s->focusRequests = 0;
            s->active = false;
        }
        if (k.from == window.Get())
            services.active = true;
        else if (k.from == secondWindow.Get())
            second.active = true;
        else
            third.active = true;
        k.from->FocusNextWindow(TabKey(k.shift));
        for (Testing::FakeWindowOSServices* s : {&services, &second, &third})
            EXPECT_EQ(s == k.focused ? 1 : 0, s->focusRequests);
    }
    // The window's own tree is left alone.
    EXPECT_TRUE(log.empty());

    // The other window already active: nothing to do.
    services.active = true;
    second.active = true;
    second.focusRequests = 0;
    window->FocusNextWindow(TabKey(false));
    EXPECT_EQ(0, second.focusRequests);
    // Both extra windows are released here, since the fixture's teardown only knows its own
    // window.
    secondWindow->ReleaseCyclicReferences();
    thirdWindow->ReleaseCyclicReferences();
}

TEST_F(RootWindowInputTest, TextInputStartsForAControlAndEnds)
{
    struct Case {
        bool active;
        bool control;
        int32_t calls;
        bool reported;
    } cases[] = {{true, true, 1, true}, {true, false, 0, false}, {false, true, 1, false}, {false, false, 1, false}};
    for (const Case& k : cases) {
        services.textInputCalls.clear();
        // The same text is passed every time, and each call that is made carries it unchanged.
        window->SetTextInputFocus(k.active, k.control ? RCPtr<LControl>(a) : RCPtr<LControl>(), String(u"text"));
        ASSERT_EQ(size_t(k.calls), services.textInputCalls.size());
        if (k.calls) {
            EXPECT_EQ(k.reported, services.textInputCalls[0].active);
            EXPECT_TRUE(services.textInputCalls[0].value == String(u"text"));
        }
    }
    // Without services the window makes no text input calls at all.
    window->ClearOSServices();
    services.textInputCalls.clear();
    window->SetTextInputFocus(true, a, String(u"text"));
    EXPECT_TRUE(services.textInputCalls.empty());
}

// Text input stays on while a control that never took text gives up the focus: only the control it
// started for, or none, ends it.
TEST_F(RootWindowInputTest, TextInputEndsOnlyForTheControlItStartedFor)
{
    struct Step {
        bool active;
        RecordingControl* control;
        int32_t calls;
    } steps[] = {{true, a.Get(), 1}, {false, b.Get(), 0}, {false, a.Get(), 1}, {false, a.Get(), 0},
                 {true, a.Get(), 1}, {true, b.Get(), 1}, {false, a.Get(), 0}, {false, nullptr, 1}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        services.textInputCalls.clear();
        window->SetTextInputFocus(steps[i].active, RCPtr<LControl>(steps[i].control), String(u"text"));
        ASSERT_EQ(size_t(steps[i].calls), services.textInputCalls.size());
        if (steps[i].calls) {
            EXPECT_EQ(steps[i].active, services.textInputCalls[0].active);
        }
    }
}

// A focused control that goes without losing the focus (the window's tree replaced, or the focus
// control cleared) ends the text input started for it: nothing compares against it afterwards.
TEST_F(RootWindowInputTest, TextInputEndsWhenItsFocusedControlGoes)
{
    // Two ways the focused control goes: reinstalling the same root in the first pass, clearing
    // the focus control in the second.
    for (const bool replaceTree : {false, true}) {
        SCOPED_TRACE(replaceTree);
        // a is focused and text input started for it before the focus goes.
        window->SetFocusControl(a);
        window->SetTextInputFocus(true, a, String(u"text"));
        services.textInputCalls.clear();
        if (replaceTree)
            window->SetRootControl(root);
        else
            window->ClearFocusControl();
        ASSERT_EQ(1u, services.textInputCalls.size());
        EXPECT_FALSE(services.textInputCalls[0].active);
        services.textInputCalls.clear();
        // Ending for a again makes no call, since the window already ended text input for a.
        window->SetTextInputFocus(false, a, String(u"text"));
        EXPECT_TRUE(services.textInputCalls.empty()) << "ended already";
    }
    // Text input started for another control than the one losing the focus stays on.
    window->SetFocusControl(a);
    // Started for b while a has the focus, so clearing a's focus below must not end it.
    window->SetTextInputFocus(true, b, String(u"text"));
    services.textInputCalls.clear();
    window->ClearFocusControl();
    EXPECT_TRUE(services.textInputCalls.empty());
}

} // namespace
} // namespace VQ
