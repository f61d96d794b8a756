#include "platform/folders/KnownFolders.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace VQ::Platform {
namespace {

// A user-dirs.dirs that is not a regular file (here a pipe nobody writes to) must not stall the
// documents folder: it falls back to the home folder at once.
TEST(ProbeKnownFoldersTest, UserDirsThatIsAPipeDoesNotBlock)
{
    const test::TemporaryFolder root;
    const std::string home = root.Path() + "/home";
    const std::string config = root.Path() + "/config";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(config);
    const std::string pipe = config + "/user-dirs.dirs";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const test::ScopedEnvironmentVariable homeVariable("HOME", home);
    const test::ScopedEnvironmentVariable configVariable("XDG_CONFIG_HOME", config);
    const test::ScopedEnvironmentVariable documentsVariable("XDG_DOCUMENTS_DIR", nullptr);

    std::future<std::string> documents = std::async(std::launch::async, [] { return GetDocumentsFolder(); });
    const bool finished = documents.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "GetDocumentsFolder blocked on the pipe";
    if (!finished) {
        // Lets the blocked reader see an end of file, so the test can end.
        const int writer = ::open(pipe.c_str(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_EQ(home, documents.get());
}

} // namespace
} // namespace VQ::Platform
