// The dialog tool's windows followed on a connection that breaks: its descriptor is no longer offered
// for a wait, in which it would stay ready with nothing to take.
#include "platform/dialogs/ToolWindows.h"

#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

namespace VQ::Platform {
namespace {

TEST(ToolWindowsTest, OffersNoDescriptorOnceItsConnectionHasBroken)
{
    test::XvfbDisplay display;
    if (display.IsMissing())
        GTEST_SKIP() << display.Problem();
    ASSERT_TRUE(display.IsRunning()) << display.Problem();
    ToolWindows windows(0, 0, false);
    ASSERT_GE(windows.Descriptor(), 0) << "no connection to the test's server";
    display.Stop();
    // Reads the server's end.
    windows.Poll();
    EXPECT_EQ(-1, windows.Descriptor());
}

} // namespace
} // namespace VQ::Platform
