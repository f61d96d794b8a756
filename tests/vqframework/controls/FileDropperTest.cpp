/*
 * Checks a file-dropper control that the skin declares hidden and with a tab stop, but which comes
 * up visible and never focusable. A left press followed by a move of even one pixel carries the
 * dropper with the pointer. Releasing hides it at once, but it is only removed from its parent at
 * the next idle pass. Plain left clicks, and drags with the middle or right button, leave it in
 * place, visible and attached. Each test drives the harness with presses, moves and releases from
 * the dropper's centre and reads back its rectangle, conditions, visibility and parent.
 */
#include "vqframework/controls/FileDropper.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace VQ {
namespace {

using Testing::SubControl;
using Testing::UIHarness;
using String = LControl::String;

// The bit the tests mask from GetConditions to tell whether a left drag is under way.
constexpr uint32_t LeftDragCondition = 0x80;

// "dropper" starts hidden in the skin and has a tab stop, which its creation overrides both of.
class FileDropperTest : public ::testing::Test {
protected:
    FileDropperTest()
    {
        std::string dropperXml = SubControl("dropper", "Framework.FileDropper", 100, 100, 40, 40, "Harness.Plain");
        const std::string tabStop = R"(TabStop="1">)";
        // Adds IsVisible="0" to the generated tab-stop attribute; if SubControl's output did not
        // contain that attribute text, find would return npos and replace would throw
        // std::out_of_range.
        dropperXml.replace(dropperXml.find(tabStop), tabStop.size(), R"(TabStop="1" IsVisible="0">)");
        const std::string button = SubControl("button", "Framework.Button", 10, 10, 60, 30, Testing::ButtonLookList);
        Testing::AddControlsSkin(harness, button + dropperXml);
        harness.Build(u"controls");
        // The root "controls" panel, which the tests expect to be the dropper's parent until it
        // closes.
        panel = harness.Root();
        dropper = harness.Find<LFileDropper>(u"dropper");
    }

    UIHarness harness;
    RCPtr<LControl> panel;
    RCPtr<LFileDropper> dropper;
};

TEST_F(FileDropperTest, IsVisibleAndNeverTakesTheKeyboardFocus)
{
    ASSERT_TRUE(dropper);
    // Visible although the skin hid it, and not focusable although the skin gave it a tab stop.
    EXPECT_TRUE(dropper->IsVisible(true));
    EXPECT_TRUE(dropper->IsNotFocusable());
    // Neither a direct SetFocus nor a click gives it the focus.
    dropper->SetFocus(true);
    EXPECT_FALSE(dropper->HasFocus());
    harness.Click(UIHarness::CenterOf(dropper));
    EXPECT_FALSE(dropper->HasFocus());
}

TEST_F(FileDropperTest, SmallestMoveAfterALeftPressCarriesItAndTheDropClosesIt)
{
    ASSERT_TRUE(dropper && panel);
    const PointT<int32_t> start = UIHarness::CenterOf(dropper);
    harness.Press(start);
    harness.Move({start.x + 1, start.y});
    EXPECT_NE(0u, dropper->GetConditions() & LeftDragCondition);
    // The rectangle moves by the pointer's offset from the press point: +1 in x turns (100, 100)
    // into (101, 100).
    EXPECT_EQ((RectT<double>{101, 100, 40, 40}), dropper->GetRect()) << "one pixel carries it";
    harness.Move({start.x + 51, start.y + 30});
    // The offset (51, 30) turns (100, 100) into (151, 130).
    EXPECT_EQ((RectT<double>{151, 130, 40, 40}), dropper->GetRect());

    harness.Release({start.x + 51, start.y + 30});
    EXPECT_FALSE(dropper->IsVisible(false)) << "hidden at the drop";
    EXPECT_EQ(panel, dropper->GetParent()) << "closed only at the next idle pass";
    EXPECT_EQ((RectT<double>{151, 130, 40, 40}), dropper->GetRect()) << "left where it was dropped";
    // The removal is deferred to the idle pass; after it, the dropper has no parent and Find
    // cannot reach it.
    harness.RunIdle();
    EXPECT_FALSE(dropper->GetParent());
    EXPECT_FALSE(harness.Find(u"dropper"));
}

TEST_F(FileDropperTest, APlainLeftClickNeitherMovesNorClosesIt)
{
    ASSERT_TRUE(dropper && panel);
    const PointT<int32_t> start = UIHarness::CenterOf(dropper);
    // Done twice, with an idle pass after each click, so that a deferred close would show up as a
    // missing parent.
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        harness.Click(start);
        EXPECT_TRUE(dropper->IsVisible(true)) << "hidden by a click";
        harness.RunIdle();
        EXPECT_EQ(panel, dropper->GetParent()) << "closed by a click";
        EXPECT_EQ((RectT<double>{100, 100, 40, 40}), dropper->GetRect());
    }

    // Carried away and back to the press point, it was still carried: the drop closes it.
    harness.Press(start);
    harness.Move({start.x + 20, start.y});
    harness.Move(start);
    harness.Release(start);
    // The net offset is zero, so it ends at its start rectangle, yet the drop still closes it
    // after the idle pass.
    EXPECT_EQ((RectT<double>{100, 100, 40, 40}), dropper->GetRect());
    harness.RunIdle();
    EXPECT_FALSE(dropper->GetParent());
}

TEST_F(FileDropperTest, OtherButtonsDoNotCarryIt)
{
    ASSERT_TRUE(dropper && panel);
    const PointT<int32_t> start = UIHarness::CenterOf(dropper);
    for (const int32_t button : {UIHarness::Middle, UIHarness::Right}) {
        SCOPED_TRACE(button);
        harness.Press(start, button);
        harness.Move({start.x + 30, start.y + 30}, 0);
        harness.Release({start.x + 30, start.y + 30}, button);
        harness.Move(start);
        // The idle pass flushes any deferred close, so the parent check below would catch one.
        harness.RunIdle();
        EXPECT_EQ((RectT<double>{100, 100, 40, 40}), dropper->GetRect());
        // Neither button sets the left-drag bit.
        EXPECT_EQ(0u, dropper->GetConditions() & LeftDragCondition);
        EXPECT_TRUE(dropper->IsVisible(true));
        EXPECT_EQ(panel, dropper->GetParent());
    }
}

} // namespace
} // namespace VQ
