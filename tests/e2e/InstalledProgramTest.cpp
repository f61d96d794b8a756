// The program as the installed tree gives it (InstallTree.cmake puts it in TEST_INSTALL_ROOT under
// /usr): its desktop entry starts it and groups its window, and from its installed place, in a fresh
// home, it finds the libraries it loads and ends cleanly.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"
#include "tests/support/TestPaths.h"

#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace VQ::e2e {
namespace {

namespace fs = std::filesystem;

// The value of a key in the entry's [Desktop Entry] group; empty when the group does not set it.
std::string DesktopEntryValue(const fs::path& entry, const std::string& key)
{
    std::ifstream file(entry);
    bool inGroup = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with('['))
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return std::string();
}

class InstalledProgramTest : public EditorTest {
protected:
    fs::path Root() const { return test::TestPath("TEST_INSTALL_ROOT"); }
    std::string AppId() const { return test::TestPath("TEST_APP_ID"); }
    fs::path Entry() const { return Root() / "usr/share/applications" / (AppId() + ".desktop"); }

    // The class part of the window's WM_CLASS, which desktops match against StartupWMClass.
    std::string WindowClass() const
    {
        ::Display* server = XOpenDisplay(nullptr);
        if (!server)
            return std::string();
        XClassHint hint{};
        std::string name;
        if (XGetClassHint(server, window, &hint)) {
            name = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        XCloseDisplay(server);
        return name;
    }
};

TEST_F(InstalledProgramTest, TheDesktopEntryNamesTheInstalledProgramAndItsIcon)
{
    const std::string exec = DesktopEntryValue(Entry(), "Exec");
    ASSERT_FALSE(exec.empty()) << Entry();
    const fs::path program = Root() / "usr/bin" / exec.substr(0, exec.find(' '));
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
    EXPECT_EQ(program, fs::path(test::TestPath("TEST_EDITOR_PATH")));
    EXPECT_EQ(AppId(), DesktopEntryValue(Entry(), "Icon"));
}

TEST_F(InstalledProgramTest, StartsFromItsInstalledPlaceInAFreshHomeAndEndsWithCodeZero)
{
    E2E_STEP("start");
    ASSERT_TRUE(StartEditor());

    E2E_STEP("the window's class");
    EXPECT_EQ(DesktopEntryValue(Entry(), "StartupWMClass"), WindowClass());

    E2E_STEP("close");
    EXPECT_EQ(0, CloseEditor()) << Errors();

    // The settings go through the settings library: written, it was found in the installed tree.
    E2E_STEP("the settings");
    const fs::path settings = fs::path(environment->folder.Path()) / "config/Tuvex/RKT4 Editor/UserSettings.ini";
    EXPECT_TRUE(fs::is_regular_file(settings)) << settings << "; the program's errors: " << Errors();
}

} // namespace
} // namespace VQ::e2e
