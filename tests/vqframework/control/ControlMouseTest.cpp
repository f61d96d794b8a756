// Pointer input of the base control: presses, the drag threshold, clicks, capture, the focus a press
// moves and the routing of the wheel.
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Testing::NameOf;
using String = StringT<char16_t, char>;
using Log = std::vector<std::string>;

// Bit values that Press and Release OR into or clear from the fake platform's held-button mask. A
// mask such as 3 combines two buttons.
constexpr int32_t Left = 1, Middle = 2, Right = 4;

// Each control built by Make is registered for these IDs, so their notifications appear in the log
// as "name:ID".
const char16_t* const NotificationIds[] = {
    u"NID_MOUSE_DOWN", u"NID_MOUSE_MOVE",   u"NID_MOUSE_UP",
    u"NID_LEFT_CLICK", u"NID_MIDDLE_CLICK", u"NID_RIGHT_CLICK",
};

// Logs its hooks and the calls it makes to focus, drag and menu operations built elsewhere.
class MouseControl : public Testing::TestControl {
public:
    using TestControl::TestControl;

    // Only logs. The focus never really moves, and the tests read where the request went from the
    // log.
    VQRESULT SetFocus(bool first) override { return Note(first ? "SetFocus(true)" : "SetFocus(false)"); }
    VQRESULT RequestFocus(const RCPtr<LControl>& requester) override
    {
        return Note("RequestFocus(" + NameOf(requester.Get()) + ")");
    }
    void OnLeftDown(const RCPtr<LMouseButtonParam>&) override { Note("OnLeftDown"); }
    void OnMiddleDown(const RCPtr<LMouseButtonParam>&) override { Note("OnMiddleDown"); }
    void OnRightDown(const RCPtr<LMouseButtonParam>&) override { Note("OnRightDown"); }
    void OnLeftUp(const RCPtr<LMouseButtonParam>&) override { Note("OnLeftUp"); }
    void OnMiddleUp(const RCPtr<LMouseButtonParam>&) override { Note("OnMiddleUp"); }
    void OnRightUp(const RCPtr<LMouseButtonParam>&) override { Note("OnRightUp"); }
    // The suffixes show the left press and drag flags as they stand during the hook. onMove lets a
    // test act in the middle of a move.
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override
    {
        Note("move " + Point(param) + (m_leftDown ? " down" : "") + (m_leftDrag ? " drag" : ""));
        if (onMove)
            onMove();
    }
    VQRESULT DragMove(const RCPtr<LPointWithModifiersParam>& param) override
    {
        return Note("DragMove " + Point(param) + " mod " + std::to_string(param->modifiers));
    }
    void LeftClickAction(const RCPtr<LMouseButtonParam>&) override { Note("LeftClickAction"); }
    void MiddleClickAction(const RCPtr<LMouseButtonParam>&) override { Note("MiddleClickAction"); }
    void RightClickAction(const RCPtr<LMouseButtonParam>&) override { Note("RightClickAction"); }
    // Logs that the menu was asked for, then returns the base control's menu.
    const RCPtr<LMenuDescriptor>& GetContextMenu() override
    {
        Note("GetContextMenu");
        return LControl::GetContextMenu();
    }
    // Lets a test react to the conditions recomputed during a press.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override
    {
        if (onConditions)
            onConditions(*param);
    }
    // In the wheel tests, a result of 1 lets the event walk on to the parent, and any other result
    // stops it and is returned.
    VQRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>&) override
    {
        Note("wheel");
        return wheelResult;
    }
    VQRESULT OnMouseHWheel(const RCPtr<LMouseWheelParam>&) override
    {
        Note("hwheel");
        return wheelResult;
    }
    // With candidates, the hit test returns the first one not excluded from the search.
    void HitTest(RCPtr<LControl>& hit, const PointT<int32_t>& point, bool mayHit, PointT<int32_t>& hitPoint,
                 int32_t& priority) override
    {
        if (candidates.empty()) {
            LControl::HitTest(hit, point, mayHit, hitPoint, priority);
            return;
        }
        std::string excluded;
        hit = RCPtr<LControl>();
        for (const RCPtr<MouseControl>& candidate : candidates) {
            if (candidate->m_hitTestExcluded)
                excluded += " " + NameOf(candidate.Get());
            else if (!hit)
                hit = candidate;
        }
        hitPoint = point;
        Note("search excluding" + excluded);
    }

    void SetNotFocusableField(bool value) { m_notFocusable = value; }
    void SetFocusScopeField(bool value) { m_focusScope = value; }
    void SetDragModeField(int32_t mode) { m_dragMode = mode; }
    bool IsCaptured() const { return m_captured; }
    bool IsOver() const { return m_mouseOver; }
    bool IsExcluded() const { return m_hitTestExcluded; }
    // The down and drag flags as "LMR" / "lmr" letters: upper case down, lower case drag.
    std::string Flags() const
    {
        std::string flags;
        flags += m_leftDown ? "L" : "";
        flags += m_middleDown ? "M" : "";
        flags += m_rightDown ? "R" : "";
        flags += m_leftDrag ? "l" : "";
        flags += m_middleDrag ? "m" : "";
        flags += m_rightDrag ? "r" : "";
        return flags;
    }
    const PointT<double>& PressPoint() const { return m_pressPoint; }
    int32_t DragThreshold() const { return m_dragThreshold; }
    uint32_t ReleaseTime() const { return m_releaseTimeMs; }
    uint32_t PreviousMoveTime() const { return m_previousMoveTimeMs; }
    // Exposes the fling and drag state so the capture test can seed it and check that it is reset.
    KineticAxis& Kinetic(int32_t axis) { return m_kinetic[axis]; }
    PointT<double>& FlingVelocity() { return m_flingVelocity; }
    PointT<double>& DragOffset() { return m_dragOffset; }

    // Returns S_OK, so every overridden hook that returns a result reports success.
    VQRESULT Note(const std::string& what)
    {
        if (log)
            log->push_back(NameOf(this) + ":" + what);
        return S_OK;
    }
    static std::string Point(const RCPtr<LPointWithModifiersParam>& param)
    {
        return std::to_string(param->x) + "," + std::to_string(param->y);
    }

    Log* log = nullptr;
    std::function<void()> onMove;
    std::function<void(const LConditionsParam&)> onConditions;
    VQRESULT wheelResult = 1;
    // When empty, HitTest falls back to the base control's search.
    std::vector<RCPtr<MouseControl>> candidates;
};

