/*
 * Drives popup menus through a UI harness. A right click on an owner control opens its File menu
 * as a context menu. The tests move the pointer, press keys, advance the fake clock and run idle
 * passes to check hover-delayed sub-menus, keyboard moves between levels, dismissal, placement
 * inside the window, pointer capture during drags and the entry states asked of the owner. They
 * also check teardown when a listener or the owner closes things in the middle of a call. The
 * fixture builds one panel holding the owner, a focus target, a combo-menu title and three popups.
 * A dismissed context menu leaves its owner only at a later idle pass, which many tests check with
 * RunIdle.
 */
#include "vqframework/controls/PopupMenu.h"

#include "tests/vqframework/controls/MenuTestSupport.h"
#include "vqframework/controls/ComboMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace VQ {
// Named, not anonymous: the test sources are compiled in batches, and the menu tests' helpers would meet.
namespace popup_navigation_test {

using Testing::UIHarness;
using String = LControl::String;

// Records the menu commands it is handed without a sender: what a context menu delivers.
class MenuOwner : public Testing::HarnessControl {
public:
    using HarnessControl::HarnessControl;

    // Only notifications with no sender whose ID begins with the 9 characters of "NID_MENU_" are
    // recorded. Everything is still passed to the base class, so the harness control handles it as
    // usual.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        if (!sender && notification && String(notification->GetID()).Left(9) == String(u"NID_MENU_"))
            received.push_back(String(notification->GetID()).ToUTF8().GetString());
        HarnessControl::Receive(sender, notification);
    }

    // Logs every command asked about, in the order asked. For the one command named by disabled,
    // it clears enabled and returns S_OK. For any other command it returns S_FALSE and leaves info
    // untouched.
    VQRESULT GetMenuItemState(const RCPtr<LMenuDescriptor>&, int32_t, const String& command,
                              LMenuItemInfo& info) override
    {
        asked.push_back(command.ToUTF8().GetString());
        if (command == disabled) {
            info.enabled = false;
            return S_OK;
        }
        return S_FALSE;
    }

    std::vector<std::string> received;
    std::vector<std::string> asked;
    String disabled;
};

// A skin element of a popup given another class.
std::string ClassRenamed(std::string element, const std::string& className)
{
    // Replaces the first Class attribute that names the popup class. The element must hold that
    // attribute, because find would otherwise return npos.
    const std::string from = R"(Class="Framework.PopupMenu")";
    element.replace(element.find(from), from.size(), R"(Class=")" + className + R"(")");
    return element;
}

// A popup class whose sub-menus the factory cannot make as popups: it makes a plain control instead.
RCPtr<LControl>& CreatePopupWithoutSubMenus(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                            const RCPtr<LControlDescriptor>& descriptor)
{
    // Chooses by descriptor name. A descriptor named "submenu", the name a popup's sub-menu is
    // given, gets a plain harness control, and anything else gets a real popup. The reference
    // returned is whatever Create returns.
    if (descriptor->GetName() == String(u"submenu"))
        return LControl::Create<Testing::HarnessControl>(out, parent, descriptor);
    return LControl::Create<LPopupMenu>(out, parent, descriptor);
}

// A hidden popup in a framed look: its client area starts inside the frame.
std::string FramedPopupXml()
{
    std::string xml = Testing::SubControl("framedMenu", "Framework.PopupMenu", 400, 100, 70, 71, "Harness.Framed",
                                          Testing::MenuItemTemplateXml());
    // The attribute is inserted right after the "<SubControl" tag, whose length puts it before the
    // element's first attribute, so the XML must begin with that tag.
    xml.insert(std::string("<SubControl").size(), R"( IsVisible="False")");
    return xml;
}

// The panel holds the menu's owner (framed, so its client area starts 2 pixels in), a second control
// to take the focus, a title, a popup standing in for a title's, one whose sub-menus cannot be made
// and a framed one; the skin's top-level "contextMenu" is what a right click on the owner opens.
void AddNavigationSkin(UIHarness& harness)
{
    // The looks and the test classes are registered before the skin is added, so the skin can name
    // "Test.MenuOwner", "Test.Title" and "Test.PopupWithoutSubMenus".
    Testing::AddMenuLooks(harness);
    harness.RegisterControlClass(u"Test.MenuOwner", &LControl::Create<MenuOwner>);
    harness.RegisterControlClass(u"Test.Title", &LControl::Create<LComboMenu>);
    harness.RegisterControlClass(u"Test.PopupWithoutSubMenus", &CreatePopupWithoutSubMenus);

    std::string contextMenu = Testing::PopupMenuXml("contextMenu", 0, 0, 50, 50);
    // Adds Z_Order and ClipToParent attributes to the top-level context menu, using the same
    // insertion after the opening tag as FramedPopupXml.
    contextMenu.insert(std::string("<SubControl").size(), R"( Z_Order="999" ClipToParent="False")");
    Testing::AddControlsSkin(harness,
                             Testing::SubControl("owner", "Test.MenuOwner", 100, 100, 200, 100, "Harness.Framed") +
                                 Testing::SubControl("other", "Harness.Control", 600, 20, 100, 30, "Harness.Plain") +
                                 Testing::SubControl("title", "Test.Title", 800, 20, 60, 24, "Harness.Plain") +
                                 Testing::PopupMenuXml("barMenu", 400, 300) + FramedPopupXml() +
                                 ClassRenamed(Testing::PopupMenuXml("noSubMenus", 700, 300),
                                              "Test.PopupWithoutSubMenus"),
                             contextMenu);
}

class PopupMenuNavigationTest : public ::testing::Test {
protected:
    // No assertion runs here. Each test checks the owner or popup it uses, so a failed lookup
    // fails only that test.
    PopupMenuNavigationTest()
    {
        AddNavigationSkin(harness);
        harness.Build(u"controls");
        owner = harness.Find<MenuOwner>(u"owner");
        barMenu = harness.Find<LPopupMenu>(u"barMenu");
    }

    // A right click on the owner at the point opens the File menu as its context menu.
    RCPtr<LPopupMenu> OpenContextMenu(const PointT<int32_t>& at = {150, 150})
    {
        // Sets the File menu on the owner every time, because a test may open several menus. After
        // a right click at the point, it looks the popup up by name.
        owner->SetContextMenu(Testing::FileMenu());
        harness.Click(at, UIHarness::Right);
        return ContextMenu();
    }

