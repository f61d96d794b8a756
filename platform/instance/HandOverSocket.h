// The hand-over's wire, shared by the window's listener and the later start that sends to it: the
// requests and answers they exchange over a Unix-domain socket, and the socket files of the listeners.
#pragma once

#include "platform/posix/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

namespace VQ::Platform {

// The first word of a request: the activation, or the record's message parameter (HandOverDataId).
inline constexpr uint32_t ActivateRequest = 1;
// The answers: the request was carried out, or the window has gone (nothing took the request, and the
// connection ends).
inline constexpr uint8_t Acknowledgement = 1;
inline constexpr uint8_t WindowGone = 2;

// Words go little-endian.
void PutWord(std::vector<uint8_t>& to, uint32_t value);
uint32_t GetWord(const uint8_t* from);

// Rounded up, so that a wait of that long ends at the deadline, not just before it.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline);

// The address of a socket file, whatever the length of its folder's path: a path too long for an
// address names the file through its folder, opened for as long as the address lives.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path);

    bool IsValid() const { return m_valid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    static constexpr socklen_t Size = sizeof(sockaddr_un);

private:
    sockaddr_un m_address{};
    FileDescriptor m_folder;
    bool m_valid = false;
};

// The errno of connecting a new socket to the address; 0 when connected (the socket is then in fd).
int ConnectTo(const SocketAddress& address, FileDescriptor& fd, std::chrono::milliseconds timeout);
// Whether the socket file at the address was left by a listener that is gone: connecting is refused.
bool IsAbandoned(const SocketAddress& address);

// Reads exactly size bytes from a non-blocking socket before the deadline; false on an end, an error,
// the deadline or a readable stopFd (>= 0).
bool ReadExactly(int fd, void* buffer, size_t size, std::chrono::steady_clock::time_point deadline,
                 int stopFd = -1);
// Writes exactly size bytes to a socket before the deadline; false on an error or the deadline.
bool WriteExactly(int fd, const void* buffer, size_t size, std::chrono::steady_clock::time_point deadline);

// The process at the other end of the connection runs as this user.
bool IsSameUser(int fd);
// Whether the client at the other end has closed its connection: it gave up waiting.
bool HasHungUp(int fd);

// A listener's socket file: the class, the process and the window, so no two live listeners share one.
std::string SocketPath(std::string_view className, uint32_t windowId);
// This user's socket files of the class, oldest first.
std::vector<std::string> SocketsOf(std::string_view className);

} // namespace VQ::Platform