class ControlMouseTest : public ::testing::Test {
protected:
    // The client's action logs each notification as sender name and ID, in the same list the hooks
    // write to.
    ControlMouseTest() : window(LRootWindow::Create({}, &services)), client(new test::RecordingClient("", nullptr))
    {
        client->action = [this](test::RecordingClient&, const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification) {
            log.push_back(NameOf(dynamic_cast<const LControl*>(sender.Get())) + ":" +
                          test::NameOf(notification->GetID()));
        };
        root = Make({}, u"root", {0, 0, 400, 300});
        // Root is made focusable. The default for other controls leads a press on c to ask root
        // for the focus.
        root->SetNotFocusableField(false);
        window->SetRootControl(root);
        c = Make(root, u"c", {20, 30, 100, 50});
        // Drops entries from building the tree, so each test starts with an empty log.
        log.clear();
    }
    ~ControlMouseTest() override
    {
        // Unregisters the client and breaks reference cycles between the window and the controls.
        client->UnregisterAll();
        window->ReleaseCyclicReferences();
        root->ReleaseCyclicReferences();
    }

    RCPtr<MouseControl> Make(const RCPtr<LControl>& parent, const char16_t* name, const RectT<double>& rect)
    {
        RCPtr<MouseControl> control = Testing::PlaceControl<MouseControl>(parent, name, rect);
        control->log = &log;
        for (const char16_t* id : NotificationIds)
            client->Register(RCPtr<LNotificationDistributor>(control.Get()), id, 0);
        return control;
    }

    // The platform reports the button held before the root window hands the press on, and no
    // longer held before the release.
    VQRESULT Press(const RCPtr<MouseControl>& control, int32_t button, int32_t x, int32_t y)
    {
        services.mouseButtons |= static_cast<uint32_t>(button);
        // The param carries the held mask that includes this button, since the press is reported
        // after the platform marks it held.
        return control->MouseDown(LMouseButtonParam::Create(button, {x, y}, 0, 0, services.mouseButtons, 0));
    }
    VQRESULT Release(const RCPtr<MouseControl>& control, int32_t button, int32_t x, int32_t y)
    {
        services.mouseButtons &= ~static_cast<uint32_t>(button);
        return control->MouseUp(LMouseButtonParam::Create(button, {x, y}, 0, 0, services.mouseButtons, 0));
    }
    VQRESULT Move(const RCPtr<MouseControl>& control, int32_t x, int32_t y, uint32_t modifiers = 0)
    {
        return control->MouseMove(LPointWithModifiersParam::Create({x, y}, modifiers, 0));
    }

