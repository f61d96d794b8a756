/*
 * Drives a main menu bar and its combo-menu titles through a UI harness, with the pointer, keys,
 * clock and idle passes as inputs. A fixture builds a skin holding a bar with a template title and
 * two plain controls, adds the harness's main-menu strings, and keeps the bar, its File and Help
 * titles and an edit control that answers entry states. The tests check layout, when popups get
 * made, the titles' looks, where the focus goes back to, how entry states are forwarded, and the
 * order of posted activations. Listeners at the root window record those activations, which arrive
 * only at a later idle pass. A parameterized suite builds bars from custom string tables, and a
 * lifetime test counts destroyed bars to check that dropping the window frees the bar.
 */
#include "vqframework/controls/MainMenu.h"

#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "tests/vqframework/controls/MenuTestSupport.h"
#include "tests/vqframework/notification/NotificationTestSupport.h"
#include "vqframework/controls/MenuListBoxItem.h"
#include "vqframework/control/MenuItemUpdater.h"
#include "vqframework/controls/ComboMenu.h"
#include "vqframework/controls/PopupMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LControl::String;

// Look list names defined by AddBarLooks. BarXml and TitleXml name the same lists in their Skin
// elements, so the two must be kept in step.
constexpr char MenuBarLooks[] = "CE.MenuBar";
constexpr char TitleLooks[] = "CE.MainMenu.MenuItem";
// Bits tested against a popup's GetConditions result. The first is expected right after a press on
// a title. The second is expected to stay clear after a one-pixel move.
constexpr uint32_t CapturedBit = 0x8;
constexpr uint32_t LeftDragBit = 0x80;

// Parses a skin document with two look lists. The bar's list has one look at index 0. The titles'
// list has four framed looks at indexes 0 to 3.
void AddBarLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><LookLists>)";
    document += std::string(R"(<LookList Name=")") + MenuBarLooks + R"(" NumLooks="1"><Look Name="Harness.Plain" Index="0" /></LookList>)";
    document += std::string(R"(<LookList Name=")") + TitleLooks + R"(" NumLooks="4">)";
    // Writes one Look element per index, so the NumLooks="4" declared above matches the number of
    // elements that follow.
    for (int index = 0; index < 4; ++index)
        document += R"(<Look Name="Harness.Framed" Index=")" + std::to_string(index) + R"(" />)";
    document += "</LookList></LookLists></Varquen_Skin_Definitions>";
    // An ASSERT_ in a void helper returns only from this helper when it fails, so the caller goes
    // on building. The parse error text is streamed into the failure message.
    ASSERT_EQ(S_OK, harness.Factory().ParseXML(document.data(), int32_t(document.size())))
        << harness.Factory().GetParseErrorText().ToUTF8().GetString();
}

// A title as the application's skin has "templateMenu": at the bar's client left, centred, 24 high,
// as wide as its text, with its hidden popup just below it.
std::string TitleXml(std::string_view name, bool withPopup = true)
{
    // The title's popup. It starts hidden, sits at its parent's left edge with its top at the
    // parent's bottom (YPositionRel 1), and sizes itself to 70 by 71. It carries the menu item
    // template. ComboMenuTest leaves it out to get a title without its menu.
    const std::string popup =
        R"(<SubControl Name="popupMenu" Class="Framework.PopupMenu" IsVisible="False")"
        R"( XPositionToControl="Parent" XPositionAbs="0" YPositionToControl="Parent" YPositionRel="1" YPositionAbs="0")"
        R"( XSizeToControl="Self" XSizeAbs="70" YSizeToControl="Self" YSizeAbs="71" TabStop="1">)"
        R"(<Skin Name="Look" LookList=")" +
        std::string(Testing::PopupMenuLooks) + R"(" />)" + Testing::MenuItemTemplateXml() + "</SubControl>";
    // YPlacementAnchor 0.5 together with YPositionRel 0.5 centres the title vertically in the
    // client area. TextOverflowXType Expand lets the 10-pixel skin width grow to fit the text.
    return R"(<SubControl Name=")" + std::string(name) +
           R"(" Class="Framework.ComboMenu" XPositionToControl="Client" XPositionAbs="0")"
           R"( YPositionToControl="Client" YPlacementAnchor="0.5" YPositionRel="0.5" YPositionAbs="0")"
           R"( XSizeToControl="Self" XSizeAbs="10" YSizeToControl="Self" YSizeAbs="24" TextOverflowXType="Expand" TabStop="1">)"
           R"(<Skin Name="Look" LookList=")" +
           std::string(TitleLooks) + R"(" />)" + (withPopup ? popup : std::string()) + "</SubControl>";
}

// A bar at the top of its parent over the whole width, 24 high, holding the template title.
std::string BarXml(std::string_view name, int y = 0, std::string_view titles = {})
{
    // The y argument sets the bar's top. Any XML passed as titles follows the template title
    // inside the bar.
    return R"(<SubControl Name=")" + std::string(name) +
           R"(" Class="Framework.MainMenu" XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs=")" +
           std::to_string(y) +
           R"(" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0" YSizeToControl="Self" YSizeAbs="24"><Skin Name="Look" LookList=")" +
           std::string(MenuBarLooks) + R"(" />)" + TitleXml("templateMenu") + std::string(titles) + "</SubControl>";
}

// Answers for the entries of the File menu as the device view does: "Exit" disabled. An edit-command
// scope, as a text box is.
class StateControl : public Testing::HarnessControl {
public:
    using HarnessControl::HarnessControl;

    // Claiming to be a focus scope is what RemembersTheFocusThatTheMenuTook relies on when it
    // expects a popup's GetFocusScope to report this control.
    bool IsFocusScope() const override { return true; }

    // Records every command it is asked about. It answers only for the Exit command, disabling it
    // and returning S_OK. Every other command gets S_FALSE, which
    // ForwardsEntryStatesToTheRegisteredControl expects to pass through the bar unchanged.
    VQRESULT GetMenuItemState(const RCPtr<LMenuDescriptor>&, int32_t, const String& command, LMenuItemInfo& info) override
    {
        asked.push_back(command.ToUTF8().GetString());
        if (command != String(u"NID_MENU_FILE_EXIT_REQ"))
            return S_FALSE;
        info.enabled = false;
        return S_OK;
    }

    // Commands in the order they were asked. ForwardsEntryStatesToTheRegisteredControl compares
    // this list exactly.
    std::vector<std::string> asked;
};

// Each test gets a freshly built bar. Pointers into the tree are looked up once in the
// constructor. Tests that rebuild the bar must fetch the titles again, because the old titles are
// replaced.
class MainMenuTest : public ::testing::Test {
protected:
    // Looks and strings are added before Build so that the built tree can use them. Registering
    // Test.StateControl only has to come before Build: the lifetime test registers it after adding
    // the skin.
    MainMenuTest()
    {
        AddBarLooks(harness);
        Testing::AddMenuLooks(harness);
        harness.RegisterControlClass(u"Test.StateControl", &LControl::Create<StateControl>);
        Testing::AddControlsSkin(
            harness, BarXml("mainMenu") +
                         Testing::SubControl("edit", "Test.StateControl", 100, 300, 100, 20, "Harness.Plain") +
                         Testing::SubControl("other", "Harness.Control", 300, 300, 100, 20, "Harness.Plain"));
        // The string table is keyed by the bar's path, panel then bar name. Its labels and menu
        // groups become the bar's titles and menus, as MainMenuLabelTest shows with its own
        // tables.
        Testing::AddMainMenuStrings(harness, "Harness.Panel|mainMenu");
        harness.Build(u"controls");
        // Each lookup is guarded, so a failed build leaves null pointers. Each test's opening
        // ASSERT_TRUE then reports the failure instead of the constructor crashing.
        bar = harness.Find<LMainMenu>(u"mainMenu");
        // Index 0 is File and index 1 is Help, as LaysFileAndHelpSideBySideOnTheBar asserts.
        file = bar ? bar->GetMenuControlAt(0) : RCPtr<LComboMenu>();
        help = bar ? bar->GetMenuControlAt(1) : RCPtr<LComboMenu>();
        edit = harness.Find<StateControl>(u"edit");
    }

