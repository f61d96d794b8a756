/*
 * Tests a popup menu control that shows menu descriptors as rows: the row layout, separators and
 * sub-menu marks, widths, shortcut labels taken from hot-key maps, entry states asked from the
 * target's updater, and activations delivered to a notification target. The fixture registers two
 * test control classes, parses extra string tables, builds a skin and binds application hot keys,
 * and only then builds the controls and looks up the host and its popup. PopupTestHost records
 * each command that arrives without a sender and answers entry states from a list the test fills.
 * A parameterized suite checks where the focus lands after activation when the bar's return
 * control has left the window, and a second fixture checks popups whose vertical bar scrolls the
 * rows.
 */
#include "vqframework/controls/PopupMenu.h"

#include "tests/vqframework/controls/MenuTestSupport.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/Look.h"
#include "vqframework/controlbase/VisualPartDescriptor.h"
#include "vqframework/graphics/MeasurementRenderer.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/MainMenu.h"
#include "vqframework/controls/MenuListBoxItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace VQ {
namespace {

using Testing::UIHarness;
using String = LMenuDescriptor::String;

// "label|id|help" of each entry, "-" for a separator, sub-items in brackets after their entry.
std::string DescribeMenu(const LMenuDescriptor& menu)
{
    // Entries are joined with ", " and a sub-menu's entries are nested in brackets, so the whole
    // tree fits in one string that a test can compare; an entry labelled "Exit" with id "NID_X"
    // and no help text gives "Exit|NID_X|".
    std::string out;
    for (uint32_t i = 0; i < menu.GetItemCount(); ++i) {
        const LMenuItemDescriptor& entry = *menu.GetItem(i);
        if (!out.empty())
            out += ", ";
        if (entry.IsSeparator()) {
            out += "-";
            continue;
        }
        // An empty id or help text still leaves its "|", which is why the expected strings show
        // "||" for the sub-menu parents, which have no command id, and a trailing "|" for entries
        // without help.
        out += std::string(entry.GetLabel().ToUTF8().GetString()) + "|" + entry.GetCommandId().ToUTF8().GetString() +
               "|" + entry.GetHelpText().ToUTF8().GetString();
        // The entry is passed back in as a menu descriptor, so each nesting level is described the
        // same way.
        if (entry.GetItemCount() > 0)
            out += " [" + DescribeMenu(entry) + "]";
    }
    return out;
}

TEST(MenuTestSupportTest, TheFileMenuHasTheEditorsEntries)
{
    const RCPtr<LMenuDescriptor> menu = Testing::FileMenu();
    ASSERT_TRUE(menu);
    // The labels keep their trailing spaces ("Send Program ", "Open Program "), and the help texts
    // keep their leading ones, because the row tests below compare against exactly these strings.
    EXPECT_EQ("Send Program || Send this program to the controller. [Ram|NID_MENU_FILE_SEND_PRESET0_TO_DEVICE|, "
              "Program 1|NID_MENU_FILE_SEND_PRESET1_TO_DEVICE|, Program 2|NID_MENU_FILE_SEND_PRESET2_TO_DEVICE|, "
              "Program 3|NID_MENU_FILE_SEND_PRESET3_TO_DEVICE|, Program 4|NID_MENU_FILE_SEND_PRESET4_TO_DEVICE|], "
              "Get Program || Get Program from the controller [Program 1|NID_MENU_FILE_GET_PRESET1_TO_DEVICE|, "
              "Program 2|NID_MENU_FILE_GET_PRESET2_TO_DEVICE|, Program 3|NID_MENU_FILE_GET_PRESET3_TO_DEVICE|, "
              "Program 4|NID_MENU_FILE_GET_PRESET4_TO_DEVICE|], -, "
              "Open Program |NID_MENU_FILE_LOAD_PRESET_FROM_FILE| Open Program from disk., "
              "Save Program |NID_MENU_FILE_SAVE_PRESET_TO_FILE| Save Program to disk, -, "
              "Exit|NID_MENU_FILE_EXIT_REQ|Exit RKT4 Editor",
              DescribeMenu(*menu));
}

TEST(MenuTestSupportTest, TheMenuBarsStringTableDescribesTheSameFileMenu)
{
    Testing::UIHarness harness;
    Testing::AddMainMenuStrings(harness);
    // The table is looked up by its "Application.Control|name" identifier after AddMainMenuStrings
    // has put it into the harness factory.
    const RCPtr<LStringTable> table = harness.Factory().GetStringTable(String(u"PresetEditor.MainControl|mainMenu"));
    ASSERT_TRUE(table);
    String text;
    EXPECT_TRUE(table->GetString(u"MENU_LABEL.01", text));
    EXPECT_EQ(String(u"Help"), text);
    LStringTable::Entries entries;
    // Collects every entry whose key starts with the context-menu prefix; the keys keep that
    // prefix at this point.
    table->GetStringTableEntries(u"CONTEXT_MENU0.", entries);
    // "CONTEXT_MENU0." is 14 characters, so Mid(14) leaves keys of the "00.NID_..." form that
    // CreateFromStrings reads, the same form as the bar's table in PopupTestStrings.
    for (auto& [key, value] : entries)
        key = key.Mid(14);
    EXPECT_EQ(DescribeMenu(*Testing::FileMenu()), DescribeMenu(*LMenuDescriptor::CreateFromStrings(entries)));
}


// Records the menu commands it receives (they come without a sender) and answers the state of the
// entries it is told about, as the text box does for its edit commands.
class PopupTestHost : public Testing::HarnessControl {
public:
    using Testing::HarnessControl::HarnessControl;

    // Only notifications without a sender are taken as menu commands; every notification is still
    // passed on to the base class, so the harness's own handling goes on as before.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        // The keys pressed in the popup pass by as its sibling keys; they are no menu commands.
        if (!sender && notification && String(notification->GetID()) != String(u"NID_SIBLING_KEY")) {
            // The payload may not be an activation parameter; the command is then recorded with
            // "-" in place of an index, and lastParam is left empty.
            auto* param = dynamic_cast<LMenuActivationParam*>(notification->GetPayload().Get());
            commands.push_back(std::string(String(notification->GetID()).ToUTF8().GetString()) + " " +
                               (param ? std::to_string(param->index) : "-"));
            lastParam = RCPtr<LMenuActivationParam>(param);
        }
        Testing::HarnessControl::Receive(sender, notification);
    }