    RCPtr<LPopupMenu> ContextMenu() const
    {
        // The popup is found as a child of the owner. Once a dismissed popup has been removed at
        // an idle pass, this returns null, and the dynamic_cast also gives null for a child that
        // is no popup.
        return RCPtr<LPopupMenu>(dynamic_cast<LPopupMenu*>(owner->FindChild(String(u"contextMenu")).Get()));
    }

    // The popup of a menu-bar title: never removes itself, shown and focused by its title.
    void ShowBarMenu(const PointT<int32_t>& at) { ShowPopup(*barMenu, at); }

    void ShowPopup(LPopupMenu& popup, const PointT<int32_t>& at)
    {
        // With auto-dismiss off, the popup is not removed when it closes, as for a title's menu.
        // SetMenuDescriptor counts any non-negative result as success. The focus is set last, so
        // keys then act in the popup.
        popup.SetAutoDismiss(false);
        ASSERT_GE(popup.SetMenuDescriptor(Testing::FileMenu()), 0);
        MoveTo(popup, at);
        popup.SetVisible(true);
        popup.SetFocus(true);
    }

    // Puts a control of the panel (client origin 0, 0) at a window point.
    static void MoveTo(LControl& control, const PointT<int32_t>& at)
    {
        // Axis 0 and 1 index the point's coordinates. For each axis, the current placement is
        // read, the relative part cleared and the absolute part set to the point, keeping the size
        // spec. This gives a window position only because the panel's client origin is 0, 0.
        for (int32_t axis = 0; axis < 2; ++axis) {
            LayoutPositionSpec position;
            LayoutSizeSpec size;
            control.GetLayout()->GetPlacement(axis, position, size);
            position.rel = 0;
            position.abs = at[axis];
            control.SetPlacement(axis, position, size);
        }
    }

    static PointT<int32_t> WindowPosition(LControl& control) { return control.GetPositionInWindow().Round(); }

    // The row of an entry in window pixels.
    static RectT<int32_t> RowInWindow(LPopupMenu& popup, uint32_t index)
    {
        // Adds the popup's window origin, the look's client offset and the row's rect, then
        // subtracts the scroll offset and rounds. For example, a popup at 400, 100 with a client
        // offset of 2, 2 and an unscrolled row at 0, 15 gives a row at 402, 117.
        const RectT<double> row = popup.GetItemRect(index);
        const RectT<double> client = popup.GetLookClientRect(-1);
        const PointT<double> origin = popup.GetPositionInWindow();
        return RectT<double>{origin.x + client.x + row.x - popup.GetScrollOffset().x,
                             origin.y + client.y + row.y - popup.GetScrollOffset().y, row.width, row.height}
            .Round();
    }

    // The middle of an entry's row, moved right by dx.
    static PointT<int32_t> RowCenter(LPopupMenu& popup, uint32_t index, int32_t dx = 0)
    {
        const RectT<int32_t> row = RowInWindow(popup, index);
        // The centre uses integer halves of the rounded row. dx shifts the point sideways within
        // the same row.
        return {row.x + row.width / 2 + dx, row.y + row.height / 2};
    }

    // Rests the pointer on the entry past the hover delay, with an idle pass after it.
    void Hover(LPopupMenu& popup, uint32_t index)
    {
        // The clock moves one past HoverDelayMs because the delay passes only on more than that. A
        // single idle pass follows, which is what notices the delay and opens the sub-menu.
        harness.Move(RowCenter(popup, index));
        harness.AdvanceClock(LPopupMenu::HoverDelayMs + 1);
        harness.IdlePass();
    }

    static std::string Label(LPopupMenu& popup, int32_t index)
    {
        return index < 0 ? "<none>" : popup.GetItemText(uint32_t(index)).ToUTF8().GetString();
    }

    UIHarness harness;
    RCPtr<MenuOwner> owner;
    RCPtr<LPopupMenu> barMenu;
};

// Entries of the File menu.
constexpr uint32_t SendProgram = 0;
// SendProgram and GetProgram open sub-menus. OpenProgram, like entry 2, cannot open one, as the
// OpenSubmenu tests show.
constexpr uint32_t GetProgram = 1;
constexpr uint32_t OpenProgram = 3;

TEST_F(PopupMenuNavigationTest, TheFixtureShowsTheFileMenuAtThePointer)
{
    // The popup opens with seven entries at the click point 150, 150 and takes the focus.
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_EQ(7u, popup->GetItemCount());
    EXPECT_EQ("Send Program ", Label(*popup, SendProgram));
    EXPECT_EQ((PointT<int32_t>{150, 150}), WindowPosition(*popup));
    EXPECT_EQ(popup, harness.RootWindow()->GetFocusControl());
}

// The hover delay passes only when more than 250 ms have gone, and only an idle pass notices; the
// clock's wrap does not stop it.
class HoverDelayTest : public PopupMenuNavigationTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(HoverDelayTest, ASubMenuOpensOnTheIdlePassAfterMoreThan250ms)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    // Brings the clock to the wanted distance before its wrap.
    const uint32_t now = harness.App().GetTimeMs();
    harness.AdvanceClock(GetParam() - now);

    // Moving onto the entry selects it at once and starts the delay. 250 ms and a pass open
    // nothing, and neither does 251 ms without a pass. The next pass opens the entry's five
    // sub-items, clears the pending flag and gives up the idle requests.
    harness.Move(RowCenter(*popup, SendProgram));
    EXPECT_EQ(int32_t(SendProgram), popup->GetCaretIndex());
    EXPECT_TRUE(popup->IsHoverPending());
    harness.AdvanceClock(250);
    harness.IdlePass();
    EXPECT_FALSE(popup->GetOpenSubmenu()) << "250 ms is not enough";
    harness.AdvanceClock(1);
    EXPECT_FALSE(popup->GetOpenSubmenu()) << "only an idle pass opens it";
    harness.IdlePass();
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_TRUE(submenu->IsOpen());
    EXPECT_EQ(String(u"submenu"), submenu->GetName());
    EXPECT_EQ(popup->GetMenuDescriptor()->GetItem(SendProgram), popup->GetOpenSubmenuItem());
    ASSERT_EQ(5u, submenu->GetItemCount());
    EXPECT_EQ("Ram", Label(*submenu, 0));
    EXPECT_EQ("Program 4", Label(*submenu, 4));
    EXPECT_FALSE(popup->IsHoverPending());
    EXPECT_EQ(0, popup->GetIdleRequests()) << "the delay lets its idle ticks go";
}

