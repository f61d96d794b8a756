// The X server the window tests of one process share: started on first use and kept until the process
// ends, since the video system keeps its connection to it. A test's SetUp asks for it in one line,
//
//     VQ_USE_TEST_DISPLAY(true, "xdotool");
//
// which skips the test where the server or a tool it names is not installed (fails instead under CI,
// whose set-up installs them) and fails it where the server does not run.
#pragma once

#include <initializer_list>
#include <string>

namespace VQ::test {

class XvfbDisplay;

struct TestDisplayState {
    bool ready = false;
    // Something is not installed: a reason to skip, unless CI requires everything.
    bool missing = false;
    bool required = false;
    std::string problem;
};

// Makes DISPLAY name the process's server (starting it once) after checking the tools, and starts the
// video system on it when asked, for the X11 driver (SDL_VIDEODRIVER is cleared before the first start).
TestDisplayState UseTestDisplay(std::initializer_list<const char*> tools, bool startVideo);
// The server while it runs; null before the first use and when it could not start.
const XvfbDisplay* GetTestDisplay();

} // namespace VQ::test

// startVideo, then the tools the test runs.
#define VQ_USE_TEST_DISPLAY(startVideo, ...)                                                                \
    do {                                                                                                    \
        const ::VQ::test::TestDisplayState displayState =                                                   \
            ::VQ::test::UseTestDisplay({__VA_ARGS__}, startVideo);                                          \
        if (displayState.missing && !displayState.required)                                                 \
            GTEST_SKIP() << displayState.problem;                                                           \
        ASSERT_TRUE(displayState.ready) << displayState.problem;                                            \
    } while (false)
