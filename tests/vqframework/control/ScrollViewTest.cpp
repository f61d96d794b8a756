// The scroll view: bars shown by content, ranges and steps in pixels and lines, bars and offset kept
// in step both ways, the wheel, automatic extents and drag-scrolling.
#include "tests/harness/UIHarness.h"
#include "tests/vqframework/control/ControlTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/control/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace VQ {
namespace {

using String = LControl::String;
using Testing::HarnessControl;
using Testing::UIHarness;

// A scroll bar as the view sees one: the three fractions it writes and the thumb relayouts it asks for.
class StandInScrollBar : public HarnessControl, public IScrollBarControl {
public:
    using HarnessControl::HarnessControl;

    // The view writes the line step, page step and thumb size as fractions of the bar's range.
    // Each override only stores or returns a public field, so tests can read the value the view
    // last wrote and compare it with their own arithmetic.
    double GetLineStep() const override { return lineStep; }
    double GetPageStep() const override { return pageStep; }
    double GetThumbSize() const override { return thumbSize; }
    void SetLineStep(double step) override { lineStep = step; }
    void SetPageStep(double step) override { pageStep = step; }
    void SetThumbSize(double size) override { thumbSize = size; }
    // Counts each thumb relayout the view asks for. The pixel-mode test only checks that at least
    // one happened after the extent changed.
    void LayoutThumb() override { ++thumbLayouts; }

    // Exposes the inherited m_rangeMax so tests can read the range the view gave the bar. For
    // content 500 high in a view 200 high, pixel mode gives 300 and line mode with 20-pixel lines
    // gives 15.
    double RangeMaximum() const { return m_rangeMax; }

    // All fields stay zero until the view writes them. The wheel test asserts that a step is above
    // zero before it relies on it.
    double lineStep = 0;
    double pageStep = 0;
    double thumbSize = 0;
    int thumbLayouts = 0;
};

// Records what the view does with its offset, its hooks and drag modes; sets the options derived
// views set.
class RecordingScrollView : public LScrollView {
public:
    using LScrollView::LScrollView;

    // Records every offset request before the base handles it. Tests clear the list and then count
    // its entries to tell whether an action made the view scroll itself.
    PointT<double> SetScrollOffset(const PointT<double>& offset) override
    {
        offsets.push_back(offset);
        return LScrollView::SetScrollOffset(offset);
    }
    // Records the axis without calling the base. The tests read 1 as vertical and 0 as horizontal,
    // as the wheel test's choice of bar does.
    void OnScrollBarShown(int32_t axis) override { shownAxes.push_back(axis); }
    void OnViewRectChanged() override { ++viewRectChanges; }
    // Records the mode and flags, then forwards to the base, so the drag test can see which drag
    // the press began.
    VQRESULT SetDragMode(int32_t mode, int32_t flags) override
    {
        dragModes.push_back({mode, flags});
        return LScrollView::SetDragMode(mode, flags);
    }

    // Writes the protected line settings for one axis, then refreshes the bars so that range and
    // steps are recomputed at once. A line size of 0 or below leaves the bar counting pixels.
    void SetLineMode(int32_t axis, int32_t lineSize)
    {
        m_lineStepMode[axis] = 1;
        m_lineSize[axis] = lineSize;
        RefreshScrollBars();
    }
    // Sets the option directly. The drag test turns it on between its two passes and never turns
    // it off.
    void EnableDragScroll() { m_dragScroll = true; }
    int32_t GetAutoExtentMode() const { return m_autoExtentMode; }

