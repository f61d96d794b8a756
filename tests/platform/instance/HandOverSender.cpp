// A later start of the program, as far as the hand-over goes: sends the command line to the window
// of the class and exits with the result (0 no window, 1 handed over, 2 timed out, 3 not taken).
#include "platform/instance/SingleInstance.h"

#include <charconv>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <class> <command line> [timeout ms]\n", argv[0]);
        return 64;
    }
    int timeoutMs = int(VQ::Platform::HandOverTimeout.count());
    if (argc > 3)
        (void)std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), timeoutMs);
    return int(VQ::Platform::HandOverToRunningInstance(argv[1], argv[2], std::chrono::milliseconds(timeoutMs)));
}
