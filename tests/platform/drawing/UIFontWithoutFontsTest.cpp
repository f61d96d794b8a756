// The user-interface font on a system whose font configuration names no fonts at all.
#include "platform/drawing/UIFont.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace VQ::Platform {
namespace {

TEST(UIFontWithoutFontsTest, FailsWithAnEmptyDescription)
{
    // Read when fonts are first asked for, which nothing in this process did before.
    const test::TemporaryFolder folder;
    const std::string config = folder.Path() + "/fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const test::ScopedEnvironmentVariable file("FONTCONFIG_FILE", config);
    const test::ScopedEnvironmentVariable cache("XDG_CACHE_HOME", folder.Path());

    UIFontDescription font{"left over", 20.0f, 3};
    EXPECT_FALSE(GetUIFontDescription(font));
    EXPECT_TRUE(font.name.empty());
    EXPECT_EQ(0.0f, font.size);
    EXPECT_EQ(0u, font.style);
}

} // namespace
} // namespace VQ::Platform