    Log log;
    Testing::ControlTestApplication app;
    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window;
    RCPtr<test::RecordingClient> client;
    RCPtr<MouseControl> root;
    RCPtr<MouseControl> c;
};

TEST_F(ControlMouseTest, PressAndReleaseInPlaceClickWithEachButton)
{
    struct Case {
        int32_t button;
        Log pressed;
        Log released;
    } cases[] = {
        {Left,
         {"root:RequestFocus(c)", "c:OnLeftDown", "c:NID_MOUSE_DOWN"},
         {"c:OnLeftUp", "c:NID_MOUSE_UP", "c:LeftClickAction", "c:NID_LEFT_CLICK"}},
        {Middle,
         {"root:RequestFocus(c)", "c:OnMiddleDown", "c:NID_MOUSE_DOWN"},
         {"c:OnMiddleUp", "c:NID_MOUSE_UP", "c:MiddleClickAction", "c:NID_MIDDLE_CLICK"}},
        {Right,
         {"root:RequestFocus(c)", "c:OnRightDown", "c:NID_MOUSE_DOWN"},
         {"c:OnRightUp", "c:NID_MOUSE_UP", "c:RightClickAction", "c:NID_RIGHT_CLICK", "c:GetContextMenu"}},
    };
    // The pointer must be over c when it is released, or no click follows.
    c->MouseEnter();
    for (const Case& k : cases) {
        log.clear();
        EXPECT_EQ(S_OK, Press(c, k.button, 7, 9)) << k.button;
        EXPECT_EQ(k.pressed, log) << k.button;
        EXPECT_TRUE(c->IsCaptured());
        EXPECT_EQ(c, window->GetCaptureControl());
        EXPECT_EQ(k.button == Left ? "L" : k.button == Middle ? "M" : "R", c->Flags());
        // In the parent's coordinates.
        EXPECT_EQ((PointT<double>{27, 39}), c->PressPoint());

        log.clear();
        EXPECT_EQ(S_OK, Release(c, k.button, 7, 9)) << k.button;
        EXPECT_EQ(k.released, log) << k.button;
        EXPECT_FALSE(c->IsCaptured());
        EXPECT_EQ("", c->Flags());
        EXPECT_FALSE(window->GetCaptureControl());
    }
}

TEST_F(ControlMouseTest, ADragIsAClickOnlyWithoutADragMode)
{
    struct Case {
        int32_t button;
        int32_t dragMode;
        bool click;
    } cases[] = {
        {Left, LControl::DragModeNone, true},
        {Left, LControl::DragModeMove, false},
        {Middle, LControl::DragModeNone, true},
        {Middle, LControl::DragModeResize, false},
        {Right, LControl::DragModeNone, true},
        {Right, LControl::DragModeContent, false},
    };
    c->MouseEnter();
    for (const Case& k : cases) {
        ASSERT_EQ(S_OK, Press(c, k.button, 10, 10));
        c->SetDragModeField(k.dragMode);
        Move(c, 11, 10);
        // A one-pixel move already sets the drag flag in every case, with or without a drag mode.
        EXPECT_EQ(k.button == Left ? "l" : k.button == Middle ? "m" : "r", c->Flags());
        log.clear();
        Release(c, k.button, 11, 10);
        bool clicked = false;
        // Any click notification or log entry counts as a click.
        for (const std::string& entry : log)
            clicked = clicked || entry.find("_CLICK") != std::string::npos;
        EXPECT_EQ(k.click, clicked) << k.button << " mode " << k.dragMode;
        EXPECT_FALSE(c->IsCaptured());
    }
}

TEST_F(ControlMouseTest, ReleaseOutsideSendsTheReleaseButNoClick)
{
    ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
    // The pointer leaves before the release, so the release is not a click.
    c->MouseLeave();
    log.clear();
    EXPECT_EQ(S_OK, Release(c, Left, 500, 500));
    EXPECT_EQ((Log{"c:OnLeftUp", "c:NID_MOUSE_UP"}), log);
    EXPECT_FALSE(c->IsCaptured());
}

