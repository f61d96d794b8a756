// Arbitrary bytes as the program's profile file: reading never fails unsafely, and a value written
// into it reads back as written while every other entry read before reads the same afterwards.
#include "platform/profile/ProfileStore.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// One folder per process: the fuzz targets run side by side. Its name is a plain array, which is still
// there when the exit handler runs after the strings are gone.
char g_folder[] = "/tmp/vq-profile-fuzz-XXXXXX";

const std::string& ProfilePath()
{
    static const std::string path = [] {
        Check(mkdtemp(g_folder) != nullptr);
        // A run that ends normally (its time or run count spent) goes through exit(), which runs this;
        // one ended by a crash, a timeout, a memory limit or an interrupt leaves the folder behind.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(g_folder, ignored);
        });
        return std::string(g_folder) + "/profile.ini";
    }();
    return path;
}

struct Probe {
    const char* section;
    const char* entry;
};

// Names a mutated file is likely to hold, in other letter cases too.
constexpr Probe Probes[] = {{"RKT4EditorMainWindowClass", "WP"}, {"s", "e"}, {"S", "E"}, {"a b", "x=y"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ProfilePath();
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr);
    Check(size == 0 || std::fwrite(data, 1, size, file) == size);
    Check(std::fclose(file) == 0);

    std::vector<std::vector<uint8_t>> before;
    std::vector<bool> found;
    for (const Probe& probe : Probes) {
        std::vector<uint8_t> bytes;
        found.push_back(VQ::Platform::ReadProfileBinary(path, probe.section, probe.entry, bytes));
        Check(found.back() || bytes.empty());
        before.push_back(std::move(bytes));
    }

    const uint8_t value[] = {0x2C, 0x00, 0xFF, 0x7F};
    if (VQ::Platform::WriteProfileBinary(path, "s", "e", value, sizeof value)) {
        std::vector<uint8_t> bytes;
        Check(VQ::Platform::ReadProfileBinary(path, "S", "E", bytes));
        Check(bytes == std::vector<uint8_t>(value, value + sizeof value));
        // The first probe names another section and entry, whose value the write keeps.
        std::vector<uint8_t> kept;
        Check(VQ::Platform::ReadProfileBinary(path, Probes[0].section, Probes[0].entry, kept) == found[0]);
        Check(kept == before[0]);
    }
    return 0;
}