TEST_P(HoverDelayTest, TheLoopSleepsThroughTheDelayAndWakesWhenItPasses)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    harness.AdvanceClock(GetParam() - harness.App().GetTimeMs());
    harness.Move(RowCenter(*popup, SendProgram));
    ASSERT_TRUE(popup->IsHoverPending());
    uint32_t openedAt = 0;
    // The callback gets the elapsed time after each wake-up and records the first one at which a
    // sub-menu is open. The sub-menu must appear at exactly 251 ms, with at most two wake-ups in
    // the whole second, so the delay is waited out rather than checked on every tick.
    const int32_t wakeUps = harness.RunLoopFor(1000, [&](uint32_t elapsed) {
        if (!openedAt && popup->GetOpenSubmenu())
            openedAt = elapsed;
    });
    EXPECT_EQ(251u, openedAt);
    EXPECT_LE(wakeUps, 2);
}

// One start is far from the 32-bit wrap and the other is 100 ms before it.
INSTANTIATE_TEST_SUITE_P(ClockStart, HoverDelayTest, ::testing::Values(100000u, 0xFFFFFFFFu - 100u));

TEST_F(PopupMenuNavigationTest, AnOpenSubMenuClosesWhenTheSelectionRestsOnAnotherEntry)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    Hover(*popup, SendProgram);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);

    // The 100 ms before the move shows that the delay counts from the move onto OpenProgram, not
    // from the earlier hover. The caret moves at once, but the open sub-menu survives until the
    // delay passes. It is then hidden, the parent stays open with the focus, and the next idle run
    // takes the sub-menu out of its parent.
    harness.AdvanceClock(100);
    harness.Move(RowCenter(*popup, OpenProgram));
    EXPECT_EQ(int32_t(OpenProgram), popup->GetCaretIndex());
    harness.AdvanceClock(250);
    harness.IdlePass();
    EXPECT_EQ(submenu, popup->GetOpenSubmenu());
    harness.AdvanceClock(1);
    harness.IdlePass();
    EXPECT_FALSE(popup->GetOpenSubmenu());
    EXPECT_FALSE(popup->GetOpenSubmenuItem());
    EXPECT_FALSE(submenu->IsVisible(false));
    EXPECT_TRUE(popup->IsOpen());
    harness.RunIdle();
    EXPECT_FALSE(submenu->GetParent()) << "the closed sub-menu is closed at the next pass";
    EXPECT_EQ(popup, harness.RootWindow()->GetFocusControl());
}

TEST_F(PopupMenuNavigationTest, ReturningToTheOpenSubMenusEntryKeepsItOpen)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    Hover(*popup, SendProgram);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    // Moving away starts a delay, and coming back to the entry cancels it. On the way into the
    // sub-menu the pointer crosses GetProgram, whose delay is cancelled once the pointer reaches
    // the sub-menu, and the parent's caret returns to SendProgram.
    harness.Move(RowCenter(*popup, OpenProgram));
    EXPECT_TRUE(popup->IsHoverPending());
    harness.Move(RowCenter(*popup, SendProgram));
    EXPECT_FALSE(popup->IsHoverPending());
    harness.AdvanceClock(1000);
    harness.IdlePass();
    EXPECT_EQ(submenu, popup->GetOpenSubmenu());

    // Into the sub-menu across another entry: the parent shows the sub-menu's entry selected again
    // and the delay that entry started is cancelled.
    harness.Move(RowCenter(*popup, GetProgram));
    EXPECT_TRUE(popup->IsHoverPending());
    harness.Move(RowCenter(*submenu, 2));
    EXPECT_EQ(2, submenu->GetCaretIndex());
    EXPECT_EQ(int32_t(SendProgram), popup->GetCaretIndex());
    EXPECT_FALSE(popup->IsHoverPending());
    harness.AdvanceClock(1000);
    harness.IdlePass();
    EXPECT_EQ(submenu, popup->GetOpenSubmenu());
}

TEST_F(PopupMenuNavigationTest, RightAndLeftMoveBetweenLevelsAndTheKeysSelectionOpensNothing)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    // The pointer is parked at 1000, 500, far outside the popup at 150, 150. The selection that
    // Down makes then starts no hover delay.
    harness.Move({1000, 500});
    harness.Key(UIHarness::VirtualKeyDown);
    EXPECT_EQ(int32_t(SendProgram), popup->GetCaretIndex());
    EXPECT_FALSE(popup->IsHoverPending()) << "the pointer is not on the entry";
    harness.AdvanceClock(1000);
    harness.IdlePass();
    EXPECT_FALSE(popup->GetOpenSubmenu());

    // Left at the top level is swallowed. Right opens the sub-menu with its first entry selected
    // and gives it the focus. Left closes it and returns the focus without dismissing the popup.
    // Right again builds a new sub-menu object, and Right on OpenProgram opens nothing and leaves
    // the focus in the popup.
    harness.Key(UIHarness::VirtualKeyLeft);
    EXPECT_TRUE(popup->IsOpen()) << "Left in a top-level popup is swallowed";
    EXPECT_EQ(int32_t(SendProgram), popup->GetCaretIndex());

    harness.Key(UIHarness::VirtualKeyRight);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ("Ram", Label(*submenu, submenu->GetCaretIndex()));
    EXPECT_EQ(submenu, harness.RootWindow()->GetFocusControl());
    harness.Key(UIHarness::VirtualKeyDown);
    EXPECT_EQ("Program 1", Label(*submenu, submenu->GetCaretIndex())) << "the keys act in the sub-menu";

    // Right again makes the sub-menu anew.
    harness.Key(UIHarness::VirtualKeyLeft);
    EXPECT_FALSE(popup->GetOpenSubmenu());
    EXPECT_EQ(int32_t(SendProgram), popup->GetCaretIndex());
    EXPECT_EQ(popup, harness.RootWindow()->GetFocusControl());
    EXPECT_TRUE(popup->IsOpen()) << "the focus coming back does not dismiss the popup";
    EXPECT_FALSE(popup->IsDismissing());
    harness.Key(UIHarness::VirtualKeyRight);
    ASSERT_TRUE(popup->GetOpenSubmenu());
    EXPECT_NE(submenu, popup->GetOpenSubmenu());
    EXPECT_EQ("Ram", Label(*popup->GetOpenSubmenu(), popup->GetOpenSubmenu()->GetCaretIndex()));

    // Right on an entry without sub-items does nothing.
    harness.Key(UIHarness::VirtualKeyLeft);
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyDown);
    EXPECT_EQ(int32_t(OpenProgram), popup->GetCaretIndex());
    harness.Key(UIHarness::VirtualKeyRight);
    EXPECT_FALSE(popup->GetOpenSubmenu());
    EXPECT_EQ(popup, harness.RootWindow()->GetFocusControl());
}

