// The control dump: building a tree's lines and keeping the shared file up to date.
#include "vqframework/control/ControlDump.h"

#include "vqframework/control/Control.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/storage/VQFile.h"

#include <atomic>
#include <cstdlib>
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

// Under the state's lock.
void WriteIfChanged(DumpState& state)
{
    std::string whole;
    for (const auto& block : state.blocks)
        whole += block.second;
    if (whole == state.written)
        return;
    // A failed write is tried again at the next change rather than reported: this is a debug aid.
    StringT<char16_t, char> path;
    path.AssignUTF8(state.file.data(), static_cast<int32_t>(state.file.size()));
    if (WriteFileReplacing(path, whole.data(),
                           static_cast<uint32_t>(whole.size())) == S_OK)
        state.written = std::move(whole);
}

} // namespace

void AppendEscaped(std::string& out, const StringT<char16_t, char>& text)
{
    std::string utf8;
    text.ToUTF8(utf8);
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
    else
        return;
    WriteIfChanged(state);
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
    state.enabled = !path.empty();
}

} // namespace VQ::ControlDump
