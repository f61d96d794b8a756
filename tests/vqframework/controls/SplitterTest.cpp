#include "vqframework/controls/Splitter.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace VQ {
namespace {

using Testing::ButtonLookList;
using Testing::UIHarness;

constexpr uintptr_t SplitterCursorNS = 32645;
constexpr uintptr_t SplitterCursorWE = 32644;

// One pane or bar; along and across are the layout attributes of the bar's axis and of the other one,
// written with "@" standing for the axis letter.
std::string SplitterElement(const char* name, const char* className, char axis, std::string along,
                            const std::string& lookList = "Harness.Plain")
{
    const char other = axis == 'X' ? 'Y' : 'X';
    for (size_t at = along.find('@'); at != std::string::npos; at = along.find('@'))
        along[at] = axis;
    return std::string(R"(<SubControl Name=")") + name + R"(" Class=")" + className + R"(" TabStop="1" )" + other +
           R"(PositionToControl="Client" )" + other + R"(PositionAbs="0" )" + other + R"(SizeToControl="Self" )" +
           other + R"(SizeAbs="300" )" + along + R"(><Skin Name="Look" LookList=")" + lookList +
           R"(" /></SubControl>)";
}

// A box 400 long on the axis: a first pane of 100 (minimum 40), the bar of 10 after it, and a
// second pane placed at the bar's far edge and sized down to 90 short of the box's end, so 200
// long (minimum 50).
std::string SplitterBox(const char* prefix, const char* splitterClass, char axis, int x)
{
    const std::string first = std::string(prefix) + "First";
    const std::string bar = std::string(prefix) + "Bar";
    const std::string second = std::string(prefix) + "Second";
    const std::string content =
        SplitterElement(first.c_str(), "Harness.Control", axis,
                        R"(@PositionToControl="Client" @PositionAbs="0" @SizeToControl="Self" @SizeAbs="100" )"
                        R"(@MinSizeToControl="Self" @MinSizeAbs="40")") +
        SplitterElement(bar.c_str(), splitterClass, axis,
                        "@PositionToControl=\"" + first +
                            R"(" @PositionRel="1" @PositionAbs="0" @SizeToControl="Self" @SizeAbs="10")",
                        ButtonLookList) +
        SplitterElement(second.c_str(), "Harness.Control", axis,
                        "@PositionToControl=\"" + bar +
                            R"(" @PositionRel="1" @PositionAbs="0" @SizeToControl="Client" @SizeRel="1" )"
                            R"(@SizeAbs="-90" @MinSizeToControl="Self" @MinSizeAbs="50")");
    return std::string(R"(<SubControl Name=")") + prefix +
           R"(Box" Class="Harness.Panel" XPositionToControl="Client" XPositionAbs=")" + std::to_string(x) +
           R"(" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Self" XSizeAbs=")" +
           (axis == 'X' ? "400" : "300") + R"(" YSizeToControl="Self" YSizeAbs=")" + (axis == 'X' ? "300" : "400") +
           R"("><Skin Name="Look" LookList="Harness.Plain" />)" + content + "</SubControl>";
}

// A horizontal bar with two more dependants: a side pane sized up to the bar (from 20, so 80 long,
// minimum 60) and a pane placed 10 after the bar's near edge, sized to 90 short of the box's end
// (200 long, minimum 150).
std::string SplitterMixedBox()
{
    const std::string content =
        SplitterElement("mixedFirst", "Harness.Control", 'Y',
                        R"(YPositionToControl="Client" YPositionAbs="0" YSizeToControl="Self" YSizeAbs="100" )"
                        R"(YMinSizeToControl="Self" YMinSizeAbs="40")") +
        SplitterElement("mixedBar", "Framework.SplitterH", 'Y',
                        R"(YPositionToControl="mixedFirst" YPositionRel="1" YPositionAbs="0" YSizeToControl="Self" )"
                        R"(YSizeAbs="10")",
                        ButtonLookList) +
        SplitterElement("mixedSide", "Harness.Control", 'Y',
                        R"(YPositionToControl="Client" YPositionAbs="20" YSizeToControl="mixedBar" YSizeRel="0" )"
                        R"(YSizeAbs="0" YMinSizeToControl="Self" YMinSizeAbs="60")") +
        SplitterElement("mixedAfter", "Harness.Control", 'Y',
                        R"(YPositionToControl="mixedBar" YPositionRel="0" YPositionAbs="10" YSizeToControl="Client" )"
                        R"(YSizeRel="1" YSizeAbs="-90" YMinSizeToControl="Self" YMinSizeAbs="150")");
    return R"(<SubControl Name="mixedBox" Class="Harness.Panel" XPositionToControl="Client" XPositionAbs="800" )"
           R"(YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Self" XSizeAbs="300" )"
           R"(YSizeToControl="Self" YSizeAbs="400"><Skin Name="Look" LookList="Harness.Plain" />)" +
           content + "</SubControl>";
}