    // Every call records the index it was asked about, so tests can check which entries were asked
    // and in what order. The first listed id that matches sets info.enabled and gives S_OK; an
    // unlisted command gives S_FALSE and leaves info as it was.
    VQRESULT GetMenuItemState(const RCPtr<LMenuDescriptor>&, int32_t index, const String& command,
                              LMenuItemInfo& info) override
    {
        asked.push_back(index);
        for (const auto& [id, enabled] : states)
            if (command == String(id)) {
                info.enabled = enabled;
                return S_OK;
            }
        return S_FALSE;
    }

    // Each entry is "<notification id> <index>", for example "NID_MENU_FILE_EXIT_REQ 6".
    std::vector<std::string> commands;
    RCPtr<LMenuActivationParam> lastParam;
    std::vector<int32_t> asked;
    // Pairs of command id and enabled state that GetMenuItemState answers with; the tests set them
    // before UpdateItemStates.
    std::vector<std::pair<const char16_t*, bool>> states;
};

// A menu bar that remembers where the focus goes back to, set by the test.
class PopupTestBar : public LMainMenu {
public:
    using LMainMenu::LMainMenu;
    // Sets the protected return control directly, so a test can pick the control the focus goes
    // back to when the bar's popup closes.
    void SetFocusReturn(const RCPtr<LControl>& control) { m_focusReturnControl = control; }
};

// Visible look indexes of a menu row: a separator row, an entry with a sub-menu and a disabled
// entry; the tests compare GetVisibleLookIndex against them.
constexpr int32_t PopupLookSeparator = 13;
constexpr int32_t PopupLookSubmenu = 3;
constexpr int32_t PopupLookDisabled = 6;

// The host binds Ctrl+E to "Exit" as a local hot key; the bar's popup has a menu of its own.
constexpr char PopupTestStrings[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
<StringTable ID="Harness.Panel|host">
<String ID="LHK.NID_MENU_FILE_EXIT_REQ"><Locale LCID="0x0009">Ctrl+VKEY_E</Locale></String>
</StringTable>
<StringTable ID="Menu.Bar|barPopup">
<String ID="00.NID_BAR_A"><Locale LCID="0x0009">Alpha|First help</Locale></String>
<String ID="01.-"><Locale LCID="0x0009">-</Locale></String>
<String ID="02.NID_BAR_B"><Locale LCID="0x0009">Beta</Locale></String>
</StringTable></Varquen_StringTable_Definitions>)";

// The File menu in a popup inside a host control, rows 15 high (the harness's line), the application
// binding Ctrl+O and Ctrl+S as the editor's "GHK_WIN" entries do.
class PopupMenuTest : public ::testing::Test {
protected:
    // The order matters: control classes, looks, string tables, skin and hot keys have to be in
    // place before Build creates the controls, and the popups can only be found after it.
    PopupMenuTest()
    {
        harness.RegisterControlClass(u"Menu.Host", &LControl::Create<PopupTestHost>);
        harness.RegisterControlClass(u"Menu.Bar", &LControl::Create<PopupTestBar>);
        Testing::AddMenuLooks(harness);
        // sizeof counts the terminating NUL of the literal, so 1 is taken off to pass just the XML
        // text.
        harness.Factory().ParseStringTables(std::span<const char>(PopupTestStrings, sizeof PopupTestStrings - 1), {}, 0x0409);
        // The host holds the popup at 20,20; the bar's popup sits 24 below it, right under the
        // bar; "other" serves as a focus target; "bare" is a popup that has looks but no row
        // template.
        Testing::AddControlsSkin(
            harness,
            Testing::SubControl("host", "Menu.Host", 10, 10, 600, 400, "Harness.Plain", Testing::PopupMenuXml("popup", 20, 20)) +
                Testing::SubControl("bar", "Menu.Bar", 650, 10, 300, 24, "Harness.Plain",
                                    Testing::PopupMenuXml("barPopup", 0, 24)) +
                Testing::SubControl("other", "Harness.Control", 650, 300, 100, 30, "Harness.Plain") +
                Testing::SubControl("bare", "Framework.PopupMenu", 650, 400, 70, 71, Testing::PopupMenuLooks),
            Testing::ContextMenuXml());
        // The application map binds Ctrl+Q to Exit as well, but the host's local Ctrl+E from
        // PopupTestStrings is the one shown (see ShortcutTextsComeFromTheHotKeyMaps...); F5 binds
        // "Program 1" inside the Send sub-menu.
        HotKeyMap& keys = editing.app.hotKeys->GetHotKeyMap();
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_O"), u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE"));
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_S"), u"NID_MENU_FILE_SAVE_PRESET_TO_FILE"));
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_Q"), u"NID_MENU_FILE_EXIT_REQ"));
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"VKEY_F5"), u"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE"));
        harness.Build(u"controls");
        host = harness.Find<PopupTestHost>(u"host");
        popup = harness.Find<LPopupMenu>(u"popup");
        // Only this popup has auto-dismiss switched off here; the tests switch it off themselves
        // for the other popups they show.
        if (popup)
            popup->SetAutoDismiss(false);
    }

    // Shows the popup with the File menu.
    void ShowFileMenu()
    {
        // ASSERT in a void helper only leaves the helper, so callers go on after a failure here.
        ASSERT_TRUE(popup);
        ASSERT_EQ(S_OK, popup->SetMenuDescriptor(Testing::FileMenu()));
        popup->SetVisible(true);
        // Showing asked the entry states already; the tests watch the next asking.
        if (host)
            host->asked.clear();
    }

    // Rows are looked up through the popup's control index for the entry, since the row controls
    // need not be numbered like the entries; the result is cast to uint32_t on the assumption that
    // the entry has a row.
    RCPtr<LMenuListBoxItem> Row(uint32_t entry) { return popup->GetItemControl(uint32_t(popup->GetControlIndexOfItem(entry))); }
    RCPtr<LControl> RowControl(uint32_t entry) { return RCPtr<LControl>(Row(entry).Get()); }
    RCPtr<LControl> HotKeyLabel(uint32_t entry) { return Row(entry)->FindChild(String(u"hotKeyLabel")); }
    // The check box's look index: 0 when unchecked, 7 when checked, and 8 when checked and under
    // the pointer, as the check test below shows.
    int32_t CheckLook(uint32_t entry) { return Row(entry)->GetCheckBox()->GetVisibleLookIndex(); }

    Testing::UIHarness harness;
    Testing::EditingApplication editing{harness};
    RCPtr<PopupTestHost> host;
    RCPtr<LPopupMenu> popup;
    Testing::NotificationLog log;
};

