// The platform clipboard: the change counter, the object marker and the tell of own sets from other
// programs' changes, on the in-process back end, and text through SDL under an X server of the test's
// own, with a second program taking the clipboard.
#include "platform/clipboard/Clipboard.h"

#include "platform/clipboard/ClipboardBackEnds.h"
#include "tests/support/LeakCheckPause.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

extern char** environ;

namespace VQ::test {
namespace {

// Counts calls of the clipboard-lost handler; each fixture resets it before installing CountLoss.
int g_lost = 0;

void CountLoss()
{
    ++g_lost;
}

class MemoryClipboardTest : public ::testing::Test {
protected:
    // The backEnd member is set before this body runs, so the handler and the refusing flag
    // already reach the in-process back end.
    MemoryClipboardTest()
    {
        g_lost = 0;
        Platform::SetClipboardLostHandler(&CountLoss);
        Platform::SetMemoryClipboardRefusing(false);
    }
    // Undoes both settings so that a later test does not count losses or get refused sets.
    ~MemoryClipboardTest() override
    {
        Platform::SetClipboardLostHandler(nullptr);
        Platform::SetMemoryClipboardRefusing(false);
    }

    static std::string Text()
    {
        // The result is ignored; when there is no text, the string returned is whatever
        // GetClipboardText leaves in it.
        std::string text;
        (void)Platform::GetClipboardText(text);
        return text;
    }

