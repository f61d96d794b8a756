// The control dump: building a tree's lines and keeping the shared file up to date.
#include "vqframework/control/ControlDump.h"

#include "vqframework/control/Control.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/storage/VQFile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace VQ::ControlDump {
namespace {

struct DumpState {
    // Whether a file is named: the only thing a paint reads when the dump is off.
    std::atomic<bool> enabled{false};
    // Guards the fields below: a window may be released off the thread that paints.
    std::mutex lock;
    std::string file;
    // Each window's block, in the order of first paint.
    std::vector<std::pair<const LRootWindow*, std::string>> blocks;
    std::string written;
    // Set while the file lags behind the blocks, so the next paint tries again.
    bool writeFailed = false;
    bool failureReported = false;
    // Set by tests: the next dumps fail as a failed allocation would.
    std::atomic<bool> failing{false};
};

DumpState& State()
{
    // Never destroyed: windows may be released during exit.
    static DumpState* const state = [] {
        auto* created = new DumpState;
        if (const char* file = std::getenv("VQ_CONTROL_DUMP"); file && *file) {
            created->file = file;
            created->enabled = true;
        }
        return created;
    }();
    return *state;
}

void AppendEscapedUTF8(std::string& out, const std::string& text)
{
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

void AppendControl(std::string& out, const LControl& control, const std::string& parentPath)
{
    if (!control.IsVisible(false))
        return;
    std::string path = parentPath;
    if (!control.GetName().IsEmpty()) {
        if (!path.empty())
            path += '/';
        AppendEscaped(path, control.GetName());
        if (!control.GetText().IsEmpty()) {
            out += path;
            out += '\t';
            AppendEscaped(out, control.GetText());
            out += '\n';
        }
    }
    const LControl::ChildControlList& children = control.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (const RCPtr<LControl>& child = children.GetAt(i, LControl::ChildControlList::OrderInsertion))
            AppendControl(out, *child, path);
}

// Under the state's lock. The file is tried again at every paint until it is written; the failure is
// said once, so a wrong path is not silent.
void ReportFailure(DumpState& state, const char* cause)
{
    state.writeFailed = true;
    if (!state.failureReported) {
        state.failureReported = true;
        std::fprintf(stderr, "control dump: cannot update %s: %s\n", state.file.c_str(), cause);
    }
}

// Under the state's lock.
void WriteIfChanged(DumpState& state)
{
    std::string whole;
    for (const auto& block : state.blocks)
        whole += block.second;
    if (whole == state.written) {
        state.writeFailed = false;
        return;
    }
    StringT<char16_t, char> path;
    path.AssignUTF8(state.file.data(), static_cast<int32_t>(state.file.size()));
    // This syncs the file on the UI thread: acceptable for a debug aid that only VQ_CONTROL_DUMP
    // turns on.
    if (WriteFileReplacing(path, whole.data(), static_cast<uint32_t>(whole.size())) == S_OK) {
        state.written = std::move(whole);
        state.writeFailed = false;
        return;
    }
    ReportFailure(state, "the file cannot be written");
}

} // namespace

void AppendEscaped(std::string& out, const StringT<char16_t, char>& text)
{
    // An unpaired surrogate becomes U+FFFD, so the file stays valid UTF-8.
    std::u16string units(text.View());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            units[i] = 0xFFFD;
    }
    std::string utf8;
    detail::ConvertToUTF8(units, utf8);
    AppendEscapedUTF8(out, utf8);
}

std::string BuildLines(const LControl& root)
{
    std::string out;
    AppendControl(out, root, std::string());
    return out;
}

void AfterPaint(const LRootWindow& window)
{
    DumpState& state = State();
    if (!state.enabled.load(std::memory_order_relaxed))
        return;
    // A debug aid that fails (memory exhausted) must not end the paint that called it; the next paint
    // tries again.
    try {
        const RCPtr<LControl> root = window.GetRootControl();
        std::string lines = root ? BuildLines(*root) : std::string();
        const std::lock_guard<std::mutex> guard(state.lock);
        auto found = state.blocks.begin();
        while (found != state.blocks.end() && found->first != &window)
            ++found;
        if (found == state.blocks.end())
            state.blocks.emplace_back(&window, std::move(lines));
        else if (found->second != lines)
            found->second = std::move(lines);
        else if (!state.writeFailed)
            return;
        WriteIfChanged(state);
    } catch (const std::exception& error) {
        const std::lock_guard<std::mutex> guard(state.lock);
        ReportFailure(state, error.what());
    }
}

void Forget(const LRootWindow* window)
{
    DumpState& state = State();
    if (!state.enabled.load(std::memory_order_relaxed))
        return;
    const std::lock_guard<std::mutex> guard(state.lock);
    for (auto it = state.blocks.begin(); it != state.blocks.end(); ++it) {
        if (it->first != window)
            continue;
        state.blocks.erase(it);
        if (!state.blocks.empty())
            WriteIfChanged(state);
        return;
    }
}

void SetFileForTesting(const std::string& path)
{
    DumpState& state = State();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.file = path;
    state.blocks.clear();
    state.written.clear();
    state.writeFailed = false;
    state.failureReported = false;
    state.enabled = !path.empty();
}

} // namespace VQ::ControlDump