TEST_F(PopupMenuTest, TheFileMenuShowsItsEntriesSeparatorsAndSubMenuMarks)
{
    ShowFileMenu();
    // Seven entries: two with sub-menus, two separators and three commands.
    ASSERT_EQ(7u, popup->GetItemCount());
    ASSERT_EQ(15, popup->GetItemHeight());
    // Each row's text, look index and whether the popup lets it be selected; only the separators
    // are not selectable.
    const struct {
        const char* text;
        int32_t look;
        bool selectable;
    } rows[] = {
        {"Send Program ", PopupLookSubmenu, true}, {"Get Program ", PopupLookSubmenu, true},
        {"", PopupLookSeparator, false},           {"Open Program ", 0, true},
        {"Save Program ", 0, true},               {"", PopupLookSeparator, false},
        {"Exit", 0, true},
    };
    for (uint32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Row(i));
        EXPECT_EQ(rows[i].text, std::string(Row(i)->GetText().ToUTF8().GetString()));
        EXPECT_EQ(rows[i].look, Row(i)->GetVisibleLookIndex());
        EXPECT_EQ(rows[i].selectable, popup->IsItemSelectable(i));
        EXPECT_EQ(0, CheckLook(i));
    }
    // Separators are counted apart from the other rows because they get their own height.
    EXPECT_EQ(2, popup->GetSeparatorCount());
    const int32_t separator = popup->GetSeparatorHeight();
    EXPECT_EQ(int32_t(Row(2)->GetRect().height), separator) << "a separator row is as high as measured";
    EXPECT_EQ(8, separator) << "the skin height: a separator shows no text";
    // Two separators of 8 and five rows of 15 make 16 + 75 = 91.
    EXPECT_EQ(2 * separator + 5 * 15, popup->GetContentHeight());
    EXPECT_EQ(popup->GetContentHeight(), int32_t(popup->GetLookClientRect(-1).height)) << "the popup fits its rows";
    EXPECT_EQ(Row(2)->GetRect().y + separator, Row(3)->GetRect().y) << "the row after a separator follows it";
}

TEST_F(PopupMenuTest, RowsAreAsWideAsTheWidestLabelWithItsShortcut)
{
    ASSERT_TRUE(popup);
    // Half a pixel over: the sum is rounded half away from zero, not cut.
    harness.Renderer().metrics->advance = 10.5f;
    ShowFileMenu();
    // Check box right edge 3 + 16, shortcut 15 inside the right edge, and 20 more.
    EXPECT_EQ(19 + 15 + 20, popup->GetEmptyItemWidth());
    // A shortcut comes with the 16 pixels its label keeps free left of it.
    const int32_t open = popup->MeasureEntryWidth(3);
    // "Open Program " is 13 characters and "Ctrl+O" 6: 19 × 10.5 = 199.5, plus 16 gives 215.5,
    // which rounds to 216, and with 54 that makes 270.
    EXPECT_EQ(int32_t(std::round(10.5 * (13 + 6) + 16)) + 54, open) << "\"Open Program \" and \"Ctrl+O\"";
    EXPECT_EQ(216 + 54, open);
    // "Exit" and "Ctrl+E" are 10 characters: 105 + 16 = 121, and 175 with the fixed part.
    EXPECT_EQ(int32_t(std::round(10.5 * (4 + 6) + 16)) + 54, popup->MeasureEntryWidth(6)) << "\"Exit\" and \"Ctrl+E\"";
    // A separator measures no text and gets no shortcut gap, so it is the fixed part alone.
    EXPECT_EQ(int32_t(std::round(10.5 * 0)) + 54, popup->MeasureEntryWidth(2)) << "a separator";
    EXPECT_EQ(0, popup->MeasureEntryWidth(7)) << "past the entries";
    // The content width is the widest entry's; "Send Program " has no shortcut and measures only
    // 136.5 before the fixed part.
    EXPECT_EQ(open, popup->GetContentWidth());
    EXPECT_EQ(open, int32_t(popup->GetLookClientRect(-1).width)) << "no scroll bars take any width";
}