    ScopedEnvironmentVariable backEnd{"VQ_CLIPBOARD", "memory"};
};

TEST_F(MemoryClipboardTest, OwnSetsMoveTheCounterWhichThenHoldsWhileTheContentIsOurs)
{
    const uint32_t before = Platform::GetClipboardChangeCount();
    ASSERT_TRUE(Platform::SetClipboardText("abc"));
    const uint32_t afterSet = Platform::GetClipboardChangeCount();
    EXPECT_NE(before, afterSet);
    // While the content is still ours, repeated reads return the same counter.
    EXPECT_EQ(afterSet, Platform::GetClipboardChangeCount());
    EXPECT_TRUE(Platform::HasClipboardText());
    EXPECT_EQ("abc", Text());
    EXPECT_EQ(0, g_lost);
}

TEST_F(MemoryClipboardTest, AnotherProgramTakingTheClipboardIsReportedOnceAndEveryLookCountsAsAChange)
{
    ASSERT_TRUE(Platform::SetClipboardText("ours"));
    const uint32_t ours = Platform::GetClipboardChangeCount();

    Platform::SetMemoryClipboardFromOtherProgram("theirs");
    // OnClipboardUpdate is what notices the other program's content; the handler is called on this
    // call.
    Platform::OnClipboardUpdate();
    EXPECT_EQ(1, g_lost);
    EXPECT_EQ("theirs", Text());
    // A third program may replace the content without any update reaching us.
    const uint32_t first = Platform::GetClipboardChangeCount();
    // Once the content is not ours, every read yields a new value, so a caller comparing counters
    // always treats it as changed.
    const uint32_t second = Platform::GetClipboardChangeCount();
    EXPECT_NE(ours, first);
    EXPECT_NE(first, second);

    // Nothing of ours is left to lose.
    Platform::SetMemoryClipboardFromOtherProgram("ours");
    Platform::OnClipboardUpdate();
    EXPECT_EQ(1, g_lost);
}

TEST_F(MemoryClipboardTest, TheMarkerHoldsUntilAnotherProgramTakesTheClipboard)
{
    ASSERT_TRUE(Platform::SetClipboardText("text first"));
    // The marker replaces the text, so HasClipboardText is false afterwards.
    ASSERT_TRUE(Platform::SetClipboardObjectMarker());
    EXPECT_TRUE(Platform::HasClipboardObjectMarker());
    EXPECT_FALSE(Platform::HasClipboardText()) << "the object replaces the text";

    // Another program copying something that is not text takes it as well.
    Platform::SetMemoryClipboardFromOtherProgram(std::nullopt);
    Platform::OnClipboardUpdate();
    EXPECT_FALSE(Platform::HasClipboardObjectMarker());
    EXPECT_EQ(1, g_lost);

    ASSERT_TRUE(Platform::SetClipboardObjectMarker());
    // Setting text after the marker clears the marker, just as the marker clears text.
    ASSERT_TRUE(Platform::SetClipboardText("text again"));
    EXPECT_FALSE(Platform::HasClipboardObjectMarker());
}

TEST_F(MemoryClipboardTest, ARefusedSetLeavesNoMarkerAndStillMovesTheCounter)
{
    ASSERT_TRUE(Platform::SetClipboardObjectMarker());
    const uint32_t before = Platform::GetClipboardChangeCount();
    // From here on the in-process back end refuses every set.
    Platform::SetMemoryClipboardRefusing(true);
    EXPECT_FALSE(Platform::SetClipboardText("refused"));
    // The old marker is gone even though the set that would have replaced it failed.
    EXPECT_FALSE(Platform::HasClipboardObjectMarker());
    EXPECT_NE(before, Platform::GetClipboardChangeCount());
    // A refused marker set leaves no marker either.
    EXPECT_FALSE(Platform::SetClipboardObjectMarker());
    EXPECT_FALSE(Platform::HasClipboardObjectMarker());
}

TEST(ClipboardBackEndChoice, TheVariableChoosesTheInProcessClipboardAndSdlIsTheDefault)
{
    {
        // Scoped to this block: the second half runs with the variable removed, which selects SDL.
        ScopedEnvironmentVariable backEnd("VQ_CLIPBOARD", "memory");
        Platform::SetMemoryClipboardFromOtherProgram("in process");
        std::string text;
        EXPECT_TRUE(Platform::GetClipboardText(text));
        EXPECT_EQ("in process", text);
    }
    // SDL without a display has no clipboard: no text, and no crash.
    ScopedEnvironmentVariable backEnd("VQ_CLIPBOARD", nullptr);
    ScopedEnvironmentVariable display("DISPLAY", nullptr);
    ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "x11");
    const LeakCheckPause pause;
    std::string text = "stale";
    EXPECT_FALSE(Platform::GetClipboardText(text));
    // A failed read clears the caller's string rather than leaving "stale" in it.
    EXPECT_EQ("", text);
    EXPECT_FALSE(Platform::SetClipboardText("nowhere to go"));
    // The failed attempts leave no video subsystem initialised behind them.
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
}

// The peer program holding the clipboard while it runs.
class ClipboardPeer {
public:
    // The pipe's read end becomes the peer's standard input; closing our write end later gives the
    // peer end of input, which ends its loop. If pipe2 fails, m_pid stays -1 and IsRunning reports
    // false.
    explicit ClipboardPeer(const std::optional<std::string>& text)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        std::string program = TestPath("CLIPBOARD_PEER_PATH");
        std::string argument = text.value_or("");
        // With no text, argv[1] is nullptr, so the peer gets no argument at all rather than an
        // empty one.
        char* arguments[] = {program.data(), text ? argument.data() : nullptr, nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Only the peer keeps the read end; O_CLOEXEC keeps the write end out of the peer, so our
        // close alone ends its input.
        close(ends[0]);
        m_input = ends[1];
    }
    // Any exit status other than 0, including -1 for a signal, fails the test that owned the peer.
    ~ClipboardPeer() { EXPECT_EQ(0, Finish()); }
    ClipboardPeer(const ClipboardPeer&) = delete;
    ClipboardPeer& operator=(const ClipboardPeer&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    // Ends the peer; its exit status.
    int Finish()
    {
        // Closing the write end first lets the peer leave its loop; waiting before that would
        // never return.
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
        // A peer that never started counts as a clean end.
        if (m_pid <= 0)
            return 0;
        int status = 0;
        (void)waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
};

// Waits, bounded, for the event the window loop hands to OnClipboardUpdate.
bool WaitForClipboardUpdate()
{
    // Bounded at 20 seconds, waiting 100 ms at a time; events of other types are read and dropped.
    const Uint64 end = SDL_GetTicks64() + 20000;
    while (SDL_GetTicks64() < end) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_CLIPBOARDUPDATE)
            return true;
    }
    return false;
}

class SdlClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing X server skips the test on a developer machine but fails it when CI is set.
        if (display.IsMissing() && std::getenv("CI") == nullptr)
            GTEST_SKIP() << display.Problem();
        ASSERT_TRUE(display.IsRunning()) << display.Problem();
        g_lost = 0;
        Platform::SetClipboardLostHandler(&CountLoss);
    }
    void TearDown() override
    {
        Platform::SetClipboardLostHandler(nullptr);
        // Before the server goes: SDL ends the program when its connection is lost.
        SDL_Quit();
    }

    XvfbDisplay display;
    // Unset, so that the default SDL back end is chosen.
    ScopedEnvironmentVariable backEnd{"VQ_CLIPBOARD", nullptr};
    ScopedEnvironmentVariable driver{"SDL_VIDEODRIVER", "x11"};
    // No session bus: SDL's video subsystem would open one and keep it for the life of the process.
    ScopedEnvironmentVariable bus{"DBUS_SESSION_BUS_ADDRESS", "disabled:"};
    const LeakCheckPause pause;
};