    std::vector<PointT<double>> offsets;
    std::vector<int32_t> shownAxes;
    int viewRectChanges = 0;
    std::vector<std::pair<int32_t, int32_t>> dragModes;
};

RCPtr<LControl>& CreateScrollBar(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                 const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<StandInScrollBar>(out, parent, descriptor);
}

// Registered as "Test.ScrollView", so every view in the skin records what it does.
RCPtr<LControl>& CreateScrollView(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                  const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<RecordingScrollView>(out, parent, descriptor);
}

// A view of 216 x 200 at (10, 10) with a vertical bar 16 wide at its right and a horizontal bar 16
// high at its bottom, both docked; "autoView" follows its children's height; "cornerView" has bars the
// skin hides and a 16-pixel corner.
std::string ViewSkin()
{
    // Shown while needed, or hidden by the skin.
    const auto bars = [](const char* visibility) {
        // The visibility text goes right after the class attribute: empty for plain views, and
        // IsVisible="False" for cornerView. The vertical bar is anchored to the right edge, 16
        // wide and as high as the client. The horizontal bar is anchored to the bottom, 16 high
        // and as wide as the client.
        return std::string(R"(<SubControl Name="vBar" Class="Test.ScrollBar")") + visibility +
               R"( XIsDocked="True" YIsDocked="True"
              XPositionRel="1" XPlacementAnchor="1" XSizeToControl="Self" XSizeAbs="16"
              YSizeToControl="Client" YSizeRel="1"><Skin Name="Plain" LookList="Harness.Plain" /></SubControl>
           <SubControl Name="hBar" Class="Test.ScrollBar")" +
               visibility + R"( XIsDocked="True" YIsDocked="True"
              YPositionRel="1" YPlacementAnchor="1" YSizeToControl="Self" YSizeAbs="16"
              XSizeToControl="Client" XSizeRel="1"><Skin Name="Plain" LookList="Harness.Plain" /></SubControl>)";
    };
    // A 16 by 16 panel anchored to the bottom-right corner. It starts hidden.
    const std::string corner =
        R"(<SubControl Name="corner" Class="Harness.Panel" IsVisible="False" XIsDocked="True" YIsDocked="True"
              XPositionRel="1" XPlacementAnchor="1" YPositionRel="1" YPlacementAnchor="1"
              XSizeToControl="Self" XSizeAbs="16" YSizeToControl="Self" YSizeAbs="16">
              <Skin Name="Plain" LookList="Harness.Plain" /></SubControl>)";
    // Each view is 216 by 200 at (x, 10). The params are placed before the bars, so a
    // CreateParamList comes first inside the sub-control.
    const auto view = [](const char* name, const char* x, const char* params, const std::string& parts) {
        return std::string(R"(<SubControl Name=")") + name + R"(" Class="Test.ScrollView" XPositionAbs=")" + x +
               R"(" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="216" YSizeToControl="Self" YSizeAbs="200">
               <Skin Name="Plain" LookList="Harness.Plain" />)" +
               params + parts + "</SubControl>";
    };
    // The three views sit side by side under "top" at x 10, 300 and 600. Only autoView receives
    // the automatic-extent parameter, which it reports as AutoExtentY.
    return R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><Skins>
        <Skin Name="Views" FontName="Arial" FontSize="9">
        <SubControl Name="top" Class="Harness.Panel"><Skin Name="Plain" LookList="Harness.Plain" />)" +
           view("view", "10", "", bars("")) +
           view("autoView", "300",
                R"(<CreateParamList><CreateParam ID="AUTO_CLIENT_EXTENT_Y" Type="String"> True </CreateParam>
                   </CreateParamList>)", bars("")) +
           view("cornerView", "600", "", bars(R"( IsVisible="False")") + corner) +
           "</SubControl></Skin></Skins></Varquen_Skin_Definitions>";
}

