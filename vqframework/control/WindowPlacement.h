// The placement record the profile keeps for the main window: eleven 32-bit little-endian words, the
// record's length (44), flags, show state, the minimised and maximised positions (-1 for none) and
// the outer rectangle of the restored window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace VQ {

struct WindowPlacement {
    static constexpr uint32_t RecordSize = 44;
    using Record = std::array<uint8_t, RecordSize>;

    int32_t flags = 0;
    int32_t showState = 1;
    int32_t minimizedX = -1;
    int32_t minimizedY = -1;
    int32_t maximizedX = -1;
    int32_t maximizedY = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    Record Encode() const;
    // False, out unchanged, for a record of another size or length field: the profile is outside
    // input, and a record this program did not write places nothing.
    static bool Decode(const uint8_t* record, size_t size, WindowPlacement& out);

    bool operator==(const WindowPlacement&) const = default;
};

} // namespace VQ