TEST_F(ControlMouseTest, CrossingTheThresholdFirstMovesToThePressPoint)
{
    ASSERT_EQ(S_OK, c->SetDragThreshold(5));
    ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
    c->SetDragModeField(LControl::DragModeMove);
    log.clear();
    Move(c, 14, 6, 8);
    // (14, 6) is 4 pixels off the press on each axis and is still only a press.
    EXPECT_EQ("L", c->Flags());
    Move(c, 15, 12, 8);
    // Crossing the threshold at (15, 12), 5 pixels off in x, first replays a move at the press
    // point (10, 10) as a press. Then comes the real move as a drag, and DragMove receives the
    // modifiers 8.
    EXPECT_EQ((Log{"c:move 14,6 down", "c:NID_MOUSE_MOVE", "c:move 10,10 down", "c:NID_MOUSE_MOVE",
                   "c:move 15,12 drag", "c:NID_MOUSE_MOVE", "c:DragMove 15,12 mod 8"}),
              log);
    EXPECT_EQ("l", c->Flags());

    // The press point is kept in the parent's coordinates: after the control moved, the point
    // under the pointer at the press lies elsewhere in it.
    Release(c, Left, 15, 12);
    ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
    // The press point stays at parent (30, 40). With c now at x 24, it lies at control (6, 10).
    c->SetRect({24, 30}, {100, 50});
    log.clear();
    Move(c, 0, 10);
    // Entries 0 and 2 skip the notification that follows the first move.
    EXPECT_EQ((Log{"c:move 6,10 down", "c:move 0,10 drag"}),
              (Log{log.at(0), log.at(2)}));
}

TEST_F(ControlMouseTest, ThePressPointRoundsToTheNearestPixelAtAFractionalPosition)
{
    // Pressed at (10, 10) with the control at (20, 30), then moved: the press point lies at a
    // fraction inside it.
    struct Case {
        PointT<double> position;
        const char* pressPointMove;
    } cases[] = {
        {{20.4, 30.6}, "c:move 10,9 down"},
        {{40.6, 50.4}, "c:move -11,-10 down"},
        {{20.5, 29.5}, "c:move 10,11 down"},
    };
    ASSERT_EQ(S_OK, c->SetDragThreshold(5));
    for (const Case& k : cases) {
        c->SetRect({20, 30}, {100, 50});
        ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
        c->SetRect(k.position, {100, 50});
        log.clear();
        // (100, 100) is far past the threshold, so the first log entry is the replayed move at the
        // press point.
        Move(c, 100, 100);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(k.pressPointMove, log.front()) << k.position.x << "," << k.position.y;
        Release(c, Left, 100, 100);
    }
}

TEST_F(ControlMouseTest, ThresholdZeroDragsAtThePress)
{
    ASSERT_EQ(S_OK, c->SetDragThreshold(0));
    ASSERT_EQ(S_OK, Press(c, Right, 3, 4));
    // With threshold 0, the press alone starts the drag.
    EXPECT_EQ("r", c->Flags());
    Release(c, Right, 3, 4);

    // A receiver of the press's recomputation may lower the threshold and set a drag mode; the drag
    // then starts with a move at the press point, without modifiers.
    ASSERT_EQ(S_OK, c->SetDragThreshold(1));
    c->onConditions = [&](const LConditionsParam& param) {
        // Acts only when the tested bit turns on between the previous and current conditions, so
        // it runs once per press.
        if ((param.currentConditions & 0x10) && !(param.previousConditions & 0x10)) {
            c->SetDragThreshold(0);
            c->SetDragModeField(LControl::DragModeMove);
        }
    };
    log.clear();
    ASSERT_EQ(S_OK, Press(c, Left, 3, 4));
    EXPECT_EQ("l", c->Flags());
    // The drag starts at the press point (3, 4) with modifiers 0, not those of any later move.
    EXPECT_EQ("c:DragMove 3,4 mod 0", log.back());
}

TEST_F(ControlMouseTest, ThresholdDroppingToZeroDuringADownMoveDoesNotRecurse)
{
    ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
    // Lowering the threshold inside the move hook must not start a drag within that same move.
    c->onMove = [&] { c->SetDragThreshold(0); };
    log.clear();
    Move(c, 10, 10);
    // The first move stays a press although the threshold is now 0.
    EXPECT_EQ("L", c->Flags());
    Move(c, 10, 10);
    // The second move crosses the threshold: it replays the press point as a press, then moves as
    // a drag.
    EXPECT_EQ((Log{"c:move 10,10 down", "c:NID_MOUSE_MOVE", "c:move 10,10 down", "c:NID_MOUSE_MOVE",
                   "c:move 10,10 drag", "c:NID_MOUSE_MOVE"}),
              log);
    EXPECT_EQ("l", c->Flags());
}

