#include "platform/folders/KnownFolders.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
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

// The settings folder and the cache folder follow the same rules, each with its own variable and
// subfolder of the home folder.
TEST(KnownFoldersTest, UserConfigAndCacheFoldersFollowTheVariablesInOrder)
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
    const struct {
        const char* variable;
        const char* inHome;
        std::string (*folder)();
    } Folders[] = {
        {"XDG_CONFIG_HOME", ".config", GetUserConfigFolder},
        {"XDG_CACHE_HOME", ".cache", GetUserCacheFolder},
    };
    for (const auto& f : Folders) {
        // The table is written for the settings folder; the cache folder's names replace its own.
        const auto named = [&](std::string text) {
            const std::string_view name = f.inHome + 1;
            for (size_t at = 0; (at = text.find("config", at)) != std::string::npos; at += name.size())
                text.replace(at, 6, name);
            return text;
        };
        for (const ConfigCase& c : cases) {
            SCOPED_TRACE(std::string(f.variable) + ": " + c.name);
            const std::optional<std::string> value =
                c.xdgConfigHome ? std::optional(named(c.xdgConfigHome)) : std::nullopt;
            ScopedEnvironmentVariable config(f.variable, value ? value->c_str() : nullptr);
            ScopedEnvironmentVariable home("HOME", c.home);
            const std::string expected = *c.expected ? named(c.expected) : AccountHome() + "/" + f.inHome;
            EXPECT_EQ(expected, f.folder());
        }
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

TEST_F(DocumentsFolderTest, EntryOnALastLineWithoutLineBreak)
{
    const std::string documents = MakeFolder(m_home + "/Documents");
    std::ofstream(m_config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"";
    EXPECT_EQ(documents, GetDocumentsFolder());
}

struct OddUserDirsCase {
    const char* name;
    // Puts something other than a small regular file at the path.
    std::function<bool(const std::string& path)> make;
};

// A user-dirs.dirs that cannot be the real list is ignored at once: a pipe nobody writes to must not
// stall the caller, nor an endless device or a huge file eat its memory.
TEST_F(DocumentsFolderTest, UserDirsThatIsNoSmallRegularFileIsIgnoredAtOnce)
{
    MakeFolder(m_home + "/Documents");
    const std::string entry = "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    const OddUserDirsCase cases[] = {
        {"a pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"an endless device",
         [](const std::string& path) {
             std::error_code error;
             std::filesystem::create_symlink("/dev/zero", path, error);
             return !error;
         }},
        {"a folder", [](const std::string& path) { return std::filesystem::create_directory(path); }},
        {"a file larger than any list",
         [&entry](const std::string& path) {
             std::ofstream(path) << entry << "#" << std::string(64 * 1024, 'x') << "\n";
             return true;
         }},
    };
    const std::string path = m_config + "/user-dirs.dirs";
    for (const OddUserDirsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        ASSERT_TRUE(c.make(path));
        std::future<std::string> documents = std::async(std::launch::async, [] { return GetDocumentsFolder(); });
        const bool finished = documents.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(finished) << "the documents folder waited on the file";
        if (!finished) {
            // Gives a reader blocked on the pipe its end of file, so that the test can end.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_EQ(m_home, documents.get());
    }
}

} // namespace
} // namespace VQ::Platform