// A vertical bar placed in its box on its own, with no pane before it, and a pane after it as in
// SplitterBox (200 wide, minimum 50).
std::string SplitterLooseBox()
{
    const std::string content =
        SplitterElement("looseBar", "Framework.SplitterV", 'X',
                        R"(XPositionToControl="Client" XPositionAbs="100" XSizeToControl="Self" XSizeAbs="10")",
                        ButtonLookList) +
        SplitterElement("looseAfter", "Harness.Control", 'X',
                        R"(XPositionToControl="looseBar" XPositionRel="1" XPositionAbs="0" XSizeToControl="Client" )"
                        R"(XSizeRel="1" XSizeAbs="-90" XMinSizeToControl="Self" XMinSizeAbs="50")");
    return R"(<SubControl Name="looseBox" Class="Harness.Panel" XPositionToControl="Client" XPositionAbs="350" )"
           R"(YPositionToControl="Client" YPositionAbs="320" XSizeToControl="Self" XSizeAbs="400" )"
           R"(YSizeToControl="Self" YSizeAbs="200"><Skin Name="Look" LookList="Harness.Plain" />)" +
           content + "</SubControl>";
}

// The parts of one box, along the bar's axis.
struct SplitterCase {
    const char* prefix;
    int32_t axis;
};

const SplitterCase SplitterCases[] = {{"h", 1}, {"v", 0}};

class SplitterTest : public ::testing::Test {
protected:
    SplitterTest()
    {
        harness.App().cursors[u"UI_CURSOR_SIZE_NS"] = SplitterCursorNS;
        harness.App().cursors[u"UI_CURSOR_SIZE_WE"] = SplitterCursorWE;
        Testing::AddControlsSkin(harness, SplitterBox("h", "Framework.SplitterH", 'Y', 0) +
                                              SplitterBox("v", "Framework.SplitterV", 'X', 350) +
                                              SplitterMixedBox() + SplitterLooseBox());
        harness.Build(u"controls");
    }

    RCPtr<LControl> Part(const SplitterCase& c, const char* name) const
    {
        const std::string full = std::string(c.prefix) + name;
        return harness.Find(std::u16string(full.begin(), full.end()).c_str());
    }
    static double Start(const RCPtr<LControl>& control, int32_t axis)
    {
        return axis == 0 ? control->GetRect().x : control->GetRect().y;
    }
    static double Length(const RCPtr<LControl>& control, int32_t axis)
    {
        return axis == 0 ? control->GetRect().width : control->GetRect().height;
    }
    static PointT<int32_t> Along(PointT<int32_t> point, int32_t axis, int32_t delta)
    {
        point[axis] += delta;
        return point;
    }
    // Sets the box's length on the axis, as a window resize does.
    static void ResizeBox(const RCPtr<LControl>& box, int32_t axis, double length)
    {
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        box->GetLayout()->GetPlacement(axis, position, size);
        size.abs = length;
        box->SetPlacement(axis, position, size);
    }

    UIHarness harness;
};

