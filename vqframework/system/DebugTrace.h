// The debug trace: a narrow and a wide output stream whose text goes, one flushed piece at a time, to
// the debugger output (nowhere on this system), to standard error once the console is opened, or as
// UDP datagrams to a trace receiver. The target is chosen once at start-up from the
// "-DEBUG_CONSOLE[:port[:host]]" option of the command line.
#pragma once

#include <cstddef>
#include <ostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace VQ {

namespace detail {
// Hand a flushed piece of trace text to the current target.
void DeliverDebugText(std::string_view text);
void DeliverDebugText(std::wstring_view text);
} // namespace detail

// Collects trace text and delivers it on a flush, when 1023 characters are collected and more are to
// come, and when destroyed with text in it. The wide form holds wchar_t: the standard wide streams
// work with it here, and its text is sent as UTF-8.
template <class Char> class basic_debugbuf : public std::basic_streambuf<Char> {
public:
    using int_type = typename std::basic_streambuf<Char>::int_type;
    using traits_type = typename std::basic_streambuf<Char>::traits_type;

    static constexpr std::size_t Capacity = 1023;

    basic_debugbuf() { this->setp(m_text, m_text + Capacity); }
    ~basic_debugbuf() override { Deliver(); }
    basic_debugbuf(const basic_debugbuf&) = delete;
    basic_debugbuf& operator=(const basic_debugbuf&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        Deliver();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        *this->pptr() = traits_type::to_char_type(c);
        this->pbump(1);
        return c;
    }
    int sync() override
    {
        Deliver();
        return 0;
    }

private:
    void Deliver()
    {
        const std::size_t count = static_cast<std::size_t>(this->pptr() - this->pbase());
        if (count == 0)
            return;
        this->setp(m_text, m_text + Capacity);
        detail::DeliverDebugText(std::basic_string_view<Char>(m_text, count));
    }

    Char m_text[Capacity];
};

// An output stream over a debug buffer of its own.
template <class Char> class basic_dostream : public std::basic_ostream<Char> {
public:
    basic_dostream() : std::basic_ostream<Char>(nullptr), m_buffer(std::make_unique<basic_debugbuf<Char>>())
    {
        this->rdbuf(m_buffer.get());
    }
    basic_dostream(const basic_dostream&) = delete;
    basic_dostream& operator=(const basic_dostream&) = delete;

private:
    std::unique_ptr<basic_debugbuf<Char>> m_buffer;
};

// The streams trace text is written to: the debug streams, and after OpenDebugConsole standard error
// for narrow text (wide text then reaches standard error as UTF-8 through the wide debug stream, as
// mixing wide and narrow writes on one C stream loses the second kind).
std::ostream& GetDebugTraceStream();
std::wostream& GetWideDebugTraceStream();

// Makes standard error unbuffered and the trace's target; no console window is made.
void OpenDebugConsole();
// Stores the host when given (null keeps the stored one) and the port; a port of 0 or less sends no
// datagrams.
void SetDebugTraceTarget(const char* host, int port);
// Sends the text as one datagram, without its terminator. The first call opens the socket for the
// host (null: this machine) and port, which every later call keeps, and announces the program with
// three datagrams. Send errors are ignored.
void SendDebugDatagram(const char* host, int port, const char* text);

// What "-DEBUG_CONSOLE" asks for. The option is found anywhere, in any case; ":port[:host]" within
// the option (up to the next space) selects UDP when the port has at least two characters and lies in
// 1..65535; an empty host means this machine.
struct DebugConsoleOption {
    enum class Target { None, Console, Udp };
    Target target = Target::None;
    int port = 0;
    std::string host;
};
DebugConsoleOption ParseDebugConsoleOption(std::string_view commandLine);

// Applies the option of the command line (the program's arguments joined with blanks) at start-up.
void ApplyDebugConsoleOption(std::string_view commandLine);

} // namespace VQ
