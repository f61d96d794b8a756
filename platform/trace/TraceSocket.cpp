#include "platform/trace/TraceSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace VQ::Platform {

namespace {

// The first IPv4 address of the name, dotted; empty when it has none.
std::string FirstIPv4Address(const char* name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return {};
    std::string dotted;
    // Stops at the first entry inet_ntop can render.
    for (const addrinfo* entry = found; entry && dotted.empty(); entry = entry->ai_next) {
        if (entry->ai_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            dotted = text;
    }
    freeaddrinfo(found);
    return dotted;
}

std::string ResolveDestination(const char* host)
{
    std::string address;
    if (host && *host)
        address = FirstIPv4Address(host);
    if (address.empty()) {
        // One byte short of the buffer is passed, so the zeroed last byte terminates a truncated
        // name.
        char ownName[65] = {};
        if (gethostname(ownName, sizeof ownName - 1) == 0)
            address = FirstIPv4Address(ownName);
    }
    return address.empty() ? std::string("127.0.0.1") : address;
}

} // namespace

// The destination lives in a 16-byte member, so sockaddr_in must fit there.
static_assert(sizeof(sockaddr_in) <= 16);

TraceSocket::~TraceSocket()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool TraceSocket::Open(const char* host, int port)
{
    // An open socket is kept, not replaced; an out-of-range port fails before any lookup.
    if (m_socket >= 0 || port < 1 || port > 65535)
        return false;
    const std::string address = ResolveDestination(host);
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &destination.sin_addr) != 1)
        return false;
    const int made = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (made < 0)
        return false;
    m_socket = made;
    m_address = address;
    std::memcpy(m_destination, &destination, sizeof destination);
    return true;
}

void TraceSocket::Send(std::string_view bytes)
{
    if (m_socket < 0)
        return;
    // Copied into a typed sockaddr_in, as the byte array has no sockaddr alignment.
    sockaddr_in destination{};
    std::memcpy(&destination, m_destination, sizeof destination);
    (void)sendto(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination),
                 sizeof destination);
}

} // namespace VQ::Platform