TEST_F(SplitterTest, TheBarResizesItsAnchorWithinItsAndTheDependantsLimits)
{
    for (const SplitterCase& c : SplitterCases) {
        SCOPED_TRACE(c.prefix);
        const RCPtr<LControl> first = Part(c, "First"), bar = Part(c, "Bar"), second = Part(c, "Second");
        ASSERT_TRUE(first && bar && second);
        ASSERT_DOUBLE_EQ(100, Start(bar, c.axis));
        ASSERT_DOUBLE_EQ(200, Length(second, c.axis));
        const PointT<int32_t> grip = UIHarness::CenterOf(bar);

        // Within the limits the anchor and the pane after the bar share the movement.
        harness.Press(grip);
        harness.Move(Along(grip, c.axis, 30));
        EXPECT_DOUBLE_EQ(130, Start(bar, c.axis));
        EXPECT_DOUBLE_EQ(130, Length(first, c.axis));
        EXPECT_DOUBLE_EQ(140, Start(second, c.axis));
        EXPECT_DOUBLE_EQ(170, Length(second, c.axis));
        // The anchor's minimum of 40 lets the bar go 60 back, no further.
        harness.Move(Along(grip, c.axis, -100));
        EXPECT_DOUBLE_EQ(40, Start(bar, c.axis));
        EXPECT_DOUBLE_EQ(40, Length(first, c.axis));
        // The second pane's minimum of 50 lets it go 150 on.
        harness.Move(Along(grip, c.axis, 200));
        EXPECT_DOUBLE_EQ(250, Start(bar, c.axis));
        EXPECT_DOUBLE_EQ(250, Length(first, c.axis));
        EXPECT_DOUBLE_EQ(50, Length(second, c.axis));
        // The other axis stays put.
        EXPECT_DOUBLE_EQ(0, Start(bar, 1 - c.axis));
        harness.Release(Along(grip, c.axis, 200));
        EXPECT_DOUBLE_EQ(250, Start(bar, c.axis));
    }
}

TEST_F(SplitterTest, AtTheReleaseTheBarIsPlacedAfterItsAnchorAgain)
{
    for (const SplitterCase& c : SplitterCases) {
        SCOPED_TRACE(c.prefix);
        const RCPtr<LControl> first = Part(c, "First"), bar = Part(c, "Bar"), second = Part(c, "Second");
        const RCPtr<LSplitterBase> splitter(dynamic_cast<LSplitterBase*>(bar.Get()));
        ASSERT_TRUE(splitter);
        const PointT<int32_t> grip = UIHarness::CenterOf(bar);
        harness.Press(grip);
        harness.Move(Along(grip, c.axis, -30));
        // Fixed in the box while it is dragged.
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        bar->GetLayout()->GetPlacement(c.axis, position, size);
        EXPECT_EQ(ReferenceClient, position.kind);
        EXPECT_EQ(first, splitter->GetAnchor());
        harness.Release(Along(grip, c.axis, -30));

        bar->GetLayout()->GetPlacement(c.axis, position, size);
        EXPECT_EQ(ReferencePositionNamed, position.kind);
        EXPECT_EQ(first->GetName(), position.name);
        EXPECT_FLOAT_EQ(1, position.rel);
        EXPECT_DOUBLE_EQ(0, position.abs);
        EXPECT_FALSE(splitter->GetAnchor());
        EXPECT_DOUBLE_EQ(70, Length(first, c.axis));

        // It follows later changes of the anchor, and the pane after it follows the bar.
        LayoutPositionSpec firstPosition;
        LayoutSizeSpec firstSize;
        first->GetLayout()->GetPlacement(c.axis, firstPosition, firstSize);
        firstSize.abs = 120;
        first->SetPlacement(c.axis, firstPosition, firstSize);
        EXPECT_DOUBLE_EQ(120, Start(bar, c.axis));
        EXPECT_DOUBLE_EQ(130, Start(second, c.axis));
    }
}

TEST_F(SplitterTest, ALayoutThatSqueezesThePaneAfterTheBarShrinksTheAnchorByTheMissingAmount)
{
    for (const SplitterCase& c : SplitterCases) {
        SCOPED_TRACE(c.prefix);
        const RCPtr<LControl> box = Part(c, "Box"), first = Part(c, "First"), bar = Part(c, "Bar"),
                              second = Part(c, "Second");
        // A pane within its limits never moves the bar.
        ResizeBox(box, c.axis, 350);
        EXPECT_DOUBLE_EQ(100, Length(first, c.axis));
        EXPECT_DOUBLE_EQ(150, Length(second, c.axis));

        // The pane would end at 110, right at the bar: its minimum of 50 holds and the anchor gives
        // the 50.
        ResizeBox(box, c.axis, 200);
        EXPECT_DOUBLE_EQ(50, Length(first, c.axis));
        EXPECT_DOUBLE_EQ(50, Start(bar, c.axis));
        EXPECT_DOUBLE_EQ(60, Start(second, c.axis));
        EXPECT_DOUBLE_EQ(50, Length(second, c.axis));

        // Squeezed past what the anchor can give, the anchor stops at its own minimum, and further
        // layouts of the squeezed box do not keep shrinking it.
        ResizeBox(box, c.axis, 100);
        EXPECT_DOUBLE_EQ(40, Length(first, c.axis));
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            ResizeBox(box, c.axis, 100 + (pass % 2));
            EXPECT_DOUBLE_EQ(40, Length(first, c.axis));
            EXPECT_DOUBLE_EQ(40, Start(bar, c.axis));
        }
    }
}

