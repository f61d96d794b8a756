// The editor program.
#include "editor/application/Application.h"
#include "platform/memory/StartupHeap.h"
#include "vqframework/application/MFCFrameworkApp.h"

#include <cstddef>

namespace {

// More than the heap holds when the main window's first frame is shown, the memory that frame is drawn
// into included.
constexpr size_t StartupHeapBytes = 12 * 1024 * 1024;

} // namespace

int main(int argc, char** argv)
{
    (void)VQ::Platform::PrepareStartupHeap(StartupHeapBytes);
    VQ::MFCFrameworkApp<LApplication> program;
    return program.WinMain(argc, argv);
}
