// The menu bar as a user works it with the mouse and the keys, its tooltips, the About box, and the
// language the menus speak.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"

#include <string>
#include <vector>

namespace VQ::e2e {
// Named apart: the unity build puts this file with the other groups.
namespace menus {
namespace {

// Client coordinates: the "File" title at the bar's left, "Help" right of it (File is 40 wide); a
// menu's rows start centred 13 below the bar, 24 apart, separators 8 high.
constexpr int FileTitleX = 20, HelpTitleX = 60, MenuBarY = 12;
constexpr int RowMarginX = 12;
const std::vector<int> FileRowYs = {37, 61, 93, 117, 149}; // Send, Get, Open, Save, Exit
constexpr int SubmenuMarginX = 212;
const std::vector<int> SubmenuRowYs = {62, 86, 110, 134};
constexpr int AboutRowX = 80, AboutRowY = 37;
// The bar right of its titles, where nothing is; the About box's middle (it is centred on the window).
constexpr int EmptyBarX = 600;
constexpr int AboutMiddleX = 600, AboutMiddleY = 275;
// The program bank's GET of program 2 (the device view starts below the 24-pixel menu bar).
constexpr int GetProgram2X = 40 + 120 + 32, GetProgram2Y = 24 + 176 + 88 + 14;
// Pad 1's note field, where a right click opens the text box's own menu.
constexpr int Pad1NoteX = 360 + 100 + 15, Pad1NoteY = 24 + 207 + 28 + 10;

const std::vector<std::string> FileEntries = {"Send Program ", "Get Program ", "Open Program ", "Save Program ",
                                              "Exit"};

// The rows shown in another colour than the others: the selected entries.
std::vector<int> SelectedRows(const std::vector<uint32_t>& pixels, int x, const std::vector<int>& ys)
{
    std::vector<int> selected;
    if (pixels.empty())
        return {-1};
    std::vector<uint32_t> colours;
    for (const int y : ys)
        colours.push_back(pixels[size_t(y) * 1200 + size_t(x)]);
    for (size_t i = 0; i < colours.size(); ++i) {
        int same = 0;
        for (const uint32_t other : colours)
            same += other == colours[i];
        if (same == 1)
            selected.push_back(int(i));
    }
    return selected;
}

// The text of the entry itself, not of its shortcut label below it: the line whose path ends so.
std::optional<std::string> EntryText(const std::map<std::string, std::string>& dump, const std::string& menu,
                                     size_t control)
{
    const std::string end = menu + "/ItemControl" + std::to_string(control);
    for (const auto& [path, text] : dump)
        if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
            return text;
    return std::nullopt;
}

// "name: text" lines, for messages.
std::string Listed(const std::map<std::string, std::string>& texts)
{
    std::string list;
    for (const auto& [name, text] : texts)
        list += "\n  " + name + ": " + text;
    return list;
}

class MenusAndLanguageTest : public EditorTest {
protected:
    // The texts the About box shows, by the name of the control showing each.
    std::map<std::string, std::string> AboutTexts() const
    {
        std::map<std::string, std::string> texts;
        for (const auto& [path, text] : Dump()) {
            if (("/" + path + "/").find("/dialogAbout/") != std::string::npos)
                texts[path.substr(path.rfind('/') + 1)] = text;
        }
        return texts;
    }

    bool MenuOpen(const std::string& title) const
    {
        return Shown(Dump(), {title, "popupMenu", "ItemControl1"}).has_value();
    }

    bool WaitForSelected(int x, const std::vector<int>& ys, std::vector<int> rows)
    {
        return WaitUntil([&] { return SelectedRows(GrabWindow(), x, ys) == rows; });
    }

    // The menus' language: LANG as given, nothing before it in the variables the program reads.
    void SpeakLanguage(const std::string& lang)
    {
        language.reset();
        language = std::make_unique<test::ScopedEnvironmentVariable>("LC_ALL", nullptr);
        messages = std::make_unique<test::ScopedEnvironmentVariable>("LC_MESSAGES", nullptr);
        lang_ = std::make_unique<test::ScopedEnvironmentVariable>("LANG", lang);
    }