TEST_F(PopupMenuNavigationTest, EscapeClosesAContextMenusWholeChain)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    // Escape marks the popup as dismissing and hides it and its sub-menu at once, without
    // delivering a command. The owner only loses the popup as a child at the next idle run.
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    harness.Key(0x1B);
    EXPECT_TRUE(popup->IsDismissing());
    EXPECT_FALSE(popup->IsVisible(false));
    EXPECT_FALSE(submenu->IsVisible(false));
    harness.RunIdle();
    EXPECT_FALSE(ContextMenu());
    EXPECT_FALSE(popup->GetParent());
    EXPECT_TRUE(owner->received.empty());
}

// A title's menu is never removed: Escape backs out of its sub-menu first, then hides it.
TEST_F(PopupMenuNavigationTest, EscapeClosesAMenuBarMenuOneLevelAtATime)
{
    // The sub-menu inherits auto-dismiss off from the bar menu. In all three ways of closing, the
    // sub-menu is removed and the bar menu stays a child of the panel: Escape twice, hiding with
    // SetVisible(false), or Dismiss. SetVisible(true) then shows it again.
    ShowBarMenu({400, 300});
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    const RCPtr<LPopupMenu> submenu = barMenu->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_FALSE(submenu->GetAutoDismiss());
    harness.Key(0x1B);
    harness.RunIdle();
    EXPECT_TRUE(barMenu->IsOpen());
    EXPECT_FALSE(barMenu->GetOpenSubmenu());
    EXPECT_FALSE(submenu->GetParent());
    EXPECT_EQ(barMenu, harness.RootWindow()->GetFocusControl()) << "the keys act in the menu again";
    harness.Key(0x1B);
    harness.RunIdle();
    EXPECT_FALSE(barMenu->IsOpen());
    EXPECT_FALSE(barMenu->IsDismissing());
    EXPECT_TRUE(barMenu->GetParent());

    // Hiding it, as its title does, closes the sub-menu.
    barMenu->SetVisible(true);
    barMenu->SetFocus(true);
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    const RCPtr<LPopupMenu> hidden = barMenu->GetOpenSubmenu();
    ASSERT_TRUE(hidden);
    barMenu->SetVisible(false);
    EXPECT_FALSE(barMenu->GetOpenSubmenu());
    harness.RunIdle();
    EXPECT_FALSE(hidden->GetParent());
    EXPECT_TRUE(barMenu->GetParent());

    // Dismissing it through the popup interface closes it the same way; it stays its title's.
    barMenu->SetVisible(true);
    barMenu->SetFocus(true);
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    ASSERT_TRUE(barMenu->GetOpenSubmenu());
    // Dismiss through the interface reference behaves like hiding: it closes the sub-menu and does
    // not mark the menu as dismissing. IsOpen follows visibility, so SetVisible(true) opens the
    // menu again.
    IPopupMenuControl& control = *barMenu;
    EXPECT_EQ(S_OK, control.Dismiss());
    EXPECT_FALSE(control.IsOpen());
    EXPECT_FALSE(barMenu->GetOpenSubmenu());
    EXPECT_FALSE(barMenu->IsDismissing());
    harness.RunIdle();
    EXPECT_TRUE(barMenu->GetParent());
    barMenu->SetVisible(true);
    EXPECT_TRUE(control.IsOpen());
}

// Where a sub-menu opens for a popup at a place in a window of a size.
struct PlacementCase {
    const char* name;
    // The framed popup, whose client area starts inside its frame, or the plain one.
    bool framed;
    // The popup's window position; -1 puts its right edge 10 pixels inside the window's.
    int32_t popupX;
    int32_t popupY;
    // width and height say how the test shrinks the window before the second opening. x and y give
    // where the sub-menu is expected to land.
    enum { KeepWidth, OneTooNarrowOnTheRight, OneTooNarrowOnEitherSide } width;
    enum { KeepHeight, EndingAboveTheSubMenu, LowerThanTheSubMenu } height;
    enum { RightOfRow, LeftOfPopup } x;
    enum { LevelWithRow, EndingAtWindowBottom, TopOfPopup } y;
};

class SubMenuPlacementTest : public PopupMenuNavigationTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SubMenuPlacementTest, FlipsLeftOrMovesUpInsideTheWindow)
{
    // The sub-menu is first opened with the popup at 400, 100, where it fits, to measure its size
    // and its offset from the popup. The window is then resized around the case's place, and the
    // sub-menu is opened again there.
    const PlacementCase& c = GetParam();
    const RCPtr<LPopupMenu> popup = c.framed ? harness.Find<LPopupMenu>(u"framedMenu") : barMenu;
    ASSERT_TRUE(popup);
    ShowPopup(*popup, {400, 100});
    if (c.framed) {
        ASSERT_GT(popup->GetLookClientRect(-1).Round().y, 0) << "the case needs a frame";
    }
    // The sub-menu's size and its place beside the row, measured where it fits.
    ASSERT_EQ(S_OK, popup->OpenSubmenu(GetProgram));
    const PointT<int32_t> sub = PointT<double>{popup->GetOpenSubmenu()->GetRect().width,
                                               popup->GetOpenSubmenu()->GetRect().height}
                                    .Round();
    const PointT<int32_t> beside{WindowPosition(*popup->GetOpenSubmenu()).x - 400,
                                 WindowPosition(*popup->GetOpenSubmenu()).y - 100};
    if (!c.framed) {
        const RectT<int32_t> row = RowInWindow(*popup, GetProgram);
        EXPECT_EQ((PointT<int32_t>{row.x + row.width, row.y}), (PointT<int32_t>{400 + beside.x, 100 + beside.y}))
            << "beside the row, level with it";
    }
    popup->CloseSubmenu();
    const int32_t width = int32_t(std::round(popup->GetRect().width));

