#include "platform/library/SharedLibrary.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <dlfcn.h>
#include <fstream>

// The installed layout's library folder seen from the program's, which cmake/Install.cmake defines.
#ifndef VQ_LIBRARY_FOLDER_FROM_PROGRAM
#error "VQ_LIBRARY_FOLDER_FROM_PROGRAM is defined by the build from the installed layout"
#endif

namespace VQ::Platform {

namespace {

// The file of the mapping that holds the address, as the kernel names it (absolute, links resolved);
// empty when no file mapping holds it.
std::string MappedFile(uintptr_t address)
{
    std::ifstream maps("/proc/self/maps");
    // Each line: "start-end perms offset device inode   path", the path from its first '/'.
    for (std::string line; std::getline(maps, line);) {
        const char* const begin = line.data();
        const char* const end = begin + line.size();
        uintptr_t low = 0;
        uintptr_t high = 0;
        auto parsed = std::from_chars(begin, end, low, 16);
        if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != '-')
            continue;
        parsed = std::from_chars(parsed.ptr + 1, end, high, 16);
        if (parsed.ec != std::errc() || address < low || address >= high)
            continue;
        const size_t path = line.find('/');
        return path == std::string::npos ? std::string() : line.substr(path);
    }
    return std::string();
}

} // namespace

std::string GetExecutableFolder()
{
    // /proc/self/exe and the auxiliary vector's file name name the loader when the loader was started
    // with the program as its argument; the mapping of this code names the program's file either way.
    std::string file = MappedFile(reinterpret_cast<uintptr_t>(&GetExecutableFolder));
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    file.resize(slash + 1);
    return file;
}

std::vector<std::string> GetProgramLibraryPaths(std::string_view fileName)
{
    const std::string folder = GetExecutableFolder();
    if (folder.empty())
        return {};
    std::string beside = folder;
    beside += fileName;
    std::string installed = folder + VQ_LIBRARY_FOLDER_FROM_PROGRAM;
    installed += fileName;
    return {beside, installed};
}

size_t GetMaxPathLength()
{
    return PATH_MAX - 1;
}

void* LoadSharedLibrary(const std::string& path)
{
    if (path.empty() || path.size() > GetMaxPathLength() || path.find('\0') != std::string::npos)
        return nullptr;
    // RTLD_LOCAL: the library's symbols are looked up through its handle only.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

bool UnloadSharedLibrary(void* library)
{
    return !library || dlclose(library) == 0;
}

} // namespace VQ::Platform
