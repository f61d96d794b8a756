// Arbitrary endings of a dialog tool read as a file dialog's answer. Input: a byte of flags (bit 0:
// the tool did not start, bit 1: multiple selection, bit 2: kdialog rather than zenity), the exit
// status as a signed byte, then the standard output, a zero byte and the standard error. A choice
// names at least one path and no empty one, and its paths join back into what the tool printed.
#include "platform/dialogs/DialogArguments.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace VQ::Platform;
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const std::string_view streams(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = streams.find('\0');
    ChildProcessResult ending;
    ending.started = (flags & 1) == 0;
    ending.exitStatus = static_cast<int8_t>(data[1]);
    ending.output = std::string(streams.substr(0, split));
    ending.errors = split == std::string_view::npos ? std::string() : std::string(streams.substr(split + 1));
    const bool multiple = (flags & 2) != 0;
    const bool kdialog = (flags & 4) != 0;

    std::vector<std::string> paths;
    const FileDialogResult result =
        ReadFileDialogAnswer(ending, multiple, kdialog ? KDialogChosenPaths : ZenityChosenPaths, paths);
    const ToolOutcome outcome = ReadToolOutcome(ending);
    Check((result == FileDialogResult::Cancelled) == (outcome == ToolOutcome::Declined));
    if (result != FileDialogResult::Chosen) {
        Check(paths.empty());
        return 0;
    }
    Check(outcome == ToolOutcome::Accepted && ending.started && ending.exitStatus == 0);
    Check(!paths.empty() && (multiple || paths.size() == 1));
    std::string joined;
    for (const std::string& path : paths) {
        Check(!path.empty());
        if (&path != &paths.front())
            joined += kdialog ? "\n" : ZenityPathSeparator;
        joined += path;
    }
    std::string_view printed = ending.output;
    if (!printed.empty() && printed.back() == '\n')
        printed.remove_suffix(1);
    Check(joined == printed);
    return 0;
}
