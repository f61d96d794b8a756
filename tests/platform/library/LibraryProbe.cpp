// Prints where this program looks for the library named by its argument, one path a line. It leaves
// the folder it was started in first, so that only the program itself can tell where it lies.
#include "platform/library/SharedLibrary.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || chdir("/") != 0)
        return 2;
    for (const std::string& path : VQ::Platform::GetProgramLibraryPaths(argv[1]))
        std::printf("%s\n", path.c_str());
    return 0;
}