TEST_F(SdlClipboardTest, SetsAndReadsTextStartingTheVideoSubsystemItself)
{
    // The video subsystem starts only when the clipboard call needs it.
    ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
    // Includes non-ASCII bytes, which must come back byte for byte.
    const std::string text = "abc \xC3\xA4\xE2\x82\xAC \xF0\x9F\x8E\xB9";
    ASSERT_TRUE(Platform::SetClipboardText(text));
    EXPECT_NE(0u, SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_TRUE(Platform::HasClipboardText());
    std::string read;
    EXPECT_TRUE(Platform::GetClipboardText(read));
    EXPECT_EQ(text, read);

    ASSERT_TRUE(Platform::SetClipboardObjectMarker());
    EXPECT_FALSE(Platform::HasClipboardText());
    // Under the marker there is no text to read, so GetClipboardText fails.
    EXPECT_FALSE(Platform::GetClipboardText(read));
    EXPECT_TRUE(Platform::HasClipboardObjectMarker());
}

TEST_F(SdlClipboardTest, AnotherProgramTakingTheClipboardIsAChange)
{
    // Started here so that SDL_CLIPBOARDUPDATE events are queued for WaitForClipboardUpdate before
    // the peer takes the clipboard.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_TRUE(Platform::SetClipboardObjectMarker());
    const uint32_t ours = Platform::GetClipboardChangeCount();
    {
        ClipboardPeer peer(std::string("from the peer"));
        ASSERT_TRUE(peer.IsRunning());
        ASSERT_TRUE(WaitForClipboardUpdate());
        // Handed over as the window loop would after seeing the event.
        Platform::OnClipboardUpdate();
        EXPECT_NE(ours, Platform::GetClipboardChangeCount());
        EXPECT_FALSE(Platform::HasClipboardObjectMarker());
        EXPECT_EQ(1, g_lost);
        std::string read;
        EXPECT_TRUE(Platform::GetClipboardText(read));
        EXPECT_EQ("from the peer", read);
    }

    // Taking the clipboard back gives the second peer something of ours to take, which brings the
    // loss count to 2.
    ASSERT_TRUE(Platform::SetClipboardText("ours again"));
    {
        ClipboardPeer peer(std::nullopt);
        ASSERT_TRUE(peer.IsRunning());
        ASSERT_TRUE(WaitForClipboardUpdate());
        Platform::OnClipboardUpdate();
        EXPECT_EQ(2, g_lost);
        EXPECT_FALSE(Platform::HasClipboardText()) << "the peer offers no text";
    }
}

} // namespace
} // namespace VQ::test
