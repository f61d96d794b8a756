// The program's profile: small binary values by section and entry (the main window's placement) in
// an INI file of its own ("[section]" and "entry=hex" lines, UTF-8), the bytes written as upper-case
// hex digits. Section and entry names match whatever their case. Each write saves the file
// atomically and keeps every other line as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VQ::Platform {

// Larger files are taken for damaged ones: neither read nor written over.
inline constexpr size_t MaxProfileFileSize = 1024 * 1024;

// Stores the bytes under the entry of the section (UTF-8 names) in the file at path, creating the
// file and its folders when missing and keeping every other entry. False when it cannot be saved or
// a name cannot be written as one (empty, a line break, blanks at either end, a ']' in a section, an
// '=' or a leading '[', ';' or '#' in an entry); the file is then as it was.
bool WriteProfileBinary(const std::string& path, const std::string& section, const std::string& entry,
                        const uint8_t* data, size_t size);

// The bytes stored under the entry; false, with bytes empty, when the file, section or entry is
// missing or the value is not pairs of hex digits. Of repeated sections or entries the first counts.
bool ReadProfileBinary(const std::string& path, const std::string& section, const std::string& entry,
                       std::vector<uint8_t>& bytes);

} // namespace VQ::Platform
