// Arbitrary bytes as the main window's placement record: only a record of its own size and length
// field decodes, and what decodes encodes back to the very same bytes.
#include "vqframework/control/WindowPlacement.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using VQ::WindowPlacement;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WindowPlacement placement;
    placement.flags = 12345;
    const WindowPlacement untouched = placement;
    const bool decoded = WindowPlacement::Decode(data, size, placement);
    const bool wellFormed = size == WindowPlacement::RecordSize && data[0] == WindowPlacement::RecordSize &&
                            data[1] == 0 && data[2] == 0 && data[3] == 0;
    Check(decoded == wellFormed);
    if (!decoded) {
        Check(placement == untouched);
        return 0;
    }
    const WindowPlacement::Record record = placement.Encode();
    Check(std::memcmp(record.data(), data, record.size()) == 0);
    WindowPlacement again;
    Check(WindowPlacement::Decode(record.data(), record.size(), again));
    Check(again == placement);
    return 0;
}
