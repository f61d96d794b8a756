#include "vqframework/controls/PopupMenu.h"

#include "tests/vqframework/controls/MenuTestSupport.h"
#include "vqframework/control/RootWindow.h"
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

using String = LMenuDescriptor::String;

// "label|id|help" of each entry, "-" for a separator, sub-items in brackets after their entry.
std::string Describe(const LMenuDescriptor& menu)
{
    std::string out;
    for (uint32_t i = 0; i < menu.GetItemCount(); ++i) {
        const LMenuItemDescriptor& entry = *menu.GetItem(i);
        if (!out.empty())
            out += ", ";
        if (entry.IsSeparator()) {
            out += "-";
            continue;
        }
        out += std::string(entry.GetLabel().ToUTF8().GetString()) + "|" + entry.GetCommandId().ToUTF8().GetString() +
               "|" + entry.GetHelpText().ToUTF8().GetString();
        if (entry.GetItemCount() > 0)
            out += " [" + Describe(entry) + "]";
    }
    return out;
}

TEST(MenuTestSupportTest, TheFileMenuHasTheEditorsEntries)
{
    const RCPtr<LMenuDescriptor> menu = Testing::FileMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ("Send Program || Send this program to the controller. [Ram|NID_MENU_FILE_SEND_PRESET0_TO_DEVICE|, "
              "Program 1|NID_MENU_FILE_SEND_PRESET1_TO_DEVICE|, Program 2|NID_MENU_FILE_SEND_PRESET2_TO_DEVICE|, "
              "Program 3|NID_MENU_FILE_SEND_PRESET3_TO_DEVICE|, Program 4|NID_MENU_FILE_SEND_PRESET4_TO_DEVICE|], "
              "Get Program || Get Program from the controller [Program 1|NID_MENU_FILE_GET_PRESET1_TO_DEVICE|, "
              "Program 2|NID_MENU_FILE_GET_PRESET2_TO_DEVICE|, Program 3|NID_MENU_FILE_GET_PRESET3_TO_DEVICE|, "
              "Program 4|NID_MENU_FILE_GET_PRESET4_TO_DEVICE|], -, "
              "Open Program |NID_MENU_FILE_LOAD_PRESET_FROM_FILE| Open Program from disk., "
              "Save Program |NID_MENU_FILE_SAVE_PRESET_TO_FILE| Save Program to disk, -, "
              "Exit|NID_MENU_FILE_EXIT_REQ|Exit RKT4 Editor",
              Describe(*menu));
}

TEST(MenuTestSupportTest, TheMenuBarsStringTableDescribesTheSameFileMenu)
{
    Testing::UIHarness harness;
    Testing::AddMainMenuStrings(harness);
    const RCPtr<LStringTable> table = harness.Factory().GetStringTable(String(u"PresetEditor.MainControl|mainMenu"));
    ASSERT_TRUE(table);
    String text;
    EXPECT_TRUE(table->GetString(u"MENU_LABEL.01", text));
    EXPECT_EQ(String(u"Help"), text);
    LStringTable::Entries entries;
    table->GetStringTableEntries(u"CONTEXT_MENU0.", entries);
    for (auto& [key, value] : entries)
        key = key.Mid(14);
    EXPECT_EQ(Describe(*Testing::FileMenu()), Describe(*LMenuDescriptor::CreateFromStrings(entries)));
}


// Records the menu commands it receives (they come without a sender) and answers the state of the
// entries it is told about, as the text box does for its edit commands.
class MenuHost : public Testing::HarnessControl {
public:
    using Testing::HarnessControl::HarnessControl;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        if (!sender && notification) {
            auto* param = dynamic_cast<LMenuActivationParam*>(notification->GetPayload().Get());
            commands.push_back(std::string(String(notification->GetID()).ToUTF8().GetString()) + " " +
                               (param ? std::to_string(param->index) : "-"));
            lastParam = RCPtr<LMenuActivationParam>(param);
        }
        Testing::HarnessControl::Receive(sender, notification);
    }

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

    std::vector<std::string> commands;
    RCPtr<LMenuActivationParam> lastParam;
    std::vector<int32_t> asked;
    std::vector<std::pair<const char16_t*, bool>> states;
};

// A menu bar that remembers where the focus goes back to, set by the test.
class FocusReturningBar : public LMainMenu {
public:
    using LMainMenu::LMainMenu;
    void SetFocusReturn(const RCPtr<LControl>& control) { m_focusReturnControl = control; }
};

constexpr int32_t ItemLookSeparator = 13;
constexpr int32_t ItemLookSubmenu = 3;
constexpr int32_t ItemLookDisabled = 6;

// The host binds F2 to "Save Program " as a local hot key.
constexpr char HostStrings[] = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" />
<StringTable ID="Harness.Panel|host">
<String ID="LHK.NID_MENU_FILE_SAVE_PRESET_TO_FILE"><Locale LCID="0x0009">VKEY_F2</Locale></String>
</StringTable></Varquen_StringTable_Definitions>)";