    static PointT<double> WindowPosition(const RCPtr<LControl>& control) { return control->GetPositionInWindow(); }
    static RCPtr<LControl> AsControl(const RCPtr<LComboMenu>& title) { return RCPtr<LControl>(title.Get()); }
    // Goes through the bar's static accessor. The lifetime test's "popups made" case relies on
    // this call producing a popup. Tests that must not make one look with GetBuiltPopupMenu
    // instead.
    static RCPtr<LPopupMenu> Popup(const RCPtr<LComboMenu>& title) { return LMainMenu::GetPopupMenu(title); }
    // The popups made under the bar so far, sub-menus included.
    int32_t CountPopups()
    {
        RCPtrArray<LControl> controls;
        bar->GetDescendants(controls);
        int32_t popups = 0;
        for (uint32_t i = 0; i < controls.GetCount(); ++i)
            popups += dynamic_cast<LPopupMenu*>(controls.GetAt(i).Get()) ? 1 : 0;
        return popups;
    }
    static std::string RowText(const RCPtr<LPopupMenu>& popup, uint32_t item)
    {
        return popup->GetItemText(item).ToUTF8().GetString();
    }
    // Calls Popup, so asking for a row's centre also gets the title's popup made if it was not
    // already.
    static PointT<int32_t> RowCenter(const RCPtr<LComboMenu>& title, uint32_t position)
    {
        return UIHarness::CenterOf(RCPtr<LControl>(Popup(title)->GetItemControl(position).Get()));
    }

    // Listens at the root window's distributor, where the posted entry ids arrive; records whether the
    // edit control held the focus at the delivery.
    RCPtr<test::RecordingClient> ListenToWindow(std::initializer_list<const char16_t*> ids)
    {
        RCPtr<test::RecordingClient> listener(new test::RecordingClient("window", &delivered));
        listener->withId = true;
        // Runs on each delivery. It records whether edit held the focus at that moment and keeps
        // the payload, so tests can check the order of focus return and delivery and inspect the
        // activation parameters.
        listener->action = [this](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                  const RCPtr<LNotification>& notification) {
            focusAtDelivery.push_back(edit && edit->HasFocus());
            lastPayload = notification->GetPayload();
        };
        for (const char16_t* id : ids)
            listener->Register(RCPtr<LNotificationDistributor>(harness.RootWindow().Get()), id, 0);
        // Kept so that the destructor can unregister every listener this test made.
        listeners.push_back(listener);
        return listener;
    }

    // The body runs before any member is destroyed. Unregistering here stops deliveries while the
    // window still exists, before the delivered vector that listeners write into is destroyed.
    ~MainMenuTest() override
    {
        for (const RCPtr<test::RecordingClient>& listener : listeners)
            listener->UnregisterAll();
    }

    // Declared first, so it is destroyed last, after the pointers into its tree below have been
    // released.
    UIHarness harness;
    RCPtr<LMainMenu> bar;
    RCPtr<LComboMenu> file;
    RCPtr<LComboMenu> help;
    RCPtr<StateControl> edit;
    std::vector<RCPtr<test::RecordingClient>> listeners;
    // Filled by listeners in delivery order. ARebuildFromTheActivationLeavesASoundBar also points
    // its rebuilder at this vector.
    std::vector<std::string> delivered;
    // Runs parallel to delivered: one entry per delivery to a window listener.
    std::vector<bool> focusAtDelivery;
    RCPtr<LRefCountedObject> lastPayload;
};

// The harness window is 1200 wide, as the bar's full-width rectangle shows. The template title is
// used up when the bar is built, so only the two titles from the strings remain and the static
// menu count is 0.
TEST_F(MainMenuTest, LaysFileAndHelpSideBySideOnTheBar)
{
    ASSERT_TRUE(bar && file && help);
    EXPECT_EQ((RectT<double>{0, 0, 1200, 24}), bar->GetRect()) << "24 pixels over the whole width";
    EXPECT_EQ(2, bar->CountMenuControls());
    EXPECT_EQ(0, bar->GetStaticMenuCount());
    EXPECT_TRUE(bar->IsTemplateFound());
    EXPECT_FALSE(bar->FindChild(u"templateMenu")) << "the template title is closed";
    EXPECT_TRUE(bar->IsNotFocusable());

    EXPECT_EQ(String(u"File"), file->GetName());
    EXPECT_EQ(String(u"File"), file->GetText());
    EXPECT_EQ(String(u"Help"), help->GetText());
    const RectT<double>& f = file->GetRect();
    const RectT<double>& h = help->GetRect();
    // File's width of 40 comes from its text, not from the 10 pixels in the skin.
    EXPECT_EQ((RectT<double>{0, 0, 40, 24}), f) << "at the left edge, as wide as its text";
    EXPECT_EQ(f.x + f.width, h.x) << "Help starts at File's right edge";
    EXPECT_EQ(0, h.y);
    EXPECT_EQ(24, h.height);

    const RCPtr<LMenuDescriptor> fileMenu = LMainMenu::GetMenuDescriptorOf(file);
    const RCPtr<LMenuDescriptor> helpMenu = LMainMenu::GetMenuDescriptorOf(help);
    ASSERT_TRUE(fileMenu && helpMenu);
    // The seven File entries include two separators, which show as empty row texts in the next
    // test.
    EXPECT_EQ(7u, fileMenu->GetItemCount());
    EXPECT_EQ(1u, helpMenu->GetItemCount());
    // With auto-dismiss off, the popup is closed by its title and not by itself.
    EXPECT_FALSE(Popup(file)->GetAutoDismiss()) << "a title's menu is only shown and hidden";
}

