// The desktop services on SDL's offscreen driver: the pointer's display count, a pointer that cannot
// be moved, and keys that nothing holds.
#include "platform/window/Desktop.h"
#include "platform/window/EventLoop.h"
#include "platform/window/InputTranslation.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace VQ::Platform {
namespace {

// Before the video system starts, which happens once per process.
const bool g_desktopOffscreen = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

// Every test starts video through StartVideo, on the offscreen driver chosen at static
// initialisation, so it needs no real display.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the variable set, StartVideo could pick another driver and the results below
        // would no longer hold.
        ASSERT_TRUE(g_desktopOffscreen);
        std::string error;
        ASSERT_TRUE(StartVideo(&error)) << error;
    }
};

// ShowCursor keeps a display count: true adds one, false subtracts one, each returns the new
// count, and the pointer shows while the count is zero or more.
TEST_F(DesktopTest, ThePointerShowsWhileItsDisplayCountIsNotNegative)
{
    static const struct {
        bool show;
        int32_t count;
        bool shown;
    } Steps[] = {
        {false, -1, false}, {false, -2, false}, {true, -1, false}, {true, 0, true},
        {true, 1, true},    {false, 0, true},   {false, -1, false}, {true, 0, true},
    };
    // Counted from wherever an earlier test left it.
    const int32_t start = ShowCursor(true) - 1;
    // Undoing the probe returns the count to start, which also shows each call moves it by exactly
    // one.
    ASSERT_EQ(start, ShowCursor(false));
    ASSERT_EQ(0, start) << "the count starts at 0";
    // Example: from 0, two hides give -1 and -2, a show gives -1 with the pointer still hidden,
    // the next reaches 0 and shows it; SDL's state is queried after every step.
    for (const auto& step : Steps) {
        EXPECT_EQ(step.count, ShowCursor(step.show)) << "show " << step.show << " to " << step.count;
        EXPECT_EQ(step.shown ? SDL_ENABLE : SDL_DISABLE, SDL_ShowCursor(SDL_QUERY)) << "at " << step.count;
    }
}

TEST_F(DesktopTest, MovingThePointerFailsWhereTheDriverHasNone)
{
    // The offscreen driver has no pointer to move, so SetCursorPos must report failure.
    EXPECT_FALSE(SetCursorPos(10, 20));
}

TEST_F(DesktopTest, KeysNothingHoldsAreNeitherHeldNorOn)
{
    for (const uint32_t key : {uint32_t('A'), VirtualKey::Shift, VirtualKey::LeftButton, VirtualKey::Delete,
                               VirtualKey::F1, uint32_t(0x07), uint32_t(0), uint32_t(0xFFFF)}) {
        bool pressed = true;
        bool toggled = true;
        // Both outputs start true, so each must be written as false, while the call itself
        // succeeds for every key, even 0 and 0xFFFF.
        EXPECT_TRUE(GetKeyState(key, pressed, toggled)) << key;
        EXPECT_FALSE(pressed) << key;
        EXPECT_FALSE(toggled) << key;
    }
}

TEST_F(DesktopTest, TheWorkAreaIsTheWholeDisplayWhenNothingIsReserved)
{
    SDL_Rect display{};
    ASSERT_EQ(0, SDL_GetDisplayBounds(0, &display)) << SDL_GetError();
    const WindowRect area = GetWorkArea();
    EXPECT_FALSE(area.IsEmpty());
    // With nothing reserving screen space, the work area is exactly display 0's bounds.
    EXPECT_EQ((WindowRect{display.x, display.y, display.w, display.h}), area);
}

} // namespace
} // namespace VQ::Platform