TEST_F(PopupMenuTest, ShortcutTextsComeFromTheHotKeyMapsAndAnEntrysOwnTextStays)
{
    RCPtr<LMenuDescriptor> menu = Testing::FileMenu();
    // "Ram" names its own shortcut, which the application's F9 does not replace.
    menu->GetItem(0)->GetItem(0)->SetShortcutText(String(u"F9"));
    ASSERT_EQ(S_OK, popup->SetMenuDescriptor(menu));
    // The descriptor passed in stays unchanged; the shortcut texts are written into the popup's
    // own descriptor, which GetMenuDescriptor returns.
    EXPECT_TRUE(menu->GetItem(3)->GetShortcutText().IsEmpty()) << "the popup fills its own copy";
    popup->SetVisible(true);
    EXPECT_EQ("Ctrl+O", std::string(HotKeyLabel(3)->GetText().ToUTF8().GetString()));
    EXPECT_EQ("Ctrl+S", std::string(HotKeyLabel(4)->GetText().ToUTF8().GetString()));
    // The Exit command has two bindings; the host's local hot key from its string table is the one
    // shown, not the application's.
    EXPECT_EQ("Ctrl+E", std::string(HotKeyLabel(6)->GetText().ToUTF8().GetString()))
        << "the target's local key before the application's Ctrl+Q";
    // An entry with a sub-menu gets no shortcut label text, even though F5 is bound inside its
    // sub-menu.
    EXPECT_EQ("", std::string(HotKeyLabel(0)->GetText().ToUTF8().GetString())) << "a sub-menu entry";
    EXPECT_EQ("", std::string(HotKeyLabel(2)->GetText().ToUTF8().GetString())) << "a separator";
    const RCPtr<LMenuItemDescriptor> send = popup->GetMenuDescriptor()->GetItem(0);
    EXPECT_EQ(String(u"F9"), send->GetItem(0)->GetShortcutText());
    // Entry 1 of the Send sub-menu is "Program 1", which the fixture binds to F5.
    EXPECT_EQ(String(u"F5"), send->GetItem(1)->GetShortcutText()) << "sub-menus are filled too";
    EXPECT_TRUE(send->GetItem(2)->GetShortcutText().IsEmpty()) << "bound nowhere";

    // The shortcut is drawn with the row's text part, not the label look's own.
    const RCPtr<LVisualPart> ink = harness.Factory().FindPart(String(u"Menu.Ink"))->GetVisualPart();
    const RCPtr<LVisualPart> rowText = Row(3)->GetLook(-1)->GetTextPart();
    ASSERT_TRUE(rowText);
    EXPECT_NE(ink.Get(), rowText.Get());
    EXPECT_EQ(rowText.Get(), HotKeyLabel(3)->GetLook(-1)->GetTextPart().Get());
    // A separator row's look has no text part, so its label has none to take either.
    EXPECT_FALSE(HotKeyLabel(2)->GetLook(-1)->GetTextPart()) << "the separator's look has no text";
}

TEST_F(PopupMenuTest, ACheckedEntryShowsItsCheckAndTheHoverOverItsRow)
{
    RCPtr<LMenuDescriptor> menu = Testing::FileMenu();
    // Checks an ordinary command entry and, below it, an entry with a sub-menu; only the first
    // one's check is tested here.
    menu->GetItem(3)->SetChecked(true);
    menu->GetItem(0)->SetChecked(true);
    ASSERT_EQ(S_OK, popup->SetMenuDescriptor(menu));
    popup->SetVisible(true);
    EXPECT_EQ(7, CheckLook(3));
    EXPECT_EQ(0, CheckLook(4));
    EXPECT_TRUE(popup->IsItemChecked(3));
    // Hovering a checked row moves its check box from look 7 to look 8, and leaving it moves it
    // back.
    harness.Move(UIHarness::CenterOf(RowControl(3)));
    EXPECT_EQ(8, CheckLook(3)) << "checked and under the pointer";
    harness.Move(UIHarness::CenterOf(RowControl(4)));
    EXPECT_EQ(7, CheckLook(3)) << "the pointer left";
    // An unchecked row stays at look 0 under the pointer, so the hover look shows only on a
    // checked entry.
    EXPECT_EQ(0, CheckLook(4)) << "unchecked, under the pointer";
    // ShowLook reports success even for a look index the skin has no look for.
    EXPECT_TRUE(Row(0)->ShowLook(99, false)) << "a menu row accepts every look";
}

TEST_F(PopupMenuTest, TheUpdaterDecidesTheEntryStatesWhenShownFromTheLastEntryUp)
{
    ShowFileMenu();
    // A selection is made first, so the test can see that updating the states clears it.
    popup->SelectItem(3, -1, true);
    host->states = {{u"NID_MENU_FILE_SAVE_PRESET_TO_FILE", false}};
    host->asked.clear();
    popup->UpdateItemStates();
    // The updater walks from the last entry to the first and skips separators (5, 2) and sub-menu
    // entries (1, 0), which leaves 6, 4 and 3.
    EXPECT_EQ((std::vector<int32_t>{6, 4, 3}), host->asked) << "no separator and no sub-menu entry is asked";
    EXPECT_EQ(0, popup->GetSelectedCount()) << "a menu opens with nothing selected";
    EXPECT_EQ(-1, popup->GetCaretIndex());
    EXPECT_FALSE(popup->IsItemSelectable(4));
    EXPECT_FALSE(Row(4)->IsEnabled(false));
    EXPECT_EQ(PopupLookDisabled, Row(4)->GetVisibleLookIndex());
    // The state is written into the popup's descriptor as well as onto the row.
    EXPECT_FALSE(popup->GetMenuDescriptor()->GetItem(4)->IsEnabled());

    // The pointer over it and a release activate nothing.
    harness.Click(UIHarness::CenterOf(RowControl(4)));
    EXPECT_EQ(std::vector<std::string>{}, host->commands);
    EXPECT_FALSE(popup->IsItemSelected(4)) << "the pointer selects no disabled entry";

    // Enabled again at the next show.
    host->states = {{u"NID_MENU_FILE_SAVE_PRESET_TO_FILE", true}};
    popup->UpdateItemStates();
    EXPECT_TRUE(popup->IsItemSelectable(4));
    // Look 1 is the hover look: the earlier click left the pointer over row 4, and re-enabling the
    // entry lets it show.
    EXPECT_EQ(1, Row(4)->GetVisibleLookIndex()) << "the pointer is still over it";

    // Nor does it select a separator: the entry it came from stays selected.
    harness.Move(UIHarness::CenterOf(RowControl(3)));
    ASSERT_TRUE(popup->IsItemSelected(3));
    // Moving onto the separator at 5 leaves the selection on 3, where the pointer came from.
    harness.Move(UIHarness::CenterOf(RowControl(5)));
    EXPECT_FALSE(popup->IsItemSelected(5));
    EXPECT_TRUE(popup->IsItemSelected(3));
}

TEST_F(PopupMenuTest, AnUpdaterWithoutItsControlLeavesTheStates)
{
    ShowFileMenu();
    host->states = {{u"NID_MENU_FILE_EXIT_REQ", false}};
    // The popup's updater belongs to its target control, the host that holds it.
    const RCPtr<LMenuItemUpdater> updater = popup->GetMenuItemUpdater();
    ASSERT_TRUE(updater);
    EXPECT_EQ(static_cast<LControl*>(host.Get()), updater->GetControl().Get()) << "the target's updater";
    // Once detached, the updater has no control to ask, so UpdateItemStates asks nothing and Exit
    // stays enabled although the host would answer false.
    updater->Detach();
    host->asked.clear();
    popup->UpdateItemStates();
    EXPECT_TRUE(host->asked.empty());
    EXPECT_TRUE(popup->IsItemSelectable(6));
}