// A title's popup is made when it first opens, with the menu, updater and target the bar gave the
// title meanwhile, and the title's own handlers on it.
TEST_F(MainMenuTest, MakesATitlesPopupOnlyWhenItOpensWithAllTheBarGaveIt)
{
    ASSERT_TRUE(bar && file && help && edit);
    // No popup exists right after the build. The hovering and closing that follow must not make
    // one either.
    EXPECT_EQ(0, CountPopups()) << "the bar comes up without popups";
    ASSERT_TRUE(LMainMenu::GetMenuDescriptorOf(file));
    EXPECT_EQ(7u, LMainMenu::GetMenuDescriptorOf(file)->GetItemCount());
    EXPECT_FALSE(file->IsDroppedDown());
    harness.Move(UIHarness::CenterOf(AsControl(help)));
    harness.Move({600, 400});
    EXPECT_EQ(0, CountPopups()) << "the menu, hovering and closing make none";

    bar->SetMenuItemUpdater(edit->GetMenuItemUpdater());
    ListenToWindow({u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE"});
    // Focusing edit first allows two checks: that the focus comes back after activation, and that
    // Exit is disabled through edit's answers.
    edit->SetFocus(true);
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    EXPECT_EQ(1, CountPopups()) << "only the opened title's";
    EXPECT_FALSE(help->GetBuiltPopupMenu());
    const RCPtr<LPopupMenu> popup = file->GetBuiltPopupMenu();
    ASSERT_TRUE(popup);
    EXPECT_EQ(LComboMenu::LookOpen, file->GetVisibleLookIndex());
    // File sits at x 0 and is 24 high, so the popup's top-left corner is at (0, 24).
    EXPECT_EQ((PointT<double>{0, 24}), WindowPosition(RCPtr<LControl>(popup.Get())));
    EXPECT_FALSE(popup->GetAutoDismiss());
    EXPECT_EQ(bar->GetMenuItemUpdater(), popup->GetMenuItemUpdater());
    // The popup posts to the root window's posting receiver, which is why the listener sees
    // nothing until IdlePass.
    EXPECT_EQ(harness.RootWindow()->GetPostingReceiver(), popup->GetNotificationTarget());
    ASSERT_EQ(7u, popup->GetItemCount());
    const char* labels[] = {"Send Program ", "Get Program ", "", "Open Program ", "Save Program ", "", "Exit"};
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(labels[i], RowText(popup, i)) << i;
    EXPECT_FALSE(popup->IsItemSelectable(6)) << "Exit disabled by the registered control";
    // The skin sizes the popup at 70, but it is expected to widen to fit its widest entry.
    EXPECT_GT(popup->GetRect().width, 70) << "as wide as its widest entry";

    // Row 3 is "Open Program ", whose id is LOAD_PRESET_FROM_FILE.
    harness.Click(RowCenter(file, 3));
    EXPECT_FALSE(file->IsDroppedDown()) << "the title heard the activation";
    EXPECT_EQ(LComboMenu::LookNormal, file->GetVisibleLookIndex());
    EXPECT_TRUE(edit->HasFocus());
    harness.IdlePass();
    EXPECT_EQ(std::vector<std::string>{"window:NID_MENU_FILE_LOAD_PRESET_FROM_FILE"}, delivered);
    // Reopening must reuse the popup made on the first open, leaving the count at 1.
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    EXPECT_EQ(popup, file->GetBuiltPopupMenu()) << "made once";
    EXPECT_EQ(1, CountPopups());
}

// Menus moved by an insertion and kept across a rebuild reach popups made only afterwards.
TEST_F(MainMenuTest, MenusMovedAndRebuiltBeforeTheirPopupsAreMadeStayWithTheirTitles)
{
    ASSERT_TRUE(bar && file && help);
    // Edit is inserted with Cut and Copy, and then Paste is added to the same descriptor. The
    // expected rows below leave Paste out.
    RCPtr<LMenuDescriptor> edits = LMenuDescriptor::Create();
    edits->InsertItem(0, u"Cut", u"NID_EDIT_CUT_REQ", true, false);
    edits->InsertItem(1, u"Copy", u"NID_EDIT_COPY_REQ", true, false);
    ASSERT_EQ(0, bar->InsertMenu(0, edits, u"Edit"));
    edits->InsertItem(2, u"Paste", u"NID_EDIT_PASTE_REQ", true, false);
    // Rebuilding from the bar's own descriptor replaces the titles with new ones whose popups are
    // not made yet, as the next line asserts.
    ASSERT_EQ(S_OK, bar->CreateFromDescriptor(bar->GetControlDescriptor()));
    ASSERT_EQ(0, CountPopups());

    const struct {
        const char16_t* name;
        std::vector<std::string> rows;
    } titles[] = {
        {u"Edit", {"Cut", "Copy"}},
        {u"File", {"Send Program ", "Get Program ", "", "Open Program ", "Save Program ", "", "Exit"}},
        {u"Help", {"About RKT4 Editor "}},
    };
    ASSERT_EQ(3, bar->CountMenuControls());
    for (int32_t i = 0; i < 3; ++i) {
        const RCPtr<LComboMenu> title = bar->GetMenuControlAt(i);
        EXPECT_EQ(String(titles[i].name), title->GetName()) << i;
        // Each title is opened with a click, its rows are read, and a second click on the title
        // closes it before the next title is tried.
        harness.Click(UIHarness::CenterOf(AsControl(title)));
        ASSERT_TRUE(title->IsDroppedDown()) << i;
        const RCPtr<LPopupMenu> popup = title->GetBuiltPopupMenu();
        std::vector<std::string> rows;
        for (uint32_t item = 0; item < popup->GetItemCount(); ++item)
            rows.push_back(RowText(popup, item));
        EXPECT_EQ(titles[i].rows, rows) << i;
        harness.Click(UIHarness::CenterOf(AsControl(title)));
    }
}

// Moving to a sibling while a menu is open makes and opens the sibling's popup; keys inside the open
// menu stay inside it, as the bar has no keys of its own between titles.
TEST_F(MainMenuTest, SwitchingFromAnOpenMenuMakesTheSiblingsPopup)
{
    ASSERT_TRUE(bar && file && help);
    // Runs twice: once with the menu opened by a click and the pointer hovering, and once with the
    // button held down from the press.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "dragged over" : "hovered");
        // A rebuild gives titles whose popups are not made yet.
        ASSERT_EQ(S_OK, bar->CreateFromDescriptor(bar->GetControlDescriptor()));
        // The rebuild replaced the titles, so the fixture's pointers are fetched again.
        file = bar->GetMenuControlAt(0);
        help = bar->GetMenuControlAt(1);
        ASSERT_EQ(0, CountPopups());
        if (held)
            harness.Press(UIHarness::CenterOf(AsControl(file)));
        else
            harness.Click(UIHarness::CenterOf(AsControl(file)));
        ASSERT_TRUE(file->IsDroppedDown());
        // Left and Right go to the open popup, so Help must still have no popup afterwards.
        harness.Key(UIHarness::VirtualKeyLeft);
        harness.Key(UIHarness::VirtualKeyRight);
        EXPECT_FALSE(help->GetBuiltPopupMenu()) << "the arrows do not leave the open menu";
        // Moving onto Help while File is open closes File's menu and builds and opens Help's menu.
        harness.Move(UIHarness::CenterOf(AsControl(help)));
        EXPECT_FALSE(file->IsDroppedDown());
        ASSERT_TRUE(help->IsDroppedDown());
        EXPECT_EQ(LComboMenu::LookOpen, help->GetVisibleLookIndex());
        EXPECT_TRUE(help->GetBuiltPopupMenu()->HasFocus());
        EXPECT_EQ(1u, help->GetBuiltPopupMenu()->GetItemCount());
        // With the button held, a release outside closes the menu. Otherwise a second click on
        // Help closes it.
        if (held)
            harness.Release({600, 400});
        else
            harness.Click(UIHarness::CenterOf(AsControl(help)));
        EXPECT_FALSE(help->IsDroppedDown());
    }
}

TEST_F(MainMenuTest, FindsTitlesByExactNameAndRefusesATakenOne)
{
    ASSERT_TRUE(bar && file && help);
    EXPECT_EQ(0, bar->FindMenuIndex(u"File"));
    EXPECT_EQ(1, bar->FindMenuIndex(u"Help"));
    // Names compare with case, and the template title cannot be found by its name.
    EXPECT_EQ(-1, bar->FindMenuIndex(u"file")) << "names compare with case";
    EXPECT_EQ(-1, bar->FindMenuIndex(u"templateMenu"));
    EXPECT_EQ(1, bar->FindMenuControlIndex(u"Help"));
    EXPECT_EQ(String(u"Help"), bar->GetMenuLabel(1));
    // Indexes past the last title, and negative indexes, give an empty label and a null title.
    EXPECT_EQ(String(), bar->GetMenuLabel(2));
    EXPECT_EQ(String(), bar->GetMenuLabel(-1));
    EXPECT_FALSE(bar->GetMenuControlAt(2));

    // A name already in use is refused with E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, bar->AddMenuControl(u"File"));
    // With two titles, index 3 is refused. The next test inserts at index 2, so the largest
    // accepted index equals the count.
    EXPECT_EQ(E_INVALIDARG, bar->InsertMenu(3, Testing::FileMenu(), u"Late"));
    // An unknown name to insert before is refused as well.
    EXPECT_EQ(E_INVALIDARG, bar->InsertMenuBefore(u"Nowhere", u"Edit", u"Edit", Testing::FileMenu()));
    EXPECT_EQ(2, bar->CountMenuControls()) << "the refusals added nothing";
}

TEST_F(MainMenuTest, InsertsATitleBetweenOthersKeepingEachMenuWithItsName)
{
    ASSERT_TRUE(bar && file && help);
    RCPtr<LMenuDescriptor> edits = LMenuDescriptor::Create();
    edits->InsertItem(0, u"Cut", u"NID_EDIT_CUT_REQ", true, false);
    edits->InsertItem(1, u"Copy", u"NID_EDIT_COPY_REQ", true, false);
    // InsertMenu returns the index where the new title landed.
    EXPECT_EQ(1, bar->InsertMenu(1, edits, u"Edit"));

    ASSERT_EQ(3, bar->CountMenuControls());
    const char16_t* names[] = {u"File", u"Edit", u"Help"};
    const uint32_t counts[] = {7, 2, 1};
    for (int32_t i = 0; i < 3; ++i) {
        const RCPtr<LComboMenu> title = bar->GetMenuControlAt(i);
        EXPECT_EQ(String(names[i]), title->GetName()) << i;
        EXPECT_EQ(String(names[i]), title->GetText()) << i;
        EXPECT_EQ(counts[i], LMainMenu::GetMenuDescriptorOf(title)->GetItemCount()) << i;
        if (i > 0) {
            const RectT<double>& before = bar->GetMenuControlAt(i - 1)->GetRect();
            // Each title starts at the previous title's right edge, so Help must have moved right
            // to make room for Edit.
            EXPECT_EQ(before.x + before.width, title->GetRect().x) << i;
        }
    }
    EXPECT_EQ(2, bar->FindMenuIndex(u"Help"));
    // An empty name to insert before appends the title at the end, index 3 here.
    EXPECT_EQ(3, bar->InsertMenuBefore(String(), u"Tools", u"Tools", edits)) << "an empty name appends";
}

TEST_F(MainMenuTest, TitleLooksFollowThePointerTheMenuAndTheEnabledState)
{
    ASSERT_TRUE(bar && file && help);
    EXPECT_EQ(LComboMenu::LookNormal, file->GetVisibleLookIndex());
    harness.Move(UIHarness::CenterOf(AsControl(file)));
    EXPECT_EQ(LComboMenu::LookHover, file->GetVisibleLookIndex());
    EXPECT_EQ(LComboMenu::LookNormal, help->GetVisibleLookIndex());

    harness.Click(UIHarness::CenterOf(AsControl(file)));
    EXPECT_TRUE(file->IsDroppedDown());
    EXPECT_EQ(LComboMenu::LookOpen, file->GetVisibleLookIndex());
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    // Clicking the open title closes its menu. The look goes back to hover, not normal, because
    // the pointer is still over the title.
    EXPECT_FALSE(file->IsDroppedDown()) << "a press on the open title closes its menu";
    EXPECT_EQ(LComboMenu::LookHover, file->GetVisibleLookIndex());
    harness.Move({600, 400});
    EXPECT_EQ(LComboMenu::LookNormal, file->GetVisibleLookIndex());

    // Disabling the bar shows every title in the disabled look, and a click then opens nothing.
    bar->SetEnabled(false);
    EXPECT_EQ(LComboMenu::LookDisabled, file->GetVisibleLookIndex());
    EXPECT_EQ(LComboMenu::LookDisabled, help->GetVisibleLookIndex());
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    EXPECT_FALSE(file->IsDroppedDown());
    bar->SetEnabled(true);
    // Re-enabling brings back the look that matches where the pointer is: hover for File, normal
    // for Help.
    EXPECT_EQ(LComboMenu::LookHover, file->GetVisibleLookIndex()) << "the pointer is still over it";
    EXPECT_EQ(LComboMenu::LookNormal, help->GetVisibleLookIndex());
}

TEST_F(MainMenuTest, APressOpensTheMenuBelowItsTitleAndHandsItTheDrag)
{
    ASSERT_TRUE(bar && file && help);
    // Fetched before the press. The press must then show this same popup.
    const RCPtr<LPopupMenu> popup = Popup(file);
    harness.Press(UIHarness::CenterOf(AsControl(file)));
    EXPECT_TRUE(file->IsDroppedDown());
    EXPECT_TRUE(popup->IsVisible(true));
    EXPECT_EQ((PointT<double>{0, 24}), WindowPosition(RCPtr<LControl>(popup.Get()))) << "just below the title";
    // After the press the popup is expected to hold CapturedBit, so it receives the rest of the
    // gesture while the button stays down.
    EXPECT_TRUE(popup->GetConditions() & CapturedBit) << "the held button now drags over the menu";
    EXPECT_TRUE(popup->HasFocus());
    harness.Release(UIHarness::CenterOf(AsControl(file)));
    // The release lands where the press was, on the title, so nothing is chosen and the menu stays
    // open.
    EXPECT_TRUE(file->IsDroppedDown()) << "a release on the title leaves the menu open";

    // Help's menu opens below Help.
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_FALSE(file->IsDroppedDown());
    harness.Click(UIHarness::CenterOf(AsControl(help)));
    EXPECT_TRUE(help->IsDroppedDown());
    // Help's popup lines up with Help's left edge, 24 below the bar's top, in the same way File's
    // lines up at x 0.
    EXPECT_EQ((PointT<double>{help->GetRect().x, 24}), WindowPosition(RCPtr<LControl>(Popup(help).Get())));
}

TEST_F(MainMenuTest, MovingAlongTheBarSwitchesOpenMenus)
{
    ASSERT_TRUE(bar && file && help);
    harness.Move(UIHarness::CenterOf(AsControl(help)));
    // Hovering alone switches menus only while one is already open.
    EXPECT_FALSE(help->IsDroppedDown()) << "hovering opens nothing while no menu is open";

    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    harness.Move(UIHarness::CenterOf(AsControl(help)));
    EXPECT_FALSE(file->IsDroppedDown());
    EXPECT_TRUE(help->IsDroppedDown());
    EXPECT_EQ(LComboMenu::LookOpen, help->GetVisibleLookIndex());
    EXPECT_EQ(LComboMenu::LookNormal, file->GetVisibleLookIndex());
    // The newly opened popup takes the focus, so keys reach it.
    EXPECT_TRUE(Popup(help)->HasFocus());

    harness.Move(UIHarness::CenterOf(AsControl(file)));
    EXPECT_TRUE(file->IsDroppedDown());
    EXPECT_FALSE(help->IsDroppedDown());
    EXPECT_EQ(LComboMenu::LookOpen, file->GetVisibleLookIndex());
    EXPECT_EQ(LComboMenu::LookNormal, help->GetVisibleLookIndex());
}

TEST_F(MainMenuTest, KeepsAMenuInsideTheWindowAndNeverLeftOfIt)
{
    ASSERT_TRUE(bar && file && help);
    // A long title, then a last one near the right edge: 80 + 1000, then 1080 + 40.
    RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, u"Entry", u"NID_TEST_ENTRY", true, false);
    // A title of 100 W characters, which the comment above puts at 1000 pixels wide, pushes the
    // last title to x 1080.
    ASSERT_EQ(2, bar->InsertMenu(2, menu, String(std::u16string(100, u'W').c_str())));
    ASSERT_EQ(3, bar->InsertMenu(3, menu, u"Last"));
    const RCPtr<LComboMenu> far = bar->GetMenuControlAt(3);
    ASSERT_TRUE(far);
    const RCPtr<LPopupMenu> popup = Popup(far);
    const double titleX = far->GetRect().x;
    ASSERT_EQ(1080, titleX);

    // Rewrites the popup's size placement to a fixed width of its own, then opens the title, reads
    // the width actually shown and the popup's x in the window, and closes the title again. The
    // shown width can exceed the requested one because the popup widens to fit its entries, so the
    // checks below use the shown width.
    const auto openAndPlace = [&](double width) {
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        popup->GetLayout()->GetPlacement(0, position, size);
        size.kind = ReferenceSelf;
        size.abs = width;
        popup->SetPlacement(0, position, size);
        harness.Click(UIHarness::CenterOf(AsControl(far)));
        EXPECT_TRUE(far->IsDroppedDown());
        const double shown = popup->GetRect().width;
        const double x = WindowPosition(RCPtr<LControl>(popup.Get())).x;
        harness.Click(UIHarness::CenterOf(AsControl(far)));
        EXPECT_FALSE(far->IsDroppedDown());
        return std::pair{shown, x};
    };

    // A 15-pixel request: 1080 plus the shown width stays within 1200, so the popup keeps the
    // title's x.
    const auto [narrow, narrowX] = openAndPlace(15);
    ASSERT_LE(narrow + titleX, 1200) << "the case needs a menu with room to its right";
    EXPECT_EQ(titleX, narrowX) << "room enough: at the skin's place";
    // A 300-pixel request: 1080 + 300 = 1380 passes 1200, so the popup moves left to 1200 − 300 =
    // 900.
    const auto [wider, widerX] = openAndPlace(300);
    ASSERT_GT(wider + titleX, 1200) << "the case needs a menu that would pass the right edge";
    EXPECT_EQ(1200 - wider, widerX) << "moved left so that its right edge meets the window's";
    // A 1500-pixel request: 1200 − 1500 would be −300, so the x is held at 0 instead.
    const auto [widest, widestX] = openAndPlace(1500);
    ASSERT_GT(widest, 1200);
    EXPECT_EQ(0, widestX) << "a menu wider than the window starts at its left edge";
}

