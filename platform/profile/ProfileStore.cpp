/*
 * Stores and loads byte values as upper-case hex in an INI-style profile, working on the file's
 * text line by line. Both paths strip a leading UTF-8 byte-order mark, split the text at '\n' and
 * use LocateProfileEntry to find the first matching section header and, inside it, the first
 * matching entry. A write holds the settings library's lock around its read and replacement, then
 * rebuilds the whole text: it replaces the entry's line, inserts a new one into the section, or
 * appends a new section. A read reads the file once and decodes the value of the entry it finds.
 */
#include "platform/profile/ProfileStore.h"

#include "libs/inifile/IniFileStorage.h"
#include "platform/text/HexDigit.h"

#include <optional>
#include <string_view>

namespace VQ::Platform {

namespace {

// Trimming '\r' lets CRLF files parse, since lines are split only at '\n'; unchanged lines are
// written back with their '\r'.
constexpr std::string_view ProfileBlanks = " \t\r";

// Some text editors put a UTF-8 byte-order mark first; it is no part of the first line.
constexpr std::string_view ProfileByteOrderMark = "\xEF\xBB\xBF";

std::string_view ProfileTextAfterMark(std::string_view bytes)
{
    if (bytes.starts_with(ProfileByteOrderMark))
        bytes.remove_prefix(ProfileByteOrderMark.size());
    return bytes;
}

std::string_view TrimProfileText(std::string_view text)
{
    const size_t first = text.find_first_not_of(ProfileBlanks);
    if (first == std::string_view::npos)
        return {};
    // For " a b\r", first is 1 and the last non-blank is 3, so the result is "a b".
    return text.substr(first, text.find_last_not_of(ProfileBlanks) - first + 1);
}

char LowerProfileChar(char c)
{
    // Only ASCII letters fold; UTF-8 bytes of other letters must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The names of a profile compare as the system's profile compared them: letters whatever their case.
bool SameProfileName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerProfileChar(a[i]) != LowerProfileChar(b[i]))
            return false;
    return true;
}

bool ProfileNameHasLineBreak(std::string_view name)
{
    // The explicit length of 3 keeps the NUL in the set; as a C string the literal would end
    // before it.
    return name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsValidProfileSection(std::string_view name)
{
    // A name with blanks at its ends or a ']' would read back trimmed or cut short at the ']', so
    // the written header could never match it again.
    return !name.empty() && TrimProfileText(name) == name && !ProfileNameHasLineBreak(name) &&
           name.find(']') == std::string_view::npos;
}

bool IsValidProfileEntry(std::string_view name)
{
    // Reading splits at the first '=' and takes lines starting with '[', ';' or '#' as headers or
    // comments, so such names would not read back.
    return !name.empty() && TrimProfileText(name) == name && !ProfileNameHasLineBreak(name) &&
           name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

// The name of a "[name]" line; none for any other line.
std::optional<std::string_view> ProfileSectionOfLine(std::string_view line)
{
    line = TrimProfileText(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // The first ']' ends the name and anything after it is ignored: "[ Main ] x" gives "Main".
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return TrimProfileText(line.substr(1, close - 1));
}

struct ProfileEntryLine {
    std::string_view name;
    std::string_view value;
};

// The name and value of a "name=value" line; none for headers, comments and other lines.
std::optional<ProfileEntryLine> ProfileEntryOfLine(std::string_view line)
{
    line = TrimProfileText(line);
    if (line.empty() || line.front() == '[' || line.front() == ';' || line.front() == '#')
        return std::nullopt;
    // The first '=' splits the line, so a value may hold more: "a = 1=2" gives "a" and "1=2".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return ProfileEntryLine{TrimProfileText(line.substr(0, equals)), TrimProfileText(line.substr(equals + 1))};
}

// The file's lines without their '\n'; a last line without one is a line too.
std::vector<std::string_view> SplitProfileLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // Empty text gives no lines, and a final '\n' adds no empty line: "a\nb\n" and "a\nb" both
    // give {"a", "b"}.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Where a section and its entry are in the lines: the header, the entry (when there), and the line
// after the section's last non-blank line, where a new entry goes.
struct ProfileLocation {
    std::optional<size_t> header;
    std::optional<size_t> entry;
    size_t insertAt = 0;
};

// Only the first matching header is searched, up to the next header. Blank lines do not move
// insertAt, but comments do. For {"[W]", "a=1", "", "[X]"} and a missing entry b, header is 0 and
// insertAt is 2, so b goes before the blank line.
ProfileLocation LocateProfileEntry(const std::vector<std::string_view>& lines, std::string_view section,
                                   std::string_view entry)
{
    ProfileLocation location;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string_view> name = ProfileSectionOfLine(lines[i]);
        if (!location.header) {
            if (name && SameProfileName(*name, section)) {
                location.header = i;
                location.insertAt = i + 1;
            }
            continue;
        }
        if (name)
            break;
        if (!TrimProfileText(lines[i]).empty())
            location.insertAt = i + 1;
        const std::optional<ProfileEntryLine> line = ProfileEntryOfLine(lines[i]);
        if (line && SameProfileName(line->name, entry)) {
            location.entry = i;
            break;
        }
    }
    return location;
}

// bytes is assigned only on success. An odd length or a non-digit, which HexDigitValue marks as
// negative, leaves it untouched. Empty text succeeds with no bytes.
bool DecodeProfileHex(std::string_view text, std::vector<uint8_t>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    std::vector<uint8_t> decoded;
    decoded.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "7F" gives 7 * 16 + 15 = 127.
        decoded.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    bytes = std::move(decoded);
    return true;
}

std::string EncodeProfileHex(const uint8_t* data, size_t size)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // 0xA5 gives 'A' then '5'.
        text.push_back(Digits[data[i] >> 4]);
        text.push_back(Digits[data[i] & 0x0F]);
    }
    return text;
}

} // namespace