    Testing::FakeWindowOSServices& window = harness.Window();
    PointT<int32_t> client = window.clientSize;
    const PointT<int32_t> place{c.popupX < 0 ? client.x - width - 10 : c.popupX, c.popupY};
    // Both width cases make the window end one pixel short of the sub-menu's right edge beside the
    // row. For example, place.x 100, beside.x 70 and sub.x 60 give a client width of 229 against a
    // right edge at 230.
    if (c.width != PlacementCase::KeepWidth)
        client.x = place.x + beside.x + sub.x - 1;
    // EndingAboveTheSubMenu puts the window's bottom 20 pixels above the bottom of the sub-menu
    // placed level with its row. LowerThanTheSubMenu makes the window 20 pixels shorter than the
    // sub-menu, so the sub-menu cannot fit and starts at the popup's top.
    if (c.height == PlacementCase::EndingAboveTheSubMenu)
        client.y = place.y + beside.y + sub.y - 20;
    else if (c.height == PlacementCase::LowerThanTheSubMenu)
        client.y = sub.y - 20;
    window.clientSize = client;
    MoveTo(*popup, place);

    ASSERT_EQ(S_OK, popup->OpenSubmenu(GetProgram));
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    ASSERT_EQ(place, WindowPosition(*popup));
    const PointT<int32_t> at = WindowPosition(*submenu);
    // A flip to the left puts the sub-menu's right edge at place.x. Moving up puts its bottom at
    // client.y. Neither move changes its size.
    if (c.x == PlacementCase::RightOfRow)
        EXPECT_EQ(place.x + beside.x, at.x);
    else
        EXPECT_EQ(place.x - sub.x, at.x) << "it ends at the popup's left edge";
    if (c.y == PlacementCase::LevelWithRow)
        EXPECT_EQ(place.y + beside.y, at.y);
    else if (c.y == PlacementCase::EndingAtWindowBottom)
        EXPECT_EQ(client.y - sub.y, at.y) << "its bottom meets the window's bottom";
    else
        EXPECT_EQ(place.y, at.y);
    EXPECT_EQ(sub, (PointT<double>{submenu->GetRect().width, submenu->GetRect().height}.Round()));
    EXPECT_TRUE(submenu->IsOpen());
}