TEST_F(SplitterTest, LimitsThatCrossAreOrderedSoThatTheDragKeepsARange)
{
    const SplitterCase& c = SplitterCases[0];
    const RCPtr<LControl> box = Part(c, "Box"), first = Part(c, "First"), bar = Part(c, "Bar"),
                          second = Part(c, "Second");
    // The anchor at its minimum and the pane after the bar held by its own.
    for (const double length : {200.0, 100.0, 101.0, 100.0})
        ResizeBox(box, c.axis, length);
    ASSERT_DOUBLE_EQ(40, Start(bar, c.axis));
    ASSERT_DOUBLE_EQ(50, Length(second, c.axis));
    // An anchor record below its minimum (shown at the minimum) asks the bar to move 10 on, while
    // the pane after it allows no move on: the limits 50 and 40 cross.
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    first->GetLayout()->GetPlacement(c.axis, position, size);
    size.abs = 30;
    first->SetPlacement(c.axis, position, size);
    ASSERT_DOUBLE_EQ(40, Start(bar, c.axis));

    const PointT<int32_t> grip = UIHarness::CenterOf(bar);
    harness.Press(grip);
    harness.Move(Along(grip, c.axis, -30));
    EXPECT_DOUBLE_EQ(40, Start(bar, c.axis));
    harness.Move(Along(grip, c.axis, 30));
    EXPECT_DOUBLE_EQ(50, Start(bar, c.axis));
    first->GetLayout()->GetPlacement(c.axis, position, size);
    EXPECT_DOUBLE_EQ(40, size.abs);
    harness.Release(Along(grip, c.axis, 30));
}

TEST_F(SplitterTest, ABarWithoutAPaneBeforeItMovesButResizesNothingAndNoLayoutMovesIt)
{
    const RCPtr<LControl> box = harness.Find(u"looseBox"), bar = harness.Find(u"looseBar"),
                          after = harness.Find(u"looseAfter");
    ASSERT_TRUE(box && bar && after);
    const PointT<int32_t> grip = UIHarness::CenterOf(bar);
    harness.Press(grip);
    // No further back than the box's start.
    harness.Move(Along(grip, 0, -300));
    EXPECT_DOUBLE_EQ(0, bar->GetRect().x);
    // The pane after it still limits it.
    harness.Move(Along(grip, 0, 300));
    EXPECT_DOUBLE_EQ(250, bar->GetRect().x);
    EXPECT_DOUBLE_EQ(50, after->GetRect().width);
    harness.Release(Along(grip, 0, 300));
    EXPECT_DOUBLE_EQ(250, bar->GetRect().x);
    EXPECT_FALSE(RCPtr<LSplitterBase>(dynamic_cast<LSplitterBase*>(bar.Get()))->GetAnchor());

    // Squeezing the pane leaves the bar where it is.
    ResizeBox(box, 0, 300);
    EXPECT_DOUBLE_EQ(250, bar->GetRect().x);
}

TEST_F(SplitterTest, PanesSizedUpToTheBarOrPlacedAfterItsNearEdgeLimitItTheirWay)
{
    const RCPtr<LControl> first = harness.Find(u"mixedFirst"), bar = harness.Find(u"mixedBar"),
                          side = harness.Find(u"mixedSide"), after = harness.Find(u"mixedAfter");
    ASSERT_TRUE(first && bar && side && after);
    ASSERT_DOUBLE_EQ(80, side->GetRect().height);
    ASSERT_DOUBLE_EQ(200, after->GetRect().height);
    const PointT<int32_t> grip = UIHarness::CenterOf(bar);
    harness.Press(grip);
    // The side pane grows and shrinks with the bar: its minimum of 60 leaves 20 back.
    harness.Move(Along(grip, 1, -100));
    EXPECT_DOUBLE_EQ(80, bar->GetRect().y);
    EXPECT_DOUBLE_EQ(60, side->GetRect().height);
    // The pane after the bar shrinks as it moves on: its minimum of 150 leaves 50.
    harness.Move(Along(grip, 1, 200));
    EXPECT_DOUBLE_EQ(150, bar->GetRect().y);
    EXPECT_DOUBLE_EQ(150, after->GetRect().height);
    EXPECT_DOUBLE_EQ(130, side->GetRect().height);
    harness.Release(Along(grip, 1, 200));
}