    std::unique_ptr<test::ScopedEnvironmentVariable> messages;
    std::unique_ptr<test::ScopedEnvironmentVariable> lang_;
};

TEST_F(MenusAndLanguageTest, TheFileMenuOpensByClickMovesWithTheArrowKeysAndClosesWithEscape)
{
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1"));
    {
        E2E_STEP("keys the bar has none for");
        // The bar takes no Alt or F10 activation: those keys leave it closed and the program running.
        // The program takes its input in order, so once the wheel's later edit shows, the keys were
        // handled, and a menu they opened would show in the same dump.
        Key("F10 alt+f");
        ASSERT_TRUE(Repaint());
        EXPECT_FALSE(MenuOpen("File"));
        EXPECT_TRUE(EditorRuns());
    }
    {
        E2E_STEP("click File");
        Click(FileTitleX, MenuBarY);
        ASSERT_TRUE(WaitUntil([&] { return MenuOpen("File"); }));
        const auto dump = Dump();
        for (size_t i = 0, control = 1; i < FileEntries.size(); ++i, ++control) {
            // Separators (3 and 6) show no text.
            if (control == 3 || control == 6)
                ++control;
            EXPECT_EQ(FileEntries[i], EntryText(dump, "File/popupMenu", control));
        }
        EXPECT_EQ("Ctrl+O", Shown(dump, {"File", "popupMenu", "ItemControl4", "hotKeyLabel"}));
        EXPECT_EQ("Ctrl+S", Shown(dump, {"File", "popupMenu", "ItemControl5", "hotKeyLabel"}));
        // Away from the menu, so that only the keys select.
        MoveTo(700, 530);
        EXPECT_TRUE(WaitForSelected(RowMarginX, FileRowYs, {})) << "an entry selected before any key";
    }
    {
        E2E_STEP("Down, Down, Up: the selection moves over the entries");
        Key("Down");
        EXPECT_TRUE(WaitForSelected(RowMarginX, FileRowYs, {0}));
        Key("Down");
        EXPECT_TRUE(WaitForSelected(RowMarginX, FileRowYs, {1}));
        Key("Down Down");
        EXPECT_TRUE(WaitForSelected(RowMarginX, FileRowYs, {3})) << "the separator is skipped";
        Key("Up Up");
        EXPECT_TRUE(WaitForSelected(RowMarginX, FileRowYs, {1}));
    }
    {
        E2E_STEP("Right opens Get Program's sub-menu on its first entry");
        Key("Right");
        ASSERT_TRUE(WaitForShown({"File", "popupMenu", "submenu", "ItemControl1"}, "Program 1"));
        EXPECT_EQ("Program 4", Shown(Dump(), {"File", "popupMenu", "submenu", "ItemControl4"}));
        EXPECT_TRUE(WaitForSelected(SubmenuMarginX, SubmenuRowYs, {0}));
        Key("Down");
        EXPECT_TRUE(WaitForSelected(SubmenuMarginX, SubmenuRowYs, {1}));
        KeepPicture("submenu");
    }
    {
        E2E_STEP("Escape leaves the sub-menu, then closes the menu");
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !Shown(Dump(), {"File", "popupMenu", "submenu"}).has_value(); }));
        EXPECT_TRUE(MenuOpen("File"));
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !MenuOpen("File"); })) << "the menu stayed open";
    }
    {
        E2E_STEP("the menu opens again by one click, and nothing was chosen");
        Click(FileTitleX, MenuBarY);
        EXPECT_TRUE(WaitUntil([&] { return MenuOpen("File"); }));
        Click(FileTitleX, MenuBarY);
        EXPECT_TRUE(WaitUntil([&] { return !MenuOpen("File"); }));
        EXPECT_TRUE(peer.Received().empty()) << Describe(peer.Received());
        EXPECT_TRUE(Dialogs().empty());
    }
    EXPECT_EQ(0, CloseEditor());
}

// Tooltips come from the string tables: a button's explains it, and the bar's empty part has none.
TEST_F(MenusAndLanguageTest, TheMenuBarsEmptyPartShowsNoTooltipWhereAButtonShowsItsOwn)
{
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1"));
    {
        E2E_STEP("rest on program 2's GET button");
        MoveTo(GetProgram2X, GetProgram2Y);
        ASSERT_TRUE(WaitForShown({"getProgram2", "toolTip"}, "Get program 2 from the controller")) << DumpText();
    }
    {
        E2E_STEP("on to the bar's empty part");
        // The button's tooltip goes as the pointer leaves it, and a tooltip that follows one at once
        // shows without the wait: the bar's would be in the first dump without the button's.
        MoveTo(EmptyBarX, MenuBarY);
        ASSERT_TRUE(WaitUntil([&] { return !Shown(Dump(), {"getProgram2", "toolTip"}).has_value(); }))
            << "the button's tooltip stayed";
        std::map<std::string, std::string> tooltips;
        for (const auto& [path, text] : Dump())
            if (("/" + path + "/").find("/toolTip/") != std::string::npos)
                tooltips[path] = text;
        EXPECT_TRUE(tooltips.empty()) << "tooltips shown:" << Listed(tooltips);
        KeepPicture("menu-bar-hovered");
    }
    EXPECT_EQ(0, CloseEditor());
}

