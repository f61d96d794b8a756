#include "platform/instance/InstanceFolder.h"

#include "platform/folders/KnownFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VQ::Platform {

namespace {

// $XDG_RUNTIME_DIR when it is an absolute path; empty otherwise.
std::string RuntimeFolder()
{
    // A relative folder would depend on the working folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Makes a folder only the user may use; true when this start made it, false with errno otherwise
// (EEXIST: it was there, and keeps its mode). A umask that takes the owner's reading, writing or
// searching away would leave a folder nothing can be made in, so the owner is given them back, on the
// folder this start made: the name is looked at without following a link, and only the user's folder
// is changed.
bool MakePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0)
        return false;
    const FileDescriptor made(open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat now{};
    // A descriptor that only names the folder cannot change its mode itself; its entry in /proc can.
    if (made.IsOpen() && fstat(made.Get(), &now) == 0 && now.st_uid == geteuid() &&
        (now.st_mode & S_IRWXU) != S_IRWXU)
        (void)chmod(("/proc/self/fd/" + std::to_string(made.Get())).c_str(), (now.st_mode & 07777) | S_IRWXU);
    return true;
}

// Makes the folder and those above it that are missing, as `mkdir -p` does but each the user's alone;
// empty when they all are there now, else the problem with the first that could not be made (under a
// read-only home or a file, the cache folder itself).
std::string MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // One that is there already is looked at by whoever opens the folder.
        if (!folder.empty() && folder.back() != '/' && !MakePrivateFolder(folder) && errno != EEXIST)
            return FolderProblem(folder, std::strerror(errno));
        if (slash == std::string::npos)
            return {};
    }
}

} // namespace

std::string FolderProblem(const std::string& folder, const char* cause)
{
    return (folder.empty() ? std::string("no folder") : folder) + ": " + cause;
}

std::string InstanceFolder()
{
    if (std::string runtime = RuntimeFolder(); !runtime.empty())
        return runtime;
    const std::string cache = GetUserCacheFolder();
    return cache.empty() ? std::string() : cache + "/" + InstanceFolderName;
}

std::string InstanceFilePath(std::string_view name, std::string_view suffix)
{
    std::string path = InstanceFolder();
    if (path.empty())
        return path;
    if (path.back() != '/')
        path += '/';
    path += name;
    path += suffix;
    return path;
}

OpenedFolder OpenInstanceFolder()
{
    OpenedFolder opened{InstanceFolder(), FileDescriptor(), std::string()};
    if (opened.path.empty()) {
        opened.problem = FolderProblem(opened.path, "the user has no runtime folder and no home folder");
        return opened;
    }
    if (!RuntimeFolder().empty()) {
        opened.fd.Reset(open(opened.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!opened.fd.IsOpen())
            opened.problem = FolderProblem(opened.path, std::strerror(errno));
        return opened;
    }
    // The user's own folder in the cache folder, which only the user may write to: a folder others can
    // write to would let them plant the files.
    if (opened.problem = MakeFolders(GetUserCacheFolder()); !opened.problem.empty())
        return opened;
    if (!MakePrivateFolder(opened.path) && errno != EEXIST) {
        opened.problem = FolderProblem(opened.path, std::strerror(errno));
        return opened;
    }
    opened.fd.Reset(open(opened.path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folder{};
    if (!opened.fd.IsOpen() || fstat(opened.fd.Get(), &folder) != 0) {
        opened.problem = FolderProblem(opened.path, std::strerror(errno));
        opened.fd.Close();
    } else if (!S_ISDIR(folder.st_mode) || folder.st_uid != geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH))) {
        opened.problem = FolderProblem(opened.path, "not a folder only this user can write to");
        opened.fd.Close();
    }
    return opened;
}

} // namespace VQ::Platform