// The menu of a title near the right edge opens moved left; the press it takes over must be where the
// pointer is over the moved menu, or the first small move would already be a drag from far away.
TEST_F(MainMenuTest, APressOnATitleWhoseMenuMovedLeftDragsFromThePointer)
{
    ASSERT_TRUE(bar && file && help);
    RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, u"Entry", u"NID_TEST_ENTRY", true, false);
    menu->InsertItem(1, u"Other", u"NID_TEST_OTHER", true, false);
    // The same layout as the previous test: the last title at 1080 and a popup of 300 pixels,
    // which has to move left.
    ASSERT_EQ(2, bar->InsertMenu(2, menu, String(std::u16string(100, u'W').c_str())));
    ASSERT_EQ(3, bar->InsertMenu(3, menu, u"Last"));
    const RCPtr<LComboMenu> far = bar->GetMenuControlAt(3);
    const RCPtr<LPopupMenu> popup = Popup(far);
    ListenToWindow({u"NID_TEST_ENTRY", u"NID_TEST_OTHER"});
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    popup->GetLayout()->GetPlacement(0, position, size);
    size.kind = ReferenceSelf;
    size.abs = 300;
    popup->SetPlacement(0, position, size);

    const PointT<int32_t> press = UIHarness::CenterOf(AsControl(far));
    harness.Press(press);
    ASSERT_TRUE(far->IsDroppedDown());
    const PointT<double> at = WindowPosition(RCPtr<LControl>(popup.Get()));
    ASSERT_LT(at.x, far->GetRect().x) << "the case needs a menu moved left of its title";
    // The stored press point is relative to the moved popup. If the popup is shown 300 wide at x
    // 900, a press at the title's centre (1100, 12) is stored as (200, −12).
    EXPECT_EQ((PointT<double>{press.x - at.x, press.y - at.y}), far->GetPressPoint());
    EXPECT_TRUE(popup->GetConditions() & CapturedBit);
    // A one-pixel move must stay below the drag threshold, because the press point was stored
    // relative to where the popup now is.
    harness.Move({press.x + 1, press.y});
    EXPECT_FALSE(popup->GetConditions() & LeftDragBit) << "a one-pixel move is no drag";

    const PointT<int32_t> other = RowCenter(far, 1);
    // Moves from three pixels above row 1 onto its centre and releases there, choosing Other in a
    // single gesture.
    harness.Move({other.x, other.y - 3});
    harness.Move(other);
    harness.Release(other);
    EXPECT_FALSE(far->IsDroppedDown());
    harness.IdlePass();
    EXPECT_EQ(std::vector<std::string>{"window:NID_TEST_OTHER"}, delivered);
}

