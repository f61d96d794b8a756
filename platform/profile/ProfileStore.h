// The program's profile: small binary values by section and entry (the main window's placement) in
// an INI file of its own, the bytes written as hex digits. Each write saves the file atomically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VQ::Platform {

// Stores the bytes under the entry of the section (UTF-8 names) in the file at path, creating the
// file and its folder when missing and keeping every other entry. False when it cannot be saved; the
// file is then as it was.
bool WriteProfileBinary(const std::string& path, const std::string& section, const std::string& entry,
                        const uint8_t* data, size_t size);

// The bytes stored under the entry; false, with bytes empty, when the file, section or entry is
// missing or the value is not hex.
bool ReadProfileBinary(const std::string& path, const std::string& section, const std::string& entry,
                       std::vector<uint8_t>& bytes);

} // namespace VQ::Platform