TEST_F(PopupMenuTest, ActivationGivesTheTargetTheEntryIdWithTheMenuAndIndex)
{
    ShowFileMenu();
    // The log records NID_ITEM_ACTIVATED notifications that come from the popup, named with the
    // popup's name.
    log.Listen(RCPtr<LControl>(popup.Get()), {u"NID_ITEM_ACTIVATED"});
    harness.Click(UIHarness::CenterOf(RowControl(3)));
    // The command goes to the host without a sender, carrying the entry's index 3 and the popup's
    // own descriptor.
    EXPECT_EQ(std::vector<std::string>{"NID_MENU_FILE_LOAD_PRESET_FROM_FILE 3"}, host->commands);
    ASSERT_TRUE(host->lastParam);
    EXPECT_EQ(popup->GetMenuDescriptor().Get(), host->lastParam->menu.Get());
    EXPECT_EQ((std::vector<std::string>{"popup:NID_ITEM_ACTIVATED", "popup:NID_ITEM_ACTIVATED"}), log.Take())
        << "the popup's own, then the list's";
    // Activation hides the popup even though auto-dismiss is off.
    EXPECT_FALSE(popup->IsVisible(false));

    // Enter activates the selected entry the same way.
    popup->SetVisible(true);
    popup->SetFocus(true);
    host->commands.clear();
    popup->SelectItem(6, -1, true);
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_EQ(std::vector<std::string>{"NID_MENU_FILE_EXIT_REQ 6"}, host->commands);

    // Called without a selection, the index says so.
    host->commands.clear();
    popup->ClearSelection();
    // With nothing selected, the activation parameter carries -1 as its index.
    EXPECT_EQ(S_OK, popup->ActivateMenuItem(popup->GetMenuDescriptor()->GetItem(4)));
    EXPECT_EQ(std::vector<std::string>{"NID_MENU_FILE_SAVE_PRESET_TO_FILE -1"}, host->commands);

    // An entry with a sub-menu delivers nothing itself.
    host->commands.clear();
    popup->SetVisible(true);
    // Clicking an entry with a sub-menu activates no command, so the host records nothing.
    harness.Click(UIHarness::CenterOf(RowControl(0)));
    EXPECT_EQ(std::vector<std::string>{}, host->commands);
}

TEST_F(PopupMenuTest, ASmallMenuKeepsTheSkinWidthAndAnEmptyOneARow)
{
    RCPtr<LMenuDescriptor> small = LMenuDescriptor::Create();
    small->InsertItem(0, String(u"A"), String(u"NID_A"), true, false);
    ASSERT_EQ(S_OK, popup->SetMenuDescriptor(small));
    // "A" measures 10 at the harness's default advance, and with the fixed 54 makes 64; there is
    // no shortcut and so no 16-pixel gap.
    EXPECT_EQ(10 + 54, popup->GetContentWidth());
    // The content is 64 wide but the popup keeps the skin's 70, so the skin's width is a minimum.
    EXPECT_EQ(70, int32_t(popup->GetRect().width)) << "the skin's width is the least";
    EXPECT_EQ(15, int32_t(popup->GetRect().height));
    ASSERT_EQ(S_OK, popup->SetMenuDescriptor(LMenuDescriptor::Create()));
    EXPECT_EQ(0, popup->GetContentHeight());
    // An empty menu has no content height, but the popup still keeps the height of one row, 15.
    EXPECT_EQ(15, int32_t(popup->GetRect().height)) << "one row high at least";
}

TEST_F(PopupMenuTest, APopupWithoutATargetSendsNothing)
{
    // A top-level popup built from the context-menu skin has no control around it and so no
    // notification target.
    const RCPtr<LPopupMenu> loose = RCPtrDynamicCast<LPopupMenu>(harness.CreateTopLevelControl(u"contextMenu"));
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->GetNotificationTarget());
    ASSERT_EQ(S_OK, loose->SetMenuDescriptor(Testing::FileMenu()));
    // Without a target there is no hot-key map to read, so no shortcut is filled in and E_FAIL is
    // returned.
    EXPECT_EQ(E_FAIL, loose->AssignHotKeyLabels(loose->GetMenuDescriptor()));
    EXPECT_TRUE(loose->GetMenuDescriptor()->GetItem(3)->GetShortcutText().IsEmpty());
    log.Listen(RCPtr<LControl>(loose.Get()), {u"NID_ITEM_ACTIVATED"});
    loose->SetAutoDismiss(false);
    // Activation still reports S_OK, but nothing is sent, not even the popup's own
    // NID_ITEM_ACTIVATED.
    EXPECT_EQ(S_OK, loose->ActivateMenuItem(loose->GetMenuDescriptor()->GetItem(3)));
    EXPECT_EQ(std::vector<std::string>{}, log.Take());
}

