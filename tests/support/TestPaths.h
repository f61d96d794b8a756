// Paths of fixtures and helper programs, handed to the tests by CTest through the environment: no
// object file holds its checkout's absolute paths, so another clone's build reuses cached objects.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace VQ::test {

// The value of a variable the test's CTest entry sets; a run outside CTest stops, naming it.
inline std::string TestPath(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value) {
        std::fprintf(stderr, "%s is not set: run this test through ctest\n", variable);
        std::abort();
    }
    return value;
}

// A file or folder of the source tree, by its path from the repository's root.
inline std::string SourcePath(std::string_view relative)
{
    std::string path = TestPath("VQ_SOURCE_DIR");
    path += '/';
    path += relative;
    return path;
}

} // namespace VQ::test