TEST_F(SplitterTest, TheBarShowsTheResizeCursorOfItsOrientation)
{
    const RCPtr<LControl> hBar = harness.Find(u"hBar"), vBar = harness.Find(u"vBar");
    const PointT<int32_t> hGrip = UIHarness::CenterOf(hBar);
    const PointT<int32_t> vGrip = UIHarness::CenterOf(vBar);
    harness.Move(hGrip);
    EXPECT_EQ(SplitterCursorNS, harness.Window().cursor);
    harness.Move(Along(hGrip, 1, 50));
    EXPECT_EQ(0u, harness.Window().cursor);
    harness.Move(vGrip);
    EXPECT_EQ(SplitterCursorWE, harness.Window().cursor);
}

TEST_F(SplitterTest, TheLookFollowsHoverDragFocusAndTheEnabledState)
{
    const RCPtr<LControl> bar = harness.Find(u"hBar");
    const PointT<int32_t> grip = UIHarness::CenterOf(bar);
    EXPECT_EQ(0, bar->GetVisibleLookIndex());
    harness.Move(grip);
    EXPECT_EQ(1, bar->GetVisibleLookIndex());
    // Dragged with the pointer over it (a small step: the pointer is tested before the bar follows
    // it); then held at the limit with the pointer beyond it.
    harness.Press(grip);
    harness.Move(Along(grip, 1, -3));
    // A tab stop, the bar takes the focus at the press: the looks are those with the focus.
    ASSERT_TRUE(bar->HasFocus());
    EXPECT_EQ(5, bar->GetVisibleLookIndex());
    harness.Move(Along(grip, 1, -100));
    EXPECT_EQ(4, bar->GetVisibleLookIndex());
    harness.Release(Along(grip, 1, -100));
    EXPECT_EQ(3, bar->GetVisibleLookIndex());

    harness.Move(Along(grip, 1, 100));
    EXPECT_EQ(3, bar->GetVisibleLookIndex());
    bar->SetEnabled(false);
    EXPECT_EQ(6, bar->GetVisibleLookIndex());
    // Disabling took the focus away.
    bar->SetEnabled(true);
    EXPECT_EQ(0, bar->GetVisibleLookIndex());
    // Disabled with its box.
    const RCPtr<LControl> box = harness.Find(u"hBox");
    box->SetEnabled(false);
    EXPECT_EQ(6, bar->GetVisibleLookIndex());
    box->SetEnabled(true);
    EXPECT_EQ(0, bar->GetVisibleLookIndex());
}

TEST_F(SplitterTest, AWindowTakenDownInTheMiddleOfADragLeavesNoLeakForTheLeakChecker)
{
    const PointT<int32_t> grip = UIHarness::CenterOf(harness.Find(u"hBar"));
    harness.Press(grip);
    harness.Move(Along(grip, 1, 20));
    EXPECT_TRUE(harness.Find<LSplitterBase>(u"hBar")->GetAnchor());
    // The harness takes the tree down with the bar still holding its anchor; the leak checker
    // reports what stays.
}

// A listener that ends the drag (here by letting go of the capture) while its start is announced
// has had the drop run already: the bar must not be left fixed in the box, holding its anchor.
TEST_F(SplitterTest, ADragEndedWhileItsStartIsAnnouncedLeavesTheBarPlacedAfterItsAnchor)
{
    const RCPtr<LControl> first = harness.Find(u"hFirst"), bar = harness.Find(u"hBar");
    const RCPtr<LSplitterBase> splitter(dynamic_cast<LSplitterBase*>(bar.Get()));
    ASSERT_TRUE(first && splitter);
    Testing::NotificationLog log;
    log.Listen(bar, {u"NID_LEFT_DRAG_CONDITION_CHANGE"})->action =
        [&bar](test::RecordingClient&, const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) {
            if (bar->GetConditions() & 0x80)
                bar->ReleaseCapture();
        };
    const PointT<int32_t> grip = UIHarness::CenterOf(bar);
    harness.Press(grip);
    harness.Move(Along(grip, 1, 10));
    harness.Release(Along(grip, 1, 10));
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    bar->GetLayout()->GetPlacement(1, position, size);
    EXPECT_EQ(ReferencePositionNamed, position.kind);
    EXPECT_FALSE(splitter->GetAnchor());
    // Placed after the anchor, the bar follows it.
    LayoutPositionSpec firstPosition;
    LayoutSizeSpec firstSize;
    first->GetLayout()->GetPlacement(1, firstPosition, firstSize);
    firstSize.abs = 120;
    first->SetPlacement(1, firstPosition, firstSize);
    EXPECT_DOUBLE_EQ(120, bar->GetRect().y);
}

