#include "platform/memory/StartupHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace VQ::Platform {

namespace {

// Below the allocator's smallest threshold for a mapping of its own, so each block comes from the heap.
constexpr size_t GrowthBlockBytes = 64 * 1024;
// Enough blocks to use up whatever the heap's top still holds before it has to grow.
constexpr size_t GrowthBlockLimit = 8;
constexpr uintptr_t LargePageBytes = 2 * 1024 * 1024;

} // namespace

size_t PrepareStartupHeap(size_t bytes)
{
    if (bytes == 0 || bytes > size_t(INT32_MAX) || mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0)
        return 0;
    // Setting the pad also stops the allocator raising its threshold for blocks mapped on their own,
    // which would have taken surfaces from the heap once the first was freed: it is set there instead.
    (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes));
    char* const before = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1))
        return 0;
    // Growing once with that pad brings `bytes` past the current end; freed again, the blocks go back
    // to the heap's top, which keeps the pad when trimmed.
    std::array<void*, GrowthBlockLimit> blocks{};
    for (size_t i = 0; i < GrowthBlockLimit && static_cast<char*>(sbrk(0)) == before; ++i)
        blocks[i] = std::malloc(GrowthBlockBytes);
    for (void* block : blocks)
        std::free(block);
    char* const after = static_cast<char*>(sbrk(0));
    if (after == reinterpret_cast<char*>(-1) || after <= before)
        return 0;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(before) + LargePageBytes - 1) & ~(LargePageBytes - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(after) & ~(LargePageBytes - 1);
    if (end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0)
        return 0;
    return end - begin;
}

} // namespace VQ::Platform