class ScrollViewTest : public ::testing::Test {
protected:
    // Both classes are registered before parsing and building, so the skin's Test.* names resolve.
    // A parse failure prints the factory's error text.
    ScrollViewTest()
    {
        harness.RegisterControlClass(u"Test.ScrollView", &CreateScrollView);
        harness.RegisterControlClass(u"Test.ScrollBar", &CreateScrollBar);
        const std::string skin = ViewSkin();
        EXPECT_EQ(S_OK, harness.Factory().ParseXML(skin.data(), int32_t(skin.size())))
            << harness.Factory().GetParseErrorText().ToUTF8().GetString();
        harness.Build(u"top");
        view = harness.Find<RecordingScrollView>(u"view");
        vBar = RCPtr<StandInScrollBar>(dynamic_cast<StandInScrollBar*>(view->GetVerticalBar().Get()));
        hBar = RCPtr<StandInScrollBar>(dynamic_cast<StandInScrollBar*>(view->GetHorizontalBar().Get()));
    }
    // Unregisters each listener before the fixture's members, including the log the listeners
    // write into, are destroyed.
    ~ScrollViewTest() override
    {
        for (const RCPtr<test::RecordingClient>& listener : listeners)
            listener->UnregisterAll();
    }

    // The client writes into the shared log. withId makes each entry carry the notification id, as
    // in "listener:NID_CLIENT_EXTENT_CHANGE". The client is kept so the destructor can unregister
    // it.
    RCPtr<test::RecordingClient> Listen(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
    {
        RCPtr<test::RecordingClient> listener(new test::RecordingClient("listener", &log));
        listener->withId = true;
        listener->Register(distributor, id, 0);
        listeners.push_back(listener);
        return listener;
    }

    // The point (50, 50) is the same for every call. The wheel cases pass direction 0 for down, 1
    // for up, 2 for tilt left and 3 for tilt right, and label modifier 8 as Shift and 0x40 as Alt.
    static RCPtr<LMouseWheelParam> WheelParam(int32_t direction, uint32_t modifiers = 0)
    {
        return LMouseWheelParam::Create({50, 50}, modifiers, direction);
    }

    UIHarness harness;
    RCPtr<RecordingScrollView> view;
    RCPtr<StandInScrollBar> vBar;
    RCPtr<StandInScrollBar> hBar;
    // One list for all listeners, in the order the notifications arrived.
    std::vector<std::string> log;
    std::vector<RCPtr<test::RecordingClient>> listeners;
};

TEST_F(ScrollViewTest, FindsItsBarsAndTakesTheirThicknessHidingThemWhileNothingNeedsThem)
{
    ASSERT_TRUE(view && vBar && hBar);
    // Only cornerView's skin has a corner, so the plain view reports none.
    EXPECT_FALSE(view->GetCorner());
    EXPECT_EQ((PointT<double>{0, 0}), view->GetClientExtent());
    EXPECT_FALSE(vBar->IsVisible(false));
    EXPECT_FALSE(hBar->IsVisible(false));
    EXPECT_EQ((RectT<double>{0, 0, 216, 200}), view->GetViewRect());
}

// Each row sets an extent and checks both bars and the view rect. The view is 216 by 200 and each
// bar takes 16. "High, then wide" has width 205, which fits 216 but not the 200 left once the
// vertical bar shows, so both bars show and the view rect is 200 by 184.
TEST_F(ScrollViewTest, ShowsEachBarOnlyWhileTheContentDoesNotFitAlongItsAxis)
{
    struct Case {
        const char* what;
        PointT<double> extent;
        bool vertical;
        bool horizontal;
        RectT<double> viewRect;
    };
    const Case cases[] = {
        {"fits", {100, 100}, false, false, {0, 0, 216, 200}},
        {"too high", {150, 500}, true, false, {0, 0, 200, 200}},
        {"back to fitting", {216, 200}, false, false, {0, 0, 216, 200}},
        {"too wide", {300, 150}, false, true, {0, 0, 216, 184}},
        // The vertical bar takes width the content then lacks.
        {"high, then wide for the bar", {205, 500}, true, true, {0, 0, 200, 184}},
        // The horizontal bar takes height the content then lacks.
        {"wide, then high for the bar", {300, 190}, true, true, {0, 0, 200, 184}},
        {"fits again", {10, 10}, false, false, {0, 0, 216, 200}},
    };
    // Both bars were hidden when the view was made.
    EXPECT_EQ((std::vector<int32_t>{1, 0}), view->shownAxes);
    // Cleared so only the changes made by the table rows are counted.
    view->shownAxes.clear();
    // Tracing the rows: "too high" shows the vertical bar (1), and "back to fitting" hides it (1).
    // "Too wide" shows the horizontal bar (0), and the next row adds the vertical one (1). The
    // following row changes nothing, and "fits again" hides the vertical bar and then the
    // horizontal one (1, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->SetClientExtent(c.extent.x, c.extent.y);
        EXPECT_EQ(c.vertical, vBar->IsVisible(false));
        EXPECT_EQ(c.horizontal, hBar->IsVisible(false));
        EXPECT_EQ(c.viewRect, view->GetViewRect());
        if (c.vertical) {
            EXPECT_EQ(16, vBar->GetRect().width);
        }
    }
    // Each change of a bar's visibility, vertical before horizontal.
    EXPECT_EQ((std::vector<int32_t>{1, 1, 0, 1, 1, 0}), view->shownAxes);
    EXPECT_GT(view->viewRectChanges, 0);
}

