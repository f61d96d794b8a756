// Loading the external client libraries of the program: one module handle, its symbols, and where the
// program looks for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace VQ::Platform {

// The folder of the program's own executable file, symbolic links resolved, with a trailing '/'; empty
// when it cannot be found. It is the file the program's code was mapped from, so a start through the
// dynamic loader (`ld.so program`) still names the program's folder, not the loader's.
std::string GetExecutableFolder();

// Where the program's own library of that file name is looked for, in order: beside the executable
// (the build tree), then in the installed tree's library folder reached from the executable's folder.
// Never the bare name: the system's search path could give another make's library of the same name.
// Empty when the executable's folder cannot be found.
std::vector<std::string> GetProgramLibraryPaths(std::string_view fileName);

// The longest path the system accepts, terminator excluded.
size_t GetMaxPathLength();

// A loaded library, or null when the file is missing, unreadable, too long a path or not a library.
void* LoadSharedLibrary(const std::string& path);

// The address of an exported symbol; null when the library or the symbol is missing.
void* FindLibrarySymbol(void* library, const char* name);

// Lets go of a library LoadSharedLibrary gave; true when it was let go of, and for null.
bool UnloadSharedLibrary(void* library);

} // namespace VQ::Platform