TEST_F(ControlMouseTest, CaptureLastsUntilTheLastButtonIsReleased)
{
    c->MouseEnter();
    ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
    log.clear();
    // A press while captured moves no focus and captures nothing anew.
    ASSERT_EQ(S_OK, Press(c, Right, 10, 10));
    EXPECT_EQ((Log{"c:OnRightDown", "c:NID_MOUSE_DOWN"}), log);
    // The second button does not set its own press flag.
    EXPECT_EQ("L", c->Flags());

    Release(c, Left, 10, 10);
    // The right button is still held, so the capture stays after the left release.
    EXPECT_TRUE(c->IsCaptured());
    EXPECT_EQ(c, window->GetCaptureControl());
    // The released button's press is over though the capture stays.
    EXPECT_EQ("", c->Flags());
    log.clear();
    Release(c, Right, 10, 10);
    EXPECT_FALSE(c->IsCaptured());
    EXPECT_FALSE(window->GetCaptureControl());
    // The right button was never down on its own capture: no right click.
    EXPECT_EQ((Log{"c:OnRightUp", "c:NID_MOUSE_UP"}), log);

    // So is its drag: moves under the remaining button drag nothing.
    ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
    c->SetDragModeField(LControl::DragModeMove);
    // The 20-pixel move under DragModeMove turns the left press into a drag.
    Move(c, 30, 10);
    ASSERT_EQ("l", c->Flags());
    ASSERT_EQ(S_OK, Press(c, Right, 30, 10));
    Release(c, Left, 30, 10);
    EXPECT_TRUE(c->IsCaptured());
    EXPECT_EQ("", c->Flags());
    log.clear();
    Move(c, 40, 10);
    // The move has neither suffix and no DragMove follows.
    EXPECT_EQ((Log{"c:move 40,10", "c:NID_MOUSE_MOVE"}), log);
    Release(c, Right, 40, 10);
}

// Closing a control takes the capture from whichever control of its subtree holds it: the window
// must not keep handing the pointer to a control no longer in its tree.
TEST_F(ControlMouseTest, ClosingAnAncestorOfTheCaptureReleasesIt)
{
    // In the first round the grandchild's parent is closed, in the second its grandparent.
    // Distinct names keep the two rounds apart in messages.
    for (const bool closeParent : {false, true}) {
        const RCPtr<MouseControl> parent = Make(root, closeParent ? u"parent1" : u"parent0", {0, 0, 100, 100});
        const RCPtr<MouseControl> child = Make(parent, u"child", {0, 0, 10, 10});
        const RCPtr<MouseControl> grandchild = Make(child, u"grandchild", {0, 0, 5, 5});
        grandchild->MouseEnter();
        ASSERT_EQ(S_OK, Press(grandchild, Left, 1, 1)) << closeParent;
        ASSERT_EQ(grandchild, window->GetCaptureControl()) << closeParent;
        (closeParent ? parent : child)->Close();
        EXPECT_FALSE(grandchild->IsCaptured()) << closeParent;
        EXPECT_EQ("", grandchild->Flags()) << closeParent;
        EXPECT_FALSE(window->GetCaptureControl()) << closeParent;
        // No release was sent for the press, so the held mask is reset by hand.
        services.mouseButtons = 0;
        // Closes whatever is left of this round's subtree before the next round.
        parent->Close();
    }

    // A capture elsewhere in the window stays.
    const RCPtr<MouseControl> other = Make(root, u"other", {0, 0, 10, 10});
    c->MouseEnter();
    ASSERT_EQ(S_OK, Press(c, Left, 1, 1));
    // Other is not an ancestor of c, so c keeps the capture.
    other->Close();
    EXPECT_TRUE(c->IsCaptured());
    EXPECT_EQ(c, window->GetCaptureControl());
    Release(c, Left, 1, 1);
}

TEST_F(ControlMouseTest, DisabledWhileCapturedGetsItsReleaseButNoClick)
{
    for (const bool disableParent : {false, true}) {
        const RCPtr<MouseControl> child = Make(c, disableParent ? u"child1" : u"child0", {0, 0, 10, 10});
        child->MouseEnter();
        ASSERT_EQ(S_OK, Press(child, Left, 1, 1));
        (disableParent ? RCPtr<MouseControl>(c) : child)->SetEnabled(false);
        log.clear();
        EXPECT_EQ(S_OK, Release(child, Left, 1, 1)) << disableParent;
        const std::string name = NameOf(child.Get());
        // The release hook and notification arrive, but no click action and no click notification.
        EXPECT_EQ((Log{name + ":OnLeftUp", name + ":NID_MOUSE_UP"}), log) << disableParent;
        EXPECT_FALSE(child->IsCaptured());
        // Re-enables both for the next round.
        c->SetEnabled(true);
        child->SetEnabled(true);
    }
}