TEST_F(MenusAndLanguageTest, HelpAboutShowsTheVersionAndLegalTextsAndClosesWithAltF4AndWithItsCloseButton)
{
    ASSERT_TRUE(StartEditor());
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1"));
    unsigned long about = 0;
    const auto openAbout = [&] {
        Click(HelpTitleX, MenuBarY);
        ASSERT_TRUE(WaitForShown({"Help", "popupMenu", "ItemControl1"}, "About RKT4 Editor "));
        Click(AboutRowX, AboutRowY);
        about = WaitForOtherWindow();
        ASSERT_NE(0ul, about) << "no About window";
    };
    {
        E2E_STEP("Help > About RKT4 Editor");
        ASSERT_NO_FATAL_FAILURE(openAbout());
    }
    {
        E2E_STEP("the About box's texts");
        // Its title and every text label of its skin, and no other text: the logos are pictures.
        const std::map<std::string, std::string> expected = {{"dialogAbout", "About Tuvex RKT4 Editor"},
                                                              {"labelProduct", VQ_E2E_PROJECT_VERSION},
                                                              {"labelCopyright", "Copyright (C) 2026 Tuvex"}};
        std::map<std::string, std::string> texts;
        EXPECT_TRUE(WaitUntil([&] {
            texts = AboutTexts();
            return texts == expected;
        })) << "the About box shows:" << Listed(texts);
        const Platform::ChildProcessResult name =
            Platform::RunChildProcess({"timeout", "10", "xdotool", "getwindowname", std::to_string(about)});
        EXPECT_EQ("About Tuvex RKT4 Editor\n", name.output);
        KeepPicture("about");
    }
    {
        // Where no window manager takes the key, the program gets it in the About box's window.
        E2E_STEP("Alt+F4 over the About box");
        MoveTo(AboutMiddleX, AboutMiddleY);
        Key("alt+F4");
        EXPECT_TRUE(WaitUntil([&] { return !WindowMapped(about); })) << "the About window stayed";
        EXPECT_TRUE(WaitUntil([&] { return !Shown(Dump(), {"labelProduct"}).has_value(); }));
    }
    {
        // Only a program that kept running opens the box again.
        E2E_STEP("Help > About RKT4 Editor again");
        ASSERT_NO_FATAL_FAILURE(openAbout());
        EXPECT_TRUE(WaitForShown({"dialogAbout", "labelProduct"}, VQ_E2E_PROJECT_VERSION));
    }
    {
        E2E_STEP("its window's close button");
        RequestClose(about);
        EXPECT_TRUE(WaitUntil([&] { return !WindowMapped(about); })) << "the About window stayed";
        EXPECT_TRUE(WaitUntil([&] { return !Shown(Dump(), {"labelProduct"}).has_value(); }));
        EXPECT_TRUE(EditorRuns()) << "closing the About box ended the program";
        EXPECT_TRUE(WindowMapped(window));
    }
    {
        E2E_STEP("the main window answers again");
        Click(FileTitleX, MenuBarY);
        EXPECT_TRUE(WaitUntil([&] { return MenuOpen("File"); }));
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !MenuOpen("File"); }));
    }
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_EQ(0, CloseEditor());
}

// The program's own texts are in English alone. The framework's tables also carry German (and seven
// other languages) for the text boxes' edit menu, but they are read in the language the program's
// texts were found in, so that one window never mixes two languages: every language shows English.
class MenusInALanguage : public MenusAndLanguageTest {
protected:
    void ExpectMenusIn(const std::string& lang, const std::vector<std::string>& editMenu)
    {
        E2E_STEP("LANG=" + lang);
        SpeakLanguage(lang);
        ASSERT_TRUE(StartEditor());
        ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel 1"));
        EXPECT_EQ("File", Shown(Dump(), {"mainMenu", "File"}));
        EXPECT_EQ("Help", Shown(Dump(), {"mainMenu", "Help"}));

        // A right click on a text field opens its edit menu.
        RightClick(Pad1NoteX, Pad1NoteY);
        ASSERT_TRUE(WaitUntil([&] { return Shown(Dump(), {"contextMenu", "ItemControl4"}).has_value(); }))
            << "no edit menu";
        const auto dump = Dump();
        for (size_t i = 0; i < editMenu.size(); ++i)
            EXPECT_EQ(editMenu[i], EntryText(dump, "contextMenu", i + 1));
        KeepPicture("edit-menu");
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !Shown(Dump(), {"contextMenu"}).has_value(); }));
        EXPECT_EQ(0, CloseEditor());
    }
};

TEST_F(MenusInALanguage, AnUnknownLanguageFallsBackToEnglish)
{
    ASSERT_NO_FATAL_FAILURE(ExpectMenusIn("xx_YY.UTF-8", {"Cut", "Copy", "Paste", "Delete"}));
}

TEST_F(MenusInALanguage, GermanShowsEnglishThroughoutAsTheProgramsTextsAreEnglishAlone)
{
    ASSERT_NO_FATAL_FAILURE(ExpectMenusIn("de_DE.UTF-8", {"Cut", "Copy", "Paste", "Delete"}));
}

} // namespace
} // namespace menus
} // namespace VQ::e2e