TEST_F(PopupMenuTest, AMenuBarPopupPostsToTheWindowAfterTheFocusWentBack)
{
    const RCPtr<LPopupMenu> barPopup = harness.Find<LPopupMenu>(u"barPopup");
    const RCPtr<PopupTestBar> bar = harness.Find<PopupTestBar>(u"bar");
    const RCPtr<LControl> other = harness.Find(u"other");
    ASSERT_TRUE(barPopup && bar && other);
    barPopup->SetAutoDismiss(false);
    bar->SetFocusReturn(other);

    // A null queue is rejected, and the target stays unset.
    EXPECT_EQ(E_INVALIDARG, barPopup->SetNotificationTarget(RCPtr<LNotificationQueue>()));
    const RCPtr<LNotificationQueue> queue(harness.RootWindow().Get());
    EXPECT_EQ(S_OK, barPopup->SetNotificationTarget(queue));
    // Only the first target is accepted; a second call fails and leaves it as it was.
    EXPECT_EQ(E_FAIL, barPopup->SetNotificationTarget(queue)) << "the first target stays";
    // The popup keeps the queue's posting receiver, so what it delivers is posted to the queue and
    // not sent right away.
    EXPECT_EQ(queue->GetPostingReceiver().Get(), barPopup->GetNotificationTarget().Get());

    std::vector<std::string> delivered;
    // The recorder writes "view:<id>" into delivered for each NID_BAR_B that the root window
    // distributes.
    RCPtr<test::RecordingClient> view(new test::RecordingClient("view", &delivered));
    view->withId = true;
    view->Register(RCPtr<LNotificationDistributor>(harness.RootWindow().Get()), u"NID_BAR_B", 0);

    // The bar's popup has the menu of its string table.
    ASSERT_EQ(3u, barPopup->GetItemCount());
    EXPECT_EQ(String(u"Beta"), barPopup->GetItemText(2));
    barPopup->SetVisible(true);
    barPopup->SelectItem(2, -1, true);
    barPopup->ActivateItem(2);
    // The focus has already gone back to the return control when ActivateItem returns, before the
    // posted command has been handled.
    EXPECT_EQ(other.Get(), harness.RootWindow()->GetFocusControl().Get());
    EXPECT_EQ(std::vector<std::string>{}, delivered) << "posted, not sent";
    // The idle pass handles the posted notification, and only then does the view receive it.
    harness.IdlePass();
    EXPECT_EQ(std::vector<std::string>{"view:NID_BAR_B"}, delivered);
    // Removes the recorder from the root window's registrations before the recorder goes away.
    view->UnregisterAll();
}

// The control the focus would go back to left the popup's window while the menu was open: closed,
// taken out, or moved into another window. It takes no focus, and the focus stays in the window.
enum class ReturnControlFate { Closed, TakenOut, InAnotherWindow };

// The names are read by the enum's value, so their order has to match ReturnControlFate's.
std::string FateName(const ::testing::TestParamInfo<ReturnControlFate>& info)
{
    constexpr const char* names[] = {"Closed", "TakenOut", "InAnotherWindow"};
    return names[int(info.param)];
}

class PopupMenuFocusReturnTest : public PopupMenuTest, public ::testing::WithParamInterface<ReturnControlFate> {};

TEST_P(PopupMenuFocusReturnTest, NoFocusGoesToAReturnControlThatLeftTheWindow)
{
    const RCPtr<LPopupMenu> barPopup = harness.Find<LPopupMenu>(u"barPopup");
    const RCPtr<PopupTestBar> bar = harness.Find<PopupTestBar>(u"bar");
    const RCPtr<LControl> other = harness.Find(u"other");
    ASSERT_TRUE(barPopup && bar && other);
    barPopup->SetAutoDismiss(false);
    barPopup->SetVisible(true);
    barPopup->SetFocus(true);
    // Set once the focus is in: taking it, the bar remembered the window's previous focus instead.
    bar->SetFocusReturn(other);
    // A second root window is made so a control can be moved out of the harness's window and into
    // another one.
    Testing::FakeWindowOSServices services;
    const RCPtr<LRootWindow> second = LRootWindow::Create(RCPtr<LRenderer>(&harness.Renderer()), &services);
    if (GetParam() == ReturnControlFate::Closed) {
        // Closed: the return control is closed while the menu is open.
        ASSERT_EQ(S_OK, other->Close());
    } else {
        // Taken out or moved: the control is first detached from its parent, and a non-negative
        // result counts as success.
        ASSERT_GE(other->SetParent(RCPtr<LControl>()), 0);
        if (GetParam() == ReturnControlFate::InAnotherWindow) {
            ASSERT_EQ(S_OK, second->SetRootControl(other));
            // The other window is not the active one: its root holds no focus.
            static_cast<UITarget&>(*other).KillFocus();
        }
    }
    // Before activation neither the return control nor the second window holds the focus, so any
    // focus they have afterwards comes from activation.
    ASSERT_FALSE(other->HasFocus());
    ASSERT_FALSE(second->GetFocusControl());

    // Enter activates "Beta", and closing the popup tries to give the focus back to the return
    // control.
    barPopup->SelectItem(2, -1, true);
    harness.Key(UIHarness::VirtualKeyReturn);
    EXPECT_FALSE(other->HasFocus());
    EXPECT_FALSE(second->GetFocusControl());
    // The focus has to stay on some control in the harness's own window.
    const RCPtr<LControl> focus = harness.RootWindow()->GetFocusControl();
    ASSERT_TRUE(focus);
    EXPECT_EQ(harness.RootWindow(), focus->GetRootWindow());
    // Called before the second window and the services it was created with go out of scope at the
    // end of the test.
    second->ReleaseCyclicReferences();
}

INSTANTIATE_TEST_SUITE_P(Fates, PopupMenuFocusReturnTest,
                         ::testing::Values(ReturnControlFate::Closed, ReturnControlFate::TakenOut,
                                           ReturnControlFate::InAnotherWindow),
                         FateName);

TEST_F(PopupMenuTest, AContextMenuDeliversAtOnceWithTheEditShortcuts)
{
    // The four edit entries; none of these shortcuts is bound in the fixture's constructor.
    RCPtr<LMenuDescriptor> edit = LMenuDescriptor::Create();
    const struct {
        const char16_t* label;
        const char16_t* id;
        const char* shortcut;
    } entries[] = {
        {u"Cut", u"NID_EDIT_CUT_REQ", "Ctrl+X"},
        {u"Copy", u"NID_EDIT_COPY_REQ", "Ctrl+C"},
        {u"Paste", u"NID_EDIT_PASTE_REQ", "Ctrl+V"},
        {u"Delete", u"NID_EDIT_DELETE_REQ", "Del"},
    };
    for (const auto& entry : entries)
        edit->InsertItem(edit->GetItemCount(), String(entry.label), String(entry.id), true, false);
    // The host shows the menu in a child popup named "contextMenu", which is found below and
    // replaces the fixture's popup for this test.
    ASSERT_EQ(S_OK, host->ShowContextMenu(edit));
    popup = RCPtrDynamicCast<LPopupMenu>(host->FindChild(String(u"contextMenu")));
    ASSERT_TRUE(popup);
    popup->SetVisible(true);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(entries[i].shortcut, std::string(HotKeyLabel(i)->GetText().ToUTF8().GetString()));
    harness.Click(UIHarness::CenterOf(RowControl(1)));
    // The command is recorded as soon as the click ends, with no idle pass in between, unlike the
    // bar popup's posted commands.
    EXPECT_EQ(std::vector<std::string>{"NID_EDIT_COPY_REQ 1"}, host->commands) << "delivered at once";
}