// In NoRoomOnEitherSide, the popup at x 10 leaves no room to flip left either, so the sub-menu
// stays right of the row. The popupX of -1 puts the popup near the window's right edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubMenuPlacementTest,
    ::testing::Values(
        PlacementCase{"Room", false, 100, 100, PlacementCase::KeepWidth, PlacementCase::KeepHeight,
                      PlacementCase::RightOfRow, PlacementCase::LevelWithRow},
        PlacementCase{"NearTheRight", false, -1, 100, PlacementCase::KeepWidth, PlacementCase::KeepHeight,
                      PlacementCase::LeftOfPopup, PlacementCase::LevelWithRow},
        PlacementCase{"NearTheBottom", false, 100, 100, PlacementCase::KeepWidth, PlacementCase::EndingAboveTheSubMenu,
                      PlacementCase::RightOfRow, PlacementCase::EndingAtWindowBottom},
        PlacementCase{"NoRoomOnEitherSide", false, 10, 100, PlacementCase::OneTooNarrowOnEitherSide,
                      PlacementCase::KeepHeight, PlacementCase::RightOfRow, PlacementCase::LevelWithRow},
        PlacementCase{"WindowLowerThanTheSubMenu", false, 100, 5, PlacementCase::KeepWidth,
                      PlacementCase::LowerThanTheSubMenu, PlacementCase::RightOfRow, PlacementCase::TopOfPopup},
        // An overrun of one pixel, less than the frame, flips it; moved up it ends at the window's
        // bottom, not the frame's width below it.
        PlacementCase{"FramedOnePixelTooFarRightAndTooLow", true, 300, 100, PlacementCase::OneTooNarrowOnTheRight,
                      PlacementCase::EndingAboveTheSubMenu, PlacementCase::LeftOfPopup,
                      PlacementCase::EndingAtWindowBottom},
        PlacementCase{"FramedWindowLowerThanTheSubMenu", true, 100, 5, PlacementCase::KeepWidth,
                      PlacementCase::LowerThanTheSubMenu, PlacementCase::RightOfRow, PlacementCase::TopOfPopup}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Where a context menu opens for a pointer, in the window's client area.
struct PointerCase {
    const char* name;
    // The pointer, -n for "n pixels inside the window's right or bottom edge".
    int32_t x;
    int32_t y;
    // Scrolls the owner first.
    bool scrolled;
    // A window smaller than the popup, else the harness's.
    bool tinyWindow = false;
};

class ShowAtPointerTest : public PopupMenuNavigationTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(ShowAtPointerTest, ThePopupLiesAtThePointerInsideTheWindow)
{
    // The first opening only measures the popup's size. Escape and RunIdle then remove it, so the
    // show below makes a new popup.
    const PointerCase& c = GetParam();
    // The popup's size, from a first opening.
    const RCPtr<LPopupMenu> first = OpenContextMenu();
    ASSERT_TRUE(first);
    const PointT<int32_t> size = PointT<double>{first->GetRect().width, first->GetRect().height}.Round();
    harness.Key(0x1B);
    harness.RunIdle();
    ASSERT_FALSE(ContextMenu());
    // The owner is scrolled to show that its scroll offset does not move a popup placed from the
    // pointer in window pixels.
    if (c.scrolled)
        owner->SetScrollOffset({7, 30});

    if (c.tinyWindow)
        harness.Window().clientSize = {size.x - 20, size.y / 2};
    const PointT<int32_t> client = harness.Window().clientSize;
    const PointT<int32_t> pointer{c.x < 0 ? client.x + c.x : c.x, c.y < 0 ? client.y + c.y : c.y};
    // The owner takes the pointer: a right click anywhere reaches it.
    owner->SetContextMenu(Testing::FileMenu());
    // The pointer is moved and ShowContextMenu called directly, so the popup opens at the
    // pointer's last position rather than at a click.
    harness.Move(pointer);
    owner->ShowContextMenu(owner->GetContextMenu());
    const RCPtr<LPopupMenu> popup = ContextMenu();
    ASSERT_TRUE(popup);
    // The pointer is clamped so that the popup fits the client area, and to 0 when it cannot fit.
    // For a tiny window of width size.x - 20 and a pointer at 40, min(40, -20) is -20, and max(0,
    // -20) gives 0.
    const PointT<int32_t> expected{std::max(0, std::min(pointer.x, client.x - size.x)),
                                   std::max(0, std::min(pointer.y, client.y - size.y))};
    EXPECT_EQ(expected, WindowPosition(*popup));
    EXPECT_EQ(size, (PointT<double>{popup->GetRect().width, popup->GetRect().height}.Round()));
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_TRUE(popup->GetLayout()->XIsDocked && popup->GetLayout()->YIsDocked);
    EXPECT_EQ(popup, harness.RootWindow()->GetFocusControl());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowAtPointerTest,
                         ::testing::Values(PointerCase{"Inside", 150, 150, false},
                                           PointerCase{"TenFromTheRight", -10, 150, false},
                                           PointerCase{"NearTheBottom", 150, -3, false},
                                           PointerCase{"Corner", -1, -1, false},
                                           PointerCase{"ScrolledOwner", 150, 150, true},
                                           PointerCase{"ScrolledOwnerInTheCorner", -1, -1, true},
                                           PointerCase{"WindowSmallerThanThePopup", 40, 20, false, true}),
                         [](const ::testing::TestParamInfo<PointerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PopupMenuNavigationTest, ShowingAMenuAsksItsEntryStatesAndSelectsNothing)
{
    // Disables the first sub-item, so the test can show that the sub-menu asks for its entries'
    // states and skips a disabled one.
    owner->disabled = String(u"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE");
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    // The top level asks about three commands, and the caret stays at -1 after showing. When the
    // sub-menu opens it asks about its five entries. Its entry 1, which the owner disabled, cannot
    // be selected, so Down moves from "Ram" at index 0 straight to "Program 2".
    EXPECT_EQ((std::vector<std::string>{"NID_MENU_FILE_EXIT_REQ", "NID_MENU_FILE_SAVE_PRESET_TO_FILE",
                                        "NID_MENU_FILE_LOAD_PRESET_FROM_FILE"}),
              owner->asked);
    EXPECT_EQ(-1, popup->GetCaretIndex());
    owner->asked.clear();
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(5u, owner->asked.size()) << "the sub-menu asks for its own entries when shown";
    EXPECT_FALSE(submenu->IsItemSelectable(1));
    harness.Key(UIHarness::VirtualKeyDown);
    EXPECT_EQ("Program 2", Label(*submenu, submenu->GetCaretIndex())) << "Down passes the disabled entry";
}

TEST_F(PopupMenuNavigationTest, AContextMenuGoesWhenItLosesTheFocus)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    // Clicking the other control takes the focus from the popup, which dismisses it without
    // delivering anything. The next idle run removes it from the owner.
    harness.Click(UIHarness::CenterOf(harness.Find(u"other")));
    EXPECT_TRUE(popup->IsDismissing());
    EXPECT_FALSE(popup->IsVisible(false));
    harness.RunIdle();
    EXPECT_FALSE(ContextMenu());
    EXPECT_TRUE(owner->received.empty());
}

TEST_F(PopupMenuNavigationTest, AContextMenuGoesWithItsSubMenuWhenTheSubMenuLosesTheFocus)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    ASSERT_EQ(submenu, harness.RootWindow()->GetFocusControl());
    // The focus leaves from the sub-menu, and the whole chain is dismissed: the popup loses its
    // open sub-menu, both are hidden, and the clicked control keeps the focus.
    harness.Click(UIHarness::CenterOf(harness.Find(u"other")));
    EXPECT_TRUE(popup->IsDismissing());
    EXPECT_FALSE(popup->GetOpenSubmenu());
    EXPECT_FALSE(submenu->IsVisible(false));
    harness.RunIdle();
    EXPECT_FALSE(ContextMenu());
    EXPECT_EQ(harness.Find(u"other"), harness.RootWindow()->GetFocusControl());
}

TEST_F(PopupMenuNavigationTest, AContextMenuGoesWhenAnEntryIsActivated)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    // An entry without sub-items delivers its command to the owner with no sender, and the popup
    // is gone after the next idle run.
    harness.Click(RowCenter(*popup, OpenProgram));
    EXPECT_EQ(std::vector<std::string>{"NID_MENU_FILE_LOAD_PRESET_FROM_FILE"}, owner->received);
    harness.RunIdle();
    EXPECT_FALSE(ContextMenu());
}

TEST_F(PopupMenuNavigationTest, ClickingAnEntryWithASubMenuClosesTheMenuAndDeliversNothing)
{
    RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    // Clicking an entry that has sub-items opens nothing and delivers nothing, and the menu
    // closes. The second opening at 200, 120 checks that the first one was really removed.
    harness.Click(RowCenter(*popup, SendProgram));
    EXPECT_FALSE(popup->IsVisible(false));
    EXPECT_FALSE(popup->GetOpenSubmenu());
    harness.RunIdle();
    EXPECT_TRUE(owner->received.empty());
    EXPECT_FALSE(ContextMenu());
    // A context menu left behind hidden would keep the next one from opening.
    popup = OpenContextMenu({200, 120});
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsOpen());

    // Resting on it opens the sub-menu, where a click delivers.
    Hover(*popup, SendProgram);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    harness.Click(RowCenter(*submenu, 2));
    EXPECT_EQ(std::vector<std::string>{"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE"}, owner->received);
    harness.RunIdle();
    EXPECT_FALSE(ContextMenu());
}