// A drag that ends without a release still puts the bar back after its anchor.
TEST_F(SplitterTest, ADragEndedByLosingTheCaptureOrByClosingTheBarLeavesItPlacedAfterItsAnchor)
{
    struct Ending {
        const char* name;
        void (*end)(LControl& bar);
    };
    const Ending endings[] = {
        {"capture lost", [](LControl& bar) { bar.ReleaseCapture(); }},
        {"closed", [](LControl& bar) { bar.Close(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        const RCPtr<LControl> first = harness.Find(u"hFirst"), bar = harness.Find(u"hBar");
        const RCPtr<LSplitterBase> splitter(dynamic_cast<LSplitterBase*>(bar.Get()));
        ASSERT_TRUE(first && splitter);
        const RCPtr<LControl> box = bar->GetParent();
        const PointT<int32_t> grip = UIHarness::CenterOf(bar);
        harness.Press(grip);
        harness.Move(Along(grip, 1, 20));
        ASSERT_EQ(first, splitter->GetAnchor());
        ending.end(*bar);
        harness.Release(Along(grip, 1, 20));

        LayoutPositionSpec position;
        LayoutSizeSpec size;
        bar->GetLayout()->GetPlacement(1, position, size);
        EXPECT_EQ(ReferencePositionNamed, position.kind);
        EXPECT_EQ(first->GetName(), position.name);
        EXPECT_FLOAT_EQ(1, position.rel);
        EXPECT_DOUBLE_EQ(0, position.abs);
        EXPECT_FALSE(splitter->GetAnchor());
        if (!bar->GetParent()) {
            bar->SetParent(box);
            bar->SetVisible(true);
        }
        EXPECT_DOUBLE_EQ(first->GetRect().height, bar->GetRect().y);
    }
}

// A box 400 long on Y holding the given panes, laid out on its own.
void SplitterBuildBox(UIHarness& harness, const std::string& content)
{
    Testing::AddControlsSkin(harness,
                             R"(<SubControl Name="box" Class="Harness.Panel" XPositionToControl="Client" )"
                             R"(XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Self" )"
                             R"(XSizeAbs="300" YSizeToControl="Self" YSizeAbs="400"><Skin Name="Look" )"
                             R"(LookList="Harness.Plain" />)" +
                                 content + "</SubControl>");
    harness.Build(u"controls");
}

// A bar of 10 placed after the pane "first".
std::string SplitterBarAfterFirst()
{
    return SplitterElement("bar", "Framework.SplitterH", 'Y',
                           R"(YPositionToControl="first" YPositionRel="1" YPositionAbs="0" YSizeToControl="Self" )"
                           R"(YSizeAbs="10")",
                           ButtonLookList);
}

// An anchor whose size is a share of the box (100 of 400), well above its minimum of 40, is not
// grown by a layout, the bar does not jump at the first step of a drag, and the minimum holds.
TEST(SplitterShareTest, AnAnchorSizedAsAShareOfTheBoxIsLeftAloneWithinItsLimits)
{
    UIHarness harness;
    SplitterBuildBox(harness, SplitterElement("first", "Harness.Control", 'Y',
                                              R"(YPositionToControl="Client" YPositionAbs="0" YSizeToControl="Client" )"
                                              R"(YSizeRel="0.25" YSizeAbs="0" YMinSizeToControl="Self" )"
                                              R"(YMinSizeAbs="40")") +
                                  SplitterBarAfterFirst());
    const RCPtr<LControl> box = harness.Find(u"box"), first = harness.Find(u"first"), bar = harness.Find(u"bar");
    ASSERT_TRUE(box && first && bar);
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    box->GetLayout()->GetPlacement(1, position, size);
    size.abs = 404;
    box->SetPlacement(1, position, size);
    EXPECT_DOUBLE_EQ(101, first->GetRect().height);
    EXPECT_DOUBLE_EQ(101, bar->GetRect().y);

    const PointT<int32_t> grip = UIHarness::CenterOf(bar);
    harness.Press(grip);
    harness.Move({grip.x, grip.y - 5});
    EXPECT_DOUBLE_EQ(96, bar->GetRect().y);
    EXPECT_DOUBLE_EQ(96, first->GetRect().height);
    harness.Move({grip.x, grip.y - 100});
    EXPECT_DOUBLE_EQ(40, bar->GetRect().y);
    EXPECT_DOUBLE_EQ(40, first->GetRect().height);
    harness.Release({grip.x, grip.y - 100});
    EXPECT_DOUBLE_EQ(40, bar->GetRect().y);
    // The share stays in the record; the drag moved its absolute part.
    first->GetLayout()->GetPlacement(1, position, size);
    EXPECT_FLOAT_EQ(0.25f, size.rel);
    EXPECT_DOUBLE_EQ(-61, size.abs);
}

// Maximum sizes bound the drag: the anchor's going on, a pane placed after the bar going back, and a
// pane sized up to the bar going on.
TEST(SplitterMaximumTest, MaximumSizesOfTheAnchorAndTheDependantsLimitTheDrag)
{
    const std::string first100Max150 =
        SplitterElement("first", "Harness.Control", 'Y',
                        R"(YPositionToControl="Client" YPositionAbs="0" YSizeToControl="Self" YSizeAbs="100" )"
                        R"(YMinSizeToControl="Self" YMinSizeAbs="40" YMaxSizeToControl="Self" YMaxSizeAbs="150")");
    const std::string first100 =
        SplitterElement("first", "Harness.Control", 'Y',
                        R"(YPositionToControl="Client" YPositionAbs="0" YSizeToControl="Self" YSizeAbs="100" )"
                        R"(YMinSizeToControl="Self" YMinSizeAbs="40")");
    // 200 long, at most 230.
    const std::string afterMax230 =
        SplitterElement("after", "Harness.Control", 'Y',
                        R"(YPositionToControl="bar" YPositionRel="1" YPositionAbs="0" YSizeToControl="Client" )"
                        R"(YSizeRel="1" YSizeAbs="-90" YMinSizeToControl="Self" YMinSizeAbs="50" )"
                        R"(YMaxSizeToControl="Self" YMaxSizeAbs="230")");
    // From 20 up to the bar, so 80 long, at most 110.
    const std::string sideMax110 =
        SplitterElement("side", "Harness.Control", 'Y',
                        R"(YPositionToControl="Client" YPositionAbs="20" YSizeToControl="bar" YSizeRel="0" )"
                        R"(YSizeAbs="0" YMaxSizeToControl="Self" YMaxSizeAbs="110")");
    struct Case {
        const char* name;
        std::string content;
        int32_t drag;
        double barAt;
    };
    const Case cases[] = {
        {"anchor on", first100Max150 + SplitterBarAfterFirst(), 100, 150},
        {"anchor back", first100Max150 + SplitterBarAfterFirst(), -100, 40},
        {"after back", first100 + SplitterBarAfterFirst() + afterMax230, -100, 70},
        {"side on", first100 + SplitterBarAfterFirst() + sideMax110, 100, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIHarness harness;
        SplitterBuildBox(harness, c.content);
        const RCPtr<LControl> first = harness.Find(u"first"), bar = harness.Find(u"bar");
        ASSERT_TRUE(first && bar);
        ASSERT_DOUBLE_EQ(100, bar->GetRect().y);
        const PointT<int32_t> grip = UIHarness::CenterOf(bar);
        harness.Press(grip);
        harness.Move({grip.x, grip.y + c.drag});
        EXPECT_DOUBLE_EQ(c.barAt, bar->GetRect().y);
        EXPECT_DOUBLE_EQ(c.barAt, first->GetRect().height);
        harness.Release({grip.x, grip.y + c.drag});
        EXPECT_DOUBLE_EQ(c.barAt, bar->GetRect().y);
    }
}

} // namespace
} // namespace VQ