TEST_F(ControlMouseTest, PressOnAHiddenOrDisabledControlIsRefused)
{
    struct Case {
        const char16_t* what;
        std::function<void(MouseControl& child)> apply;
    } cases[] = {
        {u"hidden", [](MouseControl& child) { child.SetVisible(false); }},
        {u"parent hidden", [this](MouseControl&) { c->SetVisible(false); }},
        {u"disabled", [](MouseControl& child) { child.SetEnabled(false); }},
        {u"parent disabled", [this](MouseControl&) { c->SetEnabled(false); }},
    };
    for (const Case& k : cases) {
        const RCPtr<MouseControl> child = Make(c, k.what, {0, 0, 10, 10});
        // Made focusable, so that an accepted press would call SetFocus directly. The empty log
        // shows the refusal comes before any focus step.
        child->SetNotFocusableField(false);
        k.apply(*child);
        log.clear();
        // Refused presses return 1.
        EXPECT_EQ(1, Press(child, Left, 1, 1)) << NameOf(child.Get());
        EXPECT_EQ(Log{}, log) << NameOf(child.Get());
        EXPECT_FALSE(child->IsCaptured()) << NameOf(child.Get());
        EXPECT_FALSE(window->GetCaptureControl()) << NameOf(child.Get());
        // Not captured, so its release is refused as well.
        EXPECT_EQ(1, Release(child, Left, 1, 1)) << NameOf(child.Get());
        // Restores c after the parent cases.
        c->SetVisible(true);
        c->SetEnabled(true);
    }
}

TEST_F(ControlMouseTest, BadArgumentsChangeNothing)
{
    const RCPtr<LMouseButtonParam> none;
    const auto button = [](int32_t b) { return LMouseButtonParam::Create(b, {1, 1}, 0, 0, 0, 0); };
    // All three buttons count as held, so the rejections below come from the arguments alone. 3
    // and 0 are not single buttons, and 8 is none of the three.
    services.mouseButtons = 7;
    EXPECT_EQ(E_INVALIDARG, c->MouseDown(none));
    EXPECT_EQ(E_INVALIDARG, c->MouseDown(button(3)));
    EXPECT_EQ(E_INVALIDARG, c->MouseDown(button(0)));
    EXPECT_EQ(E_INVALIDARG, c->MouseUp(none));
    EXPECT_EQ(E_INVALIDARG, c->MouseUp(button(8)));
    EXPECT_EQ(E_INVALIDARG, c->OnClick(none));
    EXPECT_EQ(E_INVALIDARG, c->OnClick(button(3)));
    EXPECT_EQ(E_INVALIDARG, c->LeftClick(none));
    EXPECT_EQ(E_INVALIDARG, c->MiddleClick(none));
    EXPECT_EQ(E_INVALIDARG, c->RightClick(none));
    EXPECT_EQ(E_INVALIDARG, c->MouseMove(RCPtr<LPointWithModifiersParam>()));
    // The wheel entry points return -1 for a null param, not E_INVALIDARG.
    EXPECT_EQ(-1, c->MouseWheel(RCPtr<LMouseWheelParam>()));
    EXPECT_EQ(-1, c->MouseHWheel(RCPtr<LMouseWheelParam>()));
    EXPECT_EQ(Log{}, log);
    EXPECT_FALSE(c->IsCaptured());

    ASSERT_EQ(S_OK, c->SetDragThreshold(4));
    // A negative threshold is refused and the earlier 4 stays.
    EXPECT_EQ(E_INVALIDARG, c->SetDragThreshold(-1));
    EXPECT_EQ(4, c->DragThreshold());
}

