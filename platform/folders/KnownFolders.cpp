#include "platform/folders/KnownFolders.h"

#include "platform/library/SharedLibrary.h"
#include "libs/inifile/IniFileStorage.h"

#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VQ::Platform {

namespace {

// The folder without its trailing '/'s; empty for a relative path, which the desktop
// base-directory rules tell programs to ignore, and for the root itself.
std::string AbsoluteXdgFolder(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::string();
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

std::string XdgFolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? AbsoluteXdgFolder(value) : std::string();
}

// $HOME, else the home folder of the account the process runs as.
std::string UserHomeFolder()
{
    std::string home = XdgFolderFromEnvironment("HOME");
    if (!home.empty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::string();
    return AbsoluteXdgFolder(found->pw_dir);
}

// The folder the variable names when it is absolute, else the home folder's subfolder.
std::string UserXdgFolder(const char* variable, std::string_view inHome)
{
    std::string folder = XdgFolderFromEnvironment(variable);
    if (!folder.empty())
        return folder;
    const std::string home = UserHomeFolder();
    return home.empty() ? std::string() : home + std::string(inHome);
}

bool IsExistingXdgFolder(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute
// path in double quotes.
std::string DocumentsFolderFromUserDirs(const std::string& configFolder, const std::string& home)
{
    if (configFolder.empty())
        return std::string();
    // The file is a few short lines: anything larger, or no regular file (a pipe would stall the
    // reader), is something else and is ignored.
    constexpr size_t MaxUserDirsSize = 64 * 1024;
    const IniFile::ReadResult file = IniFile::ReadFile(configFolder + "/user-dirs.dirs", MaxUserDirsSize);
    if (file.status != IniFile::ReadStatus::Read)
        return std::string();
    constexpr std::string_view prefix = "XDG_DOCUMENTS_DIR=\"";
    std::string_view rest(file.bytes);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view text = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!text.starts_with(prefix))
            continue;
        text.remove_prefix(prefix.size());
        const size_t quote = text.find('"');
        if (quote == std::string_view::npos)
            return std::string();
        text = text.substr(0, quote);
        if (text.starts_with("$HOME"))
            return home.empty() ? std::string() : AbsoluteXdgFolder(home + std::string(text.substr(5)));
        return AbsoluteXdgFolder(text);
    }
    return std::string();
}

} // namespace

std::string GetProgramFolder()
{
    std::string folder = GetExecutableFolder();
    if (!folder.empty())
        folder.pop_back();
    return folder;
}

std::string GetUserConfigFolder()
{
    return UserXdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string GetUserCacheFolder()
{
    return UserXdgFolder("XDG_CACHE_HOME", "/.cache");
}

std::string GetCommonDataFolder()
{
    return "/var/lib";
}

std::string GetDocumentsFolder()
{
    const std::string home = UserHomeFolder();
    std::string folder = XdgFolderFromEnvironment("XDG_DOCUMENTS_DIR");
    if (IsExistingXdgFolder(folder))
        return folder;
    folder = DocumentsFolderFromUserDirs(GetUserConfigFolder(), home);
    if (IsExistingXdgFolder(folder))
        return folder;
    return home;
}

} // namespace VQ::Platform