// cornerView's bars start hidden by the skin, yet each one still shows while its axis does not
// fit.
TEST_F(ScrollViewTest, ACornerHoldsOnlyTheThicknessOfTheBarsShownAndTheBarsTheSkinHidShow)
{
    const RCPtr<LScrollView> cornered = harness.Find<LScrollView>(u"cornerView");
    ASSERT_TRUE(cornered && cornered->GetCorner());
    const RCPtr<LControl>& vertical = cornered->GetVerticalBar();
    const RCPtr<LControl>& horizontal = cornered->GetHorizontalBar();
    struct Case {
        const char* what;
        PointT<double> extent;
        bool vertical;
        bool horizontal;
    };
    const Case cases[] = {
        {"fits", {100, 100}, false, false},
        {"too high", {150, 500}, true, false},
        {"too wide", {300, 150}, false, true},
        {"too high and too wide", {300, 500}, true, true},
        {"fits again", {10, 10}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cornered->SetClientExtent(c.extent.x, c.extent.y);
        EXPECT_EQ(c.vertical, vertical->IsVisible(false));
        EXPECT_EQ(c.horizontal, horizontal->IsVisible(false));
        // GetBarsRect is compared with a point: the width the vertical bar takes and the height
        // the horizontal bar takes, 16 each when shown and 0 otherwise.
        const PointT<double> thickness{c.vertical ? 16.0 : 0.0, c.horizontal ? 16.0 : 0.0};
        EXPECT_EQ(thickness, cornered->GetBarsRect());
        EXPECT_EQ((RectT<double>{0, 0, 216 - thickness.x, 200 - thickness.y}), cornered->GetViewRect());
    }
}

// 500 − 200 = 300 of range. The thumb is 200 / 500 = 0.4, the page is 200 / 300 ≈ 0.6667, and the
// line is 20 / 300 ≈ 0.0667, which is a tenth of the view's height.
TEST_F(ScrollViewTest, PixelModeSizesTheBarFromContentAndView)
{
    // Content 500 high in a view 200 high.
    ASSERT_EQ(S_OK, view->SetClientExtent(150, 500));
    EXPECT_DOUBLE_EQ(300, vBar->RangeMaximum());
    EXPECT_NEAR(0.4, vBar->thumbSize, 1e-6);
    EXPECT_NEAR(0.6667, vBar->pageStep, 1e-4);
    EXPECT_NEAR(0.0667, vBar->lineStep, 1e-4);
    EXPECT_GT(vBar->thumbLayouts, 0);
    // The horizontal bar of content that fits: whole thumb and page, a tenth for a line.
    EXPECT_DOUBLE_EQ(1, hBar->thumbSize);
    EXPECT_DOUBLE_EQ(1, hBar->pageStep);
    EXPECT_NEAR(0.1, hBar->lineStep, 1e-7);
    EXPECT_DOUBLE_EQ(0, hBar->RangeMaximum());

    // Width 0 because the content, 150 wide, fits the view, which is 216 wide.
    EXPECT_EQ((RectT<double>{0, 0, 0, 300}), view->GetScrollRange(RCPtr<LControl>()));
    // An axis without content is not bounded.
    view->SetClientExtent(0, 500);
    EXPECT_EQ((RectT<double>{0, 0, CoordinateLimits<double>::Maximum, 300}), view->GetScrollRange(RCPtr<LControl>()));
}

// Pixel mode with a range of 300, so a bar value v maps to the offset round(300 × v) on y, and x
// stays 0.
TEST_F(ScrollViewTest, MovingABarScrollsTheViewToTheRoundedOffset)
{
    view->SetClientExtent(150, 500);
    view->offsets.clear();
    vBar->SetValue(0.5);
    // Exactly one offset request, so moving the bar scrolls the view once.
    ASSERT_EQ(1u, view->offsets.size());
    EXPECT_EQ((PointT<double>{0, 150}), view->offsets.back());
    // Rounded half away from zero: 300 × 0.5015 = 150.45, 300 × 0.5025 = 150.75.
    vBar->SetValue(0.5015);
    EXPECT_EQ((PointT<double>{0, 150}), view->offsets.back());
    vBar->SetValue(0.5025);
    EXPECT_EQ((PointT<double>{0, 151}), view->offsets.back());
}

// Needs LControl::SetScrollOffset to store the offset and run ScrollOffscreenCache.
TEST_F(ScrollViewTest, MovingABarScrollsTheContent)
{
    view->SetClientExtent(150, 500);
    vBar->SetValue(0.5);
    EXPECT_EQ((PointT<double>{0, 150}), view->GetScrollOffset());
}

TEST_F(ScrollViewTest, OffsetsSetFromCodeMoveTheBarsWithoutScrollingAgain)
{
    // Both bars show, leaving a view of 200 by 184. That gives 316 of range on both axes.
    view->SetClientExtent(516, 500);
    ASSERT_TRUE(vBar->IsVisible(false) && hBar->IsVisible(false));
    // A second client of the bar's value notification, independent of the view.
    const RCPtr<test::RecordingClient> other = Listen(RCPtr<LNotificationDistributor>(vBar.Get()), u"NID_VALUE_CHANGE");
    view->offsets.clear();
    // Range 516 - 200 = 316 across, 500 - 184 = 316 down.
    view->ScrollOffscreenCache({0, 0}, {79, 237});
    EXPECT_DOUBLE_EQ(0.25, hBar->GetValue());
    EXPECT_DOUBLE_EQ(0.75, vBar->GetValue());
    EXPECT_TRUE(view->offsets.empty()) << "the view did not hear its own bar move";
    EXPECT_EQ(1, other->received) << "other clients of the bar still did";

    // The view listens again afterwards.
    vBar->SetValue(0.5);
    ASSERT_EQ(1u, view->offsets.size());
    EXPECT_EQ(158, view->offsets.back().y);
}

// Needs LControl::SetScrollOffset to store the offset and run ScrollOffscreenCache.
TEST_F(ScrollViewTest, AnOffsetSetFromCodeMovesTheBar)
{
    view->SetClientExtent(150, 500);
    view->offsets.clear();
    // 75 / 300 = 0.25 of the range. The single recorded offset is this call, so moving the bar did
    // not scroll again.
    view->SetScrollOffset({0, 75});
    EXPECT_DOUBLE_EQ(0.25, vBar->GetValue());
    EXPECT_EQ(1u, view->offsets.size());
}

TEST_F(ScrollViewTest, TheSameExtentAgainChangesNothing)
{
    Listen(RCPtr<LNotificationDistributor>(view.Get()), u"NID_CLIENT_EXTENT_CHANGE");
    // Only the first call changes the extent and notifies. A difference of 1e-14 still counts as
    // the same extent.
    EXPECT_EQ(S_OK, view->SetClientExtent(150, 500));
    EXPECT_EQ(S_FALSE, view->SetClientExtent(150, 500));
    EXPECT_EQ(S_FALSE, view->SetClientExtent(150 + 1e-14, 500));
    EXPECT_EQ((std::vector<std::string>{"listener:NID_CLIENT_EXTENT_CHANGE"}), log);
    // A size that is no number is refused and keeps the extent.
    EXPECT_EQ(E_INVALIDARG, view->SetClientExtent(NAN, 500));
    EXPECT_EQ(E_INVALIDARG, view->SetClientExtent(150, INFINITY));
    EXPECT_EQ((PointT<double>{150, 500}), view->GetClientExtent());
    EXPECT_EQ(1u, log.size());
}

TEST_F(ScrollViewTest, TheWheelStepsTheShownBarByALineOrWithShiftByAPage)
{
    struct Case {
        const char* what;
        PointT<double> extent;
        bool horizontalWheel;
        int32_t direction;
        uint32_t modifiers;
        // The bar expected to move and the fraction it moves by.
        const char* bar;
        bool page;
        double sign;
    };
    const Case cases[] = {
        {"down", {150, 500}, false, 0, 0, "v", false, 1},
        {"up", {150, 500}, false, 1, 0, "v", false, -1},
        {"Shift+down", {150, 500}, false, 0, 8, "v", true, 1},
        {"down, both bars", {516, 500}, false, 0, 0, "v", false, 1},
        {"Alt+down, both bars", {516, 500}, false, 0, 0x40, "h", false, 1},
        {"down, horizontal bar only", {516, 100}, false, 0, 0, "h", false, 1},
        // Tilting right moves towards the end, left back.
        {"tilt right", {516, 100}, true, 3, 0, "h", false, 1},
        {"tilt left", {516, 100}, true, 2, 0, "h", false, -1},
        {"Shift+tilt right", {516, 100}, true, 3, 8, "h", true, 1},
        {"tilt right, both bars", {516, 500}, true, 3, 0, "h", false, 1},
        {"tilt right, vertical bar only", {150, 500}, true, 3, 0, "v", false, 1},
        {"tilt left, vertical bar only", {150, 500}, true, 2, 0, "v", false, -1},
    };
    // Each row resets the extent and puts both axes a tenth of the way along. This way a step
    // back, as in "up" (0.1 − 1/15), stays above zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->SetClientExtent(c.extent.x, c.extent.y);
        // A tenth of the way along each axis that scrolls; the bars follow the offset.
        const RectT<double> range = view->GetScrollRange(RCPtr<LControl>(view.Get()));
        // An axis whose content fits has a range of 0, so it starts and stays at 0.
        view->SetScrollOffset({std::round(range.width * 0.1), std::round(range.height * 0.1)});
        const PointT<double> before = view->GetScrollOffset();
        // Axis 1 is vertical, matching the order of PointT's indexes.
        const int32_t axis = std::strcmp(c.bar, "v") == 0 ? 1 : 0;
        StandInScrollBar& moved = *(axis == 1 ? vBar : hBar);
        const double start = moved.GetValue();
        const double step = c.page ? moved.pageStep : moved.lineStep;
        ASSERT_GT(step, 0);
        const RCPtr<LMouseWheelParam> param = WheelParam(c.direction, c.modifiers);
        EXPECT_EQ(S_OK, c.horizontalWheel ? view->OnMouseHWheel(param) : view->OnMouseWheel(param));
        // The bar's new value scrolls the content, rounded to whole pixels; the other axis stays.
        const double maximum = axis == 1 ? range.height : range.width;
        // The same rounding as a bar move. For "down", 0.1 + 1/15 gives round(300 × 0.1667) = 50,
        // which is the 30 start plus one 20-pixel line.
        const double expected = std::round(maximum * std::clamp(start + c.sign * step, 0.0, 1.0));
        EXPECT_EQ(expected, view->GetScrollOffset()[axis]);
        // The axis that was not stepped keeps its offset.
        EXPECT_EQ(before[1 - axis], view->GetScrollOffset()[1 - axis]);
    }

    // Without a shown bar the wheel goes on to the parent.
    view->SetClientExtent(10, 10);
    EXPECT_EQ(S_FALSE, view->OnMouseWheel(WheelParam(0)));
    EXPECT_EQ(S_FALSE, view->OnMouseHWheel(WheelParam(3)));
}

