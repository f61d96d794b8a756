// Loading the external client libraries of the program: one module handle, its symbols, and the
// folders the program looks for them in.
#pragma once

#include <string>
#include <vector>

namespace VQ::Platform {

// The folder of the running executable, with a trailing '/'; empty when it cannot be found.
std::string GetExecutableFolder();

// Where the program's own libraries are looked for, in order, each with a trailing '/': beside the
// executable (the build tree), then the library folder of the installed tree, reached from the
// executable's folder. Empty when the executable's folder cannot be found.
std::vector<std::string> GetProgramLibraryFolders();

// The longest path the system accepts, terminator excluded.
size_t GetMaxPathLength();

// A loaded library, or null when the file is missing, unreadable, too long a path or not a library.
void* LoadSharedLibrary(const std::string& path);

// The address of an exported symbol; null when the library or the symbol is missing.
void* FindLibrarySymbol(void* library, const char* name);

// Lets go of a library LoadSharedLibrary gave; true when it was let go of, and for null.
bool UnloadSharedLibrary(void* library);

} // namespace VQ::Platform
