#include "platform/folders/KnownFolders.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace VQ::Platform {
namespace {

using test::ScopedEnvironmentVariable;
using test::TemporaryFolder;

// The home folder of the account, which the folders fall back to without $HOME.
std::string AccountHome()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

TEST(KnownFoldersTest, ProgramFolderHoldsTheRunningExecutable)
{
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE('/', folder.back());
    EXPECT_TRUE(std::filesystem::equivalent(folder + "/" + program_invocation_short_name, "/proc/self/exe"));
}

struct ConfigCase {
    const char* name;
    const char* xdgConfigHome; // null: unset
    const char* home;          // null: unset
    // "" when the account's home folder + "/.config" is expected.
    const char* expected;
};

TEST(KnownFoldersTest, UserConfigFolderFollowsTheVariablesInOrder)
{
    const ConfigCase cases[] = {
        {"absolute XDG_CONFIG_HOME", "/x/config", "/h", "/x/config"},
        {"trailing slashes dropped", "/x/config//", "/h", "/x/config"},
        {"relative XDG_CONFIG_HOME ignored", "x/config", "/h", "/h/.config"},
        {"empty XDG_CONFIG_HOME ignored", "", "/h/", "/h/.config"},
        {"root alone is no folder", "/", "/h", "/h/.config"},
        {"no XDG_CONFIG_HOME", nullptr, "/h", "/h/.config"},
        {"no HOME", nullptr, nullptr, ""},
        {"relative HOME", nullptr, "h", ""},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironmentVariable config("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnvironmentVariable home("HOME", c.home);
        const std::string expected = *c.expected ? c.expected : AccountHome() + "/.config";
        EXPECT_EQ(expected, GetUserConfigFolder());
    }
}

TEST(KnownFoldersTest, CommonDataFolderIsTheSystemsOwn)
{
    EXPECT_EQ("/var/lib", GetCommonDataFolder());
}

// A home folder and a configuration folder of their own, with the variables pointed at them.
class DocumentsFolderTest : public ::testing::Test {
protected:
    void WriteUserDirs(const std::string& documentsLine)
    {
        std::ofstream(m_config + "/user-dirs.dirs") << "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                    << documentsLine << "\n";
    }
    std::string MakeFolder(const std::string& path)
    {
        std::filesystem::create_directories(path);
        return path;
    }

    TemporaryFolder m_root;
    std::string m_home = MakeFolder(m_root.Path() + "/home");
    std::string m_config = MakeFolder(m_root.Path() + "/config");
    ScopedEnvironmentVariable m_homeVariable{"HOME", m_home};
    ScopedEnvironmentVariable m_configVariable{"XDG_CONFIG_HOME", m_config};
    ScopedEnvironmentVariable m_documentsVariable{"XDG_DOCUMENTS_DIR", nullptr};
};

TEST_F(DocumentsFolderTest, HomeWithoutAnyDocumentsEntry)
{
    EXPECT_EQ(m_home, GetDocumentsFolder());
}

TEST_F(DocumentsFolderTest, UserDirsEntryRelativeToHome)
{
    const std::string documents = MakeFolder(m_home + "/Dokumente");
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"");
    EXPECT_EQ(documents, GetDocumentsFolder());
}

TEST_F(DocumentsFolderTest, UserDirsEntryWithAbsolutePath)
{
    const std::string documents = MakeFolder(m_root.Path() + "/elsewhere");
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"" + documents + "\"");
    EXPECT_EQ(documents, GetDocumentsFolder());
}

TEST_F(DocumentsFolderTest, EntryNamingNoFolderFallsBackToHome)
{
    const char* const lines[] = {
        "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"",
        "XDG_DOCUMENTS_DIR=\"relative/Documents\"",
        "XDG_DOCUMENTS_DIR=\"$HOME/unterminated",
        "XDG_DOCUMENTS_DIR=\"/\"",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        WriteUserDirs(line);
        EXPECT_EQ(m_home, GetDocumentsFolder());
    }
}

TEST_F(DocumentsFolderTest, VariableComesBeforeUserDirs)
{
    const std::string fromVariable = MakeFolder(m_root.Path() + "/variable");
    MakeFolder(m_home + "/Documents");
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"");
    ScopedEnvironmentVariable variable("XDG_DOCUMENTS_DIR", fromVariable + "/");
    EXPECT_EQ(fromVariable, GetDocumentsFolder());

    // A variable naming no folder leaves the choice to the file.
    ScopedEnvironmentVariable missing("XDG_DOCUMENTS_DIR", m_root.Path() + "/missing");
    EXPECT_EQ(m_home + "/Documents", GetDocumentsFolder());
}

} // namespace
} // namespace VQ::Platform