// (60, 60) in the harness lies inside the view at (10, 10). Starting from offset 0, one line down
// is round(300 × 1/15) = 20 pixels.
TEST_F(ScrollViewTest, TheWheelOverTheViewReachesItsBar)
{
    view->SetClientExtent(150, 500);
    const double maximum = view->GetScrollRange(RCPtr<LControl>(view.Get())).height;
    const double step = vBar->lineStep;
    harness.Wheel({60, 60}, 0);
    EXPECT_EQ(std::round(maximum * step), view->GetScrollOffset().y);
}

// Content 500 in a view 200 with 20-pixel lines gives 25 lines, 10 of them visible. That makes a
// range of 15 lines, a line step of 1/15, a page step of 10/15 and a thumb of 10/25 = 0.4.
TEST_F(ScrollViewTest, LineModeCountsWholeLinesAndAPositiveLineSizeOnly)
{
    struct Case {
        const char* what;
        int32_t lineSize;
        double rangeMaximum;
        double lineStep;
        double pageStep;
        double thumb;
    };
    // Content 500 in a view 200: 25 lines of 20, 10 of them visible.
    const Case cases[] = {
        {"lines of 20", 20, 15, 1.0 / 15, 10.0 / 15, 0.4},
        // Nothing to divide by: the bar counts pixels.
        {"line size 0", 0, 300, 0.2 / 3, 2.0 / 3, 0.4},
        {"negative line size", -5, 300, 0.2 / 3, 2.0 / 3, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->SetClientExtent(150, 500);
        view->SetLineMode(LScrollView::AxisVertical, c.lineSize);
        EXPECT_DOUBLE_EQ(c.rangeMaximum, vBar->RangeMaximum());
        EXPECT_NEAR(c.lineStep, vBar->lineStep, 1e-6);
        EXPECT_NEAR(c.pageStep, vBar->pageStep, 1e-6);
        EXPECT_NEAR(c.thumb, vBar->thumbSize, 1e-6);
    }

    // Restores lines of 20 after the last row left the size at −5.
    view->SetLineMode(LScrollView::AxisVertical, 20);
    // Line 5 of 15 scrolls by five lines.
    view->offsets.clear();
    vBar->SetValue(5.0 / 15);
    ASSERT_FALSE(view->offsets.empty());
    EXPECT_EQ((PointT<double>{0, 100}), view->offsets.back());
    // Fewer lines keep the bar within the new range: 15 lines, 10 visible, line 5 at most.
    vBar->SetValue(1.0);
    view->SetClientExtent(150, 300);
    EXPECT_DOUBLE_EQ(5, vBar->RangeMaximum());
    EXPECT_DOUBLE_EQ(1.0, vBar->GetValue());
    EXPECT_NEAR(0.2, vBar->lineStep, 1e-9);
    EXPECT_NEAR(1.0, vBar->pageStep, 1e-9);
}

TEST_F(ScrollViewTest, AutomaticExtentFollowsTheChildrenButNotTheDockedBars)
{
    const RCPtr<RecordingScrollView> autoView = harness.Find<RecordingScrollView>(u"autoView");
    ASSERT_TRUE(autoView);
    // Read from the AUTO_CLIENT_EXTENT_Y create parameter in the skin.
    EXPECT_EQ(LScrollView::AutoExtentY, autoView->GetAutoExtentMode());
    EXPECT_EQ((PointT<double>{0, 0}), autoView->GetClientExtent());

    // A child that ends at 800 pixels.
    const RCPtr<Testing::TestControl> child =
        Testing::PlaceControl(RCPtr<LControl>(autoView), u"child", {0, 700, 50, 100});
    // The child ends at 700 + 100 = 800 down and 50 across. The vertical bar, docked at the right
    // edge, is not counted in the width. Only y enters the client extent in Y-only mode, so x
    // stays 0.
    EXPECT_EQ((PointT<double>{50, 800}), autoView->ChildrenExtent());
    EXPECT_EQ((PointT<double>{0, 800}), autoView->GetClientExtent());
    EXPECT_TRUE(autoView->GetVerticalBar()->IsVisible(false));

    // Both axes with margins.
    EXPECT_EQ(S_OK, autoView->SetAutoClientExtent(LScrollView::AutoExtentBoth, 10, 20));
    // The margins are added to the children's extent: 50 + 10 = 60 and 800 + 20 = 820.
    EXPECT_EQ((PointT<double>{60, 820}), autoView->GetClientExtent());

    // A removed child gives its room back.
    child->SetParent(RCPtr<LControl>());
    // With no children only the margins remain. 20 fits in 200, so the vertical bar hides.
    EXPECT_EQ((PointT<double>{10, 20}), autoView->GetClientExtent());
    EXPECT_FALSE(autoView->GetVerticalBar()->IsVisible(false));

    // The plain view has no automatic mode, so updating changes nothing.
    EXPECT_EQ(S_FALSE, view->UpdateAutoClientExtent()) << "no automatic extent";
}

TEST_F(ScrollViewTest, ALeftDragScrollsTheContentOnlyWhenTheOptionIsOn)
{
    // The first pass runs with the option off. The second turns it on, and it stays on for the
    // rest of the test.
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        if (option)
            view->EnableDragScroll();
        view->dragModes.clear();
        harness.Press({100, 100});
        harness.Move({100, 130});
        harness.Release({100, 130});
        if (option) {
            ASSERT_FALSE(view->dragModes.empty());
            // The first drag mode the press leads to is content dragging with flags 1.
            EXPECT_EQ((std::pair<int32_t, int32_t>{LControl::DragModeContent, 1}), view->dragModes.front());
        } else {
            EXPECT_TRUE(view->dragModes.empty());
        }
    }

    // The content follows a sideways drag within its range, and the bar follows the content.
    view->SetClientExtent(1000, 100);
    const double maximum = view->GetScrollRange(RCPtr<LControl>(view.Get())).width;
    ASSERT_GT(maximum, 60);
    // Slow moves, so that the releases do not fling.
    const auto dragTo = [&](PointT<int32_t> from, std::initializer_list<PointT<int32_t>> points) {
        harness.Press(from);
        for (const PointT<int32_t>& point : points) {
            harness.AdvanceClock(300);
            harness.Move(point);
        }
        harness.AdvanceClock(300);
        harness.Release(*(points.end() - 1));
    };
    // Dragging 50 pixels left scrolls the content 50 forward, and the bar's value becomes 50 /
    // 784.
    dragTo({150, 100}, {{120, 100}, {100, 100}});
    EXPECT_EQ(50, view->GetScrollOffset().x);
    EXPECT_NEAR(50 / maximum, hBar->GetValue(), 1e-9);
    // Dragging 90 pixels right from offset 50 would reach −40. The offset is held at 0 instead.
    dragTo({100, 100}, {{140, 100}, {190, 100}});
    EXPECT_EQ(0, view->GetScrollOffset().x) << "never before the start";
}

// autoView, at offset 0, gives exactly its only child's rect. The plain view has no children and
// still reports a 1 by 1 rect.
TEST_F(ScrollViewTest, VisibleRectIsTheClientAtTheOffsetCutToTheChildren)
{
    const RCPtr<RecordingScrollView> autoView = harness.Find<RecordingScrollView>(u"autoView");
    Testing::PlaceControl(RCPtr<LControl>(autoView), u"child", {0, 0, 100, 150});
    EXPECT_EQ((RectT<double>{0, 0, 100, 150}), autoView->GetVisibleRect());
    // No children: at least a pixel.
    EXPECT_EQ((RectT<double>{0, 0, 1, 1}), view->GetVisibleRect());
}

} // namespace
} // namespace VQ
