// The debug trace: the "-DEBUG_CONSOLE" option, the flush rule of the debug buffers and the UDP
// target, received on a loopback socket of the test's own.
#include "vqframework/system/DebugTrace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Target = DebugConsoleOption::Target;

struct OptionCase {
    const char* commandLine;
    Target target;
    int port;
    const char* host;
};

TEST(DebugConsoleOptionTest, ReadsTheOptionAnywhereInAnyCaseAndRejectsBadPorts)
{
    const OptionCase cases[] = {
        {"editor", Target::None, 0, ""},
        {"editor -DEBUG_CONSOL", Target::None, 0, ""},
        {"editor -debug_console", Target::Console, 0, ""},
        {"editor file.rkt4 -Debug_Console", Target::Console, 0, ""},
        {"editor -DEBUG_CONSOLE:5", Target::None, 0, ""},
        {"editor -DEBUG_CONSOLE:", Target::None, 0, ""},
        {"editor -DEBUG_CONSOLE:5000", Target::Udp, 5000, ""},
        {"editor -DEBUG_CONSOLE:8000:", Target::Udp, 8000, ""},
        {"editor -debug_console:5000:traceHost.example file", Target::Udp, 5000, "traceHost.example"},
        {"editor -DEBUG_CONSOLE:50x0", Target::Udp, 50, ""},
        // A ':' after the option's end belongs to another argument.
        {"editor -DEBUG_CONSOLE:5000 C:/programs", Target::Udp, 5000, ""},
        {"editor -DEBUG_CONSOLE:1 C:/programs", Target::None, 0, ""},
        {"editor -DEBUG_CONSOLE:65535", Target::Udp, 65535, ""},
        {"editor -DEBUG_CONSOLE:65536", Target::None, 0, ""},
        {"editor -DEBUG_CONSOLE:00", Target::None, 0, ""},
        {"editor -DEBUG_CONSOLE:-5000", Target::None, 0, ""},
        {"editor -DEBUG_CONSOLE:99999999999:host", Target::None, 0, ""},
        {"editor -DEBUG_CONSOLE:ab:host", Target::None, 0, ""},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const DebugConsoleOption option = ParseDebugConsoleOption(c.commandLine);
        EXPECT_EQ(c.target, option.target);
        EXPECT_EQ(c.port, option.port);
        EXPECT_EQ(c.host, option.host);
    }
}

// A UDP socket on loopback that the trace sends to; reads wait at most a few seconds.
class TraceReceiver {
public:
    TraceReceiver()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        const timeval timeout{5, 0};
        (void)setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_port = ntohs(address.sin_port);
    }
    ~TraceReceiver()
    {
        if (m_socket >= 0)
            close(m_socket);
    }

    int Port() const { return m_port; }
    // The next datagram; "<none>" when none came in time.
    std::string Next()
    {
        std::string bytes(4096, '\0');
        const ssize_t count = recv(m_socket, bytes.data(), bytes.size(), 0);
        if (count < 0)
            return "<none>";
        bytes.resize(static_cast<size_t>(count));
        return bytes;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// The process keeps the destination of its first datagram, so every test sends to one receiver, and
// the datagrams that opened the socket are kept for the test that looks at them.
class DebugTraceTest : public ::testing::Test {
protected:
    // Made once and kept: the process keeps sending to it across repeated runs of the suite.
    static void SetUpTestSuite()
    {
        if (receiver)
            return;
        receiver = new TraceReceiver();
        ASSERT_GT(receiver->Port(), 0);
        SendDebugDatagram("127.0.0.1", receiver->Port(), nullptr);
        for (int i = 0; i < 3; ++i)
            opening.push_back(receiver->Next());
        ApplyDebugConsoleOption("editor -debug_console:" + std::to_string(receiver->Port()) + ":127.0.0.1");
    }
    static TraceReceiver* receiver;
    static std::vector<std::string> opening;
};

TraceReceiver* DebugTraceTest::receiver = nullptr;
std::vector<std::string> DebugTraceTest::opening;

TEST_F(DebugTraceTest, TheFirstDatagramIsAnnouncedAndTheDestinationIsKept)
{
    EXPECT_EQ((std::vector<std::string>{"*** APPLICATION Launched on ", "127.0.0.1", "***\n"}), opening);

    SendDebugDatagram("127.0.0.1", receiver->Port(), "");
    SendDebugDatagram(nullptr, receiver->Port(), nullptr);
    SendDebugDatagram("127.0.0.1", receiver->Port(), "no terminator");
    EXPECT_EQ("no terminator", receiver->Next()) << "empty texts send nothing, and no second announcement";
    SendDebugDatagram("127.0.0.1", receiver->Port() == 9 ? 10 : 9, "same place");
    EXPECT_EQ("same place", receiver->Next());
}

TEST_F(DebugTraceTest, ABufferDeliversFullPiecesAtOnceAndTheRestOnFlush)
{
    basic_dostream<char> stream;
    stream << std::string(2500, 'x');
    EXPECT_EQ(std::string(1023, 'x'), receiver->Next());
    EXPECT_EQ(std::string(1023, 'x'), receiver->Next());
    stream << std::flush;
    EXPECT_EQ(std::string(454, 'x'), receiver->Next());
    stream << std::flush;
    stream << "after" << std::endl;
    EXPECT_EQ("after\n", receiver->Next()) << "an empty flush sends nothing";
}

TEST_F(DebugTraceTest, WideTextArrivesAsUTF8AndABufferDeliversItsRestWhenDestroyed)
{
    {
        basic_dostream<wchar_t> stream;
        stream << L"\u00E4\u20AC \U0001F3B9 " << 42;
    }
    EXPECT_EQ("\xC3\xA4\xE2\x82\xAC \xF0\x9F\x8E\xB9 42", receiver->Next());
}

TEST_F(DebugTraceTest, TheConsoleTakesTheNarrowTraceAndUdpStaysTheTarget)
{
    OpenDebugConsole();
    EXPECT_EQ(&std::cerr, &GetDebugTraceStream());
    EXPECT_NE(static_cast<std::wostream*>(&std::wcerr), &GetWideDebugTraceStream());
    GetWideDebugTraceStream() << L"wide" << std::flush;
    EXPECT_EQ("wide", receiver->Next());
}

} // namespace
} // namespace VQ
