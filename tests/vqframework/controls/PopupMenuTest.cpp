#include "vqframework/controls/PopupMenu.h"

#include "tests/vqframework/controls/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
} // namespace VQ
