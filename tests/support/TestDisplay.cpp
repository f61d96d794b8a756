/*
 * Keeps one X server per process in a lazily filled slot. UseTestDisplay checks the tools, starts
 * the server once, optionally starts video, and reports the outcome for the macro to skip or fail
 * on.
 */
#include "tests/support/TestDisplay.h"

#include "platform/dialogs/ChildProcess.h"
#include "platform/window/EventLoop.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/XvfbDisplay.h"

#include <cstdlib>
#include <optional>

namespace VQ::test {

namespace {

std::optional<XvfbDisplay>& TestDisplaySlot()
{
    static std::optional<XvfbDisplay> display;
    return display;
}

} // namespace

const XvfbDisplay* GetTestDisplay()
{
    const std::optional<XvfbDisplay>& display = TestDisplaySlot();
    return display && display->IsRunning() ? &*display : nullptr;
}

TestDisplayState UseTestDisplay(std::initializer_list<const char*> tools, bool startVideo)
{
    std::optional<XvfbDisplay>& display = TestDisplaySlot();
    TestDisplayState state;
    const char* ci = std::getenv("CI");
    // Only the exact value "true" turns missing pieces into failures.
    state.required = ci && std::string(ci) == "true";
    for (const char* tool : tools)
        if (Platform::FindProgramOnPath(tool).empty()) {
            state.missing = true;
            state.problem = std::string(tool) + " is not installed";
            return state;
        }
    if (!display) {
        unsetenv("SDL_VIDEODRIVER");
        display.emplace();
    }
    // A server that failed stays in the slot, so later calls report its problem again without
    // retrying.
    if (display->IsMissing() || !display->IsRunning()) {
        state.missing = display->IsMissing();
        state.problem = display->Problem();
        return state;
    }
    if (startVideo) {
        // The video system's start keeps blocks of the desktop bus library for the process.
        LeakCheckPause pause;
        // On failure ready stays false, with the reason in problem.
        if (!Platform::StartVideo(&state.problem))
            return state;
    }
    state.ready = true;
    return state;
}

} // namespace VQ::test