TEST_F(PopupMenuNavigationTest, TheCaptureFollowsADragAlongTheMenuChain)
{
    // The bar menu is shown first as a second, separate chain, so the test can check that the
    // capture does not pass to it.
    ShowBarMenu({400, 300});
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    Hover(*popup, SendProgram);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);

    harness.Press(RowCenter(*popup, SendProgram));
    EXPECT_EQ(popup, harness.RootWindow()->GetCaptureControl());
    // Out of the popup into its sub-menu, which takes the capture over.
    harness.Move(RowCenter(*submenu, 1));
    EXPECT_EQ(submenu, harness.RootWindow()->GetCaptureControl());
    // Onto a popup of another chain: the sub-menu keeps the capture.
    harness.Move(RowCenter(*barMenu, OpenProgram));
    EXPECT_EQ(submenu, harness.RootWindow()->GetCaptureControl());
    // Back up the chain and down again.
    harness.Move(RowCenter(*popup, GetProgram));
    EXPECT_EQ(popup, harness.RootWindow()->GetCaptureControl());
    harness.Move(RowCenter(*submenu, 2));
    // The second move, one pixel to the right within the same row, is a fresh move inside the
    // sub-menu, which holds the capture.
    harness.Move(RowCenter(*submenu, 2, 1));
    EXPECT_EQ(submenu, harness.RootWindow()->GetCaptureControl());
    EXPECT_EQ("Program 2", Label(*submenu, submenu->GetCaretIndex()));
    EXPECT_EQ(int32_t(SendProgram), popup->GetCaretIndex());

    // Releasing on the sub-menu's entry delivers its command and closes the context menu's chain.
    // The bar menu in the other chain stays open.
    harness.Release(RowCenter(*submenu, 2, 1));
    EXPECT_EQ(std::vector<std::string>{"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE"}, owner->received);
    harness.RunIdle();
    EXPECT_FALSE(ContextMenu());
    EXPECT_TRUE(barMenu->IsOpen());
}

TEST_F(PopupMenuNavigationTest, ADragOntoAMenuBarTitleHandsItTheCapture)
{
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    const RCPtr<LControl> title = harness.Find(u"title");
    ASSERT_TRUE(dynamic_cast<LComboMenu*>(title.Get()));
    harness.Press(RowCenter(*popup, OpenProgram));
    harness.Move(UIHarness::CenterOf(title));
    // The title, or the menu it opened for the held button.
    RCPtr<LControl> capture = harness.RootWindow()->GetCaptureControl();
    // Climbs from the capture control through its parents until it meets the title or runs out.
    // The check therefore passes for the title itself or any control below it.
    while (capture && capture != title)
        capture = capture->GetParent();
    EXPECT_EQ(title, capture);
}

TEST_F(PopupMenuNavigationTest, TheMenuChainIsTheOpenSubMenusBelowAndThePopupsAbove)
{
    ShowBarMenu({600, 300});
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    const RCPtr<LPopupMenu> submenu = barMenu->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    // Chain membership holds both ways between a popup and its open sub-menu. It is false for the
    // menu itself, for null, and across the bar menu's chain and the context menu's chain.
    EXPECT_TRUE(barMenu->IsInMenuChain(submenu));
    EXPECT_TRUE(submenu->IsInMenuChain(barMenu));
    EXPECT_FALSE(barMenu->IsInMenuChain(barMenu));
    EXPECT_FALSE(barMenu->IsInMenuChain(RCPtr<LPopupMenu>()));
    const RCPtr<LPopupMenu> popup = OpenContextMenu();
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->IsInMenuChain(barMenu));
    EXPECT_FALSE(submenu->IsInMenuChain(popup));
}

TEST_F(PopupMenuNavigationTest, OpeningASubMenuNeedsAnEntryWithSubItems)
{
    ShowBarMenu({100, 100});
    // OpenProgram and entry 2 have no sub-items. -1 and 7 lie outside the seven entries.
    EXPECT_EQ(E_INVALIDARG, barMenu->OpenSubmenu(OpenProgram));
    EXPECT_EQ(E_INVALIDARG, barMenu->OpenSubmenu(2));
    EXPECT_EQ(E_INVALIDARG, barMenu->OpenSubmenu(-1));
    EXPECT_EQ(E_INVALIDARG, barMenu->OpenSubmenu(7));
    EXPECT_FALSE(barMenu->GetOpenSubmenu());
    // SetSubmenuFromParentItem fails on the bar menu because its parent is no popup. On the
    // sub-menu it fails for entries without sub-items or out of range.
    EXPECT_EQ(E_INVALIDARG, barMenu->SetSubmenuFromParentItem(SendProgram)) << "its parent is no popup";
    ASSERT_EQ(S_OK, barMenu->OpenSubmenu(SendProgram));
    const RCPtr<LPopupMenu> submenu = barMenu->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(E_INVALIDARG, submenu->SetSubmenuFromParentItem(OpenProgram));
    EXPECT_EQ(E_INVALIDARG, submenu->SetSubmenuFromParentItem(7));
    // The sub-menu shows the parent's entry itself.
    EXPECT_EQ(RCPtr<LMenuDescriptor>(barMenu->GetMenuDescriptor()->GetItem(SendProgram).Get()),
              submenu->GetMenuDescriptor());
    EXPECT_EQ(S_OK, barMenu->CloseSubmenu());
    EXPECT_FALSE(barMenu->GetOpenSubmenu());
}

