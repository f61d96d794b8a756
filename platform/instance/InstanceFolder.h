// Where the single-instance service keeps its files: a folder only the user can write to, so that no
// other user can plant them.
#pragma once

#include "platform/posix/FileDescriptor.h"

#include <string>
#include <string_view>

namespace VQ::Platform {

// The folder of this service's files in the user's cache folder, when there is no runtime folder.
inline constexpr const char* InstanceFolderName = "rkt4editor";
// The folder of this service's files: $XDG_RUNTIME_DIR when it is an absolute path, else the folder of
// InstanceFolderName in the user's cache folder (made only the user's when it is missing, and used only
// while it is); empty when the user has no home folder.
std::string InstanceFolder();
// The path of a file of this service: <InstanceFolder>/<name><suffix>; empty without a folder.
std::string InstanceFilePath(std::string_view name, std::string_view suffix);

// Why something of the service's in the folder cannot be had: "<folder>: <cause>".
std::string FolderProblem(const std::string& folder, const char* cause);

// The folder of the service's files, opened so that its files are found by name however the folder's
// path changes.
struct OpenedFolder {
    std::string path;
    FileDescriptor fd;
    // Why it cannot be used, when it cannot: the folder that could not be opened or made, and the
    // cause; empty when fd is open.
    std::string problem;
};

// Opens the folder, making the one in the cache folder (and the cache folder) when they are missing:
// each folder it makes is the user's alone to read, write and search (0700) whatever the umask; one
// that was there keeps its mode.
OpenedFolder OpenInstanceFolder();

} // namespace VQ::Platform
