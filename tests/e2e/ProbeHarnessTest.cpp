// How the harness ends and reads the program it starts under timeout.
#include <gtest/gtest.h>

#include "platform/dialogs/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <csignal>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace VQ::e2e {
namespace {

// The harness starts the editor as "timeout N editor" and ends it with ChildProcess::Stop.
TEST(ProbeE2EHarness, StoppingTheProgramStartedUnderTimeoutEndsTheEditorToo)
{
    test::TemporaryFolder folder;
    const std::string pidFile = folder.Path() + "/pid";
    Platform::ChildProcess program({"timeout", "120", "sh", "-c", "echo $$ > \"$0\"; exec sleep 60", pidFile});
    pid_t pid = 0;
    for (int i = 0; i < 200 && pid == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(pidFile) >> pid;
    }
    ASSERT_GT(pid, 0);
    program.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool stillRuns = kill(pid, 0) == 0;
    if (stillRuns)
        kill(pid, SIGKILL);
    EXPECT_FALSE(stillRuns) << "the program under timeout outlived Stop()";
}

// On a failure the harness stops the program, then keeps Result().errors as its standard error.
TEST(ProbeE2EHarness, TheStandardErrorKeptAfterStopHoldsWhatTheProgramWroteLast)
{
    Platform::ChildProcess program({"sh", "-c", "echo early >&2; sleep 0.2; echo late >&2; exec sleep 60"});
    for (int i = 0; i < 100 && program.Result().errors.empty(); ++i) {
        program.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program.Stop();
    EXPECT_NE(std::string::npos, program.Result().errors.find("late")) << program.Result().errors;
}

} // namespace
} // namespace VQ::e2e
