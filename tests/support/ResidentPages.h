// Whether memory is present in the process's resident set, page by page.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace VQ::test {

// True when every page the memory touches is resident; false too when the system cannot tell.
inline bool AllPagesResident(std::span<const uint8_t> memory)
{
    if (memory.empty())
        return false;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(memory.data()) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(memory.data()) + memory.size();
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0)
        return false;
    return std::all_of(resident.begin(), resident.end(), [](unsigned char flags) { return (flags & 1) != 0; });
}

} // namespace VQ::test
