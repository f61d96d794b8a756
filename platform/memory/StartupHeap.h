// The heap a start fills, in pages of the large size where the system offers them.
#pragma once

#include <cstddef>

namespace VQ::Platform {

// Grows the heap by at least `bytes` at once, asks for that part in large pages, and has the heap keep
// it when it shrinks. A start then writes its objects into a few large pages instead of taking a fault
// on each small one, which a virtual machine makes costly. Best effort: where the system refuses a step
// the heap grows page by page as before. Blocks smaller than `bytes` come from the heap from then on.
// Returns the bytes asked for in large pages.
size_t PrepareStartupHeap(size_t bytes);

} // namespace VQ::Platform