TEST_F(MainMenuTest, RemembersTheFocusThatTheMenuTook)
{
    ASSERT_TRUE(bar && file && edit);
    edit->SetFocus(true);
    ASSERT_TRUE(edit->HasFocus());
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    EXPECT_FALSE(edit->HasFocus());
    // The bar remembers the control that had the focus before the menu took it. The popup's focus
    // scope is expected to report that same control.
    EXPECT_EQ(RCPtr<LControl>(edit.Get()), bar->GetFocusReturnControl());
    EXPECT_EQ(RCPtr<LControl>(edit.Get()), Popup(file)->GetFocusScope()) << "edit commands from a menu reach it";

    // Switching between the bar's own menus keeps it.
    harness.Move(UIHarness::CenterOf(AsControl(help)));
    EXPECT_EQ(RCPtr<LControl>(edit.Get()), bar->GetFocusReturnControl());

    // The focus leaving the bar closes the open menu.
    harness.Click(UIHarness::CenterOf(harness.Find(u"other")));
    EXPECT_FALSE(help->IsDroppedDown());
    EXPECT_FALSE(file->IsDroppedDown());
}

// A menu closed without an activation gives the focus back as an activation does, so that the keys
// go where they went before; a focus another control took stays there, and a control that left the
// window is not given it.
TEST_F(MainMenuTest, AMenuClosedWithoutAnActivationGivesTheFocusBack)
{
    ASSERT_TRUE(bar && file && edit);
    const PointT<int32_t> title = UIHarness::CenterOf(AsControl(file));
    const struct {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"a release outside", [&] { harness.Press(title); harness.Release({600, 400}); }},
        {"a second press on its title", [&] { harness.Click(title); harness.Click(title); }},
    };
    for (const auto& k : cases) {
        edit->SetFocus(true);
        k.close();
        EXPECT_FALSE(file->IsDroppedDown()) << k.what;
        EXPECT_TRUE(edit->HasFocus()) << k.what;
        // Moves the pointer away so the look can be checked as normal rather than hover.
        harness.Move({600, 400});
        EXPECT_EQ(LComboMenu::LookNormal, file->GetVisibleLookIndex()) << k.what;
    }

    // A press elsewhere takes the focus away, and it stays away.
    edit->SetFocus(true);
    harness.Click(title);
    ASSERT_TRUE(file->IsDroppedDown());
    // A press on another control gives that control the focus. Closing the menu must not then hand
    // the focus back to edit.
    harness.Click(UIHarness::CenterOf(harness.Find(u"other")));
    EXPECT_FALSE(file->IsDroppedDown());
    EXPECT_FALSE(edit->HasFocus());
    EXPECT_TRUE(harness.Find(u"other")->HasFocus());
    edit->SetFocus(true);
    // Setting the focus directly afterwards still works, so the closed menu holds nothing back.
    EXPECT_TRUE(edit->HasFocus()) << "no control holds the focus behind the window's back";

    // Opening the menu remembers edit. Edit is then closed while the menu is open, and the menu is
    // closed after it.
    harness.Click(title);
    ASSERT_EQ(RCPtr<LControl>(edit.Get()), bar->GetFocusReturnControl());
    edit->Close();
    harness.Click(title);
    EXPECT_FALSE(file->IsDroppedDown());
    EXPECT_FALSE(edit->HasFocus());
    // The focus may end up on no control, but any control that holds it must belong to this
    // window.
    const RCPtr<LControl> focus = harness.RootWindow()->GetFocusControl();
    EXPECT_TRUE(!focus || focus->GetRootWindow() == harness.RootWindow()) << "the focus stays in the window";
}

// Escape leaves a sub-menu first, then closes the title's menu and gives the focus back, choosing nothing.
TEST_F(MainMenuTest, EscapeClosesTheMenuALevelAtATimeAndGivesTheFocusBack)
{
    ASSERT_TRUE(bar && file && edit);
    ListenToWindow({u"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE"});
    edit->SetFocus(true);
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    // Moves the pointer away so that the keys, not hovering, choose the row.
    harness.Move({600, 400});
    // Down selects the first row, "Send Program ", and Right opens its sub-menu.
    harness.Key(UIHarness::VirtualKeyDown);
    harness.Key(UIHarness::VirtualKeyRight);
    ASSERT_TRUE(Popup(file)->GetOpenSubmenu());

    // 0x1B is the Escape key code. The first Escape only closes the sub-menu.
    harness.Key(0x1B);
    harness.RunIdle();
    EXPECT_TRUE(file->IsDroppedDown());
    EXPECT_FALSE(Popup(file)->GetOpenSubmenu());
    harness.Key(0x1B);
    harness.RunIdle();
    EXPECT_FALSE(file->IsDroppedDown());
    EXPECT_EQ(LComboMenu::LookNormal, file->GetVisibleLookIndex());
    EXPECT_TRUE(edit->HasFocus());
    // Closing with Escape posts nothing, so no id reaches the listener.
    EXPECT_TRUE(delivered.empty());

    harness.Click(UIHarness::CenterOf(AsControl(file)));
    EXPECT_TRUE(file->IsDroppedDown()) << "one click opens it again";
}

