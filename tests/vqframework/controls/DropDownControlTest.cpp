#include "vqframework/controls/DropDownControl.h"

#include "tests/vqframework/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace VQ {
namespace {

using Testing::UIHarness;

// The smallest drop-down: its part is the child "part", shown and focused when open.
class PlainDropDown : public LDropDownControl {
public:
    using LDropDownControl::LDropDownControl;

    bool IsDroppedDown() override
    {
        const RCPtr<LControl>& part = FindChild(u"part");
        return part && part->IsVisible(false);
    }

    VQRESULT SetDroppedDown(bool open) override
    {
        ++(open ? opens : closes);
        if (const RCPtr<LControl> part = FindChild(u"part")) {
            part->SetVisible(open);
            if (open)
                part->SetFocus(true);
        }
        return S_OK;
    }

    int opens = 0;
    int closes = 0;
};

class DropDownControlTest : public ::testing::Test {
protected:
    DropDownControlTest()
    {
        harness.RegisterControlClass(u"Test.DropDown", &LControl::Create<PlainDropDown>);
        Testing::AddControlsSkin(
            harness, Testing::SubControl("drop", "Test.DropDown", 10, 10, 100, 20, Testing::ButtonLookList,
                                         Testing::SubControl("part", "Harness.Control", 0, 0, 100, 10, "Harness.Plain")) +
                         Testing::SubControl("other", "Harness.Control", 300, 10, 50, 20, "Harness.Plain"));
        harness.Build(u"controls");
        drop = harness.Find<PlainDropDown>(u"drop");
        part = harness.Find(u"part");
        other = harness.Find(u"other");
        part->SetVisible(false);
    }

    // A point of the drop-down control outside its part.
    PointT<int32_t> Title() const { return {60, 25}; }

    UIHarness harness;
    RCPtr<PlainDropDown> drop;
    RCPtr<LControl> part;
    RCPtr<LControl> other;
};

TEST_F(DropDownControlTest, PressesToggleTheDropDown)
{
    ASSERT_TRUE(drop && part && other);
    EXPECT_FALSE(drop->IsDroppedDown());

    harness.Press(Title());
    EXPECT_TRUE(drop->IsDroppedDown()) << "the left-down condition opens a closed drop-down";
    EXPECT_TRUE(part->HasFocus());
    harness.Release(Title());
    EXPECT_TRUE(drop->IsDroppedDown()) << "the release changes nothing";

    harness.Press(Title());
    EXPECT_FALSE(drop->IsDroppedDown()) << "the focus change of the second press closes it";
    EXPECT_TRUE(drop->IsClosedByFocus());
    EXPECT_FALSE(drop->IsOpenSuppressed()) << "the left-down condition used up the suppression";
    harness.Release(Title());
    EXPECT_FALSE(drop->IsDroppedDown());

    harness.Press(Title());
    harness.Release(Title());
    EXPECT_TRUE(drop->IsDroppedDown()) << "a third press opens it again";
    EXPECT_FALSE(drop->IsClosedByFocus());
    EXPECT_EQ(2, drop->opens);
}

TEST_F(DropDownControlTest, FocusLeavingClosesTheDropDown)
{
    ASSERT_TRUE(drop && part && other);
    harness.Click(Title());
    ASSERT_TRUE(drop->IsDroppedDown());
    ASSERT_TRUE(part->HasFocus());

    other->SetFocus(true);
    EXPECT_TRUE(other->HasFocus());
    EXPECT_FALSE(drop->IsDroppedDown());

    // Closed by the focus leaving, not by a press on the control: the next press opens it.
    harness.Click(Title());
    EXPECT_TRUE(drop->IsDroppedDown());
    harness.Click(UIHarness::CenterOf(other));
    EXPECT_FALSE(drop->IsDroppedDown()) << "a press elsewhere takes the focus away";
}

TEST_F(DropDownControlTest, OnlyTheLeftButtonOpens)
{
    ASSERT_TRUE(drop && part);
    for (const int32_t button : {UIHarness::Middle, UIHarness::Right}) {
        harness.Click(Title(), button);
        EXPECT_FALSE(drop->IsDroppedDown()) << "button " << button;
    }
    EXPECT_EQ(0, drop->opens);
    harness.Click(Title());
    EXPECT_TRUE(drop->IsDroppedDown());
}

TEST_F(DropDownControlTest, PressOnTheOpenControlSuppressesOnlyItsOwnOpening)
{
    ASSERT_TRUE(drop && part);
    // A left press on the open control closes it and uses its own suppression up.
    harness.Click(Title());
    ASSERT_TRUE(drop->IsDroppedDown());
    harness.Click(Title());
    EXPECT_FALSE(drop->IsDroppedDown());
    EXPECT_FALSE(drop->IsOpenSuppressed());
    // Another button closes it through the focus too, but arms nothing: it never opens.
    harness.Click(Title());
    ASSERT_TRUE(drop->IsDroppedDown());
    harness.Click(Title(), UIHarness::Middle);
    EXPECT_FALSE(drop->IsDroppedDown());
    EXPECT_TRUE(drop->IsClosedByFocus());
    EXPECT_FALSE(drop->IsOpenSuppressed()) << "a middle press never uses a suppression up";
    harness.Click(Title());
    EXPECT_TRUE(drop->IsDroppedDown());
    EXPECT_EQ(3, drop->opens);
}

// A right press that closes the open drop-down must not cost the next left press: the suppression is
// for a left press that closed it only.
TEST_F(DropDownControlTest, ALeftPressAfterARightPressClosedItOpensIt)
{
    ASSERT_TRUE(drop && part);
    harness.Click(Title());
    ASSERT_TRUE(drop->IsDroppedDown());
    harness.Click(Title(), UIHarness::Right);
    ASSERT_FALSE(drop->IsDroppedDown());
    harness.Click(Title());
    EXPECT_TRUE(drop->IsDroppedDown()) << "the left press on the closed drop-down opened nothing";
}

} // namespace
} // namespace VQ