bool WriteProfileBinary(const std::string& path, const std::string& section, const std::string& entry,
                        const uint8_t* data, size_t size)
{
    // A null data is accepted only with size 0, which writes "entry=" with an empty value.
    if (path.empty() || (!data && size != 0) || !IsValidProfileSection(section) || !IsValidProfileEntry(entry))
        return false;
    // A linked profile is written where the link points rather than replaced by a file.
    const std::string target = IniFile::ResolvePath(path);
    if (target.empty())
        return false;
    // The settings library's own lock, so that neither replaces the file over the other's change.
    const IniFile::FileLock lock(target);
    const IniFile::ReadResult file = IniFile::ReadFile(target, MaxProfileFileSize);
    // A missing file counts as empty text, so the section and entry are created.
    if (file.status != IniFile::ReadStatus::Read && file.status != IniFile::ReadStatus::Missing)
        return false;

    const std::string_view body = ProfileTextAfterMark(file.bytes);
    const std::vector<std::string_view> lines = SplitProfileLines(body);
    const ProfileLocation location = LocateProfileEntry(lines, section, entry);
    const std::string entryLine = entry + "=" + EncodeProfileHex(data, size);
    std::string text;
    // The extra 8 bytes cover the brackets, the newlines and a separating blank line.
    text.reserve(file.bytes.size() + entryLine.size() + section.size() + 8);
    // body is a view into file.bytes, so this difference is the mark's 3 bytes when present and 0
    // otherwise.
    text.append(file.bytes, 0, file.bytes.size() - body.size());
    const auto appendLine = [&text](std::string_view line) {
        text.append(line);
        text.push_back('\n');
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        // A new entry goes just before line insertAt, directly after the section's last non-blank
        // line.
        if (location.header && !location.entry && i == location.insertAt)
            appendLine(entryLine);
        if (location.entry && i == *location.entry)
            appendLine(entryLine);
        else
            appendLine(lines[i]);
    }
    // When the section's last non-blank line is the file's last line, the loop never reaches
    // insertAt, so the entry is appended here.
    if (location.header && !location.entry && location.insertAt == lines.size())
        appendLine(entryLine);
    if (!location.header) {
        // A blank line separates the new section unless the file is empty or already ends with a
        // blank line.
        if (!lines.empty() && !TrimProfileText(lines.back()).empty())
            text.push_back('\n');
        appendLine("[" + section + "]");
        appendLine(entryLine);
    }
    // The limit is checked on the finished text, so an oversized result leaves the file unchanged.
    if (text.size() > MaxProfileFileSize)
        return false;
    return IniFile::ReplaceFile(target, text);
}

bool ReadProfileBinary(const std::string& path, const std::string& section, const std::string& entry,
                       std::vector<uint8_t>& bytes)
{
    // Clearing first keeps bytes empty on every false return.
    bytes.clear();
    const IniFile::ReadResult file = IniFile::ReadFile(path, MaxProfileFileSize);
    // Unlike a write, a missing file is a failure here.
    if (file.status != IniFile::ReadStatus::Read)
        return false;
    const std::vector<std::string_view> lines = SplitProfileLines(ProfileTextAfterMark(file.bytes));
    const ProfileLocation location = LocateProfileEntry(lines, section, entry);
    if (!location.entry)
        return false;
    // The index points at a line ProfileEntryOfLine already accepted, so parsing it again yields a
    // value.
    return DecodeProfileHex(ProfileEntryOfLine(lines[*location.entry])->value, bytes);
}

} // namespace VQ::Platform
