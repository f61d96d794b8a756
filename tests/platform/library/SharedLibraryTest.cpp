/*
 * Checks the platform layer's shared-library helpers against real files whose paths come from
 * TestPath. It covers the program's own folder, where library lookups start however the probe
 * program is launched, refusal of paths that cannot name a library, symbol lookup in a complete
 * and a partial library, and unloading. Loaded handles are held in LoadedLibrary so each is
 * unloaded even when an ASSERT returns early.
 */
#include "platform/library/SharedLibrary.h"

#include "platform/dialogs/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <link.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace VQ::test {
namespace {

// Frees a loaded library at the end of a test, whatever the assertions did.
struct LoadedLibrary {
    // The handle is null when loading fails, and the destructor still passes it on; this relies on
    // UnloadSharedLibrary accepting null, which the last test here checks.
    explicit LoadedLibrary(const std::string& path) : handle(Platform::LoadSharedLibrary(path)) {}
    ~LoadedLibrary() { Platform::UnloadSharedLibrary(handle); }
    // Copying is deleted so two objects never unload the same handle.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    void* const handle;
};

TEST(SharedLibraryTest, ExecutableFolderIsTheProgramsOwnWithATrailingSlash)
{
    // The expected folder ends with a slash, so a file name can be appended to it directly.
    EXPECT_EQ(Platform::GetExecutableFolder(), TestPath("TEST_EXECUTABLE_FOLDER"));
}

// The dynamic loader the programs of this build name, to start one through it as some wrappers do.
std::string DynamicLoader()
{
    std::string loader;
    // The program's PT_INTERP segment, relocated by dlpi_addr, holds the NUL-terminated path of
    // its interpreter.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<std::string*>(out) =
                        reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            }
            // Returning nonzero stops the walk after the first object, so no later library can
            // overwrite the result.
            return 1; // the first object is the program
        },
        &loader);
    return loader;
}

// Beside the program, then the installed tree's library folder reached from it (bin/ to
// lib/rkt4editor/), whichever way the program was started; never a bare name.
TEST(SharedLibraryTest, ProgramLibrariesAreLookedForFromTheProgramsOwnFolderHoweverItStarts)
{
    const std::string folder = TestPath("TEST_EXECUTABLE_FOLDER");
    const std::string probe = TestPath("TEST_LIBRARY_PROBE");
    const std::string name = "libSomeLibrary.so";
    // The probe prints each path it would try, one per line. For a folder /x/bin/ that is
    // /x/bin/libSomeLibrary.so, then /x/bin/../lib/rkt4editor/libSomeLibrary.so.
    const std::string expected = folder + name + "\n" + folder + "../lib/rkt4editor/" + name + "\n";
    const std::string loader = DynamicLoader();
    ASSERT_FALSE(loader.empty());
    TemporaryFolder elsewhere;
    const std::string link = elsewhere.Path() + "/linked_probe";
    ASSERT_EQ(symlink(probe.c_str(), link.c_str()), 0);
    // This assumes the probe sits in the test program's folder: the folder prefix is cut off and
    // "./" put in front, giving a path that only works from that folder.
    const std::string relative = "./" + probe.substr(folder.size());

    const struct {
        const char* what;
        std::vector<std::string> command;
    } cases[] = {
        {"by its path", {probe, name}},
        {"by a path from the folder it starts in",
         {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", folder, relative, name}},
        {"by its name on PATH", {"env", "PATH=" + folder, relative.substr(2), name}},
        {"through a link in another folder", {link, name}},
        {"through the dynamic loader", {loader, probe, name}},
        {"through the dynamic loader by a path from the folder it starts in",
         {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\" \"$3\"", folder, loader, relative, name}},
        {"through the dynamic loader and a link", {loader, link, name}},
    };
    for (const auto& c : cases) {
        const Platform::ChildProcessResult result = Platform::RunChildProcess(c.command);
        // The child's error output is printed on failure to show which way of starting broke.
        EXPECT_EQ(result.exitStatus, 0) << c.what << ": " << result.errors;
        EXPECT_EQ(result.output, expected) << c.what;
    }
}

TEST(SharedLibraryTest, RefusesPathsThatNameNoLoadableLibrary)
{
    const std::string library = TestPath("TEST_LIBRARY_PATH");
    const std::string folder = library.substr(0, library.rfind('/') + 1);
    const std::string name = library.substr(folder.size());
    // Each path would reach the real library if it were not refused as a whole.
    std::string tooLong = folder;
    // Appending "./" keeps the path naming the same file. The loop stops only once folder plus
    // name exceeds the limit, so the final path is too long by at least one character.
    while (tooLong.size() + name.size() <= Platform::GetMaxPathLength())
        tooLong += "./";
    tooLong += name;
    // Read as a C string, this would stop at the NUL and name the real library, so the full
    // std::string length has to count.
    const std::string withNul = library + std::string(1, '\0') + "suffix";

    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"empty", ""},
        {"missing file", folder + "libNoSuchLibrary.so"},
        {"a folder", folder},
        {"longer than the system allows", tooLong},
        {"an embedded terminator", withNul},
    };
    for (const auto& c : cases) {
        LoadedLibrary loaded(c.path);
        EXPECT_EQ(loaded.handle, nullptr) << c.what;
    }
}

TEST(SharedLibraryTest, FindsExportedSymbolsOnly)
{
    LoadedLibrary complete(TestPath("TEST_LIBRARY_PATH"));
    LoadedLibrary incomplete(TestPath("TEST_INCOMPLETE_LIBRARY_PATH"));
    ASSERT_NE(complete.handle, nullptr);
    ASSERT_NE(incomplete.handle, nullptr);

    // UVDI_IsDeviceConnected exists only in the complete library and UVDI_ReleaseAll is present in
    // the incomplete one, so lookups are per handle.
    EXPECT_NE(Platform::FindLibrarySymbol(complete.handle, "UVDI_IsDeviceConnected"), nullptr);
    EXPECT_NE(Platform::FindLibrarySymbol(incomplete.handle, "UVDI_ReleaseAll"), nullptr);
    EXPECT_EQ(Platform::FindLibrarySymbol(incomplete.handle, "UVDI_IsDeviceConnected"), nullptr);
    EXPECT_EQ(Platform::FindLibrarySymbol(complete.handle, "UVDI_NoSuchEntryPoint"), nullptr);
    // A null name or a null handle yields null rather than a search.
    EXPECT_EQ(Platform::FindLibrarySymbol(complete.handle, nullptr), nullptr);
    EXPECT_EQ(Platform::FindLibrarySymbol(nullptr, "UVDI_ReleaseAll"), nullptr);
}

TEST(SharedLibraryTest, UnloadReportsTheLibraryLetGoOf)
{
    EXPECT_TRUE(Platform::UnloadSharedLibrary(nullptr));
    void* library = Platform::LoadSharedLibrary(TestPath("TEST_LIBRARY_PATH"));
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(Platform::UnloadSharedLibrary(library));
}

} // namespace
} // namespace VQ::test