// The File menu in a popup inside a host control, rows 15 high (the harness's line), the application
// binding Ctrl+O and Ctrl+S as the editor's "GHK_WIN" entries do.
class PopupMenuTest : public ::testing::Test {
protected:
    PopupMenuTest()
    {
        harness.RegisterControlClass(u"Menu.Host", &LControl::Create<MenuHost>);
        harness.RegisterControlClass(u"Menu.Bar", &LControl::Create<FocusReturningBar>);
        Testing::AddMenuLooks(harness);
        harness.Factory().ParseStringTables(std::span<const char>(HostStrings, sizeof HostStrings - 1), {}, 0x0409);
        Testing::AddControlsSkin(
            harness,
            Testing::SubControl("host", "Menu.Host", 10, 10, 600, 400, "Harness.Plain", Testing::PopupMenuXml("popup", 20, 20)) +
                Testing::SubControl("bar", "Menu.Bar", 650, 10, 300, 24, "Harness.Plain",
                                    Testing::PopupMenuXml("barPopup", 0, 24)) +
                Testing::SubControl("other", "Harness.Control", 650, 300, 100, 30, "Harness.Plain"),
            Testing::ContextMenuXml());
        HotKeyMap& keys = editing.app.hotKeys->GetHotKeyMap();
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_O"), u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE"));
        EXPECT_EQ(S_OK, keys.Add(KeyCode::Parse(u"Ctrl+VKEY_S"), u"NID_MENU_FILE_SAVE_PRESET_TO_FILE"));
        harness.Build(u"controls");
        host = harness.Find<MenuHost>(u"host");
        popup = harness.Find<LPopupMenu>(u"popup");
        if (popup)
            popup->SetAutoDismiss(false);
    }

    // Shows the popup with the File menu.
    void ShowFileMenu()
    {
        ASSERT_TRUE(popup);
        ASSERT_EQ(S_OK, popup->SetMenuDescriptor(Testing::FileMenu()));
        popup->SetVisible(true);
    }

    RCPtr<LMenuListBoxItem> Row(uint32_t entry) { return popup->GetItemControl(uint32_t(popup->GetControlIndexOfItem(entry))); }
    RCPtr<LControl> RowControl(uint32_t entry) { return RCPtr<LControl>(Row(entry).Get()); }
    RCPtr<LControl> HotKeyLabel(uint32_t entry) { return Row(entry)->FindChild(String(u"hotKeyLabel")); }
    int32_t CheckLook(uint32_t entry) { return Row(entry)->GetCheckBox()->GetVisibleLookIndex(); }

    Testing::UIHarness harness;
    Testing::EditingApplication editing{harness};
    RCPtr<MenuHost> host;
    RCPtr<LPopupMenu> popup;
    Testing::NotificationLog log;
};

TEST_F(PopupMenuTest, TheFileMenuShowsItsEntriesSeparatorsAndSubMenuMarks)
{
    ShowFileMenu();
    ASSERT_EQ(7u, popup->GetItemCount());
    ASSERT_EQ(15, popup->GetItemHeight());
    const struct {
        const char* text;
        int32_t look;
        bool selectable;
    } rows[] = {
        {"Send Program ", ItemLookSubmenu, true}, {"Get Program ", ItemLookSubmenu, true},
        {"", ItemLookSeparator, false},           {"Open Program ", 0, true},
        {"Save Program ", 0, true},               {"", ItemLookSeparator, false},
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
    EXPECT_EQ(2, popup->GetSeparatorCount());
    const int32_t separator = popup->GetSeparatorHeight();
    EXPECT_EQ(int32_t(Row(2)->GetRect().height), separator) << "a separator row is as high as measured";
    EXPECT_EQ(8, separator) << "the skin height: a separator shows no text";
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
    const int32_t open = popup->MeasureEntryWidth(3);
    EXPECT_EQ(int32_t(std::round(10.5 * (13 + 6))) + 54, open) << "\"Open Program \" and \"Ctrl+O\"";
    EXPECT_EQ(200 + 54, open);
    EXPECT_EQ(int32_t(std::round(10.5 * 4)) + 54, popup->MeasureEntryWidth(6)) << "\"Exit\" has no shortcut";
    EXPECT_EQ(0, popup->MeasureEntryWidth(7)) << "past the entries";
    EXPECT_EQ(open, popup->GetContentWidth());
    EXPECT_EQ(open, int32_t(popup->GetLookClientRect(-1).width)) << "no scroll bars take any width";
}

TEST_F(PopupMenuTest, ShortcutTextsComeFromTheHotKeyMapsAndAnEntrysOwnTextStays)
{
    RCPtr<LMenuDescriptor> menu = Testing::FileMenu();
    // "Exit" names its own shortcut; "Save Program " is bound locally too, and the local key wins.
    menu->GetItem(6)->SetShortcutText(String(u"Alt+F4"));
    ASSERT_FALSE(host->GetLocalHotKey(String(u"NID_MENU_FILE_SAVE_PRESET_TO_FILE")).IsEmpty());
    ASSERT_EQ(S_OK, popup->SetMenuDescriptor(menu));
    EXPECT_TRUE(menu->GetItem(3)->GetShortcutText().IsEmpty()) << "the popup fills its own copy";
    popup->SetVisible(true);
    EXPECT_EQ("Ctrl+O", std::string(HotKeyLabel(3)->GetText().ToUTF8().GetString()));
    EXPECT_EQ("F2", std::string(HotKeyLabel(4)->GetText().ToUTF8().GetString()));
    EXPECT_EQ("Alt+F4", std::string(HotKeyLabel(6)->GetText().ToUTF8().GetString()));
    EXPECT_EQ("", std::string(HotKeyLabel(0)->GetText().ToUTF8().GetString())) << "a sub-menu entry";
    EXPECT_EQ("", std::string(HotKeyLabel(2)->GetText().ToUTF8().GetString())) << "a separator";
}
} // namespace
} // namespace VQ
