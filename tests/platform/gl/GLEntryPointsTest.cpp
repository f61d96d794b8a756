#include "platform/gl/GLEntryPoints.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace VQ::test {
namespace {

using Platform::GLLibraryNames;

// The C library loads everywhere and exports none of the entry points.
constexpr const char* NoEntryPoints = "libc.so.6";
constexpr const char* Missing = "libVQNoSuchLibrary.so.0";

struct BrokenLibraries {
    const char* name;
    GLLibraryNames libraries;
    std::string reason;
};

class GLEntryPointsFailureTest : public testing::TestWithParam<BrokenLibraries> {};

// Nothing is set by a failed attempt: the table keeps what it held, null or a real load's.
TEST_P(GLEntryPointsFailureTest, FailsWithTheReasonAndLeavesTheEntryPointsAsTheyWere)
{
    const auto begin = Platform::GLEntryPoints::glBegin;
    const auto tessellate = Platform::GLEntryPoints::gluNewTess;
    const auto makeCurrent = Platform::GLEntryPoints::eglMakeCurrent;
    std::string reason;
    EXPECT_FALSE(Platform::detail::ResolveGLEntryPoints(GetParam().libraries, reason));
    EXPECT_EQ(reason, GetParam().reason);
    EXPECT_EQ(Platform::GLEntryPoints::glBegin, begin);
    EXPECT_EQ(Platform::GLEntryPoints::gluNewTess, tessellate);
    EXPECT_EQ(Platform::GLEntryPoints::eglMakeCurrent, makeCurrent);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, GLEntryPointsFailureTest,
    testing::Values(
        BrokenLibraries{"NoOpenGL", {Missing, NoEntryPoints, NoEntryPoints}, std::string(Missing) + " could not be loaded"},
        BrokenLibraries{"NoGlu", {NoEntryPoints, Missing, NoEntryPoints}, std::string(Missing) + " could not be loaded"},
        BrokenLibraries{"NoEgl", {NoEntryPoints, NoEntryPoints, Missing}, std::string(Missing) + " could not be loaded"},
        // The first entry point of the list is the first one looked for.
        BrokenLibraries{"LibrariesWithoutTheEntryPoints",
                        {NoEntryPoints, NoEntryPoints, NoEntryPoints},
                        std::string("glAlphaFunc is missing from ") + NoEntryPoints}),
    [](const testing::TestParamInfo<BrokenLibraries>& info) { return std::string(info.param.name); });

TEST(GLEntryPointsTest, LoadsEveryEntryPointOnceFromTheInstalledLibraries)
{
    // Threads race for the first load; each sees its result.
    std::vector<std::thread> threads;
    std::vector<char> loaded(4, 0);
    for (size_t i = 0; i < loaded.size(); ++i)
        threads.emplace_back([&loaded, i] { loaded[i] = Platform::LoadGLEntryPoints() ? 1 : 0; });
    for (std::thread& thread : threads)
        thread.join();
    std::string missing;
    const bool available = Platform::LoadGLEntryPoints(&missing);
    EXPECT_EQ(loaded, std::vector<char>(loaded.size(), available ? 1 : 0));
    if (!available)
        GTEST_SKIP() << "the GL libraries are not installed here: " << missing;
    EXPECT_EQ(missing, "");
#define VQ_EXPECT_SET(name) EXPECT_NE(Platform::GLEntryPoints::name, nullptr) << #name;
    VQ_OPENGL_ENTRY_POINTS(VQ_EXPECT_SET)
    VQ_GLU_ENTRY_POINTS(VQ_EXPECT_SET)
    VQ_EGL_ENTRY_POINTS(VQ_EXPECT_SET)
#undef VQ_EXPECT_SET
}

} // namespace
} // namespace VQ::test