TEST_F(MainMenuTest, ForwardsEntryStatesToTheRegisteredControl)
{
    ASSERT_TRUE(bar && edit);
    const RCPtr<LMenuDescriptor> menu = Testing::FileMenu();
    LMenuItemInfo info;
    // Without an updater the bar does not handle the request, and returns S_FALSE.
    EXPECT_EQ(S_FALSE, bar->GetMenuItemState(menu, 6, u"NID_MENU_FILE_EXIT_REQ", info)) << "no updater: not handled";

    const RCPtr<LMenuItemUpdater>& updater = edit->GetMenuItemUpdater();
    EXPECT_EQ(S_OK, bar->SetMenuItemUpdater(updater));
    // Setting the same updater again returns S_FALSE and changes nothing.
    EXPECT_EQ(S_FALSE, bar->SetMenuItemUpdater(updater)) << "already that one";
    info.enabled = true;
    EXPECT_EQ(S_OK, bar->GetMenuItemState(menu, 6, u"NID_MENU_FILE_EXIT_REQ", info));
    EXPECT_FALSE(info.enabled);
    // The edit control's S_FALSE for a command other than Exit passes through the bar unchanged.
    EXPECT_EQ(S_FALSE, bar->GetMenuItemState(menu, 3, u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE", info))
        << "the control's own answer";
    EXPECT_EQ((std::vector<std::string>{"NID_MENU_FILE_EXIT_REQ", "NID_MENU_FILE_LOAD_PRESET_FROM_FILE"}), edit->asked);

    // The bar's popups ask the bar through its own updater whenever they are shown.
    EXPECT_EQ(bar->GetMenuItemUpdater(), Popup(file)->GetMenuItemUpdater());
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    EXPECT_FALSE(Popup(file)->IsItemSelectable(6)) << "Exit disabled by the registered control";
    EXPECT_TRUE(Popup(file)->IsItemSelectable(3));
    harness.Click(UIHarness::CenterOf(AsControl(file)));

    // The bar's own updater would ask the bar again without end.
    EXPECT_EQ(S_OK, bar->SetMenuItemUpdater(bar->GetMenuItemUpdater()));
    EXPECT_EQ(S_FALSE, bar->GetMenuItemState(menu, 6, u"NID_MENU_FILE_EXIT_REQ", info));

    // An updater detached from its control makes the bar fail the request with E_FAIL.
    const RCPtr<LMenuItemUpdater> detached = LMenuItemUpdater::Create(RCPtr<LControl>(edit.Get()));
    detached->Detach();
    bar->SetMenuItemUpdater(detached);
    EXPECT_EQ(E_FAIL, bar->GetMenuItemState(menu, 6, u"NID_MENU_FILE_EXIT_REQ", info));
}

TEST_F(MainMenuTest, WithoutAnUpdaterAShownMenuKeepsItsEntriesFlags)
{
    ASSERT_TRUE(bar && file);
    RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    // The two flags after the id are enabled, then checked, as the expected arrays below show.
    // Item 2, for example, is disabled but checked.
    menu->InsertItem(0, u"Checked", u"NID_TEST_CHECKED", true, true);
    menu->InsertItem(1, u"Disabled", u"NID_TEST_DISABLED", false, false);
    menu->InsertItem(2, u"Both", u"NID_TEST_BOTH", false, true);
    menu->InsertItem(3, u"Plain", u"NID_TEST_PLAIN", true, false);
    ASSERT_EQ(2, bar->InsertMenu(2, menu, u"Flags"));
    const RCPtr<LComboMenu> flags = bar->GetMenuControlAt(2);
    // Opens the menu twice to check that showing it a second time keeps the same flags.
    for (int pass = 0; pass < 2; ++pass) {
        harness.Click(UIHarness::CenterOf(AsControl(flags)));
        ASSERT_TRUE(flags->IsDroppedDown()) << pass;
        const RCPtr<LPopupMenu> popup = Popup(flags);
        const bool selectable[] = {true, false, false, true};
        const bool checked[] = {true, false, true, false};
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(selectable[i], popup->IsItemSelectable(i)) << pass << " " << i;
            EXPECT_EQ(checked[i], popup->IsItemChecked(i)) << pass << " " << i;
        }
        harness.Click(UIHarness::CenterOf(AsControl(flags)));
        ASSERT_FALSE(flags->IsDroppedDown()) << pass;
    }
}

TEST_F(MainMenuTest, ActivationPostsTheEntryIdDeliveredAtTheNextIdlePassAfterTheFocusReturned)
{
    ASSERT_TRUE(bar && file && edit);
    // No updater is set in this test, so Exit is enabled and clicking it activates it.
    ListenToWindow({u"NID_MENU_FILE_EXIT_REQ"});
    edit->SetFocus(true);
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    ASSERT_EQ(7u, Popup(file)->GetItemCount());

    harness.Click(RowCenter(file, 6));
    EXPECT_FALSE(file->IsDroppedDown()) << "activation hides the menu";
    EXPECT_EQ(LComboMenu::LookNormal, file->GetVisibleLookIndex());
    EXPECT_TRUE(edit->HasFocus()) << "the focus went back where it was";
    // Activation posts the id instead of sending it, so nothing has arrived by the time the click
    // returns.
    EXPECT_EQ(std::vector<std::string>{}, delivered) << "posted, not delivered yet";

    harness.IdlePass();
    EXPECT_EQ(std::vector<std::string>{"window:NID_MENU_FILE_EXIT_REQ"}, delivered);
    // The one delivery found edit already focused, so the focus came back before the id arrived.
    EXPECT_EQ(std::vector<bool>{true}, focusAtDelivery);
    // The payload identifies the activated entry: its index, 6, and the seven-entry menu it
    // belongs to.
    const auto* param = dynamic_cast<const LMenuActivationParam*>(lastPayload.Get());
    ASSERT_TRUE(param);
    EXPECT_EQ(6, param->index);
    ASSERT_TRUE(param->menu);
    EXPECT_EQ(7u, param->menu->GetItemCount());
}

TEST_F(MainMenuTest, PressDragAndReleaseChoosesAnEntryInOneGesture)
{
    ASSERT_TRUE(bar && file && help);
    ListenToWindow({u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE", u"NID_MENU_HELP_ABOUT_REQ"});
    harness.Press(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    const PointT<int32_t> open = RowCenter(file, 3);
    // Approaches row 3 from three pixels above and releases on it, while still holding the press
    // made on the title.
    harness.Move({open.x, open.y - 3});
    harness.Move(open);
    harness.Release(open);
    EXPECT_FALSE(file->IsDroppedDown());
    harness.IdlePass();
    EXPECT_EQ(std::vector<std::string>{"window:NID_MENU_FILE_LOAD_PRESET_FROM_FILE"}, delivered);
}

TEST_F(MainMenuTest, APressDraggedOntoAnotherTitleChoosesFromItsMenu)
{
    ASSERT_TRUE(bar && file && help);
    ListenToWindow({u"NID_MENU_HELP_ABOUT_REQ"});
    harness.Press(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    // The held press moves onto Help, which switches the open menu. The release on Help's only
    // entry then chooses About.
    harness.Move(UIHarness::CenterOf(AsControl(help)));
    EXPECT_FALSE(file->IsDroppedDown());
    EXPECT_TRUE(help->IsDroppedDown());
    EXPECT_EQ(LComboMenu::LookOpen, help->GetVisibleLookIndex());
    const PointT<int32_t> about = RowCenter(help, 0);
    harness.Move({about.x, about.y - 3});
    harness.Move(about);
    harness.Release(about);
    EXPECT_FALSE(help->IsDroppedDown());
    harness.IdlePass();
    EXPECT_EQ(std::vector<std::string>{"window:NID_MENU_HELP_ABOUT_REQ"}, delivered);
}

TEST_F(MainMenuTest, RestingOnAnEntryOpensItsSubMenuWhereAClickPostsTheEntry)
{
    ASSERT_TRUE(bar && file);
    ListenToWindow({u"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE"});
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    harness.Move(RowCenter(file, 0));
    // One millisecond past the hover delay, the next idle pass opens row 0's sub-menu.
    harness.AdvanceClock(LPopupMenu::HoverDelayMs + 1);
    harness.IdlePass();
    const RCPtr<LPopupMenu> submenu = Popup(file)->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    EXPECT_FALSE(submenu->GetAutoDismiss()) << "a title's sub-menus stay until their title closes them";
    // Item 2 of the sub-menu posts SEND_PRESET2.
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(submenu->GetItemControl(2).Get())));
    harness.IdlePass();
    EXPECT_EQ(std::vector<std::string>{"window:NID_MENU_FILE_SEND_PRESET2_TO_DEVICE"}, delivered);
}

TEST_F(MainMenuTest, ChoosingAnEntryWithASubMenuDeliversNothing)
{
    ASSERT_TRUE(bar && file);
    // Listens both for the sub-menu's entry ids and for the group ids of "Send Program ", so a
    // post of any of them would show up in delivered.
    ListenToWindow({u"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", u"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE",
                    u"MENU_FILE_SEND_PRESET_TO_DEVICE.", u"MENU_FILE_SEND_PRESET_TO_DEVICE"});
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    harness.Click(RowCenter(file, 0));
    harness.RunIdle();
    EXPECT_EQ(std::vector<std::string>{}, delivered);
}

TEST_F(MainMenuTest, ARebuildKeepsTheTitlesAndDropsTheTemplateAgain)
{
    ASSERT_TRUE(bar && file && help);
    const RectT<double> helpRect = help->GetRect();
    // A rebuild must again use up the template title, and must produce titles with the same names,
    // text, menus and places.
    EXPECT_EQ(S_OK, bar->CreateFromDescriptor(bar->GetControlDescriptor()));
    EXPECT_FALSE(bar->FindChild(u"templateMenu"));
    ASSERT_EQ(2, bar->CountMenuControls());
    EXPECT_EQ(0, bar->GetStaticMenuCount());
    const RCPtr<LComboMenu> newFile = bar->GetMenuControlAt(0);
    const RCPtr<LComboMenu> newHelp = bar->GetMenuControlAt(1);
    EXPECT_EQ(String(u"File"), newFile->GetText());
    EXPECT_EQ(String(u"Help"), newHelp->GetName());
    EXPECT_EQ(helpRect, newHelp->GetRect());
    EXPECT_EQ(7u, LMainMenu::GetMenuDescriptorOf(newFile)->GetItemCount());
    harness.Click(UIHarness::CenterOf(AsControl(newHelp)));
    EXPECT_TRUE(newHelp->IsDroppedDown());
}

// A listener of the menu's activation that rebuilds the bar closes the title under the activation
// while its menu holds the capture: the pointer and the focus must still work afterwards.
TEST_F(MainMenuTest, ARebuildFromTheActivationLeavesASoundBar)
{
    ASSERT_TRUE(bar && file && edit);
    edit->SetFocus(true);
    harness.Click(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    // Writes into the same delivered vector as the window listeners. The counter limits the
    // rebuild to the first activation notice.
    RCPtr<test::RecordingClient> rebuilder(new test::RecordingClient("rebuild", &delivered));
    int rebuilds = 0;
    rebuilder->action = [this, &rebuilds](test::RecordingClient&, const RCPtr<LNotificationDistributor>&,
                                          const RCPtr<LNotification>&) {
        if (rebuilds++ == 0)
            bar->CreateFromDescriptor(bar->GetControlDescriptor());
    };
    // Listens on File's popup for its own activation notice, which fires while that popup still
    // holds the capture.
    rebuilder->Register(RCPtr<LNotificationDistributor>(Popup(file).Get()), u"NID_ITEM_ACTIVATED", 0);
    const RCPtr<LPopupMenu> oldPopup = Popup(file);
    harness.Click(RowCenter(file, 3));
    harness.RunIdle();
    rebuilder->UnregisterAll();
    EXPECT_LE(1, rebuilds);
    EXPECT_EQ(2, bar->CountMenuControls());
    const RCPtr<LControl> capture = harness.RootWindow()->GetCaptureControl();
    // Any control that still holds the capture must remain attached to a window.
    EXPECT_FALSE(capture && !capture->GetRootWindow()) << "the window's capture stays with the closed menu";
    EXPECT_FALSE(oldPopup->IsVisible(true));
    const RCPtr<LControl> focus = harness.RootWindow()->GetFocusControl();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->IsVisible(true));
    EXPECT_EQ(harness.RootWindow().Get(), focus->GetRootWindow().Get());
    // A fresh click on the rebuilt File title must still open its menu.
    harness.Click(UIHarness::CenterOf(AsControl(bar->GetMenuControlAt(0))));
    EXPECT_TRUE(bar->GetMenuControlAt(0)->IsDroppedDown()) << "the pointer still goes to the closed menu";
}

// The same with a rebuild while a press on a title is held, the menu holding the capture.
TEST_F(MainMenuTest, ARebuildUnderAHeldPressLeavesThePointerWorking)
{
    ASSERT_TRUE(bar && file);
    harness.Press(UIHarness::CenterOf(AsControl(file)));
    ASSERT_TRUE(file->IsDroppedDown());
    // Rebuilds while the press on File is still held, so the release lands after the titles have
    // been replaced.
    bar->CreateFromDescriptor(bar->GetControlDescriptor());
    harness.Release({600, 400});
    const RCPtr<LControl> capture = harness.RootWindow()->GetCaptureControl();
    EXPECT_FALSE(capture && !capture->GetRootWindow()) << "the window's capture stays with the closed menu";
    harness.Click(UIHarness::CenterOf(AsControl(bar->GetMenuControlAt(1))));
    EXPECT_TRUE(bar->GetMenuControlAt(1)->IsDroppedDown()) << "the pointer still goes to the closed menu";
}

// Inserting shifts the names up one title; a title already named like a shifted name followed by
// "_" must not end up with two titles of one name.
TEST_F(MainMenuTest, InsertingBeforeATitleWhoseNameEndsInUnderscoreKeepsTheNames)
{
    ASSERT_TRUE(bar && file && help);
    RCPtr<LMenuDescriptor> one = LMenuDescriptor::Create();
    one->InsertItem(0, u"One", u"NID_ONE", true, false);
    // Adds "File_" at the end first, so that the insertion at 0 shifts names past a title whose
    // name already ends in "_".
    ASSERT_EQ(2, bar->InsertMenu(2, one, u"File_"));
    RCPtr<LMenuDescriptor> edits = LMenuDescriptor::Create();
    edits->InsertItem(0, u"Cut", u"NID_EDIT_CUT_REQ", true, false);
    edits->InsertItem(1, u"Copy", u"NID_EDIT_COPY_REQ", true, false);
    EXPECT_EQ(0, bar->InsertMenu(0, edits, u"Edit"));
    ASSERT_EQ(4, bar->CountMenuControls());
    const char16_t* names[] = {u"Edit", u"File", u"Help", u"File_"};
    const uint32_t counts[] = {2, 7, 1, 1};
    for (int32_t i = 0; i < 4; ++i) {
        const RCPtr<LComboMenu> title = bar->GetMenuControlAt(i);
        EXPECT_EQ(String(names[i]), title->GetName()) << i;
        EXPECT_EQ(String(names[i]), title->GetText()) << i;
        EXPECT_EQ(counts[i], LMainMenu::GetMenuDescriptorOf(title)->GetItemCount()) << i;
        // Each name must be found only at its own index, which rules out two titles sharing one
        // name.
        EXPECT_EQ(i, bar->FindMenuIndex(names[i])) << i;
    }
}

// Bars over other string tables: the labels and menu groups must pair up one to one.
struct LabelCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    int32_t titles;
};

class MainMenuLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MainMenuLabelTest, MakesOneTitlePerLabelOnlyWhenTheCountsMatch)
{
    const LabelCase& param = GetParam();
    UIHarness harness;
    AddBarLooks(harness);
    Testing::AddMenuLooks(harness);
    Testing::AddControlsSkin(harness, BarXml("bar"));
    // Only the given entries go into the table, keyed by the bar's path in the same way
    // AddMainMenuStrings keys it.
    std::string document =
        R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" /><StringTable ID="Harness.Panel|bar">)";
    for (const auto& [id, text] : param.entries)
        document += R"(<String ID=")" + id + R"("><Locale LCID="0x0009">)" + text + "</Locale></String>";
    document += "</StringTable></Varquen_StringTable_Definitions>";
    harness.Factory().ParseStringTables(std::span<const char>(document.data(), document.size()), {}, 0x0409);
    harness.Build(u"controls");
    const RCPtr<LMainMenu> bar = harness.Find<LMainMenu>(u"bar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(param.titles, bar->CountMenuControls());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MainMenuLabelTest,
    ::testing::Values(
        LabelCase{"GapMakesThreeLabels",
                  {{"MENU_LABEL.00", "File"}, {"MENU_LABEL.02", "Help"}, {"CONTEXT_MENU0.00.NID_A", "A"},
                   {"CONTEXT_MENU1.00.NID_B", "B"}},
                  0},
        LabelCase{"GapFilledByThreeGroups",
                  {{"MENU_LABEL.00", "File"}, {"MENU_LABEL.02", "Help"}, {"CONTEXT_MENU0.00.NID_A", "A"},
                   {"CONTEXT_MENU1.00.NID_B", "B"}, {"CONTEXT_MENU2.00.NID_C", "C"}},
                  3},
        LabelCase{"HugeIndexSkipped",
                  {{"MENU_LABEL.00", "File"}, {"MENU_LABEL.2000000000", "Huge"}, {"CONTEXT_MENU0.00.NID_A", "A"}},
                  1},
        LabelCase{"NegativeIndexSkipped",
                  {{"MENU_LABEL.-1", "Minus"}, {"MENU_LABEL.0", "File"}, {"CONTEXT_MENU0.00.NID_A", "A"}},
                  1},
        LabelCase{"NoLabels", {{"CONTEXT_MENU0.00.NID_A", "A"}}, 0},
        LabelCase{"NoMenus", {{"MENU_LABEL.00", "File"}}, 0},
        // A label that repeats another loses its own title; the menus after it keep theirs.
        LabelCase{"RepeatedLabelKeepsLaterMenus",
                  {{"MENU_LABEL.00", "File"}, {"MENU_LABEL.01", "File"}, {"MENU_LABEL.02", "Help"},
                   {"CONTEXT_MENU0.00.NID_A", "A"}, {"CONTEXT_MENU1.00.NID_B", "B"}, {"CONTEXT_MENU2.00.NID_C", "C"}},
                  2}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// Incremented by each CountedMainMenu destructor. Tests reset it before the window whose bar they
// count.
int freedBars = 0;

class CountedMainMenu : public LMainMenu {
public:
    using LMainMenu::LMainMenu;
    ~CountedMainMenu() override { ++freedBars; }
};

// Every popup of the bar holds the bar's updater, which holds the bar. A window frees its tree only
// by dropping it, as the platform window does: the bar must go with it.
TEST(MainMenuLifetimeTest, ATreeFreedThroughItsWindowAloneFreesTheBar)
{
    UIHarness harness;
    AddBarLooks(harness);
    Testing::AddMenuLooks(harness);
    harness.RegisterControlClass(u"Test.CountedMainMenu", &LControl::Create<CountedMainMenu>);
    std::string barXml = BarXml("mainMenu");
    // Swaps the bar's class for the counting subclass, so that freeing the bar can be observed.
    barXml.replace(barXml.find("Framework.MainMenu"), std::string_view("Framework.MainMenu").size(),
                   "Test.CountedMainMenu");
    Testing::AddControlsSkin(harness, barXml + Testing::SubControl("edit", "Test.StateControl", 100, 300, 100, 20,
                                                                   "Harness.Plain"));
    harness.RegisterControlClass(u"Test.StateControl", &LControl::Create<StateControl>);
    Testing::AddMainMenuStrings(harness, "Harness.Panel|mainMenu");
    ASSERT_TRUE(harness.Build(u"controls"));
    // Reset after Build, so that only bars freed from here on are counted. The harness's own built
    // tree keeps its bar.
    freedBars = 0;

    Testing::FakeWindowOSServices services;
    RCPtr<LRootWindow> window = LRootWindow::Create({}, &services);
    {
        RCPtr<LControl> root;
        harness.Factory().CreateTopLevelControl(root, String(u"controls"), window.Get());
        ASSERT_TRUE(root);
        window->SetRootControl(root);
        RCPtrArray<LControl> controls;
        root->GetDescendants(controls);
        RCPtr<LMainMenu> bar;
        RCPtr<LControl> edit;
        for (uint32_t i = 0; i < controls.GetCount(); ++i) {
            if (auto* found = dynamic_cast<LMainMenu*>(controls.GetAt(i).Get()))
                bar = RCPtr<LMainMenu>(found);
            if (controls.GetAt(i)->GetName() == String(u"edit"))
                edit = controls.GetAt(i);
        }
        ASSERT_TRUE(bar && edit);
        ASSERT_EQ(2, bar->CountMenuControls());
        // Both the bar's own updater and another control's, whose control holds its own.
        bar->SetMenuItemUpdater(edit->GetMenuItemUpdater());
        // Opening each title after setting a different updater leaves one popup holding edit's
        // updater and one holding the bar's own.
        bar->GetMenuControlAt(0)->SetDroppedDown(true);
        bar->SetMenuItemUpdater(bar->GetMenuItemUpdater());
        bar->GetMenuControlAt(1)->SetDroppedDown(true);
        ASSERT_EQ(bar->GetMenuItemUpdater(), LMainMenu::GetPopupMenu(bar->GetMenuControlAt(1))->GetMenuItemUpdater());
    }
    // Releases the window's cyclic references and drops the window. Exactly one bar must have been
    // destroyed.
    window->ReleaseCyclicReferences();
    window.Release();
    EXPECT_EQ(1, freedBars) << "the bar outlived its window";

    // Titles whose popups were never made keep the bar's updater and the window's receiver for them
    // instead; a window dropped without the release frees its tree by its own cycle count.
    const struct {
        const char* what;
        bool openMenus;
        bool releaseWindow;
    } cases[] = {
        {"no popups, window released", false, true},
        {"no popups, window dropped", false, false},
        {"popups made, window dropped", true, false},
    };
    // Each case builds a new tree in a new window and checks that dropping the window frees
    // exactly one bar, with or without made popups and with or without releasing the cyclic
    // references first.
    for (const auto& k : cases) {
        freedBars = 0;
        window = LRootWindow::Create({}, &services);
        {
            RCPtr<LControl> root;
            harness.Factory().CreateTopLevelControl(root, String(u"controls"), window.Get());
            ASSERT_TRUE(root) << k.what;
            window->SetRootControl(root);
            if (k.openMenus) {
                RCPtrArray<LControl> controls;
                root->GetDescendants(controls);
                for (uint32_t i = 0; i < controls.GetCount(); ++i)
                    if (auto* title = dynamic_cast<LComboMenu*>(controls.GetAt(i).Get()))
                        ASSERT_TRUE(LMainMenu::GetPopupMenu(RCPtr<LComboMenu>(title))) << k.what;
            }
        }
        if (k.releaseWindow)
            window->ReleaseCyclicReferences();
        window.Release();
        EXPECT_EQ(1, freedBars) << k.what << ": the bar outlived its window";
    }
}

TEST(ComboMenuTest, ATitleWithoutItsMenuRefusesToInitializeAndNeverOpens)
{
    UIHarness harness;
    AddBarLooks(harness);
    Testing::AddMenuLooks(harness);
    Testing::AddControlsSkin(harness, TitleXml("bare", false));
    harness.Build(u"controls");
    const RCPtr<LComboMenu> bare = harness.Find<LComboMenu>(u"bare");
    ASSERT_TRUE(bare);
    // Without a popup sub-control, Initialize returns E_FAIL, and a click then leaves the title
    // closed.
    EXPECT_EQ(E_FAIL, bare->Initialize());
    harness.Click(UIHarness::CenterOf(RCPtr<LControl>(bare.Get())));
    EXPECT_FALSE(bare->IsDroppedDown());
    // SetDroppedDown still returns S_OK. Only its return value is checked here.
    EXPECT_EQ(S_OK, bare->SetDroppedDown(true));
}

} // namespace
} // namespace VQ
