/*
 * Routes debug text from anywhere in the process to a UDP trace socket or to stderr. A single
 * DebugTrace record, made on first use, holds the output streams, the chosen target and the
 * socket, and its mutex guards the target and the socket. DeliverDebugText sends to UDP when a
 * port is set, else to stderr when the console is on, else nowhere; wide text is first turned into
 * UTF-8. A "-DEBUG_CONSOLE" or "-DEBUG_CONSOLE:port[:host]" command-line option is parsed by
 * ParseDebugConsoleOption and applied through OpenDebugConsole or SetDebugTraceTarget.
 */
#include "vqframework/system/DebugTrace.h"

#include "platform/trace/TraceSocket.h"
#include "vqframework/objectbase/Mutex.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>

namespace VQ {

namespace {

struct DebugTrace {
    basic_dostream<char> narrowDebug;
    basic_dostream<wchar_t> wideDebug;
    // Both pointers start at the record's own debug streams, and OpenDebugConsole redirects only
    // the narrow one, to std::cerr.
    std::ostream* narrowTrace = &narrowDebug;
    std::wostream* wideTrace = &wideDebug;

    // Guards the target below and the socket: a trace may be written from any thread.
    Mutex lock;
    std::string udpHost;
    // Delivery goes over UDP only while this is above 0, and it then comes before the console.
    int udpPort = -1;
    bool console = false;
    Platform::TraceSocket socket;
};

// Process-wide, made on first use and never destroyed.
DebugTrace& Trace()
{
    // Never deleted, so traces written during static destruction at exit still find it; a
    // function-local static is set up once even when several threads arrive together.
    static DebugTrace* trace = new DebugTrace();
    return *trace;
}

void AppendUTF8(std::string& out, char32_t c)
{
    // A surrogate code point or one above 0x10FFFF is written as U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For U+00E9 this gives the two bytes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Opens the socket on the first datagram; the caller holds the trace's lock.
void SendLocked(DebugTrace& trace, const char* host, int port, std::string_view text)
{
    // host and port count only when the socket is first opened; later calls reuse the socket
    // whatever they pass.
    if (!trace.socket.IsOpen() && trace.socket.Open(host, port)) {
        trace.socket.Send("*** APPLICATION Launched on ");
        trace.socket.Send(trace.socket.GetAddress());
        trace.socket.Send("***\n");
    }
    if (!text.empty())
        trace.socket.Send(text);
}

} // namespace

namespace detail {

void DeliverDebugText(std::string_view text)
{
    DebugTrace& trace = Trace();
    MutexLock lock(trace.lock);
    if (trace.udpPort > 0)
        SendLocked(trace, trace.udpHost.empty() ? nullptr : trace.udpHost.c_str(), trace.udpPort, text);
    else if (trace.console)
        (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

void DeliverDebugText(std::wstring_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    // Each wchar_t is taken as one code point.
    for (const wchar_t c : text)
        AppendUTF8(utf8, static_cast<char32_t>(c));
    DeliverDebugText(std::string_view(utf8));
}

} // namespace detail

std::ostream& GetDebugTraceStream()
{
    return *Trace().narrowTrace;
}

std::wostream& GetWideDebugTraceStream()
{
    return *Trace().wideTrace;
}

void OpenDebugConsole()
{
    DebugTrace& trace = Trace();
    // The standard streams stay synchronised with C's (the default), so an unbuffered stderr shows
    // each write at once.
    (void)std::setvbuf(stderr, nullptr, _IONBF, 0);
    MutexLock lock(trace.lock);
    trace.console = true;
    trace.narrowTrace = &std::cerr;
}

void SetDebugTraceTarget(const char* host, int port)
{
    DebugTrace& trace = Trace();
    MutexLock lock(trace.lock);
    // A null host keeps the one set before, and a port of 0 or less turns UDP delivery off.
    if (host)
        trace.udpHost = host;
    trace.udpPort = port;
}

void SendDebugDatagram(const char* host, int port, const char* text)
{
    DebugTrace& trace = Trace();
    MutexLock lock(trace.lock);
    SendLocked(trace, host, port, text ? std::string_view(text) : std::string_view());
}

DebugConsoleOption ParseDebugConsoleOption(std::string_view commandLine)
{
    static constexpr std::string_view Name = "-DEBUG_CONSOLE";
    // An upper-cased copy lets the option be written in any case.
    std::string upper(commandLine);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');

    DebugConsoleOption option;
    if (upper.find(Name) == std::string::npos)
        return option;
    const size_t withPort = upper.find(std::string(Name) + ':');
    if (withPort == std::string::npos) {
        option.target = DebugConsoleOption::Target::Console;
        return option;
    }
    const size_t portStart = withPort + Name.size() + 1;
    // The option ends at the next space or at the end of the line.
    const size_t optionEnd = std::min(upper.find(' ', portStart), upper.size());
    const size_t colon = std::min(upper.find(':', portStart), optionEnd);
    std::string_view portText = std::string_view(upper).substr(portStart, colon - portStart);
    // Fewer than two characters of port, as in "-DEBUG_CONSOLE:7", gives no target at all.
    if (portText.size() < 2)
        return option;
    // Leading digits, as the option has always been read; a '+' may stand before them.
    if (portText.front() == '+')
        portText.remove_prefix(1);
    int port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars reads only the leading digits, so "5000X" gives port 5000, while a port of 0 or
    // above 65535 gives no target.
    if (error != std::errc() || end == portText.data() || port < 1 || port > 65535)
        return option;
    option.target = DebugConsoleOption::Target::Udp;
    option.port = port;
    // The host as written: upper-casing moves no character.
    if (colon < optionEnd)
        option.host.assign(commandLine.substr(colon + 1, optionEnd - colon - 1));
    return option;
}

void ApplyDebugConsoleOption(std::string_view commandLine)
{
    const DebugConsoleOption option = ParseDebugConsoleOption(commandLine);
    switch (option.target) {
    case DebugConsoleOption::Target::None:
        break;
    case DebugConsoleOption::Target::Console:
        OpenDebugConsole();
        break;
    case DebugConsoleOption::Target::Udp:
        SetDebugTraceTarget(option.host.empty() ? nullptr : option.host.c_str(), option.port);
        break;
    }
}

} // namespace VQ