TEST_F(ControlMouseTest, SetCaptureNeedsTheButtonHeldAndAWindow)
{
    services.mouseButtons = Left;
    // Right is not held, and 3 is not a single button.
    EXPECT_EQ(1, c->SetCapture(Right, 1, 1));
    EXPECT_EQ(1, c->SetCapture(3, 1, 1));
    EXPECT_FALSE(c->IsCaptured());
    EXPECT_FALSE(window->GetCaptureControl());

    const RCPtr<MouseControl> detached = Make({}, u"detached", {0, 0, 10, 10});
    // A control without a window cannot capture, even with button 0.
    EXPECT_EQ(1, detached->SetCapture(Left, 1, 1));
    EXPECT_EQ(1, detached->SetCapture(0, 1, 1));
    EXPECT_FALSE(detached->IsCaptured());
    detached->ReleaseCyclicReferences();

    // Capturing stops a fling on each axis and starts a drag from nothing.
    for (int32_t axis = 0; axis < 2; ++axis)
        c->Kinetic(axis).active = c->Kinetic(axis).fling = true;
    c->FlingVelocity() = {300, -200};
    c->DragOffset() = {4, 5};
    app.services.timeMs = 1234;
    // The first call captures. The second returns 1 while c already holds the capture.
    EXPECT_EQ(S_OK, c->SetCapture(Left, 2, 3));
    EXPECT_EQ(1, c->SetCapture(Left, 2, 3));
    for (int32_t axis = 0; axis < 2; ++axis)
        EXPECT_FALSE(c->Kinetic(axis).active || c->Kinetic(axis).fling);
    EXPECT_EQ((PointT<double>{0, 0}), c->FlingVelocity());
    EXPECT_EQ((PointT<double>{0, 0}), c->DragOffset());
    // The capture time 1234 becomes the previous move time, and (2, 3) plus c's (20, 30) gives the
    // press point (22, 33).
    EXPECT_EQ(1234u, c->PreviousMoveTime());
    EXPECT_EQ((PointT<double>{22, 33}), c->PressPoint());

    // Another control taking the capture releases this one.
    EXPECT_EQ(S_OK, root->SetCapture(0, 50, 50));
    EXPECT_FALSE(c->IsCaptured());
    EXPECT_EQ("", c->Flags());
    EXPECT_EQ(root, window->GetCaptureControl());
    // Button 0 captures without a press point.
    EXPECT_EQ((PointT<double>{0, 0}), root->PressPoint());
    EXPECT_EQ("", root->Flags());
    EXPECT_EQ(S_OK, root->ReleaseCapture());
    // Releasing a capture that is no longer held returns 1.
    EXPECT_EQ(1, root->ReleaseCapture());
    EXPECT_FALSE(window->GetCaptureControl());
}

TEST_F(ControlMouseTest, ContentDragReleaseRecordsTheReleaseTime)
{
    ASSERT_EQ(S_OK, Press(c, Left, 10, 10));
    c->SetDragModeField(LControl::DragModeContent);
    // The 10-pixel move turns the left press into a content drag before the release.
    Move(c, 20, 10);
    app.services.timeMs = 777;
    Release(c, Left, 20, 10);
    EXPECT_EQ(777u, c->ReleaseTime());
}

TEST_F(ControlMouseTest, PressMovesTheFocusByTheNearestFocusScope)
{
    // Flags per control of root > scope > mid > leaf: 'n' not focusable, 's' focus scope.
    struct Case {
        const char* root;
        const char* scope;
        const char* mid;
        const char* leaf;
        const char* expected;
    } cases[] = {
        {"", "", "", "", "leaf:SetFocus(true)"},
        {"", "", "", "n", "mid:RequestFocus(leaf)"},
        {"", "", "n", "", "mid:RequestFocus(leaf)"},
        {"", "ns", "", "", "mid:RequestFocus(leaf)"},
        {"n", "s", "", "", "leaf:SetFocus(true)"},
        {"n", "", "", "", "mid:RequestFocus(leaf)"},
        {"", "", "n", "s", "leaf:SetFocus(true)"},
        {"", "", "", "ns", "mid:RequestFocus(leaf)"},
    };
    const RCPtr<MouseControl> scope = Make(c, u"scope", {0, 0, 50, 50});
    const RCPtr<MouseControl> mid = Make(scope, u"mid", {0, 0, 50, 50});
    const RCPtr<MouseControl> leaf = Make(mid, u"leaf", {0, 0, 50, 50});
    c->SetNotFocusableField(false);
    for (const Case& k : cases) {
        const std::pair<MouseControl*, const char*> flags[] = {
            {root.Get(), k.root}, {scope.Get(), k.scope}, {mid.Get(), k.mid}, {leaf.Get(), k.leaf}};
        for (const auto& [control, text] : flags) {
            control->SetNotFocusableField(std::string(text).find('n') != std::string::npos);
            control->SetFocusScopeField(std::string(text).find('s') != std::string::npos);
        }
        log.clear();
        ASSERT_EQ(S_OK, Press(leaf, Left, 1, 1));
        EXPECT_EQ(k.expected, log.at(0)) << k.root << "/" << k.scope << "/" << k.mid << "/" << k.leaf;
        Release(leaf, Left, 1, 1);
    }

    // A top-level control that cannot take the focus has no parent to ask.
    root->SetNotFocusableField(true);
    log.clear();
    ASSERT_EQ(S_OK, Press(root, Left, 1, 1));
    // Only the hook and the notification: no focus call is made at all.
    EXPECT_EQ((Log{"root:OnLeftDown", "root:NID_MOUSE_DOWN"}), log);
    Release(root, Left, 1, 1);
}