TEST_F(PopupMenuNavigationTest, ASubMenuTheFactoryCannotMakeOpensNothing)
{
    const RCPtr<LPopupMenu> popup = harness.Find<LPopupMenu>(u"noSubMenus");
    ASSERT_TRUE(popup);
    popup->SetAutoDismiss(false);
    ASSERT_GE(popup->SetMenuDescriptor(Testing::FileMenu()), 0);
    popup->SetVisible(true);
    popup->SetFocus(true);
    // The factory makes a plain control for the sub-menu, so OpenSubmenu fails. Right and hover
    // then open nothing, the popup stays open, and the plain control is not kept as its child.
    EXPECT_EQ(E_FAIL, popup->OpenSubmenu(SendProgram));
    EXPECT_FALSE(popup->GetOpenSubmenu());
    EXPECT_FALSE(popup->GetOpenSubmenuItem());
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    Hover(*popup, GetProgram);
    EXPECT_FALSE(popup->GetOpenSubmenu());
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_FALSE(popup->FindChild(String(u"submenu"))) << "the control made instead is closed";
}
// Escape in a context menu's sub-menu closes the chain, and choosing an entry there delivers it; either
// way the focus is back with the control that opened the menu.
TEST_F(PopupMenuNavigationTest, TheFocusGoesBackToTheOwnerAfterEscapeOrAChoiceInASubMenu)
{
    const struct {
        uint32_t key;
        std::vector<std::string> delivered;
    } cases[] = {{0x1B, {}}, {UIHarness::VirtualKeyReturn, {"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        owner->received.clear();
        const RCPtr<LPopupMenu> popup = OpenContextMenu();
        ASSERT_TRUE(popup);
        harness.Key(UIHarness::VirtualKeyDown);
        harness.Key(UIHarness::VirtualKeyRight);
        ASSERT_TRUE(popup->GetOpenSubmenu());
        harness.Key(c.key);
        EXPECT_EQ(c.delivered, owner->received);
        harness.RunIdle();
        EXPECT_FALSE(ContextMenu());
        EXPECT_EQ(RCPtr<LControl>(owner.Get()), harness.RootWindow()->GetFocusControl());
    }
}

// Shown again right after Escape, before a pass closes the dismissed menu: a new one opens.
TEST_F(PopupMenuNavigationTest, AContextMenuReopensBeforeTheDismissedOneIsClosed)
{
    const RCPtr<LPopupMenu> first = OpenContextMenu();
    ASSERT_TRUE(first);
    // After Escape, the first popup is hidden but stays the owner's child until an idle run.
    // ShowContextMenu then removes it at once and opens a second popup.
    harness.Key(0x1B);
    ASSERT_FALSE(first->IsOpen());
    ASSERT_EQ(first, ContextMenu()) << "still there, queued for closing";
    ASSERT_EQ(S_OK, owner->ShowContextMenu(owner->GetContextMenu()));
    const RCPtr<LPopupMenu> second = ContextMenu();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->GetParent());
    EXPECT_TRUE(second->IsOpen());
}

// Hiding a title's popup while a hover delay runs lets the delay's idle ticks go.
TEST_F(PopupMenuNavigationTest, HidingATitlesPopupStopsItsHoverDelay)
{
    ShowBarMenu({400, 300});
    // Hiding the bar menu while the hover delay is pending clears the delay. Its idle requests are
    // back to 0 after the idle run.
    harness.Move(RowCenter(*barMenu, SendProgram));
    ASSERT_TRUE(barMenu->IsHoverPending());
    barMenu->SetVisible(false);
    EXPECT_FALSE(barMenu->IsHoverPending());
    harness.RunIdle();
    EXPECT_EQ(0, barMenu->GetIdleRequests());
}

// A listener of the sub-menu's hiding that closes the popup, with no other reference left: the popup
// must finish closing its sub-menu on a live object (ASan reports otherwise).
TEST_F(PopupMenuNavigationTest, APopupClosedWhileItsSubMenuHidesFinishesClosingIt)
{
    ShowBarMenu({400, 300});
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    RCPtr<LPopupMenu> submenu = barMenu->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    // Only a raw pointer is kept. Once both test references are released, the panel's references
    // are all that hold the bar menu while CloseSubmenu runs.
    LPopupMenu* raw = barMenu.Get();
    RCPtr<test::RecordingClient> closer(new test::RecordingClient("closer", nullptr));
    closer->action = [raw](test::RecordingClient& self, const RCPtr<LNotificationDistributor>&,
                           const RCPtr<LNotification>&) {
        // The listener unregisters itself before closing the popup, so it runs exactly once, as
        // the received count of 1 confirms.
        self.UnregisterAll();
        raw->Close();
    };
    closer->Register(RCPtr<LNotificationDistributor>(submenu.Get()), u"NID_VISIBLITY_CONDITION_CHANGE", 0);
    submenu.Release();
    barMenu.Release();
    EXPECT_EQ(S_OK, raw->CloseSubmenu());
    EXPECT_EQ(1, closer->received);
    // The closed bar menu can no longer be found in the panel.
    EXPECT_FALSE(harness.Find<LPopupMenu>(u"barMenu"));
}

// An owner that closes itself when it handles a menu command: the popup and the owner go without
// leaks or use after release.
class ClosingOwner : public MenuOwner {
public:
    using MenuOwner::MenuOwner;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        // The base class runs first, so the command is recorded before the owner closes itself.
        MenuOwner::Receive(sender, notification);
        if (!sender && notification && String(notification->GetID()).Left(9) == String(u"NID_MENU_"))
            Close();
    }
};

TEST(PopupMenuOwnerTest, AnOwnerThatClosesItselfOnTheCommandLeaksNothing)
{
    // This test uses its own harness, because the panel needs the closing owner class instead of
    // MenuOwner.
    UIHarness harness;
    Testing::AddMenuLooks(harness);
    harness.RegisterControlClass(u"Test.ClosingOwner", &LControl::Create<ClosingOwner>);
    std::string contextMenu = Testing::PopupMenuXml("contextMenu", 0, 0, 50, 50);
    contextMenu.insert(std::string("<SubControl").size(), R"( Z_Order="999" ClipToParent="False")");
    Testing::AddControlsSkin(harness,
                             Testing::SubControl("owner", "Test.ClosingOwner", 100, 100, 200, 100, "Harness.Framed") +
                                 Testing::SubControl("other", "Harness.Control", 600, 20, 100, 30, "Harness.Plain"),
                             contextMenu);
    harness.Build(u"controls");
    RCPtr<ClosingOwner> owner = harness.Find<ClosingOwner>(u"owner");
    ASSERT_TRUE(owner);
    owner->SetContextMenu(Testing::FileMenu());
    harness.Click({150, 150}, UIHarness::Right);
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    harness.Key(UIHarness::VirtualKeyReturn);
    // The owner has already left its parent when the command returns. The idle run then lets the
    // popup go, and the final Release drops the last test reference.
    EXPECT_EQ(std::vector<std::string>{"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE"}, owner->received);
    EXPECT_FALSE(owner->GetParent());
    harness.RunIdle();
    owner.Release();
}

} // namespace popup_navigation_test
} // namespace VQ
