// The harness's own means, without an X server: how it starts, ends and reads the program.
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"

#include "tests/support/TemporaryFolder.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace VQ::e2e {
namespace {

// A stand-in for the editor: writes its process id, then a line to each stream, and waits.
const std::string StandIn = "echo $$ > \"$0\"; echo out; echo last >&2; exec sleep 60";

pid_t ReadPid(const std::string& path)
{
    pid_t pid = 0;
    EditorTest::WaitUntil([&] {
        std::ifstream(path) >> pid;
        return pid > 0;
    });
    return pid;
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Gone, or a zombie left for whoever reaps orphans.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return kill(pid, 0) != 0;
    const size_t name = line.rfind(')');
    return name != std::string::npos && line.compare(name, 3, ") Z") == 0;
}

bool Ends(pid_t pid)
{
    const bool ended = EditorTest::WaitUntil([&] { return Ended(pid); }, milliseconds(2000));
    if (!ended)
        kill(pid, SIGKILL);
    return ended;
}

TEST(HarnessTest, StoppingTheStartedProgramEndsTheEditorAndKeepsWhatItWrote)
{
    test::TemporaryFolder folder;
    const std::string pidFile = folder.Path() + "/pid";
    Platform::ChildProcess program(ProgramCommand({}, "sh", {"-c", StandIn, pidFile}, folder.Path()));
    const pid_t pid = ReadPid(pidFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(EditorTest::WaitUntil([&] { return ReadText(folder.Path() + "/stderr.txt") == "last\n"; }))
        << ReadText(folder.Path() + "/stderr.txt");
    program.Stop();
    EXPECT_TRUE(Ends(pid)) << "the editor outlived Stop()";
    EXPECT_EQ("out\n", ReadText(folder.Path() + "/stdout.txt"));
}

// When whatever started the editor is killed (a deadline ending the suite), the editor goes with it.
TEST(HarnessTest, TheEditorEndsWithTheProcessThatStartedIt)
{
    if (Platform::FindProgramOnPath("setpriv").empty())
        GTEST_SKIP() << "setpriv is not installed: nothing ends the editor with its parent";
    test::TemporaryFolder folder;
    const std::string pidFile = folder.Path() + "/pid";
    std::vector<std::string> command = {"sh", "-c", "\"$@\" & exec sleep 60", "sh"};
    const std::vector<std::string> editor = ProgramCommand({}, "sh", {"-c", StandIn, pidFile}, folder.Path());
    command.insert(command.end(), editor.begin(), editor.end());
    Platform::ChildProcess parent(command);
    const pid_t pid = ReadPid(pidFile);
    ASSERT_GT(pid, 0);
    parent.Stop();
    EXPECT_TRUE(Ends(pid)) << "the editor outlived the process that started it";
}

// The program connects again after a broken connection: the peer takes each new connection, and a
// request on it is answered.
TEST(HarnessTest, ThePeerAnswersOnEachNewConnection)
{
    MidiPeer peer;
    const Bytes request{0xF0, 0x7D, 0x7F, 0x3C, 0x63, 0x00, 0x01, 0x02, 0xF7};
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("connection " + std::to_string(round));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, peer.SocketPath().c_str(), peer.SocketPath().size());
        ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(ssize_t(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
        Bytes reply(66);
        size_t got = 0;
        timeval wait{3, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        while (got < reply.size()) {
            const ssize_t count = recv(fd, reply.data() + got, reply.size() - got, 0);
            if (count <= 0)
                break;
            got += size_t(count);
        }
        EXPECT_EQ(Describe(Program::Defaults().Message(0x63, 2)), Describe(Bytes(reply.begin(), reply.begin() + long(got))));
        EXPECT_EQ(round, peer.Requests());
        EXPECT_TRUE(peer.LastRequestAt().has_value());
        close(fd);
    }
}

} // namespace
} // namespace VQ::e2e
