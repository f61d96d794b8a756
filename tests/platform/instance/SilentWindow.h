// A hand-over socket that takes connections and never answers, as the window of a stopped or hung
// instance does: later starts give up on it when their time runs out.
#pragma once

#include "platform/posix/FileDescriptor.h"

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace VQ::test {

// Listens at the path until the result closes; not open when it cannot.
inline Platform::FileDescriptor ListenWithoutAnswering(const std::string& path)
{
    Platform::FileDescriptor listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!listening.IsOpen() || path.size() >= sizeof(address.sun_path))
        return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listening.Get(), 1) != 0)
        return {};
    return listening;
}

} // namespace VQ::test
