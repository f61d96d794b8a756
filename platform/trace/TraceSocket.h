// The UDP socket the debug trace sends its datagrams through: one IPv4 destination, chosen when the
// socket is opened. Send errors are ignored, as a trace must never disturb the program.
#pragma once

#include <string>
#include <string_view>

namespace VQ::Platform {

class TraceSocket {
public:
    TraceSocket() = default;
    ~TraceSocket();
    TraceSocket(const TraceSocket&) = delete;
    TraceSocket& operator=(const TraceSocket&) = delete;

    // Resolves the destination to its first IPv4 address: the host named, else (no name, or one that
    // does not resolve) this machine's own name, else 127.0.0.1; then creates the socket for it and
    // the port (1..65535). False when no socket could be made.
    bool Open(const char* host, int port);
    bool IsOpen() const { return m_socket >= 0; }
    // The destination in dotted form; empty until opened.
    const std::string& GetAddress() const { return m_address; }

    // One datagram of exactly these bytes.
    void Send(std::string_view bytes);

private:
    int m_socket = -1;
    std::string m_address;
    // The destination as the system takes it, kept in our own storage.
    unsigned char m_destination[16] = {};
};

} // namespace VQ::Platform