TEST_F(PopupMenuTest, TheResultCodesOfTheMenuOperations)
{
    ShowFileMenu();
    const RCPtr<LMenuDescriptor> before = popup->GetMenuDescriptor();
    // A null descriptor is rejected, and the popup keeps the one it had.
    EXPECT_EQ(E_INVALIDARG, popup->SetMenuDescriptor(RCPtr<LMenuDescriptor>()));
    EXPECT_EQ(before.Get(), popup->GetMenuDescriptor().Get()) << "nothing changes";
    // The entries of a menu cannot be swapped.
    EXPECT_EQ(E_NOTIMPL, popup->SwapItems(0, 6));

    // Sorting leaves every entry and the selection in place.
    popup->SelectItem(6, -1, true);
    // Sorting leaves the menu's order alone: "Exit" would come before "Send Program " in
    // alphabetical order, yet each entry stays where it was, and so does the caret on 6.
    popup->SortItems();
    EXPECT_EQ(String(u"Send Program "), popup->GetItemText(0));
    EXPECT_EQ(String(u"Exit"), popup->GetItemText(6));
    EXPECT_EQ(6, popup->GetCaretIndex());

    // Without a row template there is nothing to show.
    const RCPtr<LPopupMenu> bare = harness.Find<LPopupMenu>(u"bare");
    ASSERT_TRUE(bare);
    // Without a row template the popup has no rows to build, so setting a menu gives S_FALSE.
    EXPECT_EQ(S_FALSE, bare->SetMenuDescriptor(Testing::FileMenu()));
}

TEST_F(PopupMenuTest, SetItemInfoChangesOnlyWhatDiffers)
{
    ShowFileMenu();
    const auto info = [](bool enabled, bool checked, const char16_t* label) {
        LMenuItemInfo result;
        result.enabled = enabled;
        result.checked = checked;
        result.label = String(label);
        return result;
    };
    // Index 7 is one past the seven entries.
    EXPECT_EQ(E_INVALIDARG, popup->SetItemInfo(7, info(true, false, u"x")));
    // Info that matches the entry in every field gives S_FALSE; changing only the check gives S_OK
    // and the checked look 7.
    EXPECT_EQ(S_FALSE, popup->SetItemInfo(3, info(true, false, u"Open Program "))) << "unchanged";
    EXPECT_EQ(S_OK, popup->SetItemInfo(3, info(true, true, u"Open Program ")));
    EXPECT_TRUE(popup->IsItemChecked(3));
    EXPECT_EQ(7, CheckLook(3));

    // A sub-menu entry takes no check; a separator stays enabled.
    EXPECT_EQ(S_OK, popup->SetItemInfo(0, info(true, true, u"Send Program ")));
    EXPECT_FALSE(popup->GetMenuDescriptor()->GetItem(0)->IsChecked());
    // A separator keeps its enabled state and takes no check, whatever the info asks for.
    popup->SetItemInfo(2, info(false, true, u""));
    EXPECT_TRUE(popup->GetMenuDescriptor()->GetItem(2)->IsEnabled());
    EXPECT_FALSE(popup->GetMenuDescriptor()->GetItem(2)->IsChecked());

    // A longer label widens the popup.
    const int32_t width = popup->GetContentWidth();
    EXPECT_EQ(S_OK, popup->SetItemInfo(6, info(true, false, u"Exit the whole editor now please")));
    EXPECT_EQ(String(u"Exit the whole editor now please"), Row(6)->GetText());
    // The new label is 32 characters, 320 at 10 each; "Ctrl+E" adds 60, then the 16-pixel gap and
    // the fixed 54 make 450.
    EXPECT_EQ(320 + 60 + 16 + 54, popup->GetContentWidth()) << "with its \"Ctrl+E\"";
    EXPECT_LT(width, popup->GetContentWidth());
}

TEST_F(PopupMenuTest, RowsMeasuredWithoutARendererAreMeasuredAgainWhenShown)
{
    const RCPtr<LMeasurementRenderer> renderer = harness.App().measurementRenderer;
    // Without a measurement renderer no text can be measured, so the widths hold only the fixed
    // parts.
    harness.App().measurementRenderer = nullptr;
    ASSERT_EQ(S_OK, popup->SetMenuDescriptor(Testing::FileMenu()));
    EXPECT_EQ(54, popup->GetContentWidth()) << "the fixed parts alone";
    harness.App().measurementRenderer = renderer;
    // Updating the states after the renderer is back measures the rows again: "Open Program " and
    // "Ctrl+O" are 19 characters, 190 pixels.
    popup->UpdateItemStates();
    EXPECT_EQ(190 + 16 + 54, popup->GetContentWidth()) << "\"Open Program \" with \"Ctrl+O\"";
}

TEST_F(PopupMenuTest, ShortcutsFormARightAlignedColumnClearOfTheLabels)
{
    ShowFileMenu();
    const double rowWidth = RowControl(3)->GetRect().width;
    // "Open Program " is the widest label with a shortcut: its text ends furthest right.
    const double labelEnd = 24 + 10 * 13;
    for (const uint32_t entry : {3u, 4u, 6u}) {
        SCOPED_TRACE(entry);
        const RCPtr<LControl> label = HotKeyLabel(entry);
        const double left = label->GetPositionInParent().x;
        // Every shortcut label ends 15 pixels inside the row's right edge.
        EXPECT_DOUBLE_EQ(rowWidth - 15, left + label->GetRect().width) << "right-aligned";
        // The label as wide as its text and the 16 pixels it keeps free left of it.
        ASSERT_TRUE(label->GetLook(-1));
        // Each shortcut's text starts at 170 or further right, that is at least 16 pixels after
        // the widest label's end.
        EXPECT_LE(labelEnd + 16, left + label->GetLook(-1)->GetTextOrigin().x)
            << "the shortcut's text stays 16 pixels clear of every label";
    }
}

