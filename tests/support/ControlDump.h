// Reads the control dump the program writes when VQ_CONTROL_DUMP names a file: each line a control's
// name path and the text it shows, separated by a TAB, with \\ \t \n \r standing for '\', TAB,
// newline and carriage return in either column.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace VQ::test {

inline std::string UnescapeControlDumpColumn(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Path -> shown text; empty when the file is missing or unreadable. A line without a TAB is skipped.
inline std::map<std::string, std::string> ReadControlDump(const std::string& path)
{
    std::map<std::string, std::string> controls;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return controls;
    const std::string whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < whole.size()) {
        size_t end = whole.find('\n', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string line = whole.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        controls[UnescapeControlDumpColumn(line.substr(0, tab))] = UnescapeControlDumpColumn(line.substr(tab + 1));
    }
    return controls;
}

} // namespace VQ::test