TEST_F(ControlMouseTest, UnhandledWheelWalksUpToTheTopAndHandlingStopsIt)
{
    const RCPtr<MouseControl> leaf = Make(c, u"leaf", {0, 0, 10, 10});
    const auto wheel = [](int32_t direction) { return LMouseWheelParam::Create({25, 35}, 0, direction); };
    // Every handler returns 1, so the event walks from leaf up to root, and the result stays 1.
    EXPECT_EQ(1, leaf->MouseWheel(wheel(0)));
    EXPECT_EQ((Log{"leaf:wheel", "c:wheel", "root:wheel"}), log);

    log.clear();
    c->wheelResult = 7;
    // c's 7 stops the walk before root and becomes the result.
    EXPECT_EQ(7, leaf->MouseHWheel(wheel(3)));
    EXPECT_EQ((Log{"leaf:hwheel", "c:hwheel"}), log);

    // The direction, not the entry point, picks the hook.
    log.clear();
    c->wheelResult = S_OK;
    EXPECT_EQ(S_OK, leaf->MouseHWheel(wheel(1)));
    // Direction 1 goes to the vertical hook even through MouseHWheel. In these tests directions 0
    // and 1 reach the vertical hook, and 2 and 3 the horizontal one.
    EXPECT_EQ((Log{"leaf:wheel", "c:wheel"}), log);
}

TEST_F(ControlMouseTest, WheelLeavesANonClippingControlForWhatLiesUnderThePointer)
{
    // root > c > floating (does not clip) > inner; root > other.
    const RCPtr<MouseControl> floating = Make(c, u"floating", {0, 0, 10, 10});
    floating->SetClipToParent(false);
    const RCPtr<MouseControl> inner = Make(floating, u"inner", {0, 0, 5, 5});
    const RCPtr<MouseControl> other = Make(root, u"other", {200, 200, 50, 50});
    const RCPtr<LMouseWheelParam> param = LMouseWheelParam::Create({25, 35}, 0, 0);

    // The inner control clips, but its ancestor does not: the search goes on past both.
    root->candidates = {inner, floating, other};
    EXPECT_EQ(1, floating->MouseWheel(param));
    // Floating does not clip, so after it declines, root's hit test looks under the pointer with
    // floating excluded and finds inner. Inner declines too, and its ancestor does not clip, so
    // the search runs again with both excluded and reaches other. Other declines and passes up to
    // root.
    EXPECT_EQ((Log{"floating:wheel", "root:search excluding floating", "inner:wheel",
                   "root:search excluding inner floating", "other:wheel", "root:wheel"}),
              log);
    // The control finally found under the pointer becomes the hover control, and the exclusion
    // flags are cleared afterwards.
    EXPECT_EQ(other, window->GetHoverControl());
    for (const RCPtr<MouseControl>& control : {inner, floating, other})
        EXPECT_FALSE(control->IsExcluded());

    // Nothing but tried controls under the pointer: the routing ends.
    root->candidates = {floating};
    log.clear();
    EXPECT_EQ(1, floating->MouseWheel(param));
    // The search finds nothing, so root's own wheel hook is not called, the result stays 1, and
    // the hover control is cleared.
    EXPECT_EQ((Log{"floating:wheel", "root:search excluding floating"}), log);
    EXPECT_FALSE(window->GetHoverControl());

    // A handler found under the pointer ends it with its result.
    root->candidates = {floating, other};
    other->wheelResult = 5;
    log.clear();
    // Other handles the horizontal event with 5, which ends the routing with that result.
    EXPECT_EQ(5, floating->MouseHWheel(LMouseWheelParam::Create({25, 35}, 0, 2)));
    EXPECT_EQ((Log{"floating:hwheel", "root:search excluding floating", "other:hwheel"}), log);
}

} // namespace
} // namespace VQ