// Popups of the application's make: bars the skin hides and a corner that holds their thickness.
// "fits" grows to its rows; "tall" to four rows of 15 at the most.
class ScrollingPopupMenuTest : public ::testing::Test {
protected:
    // "fits" has no height limit and grows to its rows; "tall" is limited to 60, four rows of 15,
    // so longer menus need the bar.
    ScrollingPopupMenuTest()
    {
        Testing::AddMenuLooks(harness);
        Testing::AddScrollBarChannelLooks(harness);
        Testing::AddControlsSkin(harness, Testing::ScrollingPopupMenuXml("fits", 20, 20) +
                                              Testing::ScrollingPopupMenuXml("tall", 400, 20, 4 * 15));
        harness.Build(u"controls");
        fits = harness.Find<LPopupMenu>(u"fits");
        tall = harness.Find<LPopupMenu>(u"tall");
    }

    // Shows the popup with the menu and answers whether its vertical bar shows.
    static bool Show(LPopupMenu& popup, const RCPtr<LMenuDescriptor>& menu)
    {
        popup.SetAutoDismiss(false);
        EXPECT_EQ(S_OK, popup.SetMenuDescriptor(menu));
        popup.SetVisible(true);
        return popup.GetVerticalBar()->IsVisible(false);
    }

    // Every entry has the same label and id, so only their number changes the layout.
    static RCPtr<LMenuDescriptor> Entries(uint32_t count)
    {
        RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
        for (uint32_t i = 0; i < count; ++i)
            menu->InsertItem(i, String(u"Entry"), String(u"NID_ENTRY"), true, false);
        return menu;
    }

    // A point on the row of the entry, a pixel inside its right end.
    PointT<int32_t> RightEndOf(LPopupMenu& popup, uint32_t entry)
    {
        const RCPtr<LControl> row(popup.GetItemControl(uint32_t(popup.GetControlIndexOfItem(entry))).Get());
        const PointT<int32_t> at = row->GetPositionInWindow().Round();
        return {at.x + int32_t(row->GetRect().width) - 1, at.y + int32_t(row->GetRect().height) / 2};
    }

    UIHarness harness;
    RCPtr<LPopupMenu> fits;
    RCPtr<LPopupMenu> tall;
};

TEST_F(ScrollingPopupMenuTest, RowsThatFitTakeTheWholeWidthAndShowNoBar)
{
    ASSERT_TRUE(fits);
    EXPECT_FALSE(Show(*fits, Testing::FileMenu()));
    EXPECT_FALSE(fits->GetHorizontalBar()->IsVisible(false));
    // With no bar shown, the corner kept for the bars is 0 in both directions.
    EXPECT_EQ((PointT<double>{0, 0}), fits->GetBarsRect()) << "no corner is kept";
    const RectT<double> client = fits->GetLookClientRect(-1);
    EXPECT_EQ(fits->GetContentWidth(), int32_t(client.width));
    EXPECT_EQ(fits->GetContentHeight(), int32_t(client.height));
    // With no bar shown, every row is as wide as the client area.
    for (uint32_t k = 0; k < fits->GetItemControlCount(); ++k)
        EXPECT_DOUBLE_EQ(client.width, fits->GetItemControl(k)->GetRect().width) << "row " << k;
    // The highlight follows the pointer to the row's very end.
    harness.Move(RightEndOf(*fits, 3));
    // A point on the row's last pixel still selects it and moves the caret to it.
    EXPECT_EQ(3, fits->GetCaretIndex());
    EXPECT_TRUE(fits->IsItemSelected(3));
}

TEST_F(ScrollingPopupMenuTest, RowsThatDoNotFitShowTheBarWhichScrollsThem)
{
    ASSERT_TRUE(tall);
    EXPECT_TRUE(Show(*tall, Entries(10)));
    const RCPtr<LControl>& bar = tall->GetVerticalBar();
    const RectT<double> client = tall->GetLookClientRect(-1);
    // Ten rows of 15 would be 150 high, but the client area stops at the 60 limit.
    EXPECT_EQ(60, int32_t(client.height)) << "four rows";
    EXPECT_DOUBLE_EQ(17, bar->GetRect().width);
    EXPECT_DOUBLE_EQ(client.height, bar->GetRect().height);
    // The bar adds its 17 pixels to the popup's width instead of taking them from the rows.
    EXPECT_EQ(tall->GetContentWidth() + 17, int32_t(client.width)) << "the bar widened the popup";
    EXPECT_DOUBLE_EQ(client.width - 17, tall->GetItemControl(0)->GetRect().width) << "rows end at the bar";

    // A wheel turn over the first row scrolls the rows down, and the bar's value goes up with
    // them.
    harness.Wheel(UIHarness::CenterOf(RCPtr<LControl>(tall->GetItemControl(0).Get())), 0);
    EXPECT_LT(0, tall->GetFirstShownIndex()) << "the wheel scrolls the rows";
    EXPECT_LT(0.0, bar->GetValue());
    bar->SetValue(1.0);
    // Ten entries with four shown: the bar at its end shows the entries from 6 through 9.
    EXPECT_EQ(6, tall->GetFirstShownIndex()) << "the bar's end shows the last four rows";
    // The last pixel before the bar still belongs to entry 9's row.
    harness.Move(RightEndOf(*tall, 9));
    EXPECT_EQ(9, tall->GetCaretIndex());

    // Rows that fit again give the width back and hide the bar.
    EXPECT_FALSE(Show(*tall, Entries(2)));
    EXPECT_EQ((PointT<double>{0, 0}), tall->GetBarsRect());
    EXPECT_EQ(tall->GetContentWidth(), int32_t(tall->GetLookClientRect(-1).width));
}

} // namespace
} // namespace VQ
