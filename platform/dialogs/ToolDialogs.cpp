#include "platform/dialogs/ChildProcess.h"
#include "platform/dialogs/DescriptorWatch.h"
#include "platform/dialogs/DialogArguments.h"
#include "platform/dialogs/DialogBackEnds.h"
#include "platform/dialogs/ToolWindows.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"
#include "platform/window/WindowRegistry.h"

#include <poll.h>

#include <vector>

namespace VQ::Platform {

namespace {

// Where the tool's end wakes no descriptor, how often the loop looks whether it has ended: its pipes'
// end tells of a normal end, so the look only finds a tool whose pipes a process it started still holds
// open, and each one wakes the whole loop.
constexpr int LoopToolCheckMs = 500;

struct ToolCommands {
    std::vector<std::string> (*message)(std::string_view caption, std::string_view text, uint32_t style);
    std::vector<std::string> (*question)(std::string_view title, std::string_view text);
    std::vector<std::string> (*fileDialog)(const FileDialogRequest& request);
    std::vector<std::string> (*chosenPaths)(std::string_view output, bool multiple);
    std::vector<std::string> (*attached)(std::vector<std::string> arguments, uint64_t window);
};

class ToolBackEnd final : public DialogBackEnd {
public:
    ToolBackEnd(const ToolCommands& commands, Window* owner) : m_commands(commands), m_owner(owner) {}

    bool ShowMessage(std::string_view caption, std::string_view text, uint32_t style) override
    {
        ChildProcessResult ending;
        // However the user closed the box, it was shown; one closed for them was shown as well.
        return !Run(m_commands.message(caption, text, style), ending) ||
               ReadToolOutcome(ending) != ToolOutcome::Failed;
    }

    FileDialogResult RunFileDialog(const FileDialogRequest& request, std::vector<std::string>& paths) override
    {
        ChildProcessResult ending;
        if (!Run(m_commands.fileDialog(request), ending))
            return FileDialogResult::Cancelled;
        return ReadFileDialogAnswer(ending, request.kind == FileDialogKind::Open && request.multiple,
                                    m_commands.chosenPaths, paths);
    }

    QuestionAnswer AskQuestion(std::string_view title, std::string_view text) override
    {
        ChildProcessResult ending;
        if (!Run(m_commands.question(title, text), ending))
            return QuestionAnswer::Cancelled;
        switch (ReadToolOutcome(ending)) {
        case ToolOutcome::Accepted:
            return QuestionAnswer::Yes;
        case ToolOutcome::Declined:
            return QuestionAnswer::No;
        case ToolOutcome::Failed:
            break;
        }
        return QuestionAnswer::Failed;
    }

private:
    // Runs the tool to its end, on the loop's thread with the loop running meanwhile. False when a
    // quit or the owner's end closed the dialog first: the tool is ended, and so is every later
    // dialog of this back end (the owner may be gone). Whichever thread waits sleeps until the tool
    // writes or ends or its windows change.
    bool Run(const std::vector<std::string>& arguments, ChildProcessResult& ending)
    {
        if (m_closed)
            return false;
        // The windows are asked for their ids on the loop's thread only: elsewhere they may be changing.
        const bool onLoop = IsLoopThread();
        Window* const blocked = onLoop ? BlockedWindow() : nullptr;
        ToolWindows windows(blocked ? blocked->GetSystemWindowId() : 0, m_owner && onLoop ? m_owner->GetId() : 0,
                            onLoop);
        ChildProcess tool(m_commands.attached(arguments, m_owner && onLoop ? m_owner->GetSystemWindowId() : 0));
        windows.Follow(tool.Pid());
        if (onLoop) {
            std::vector<int> descriptors = tool.Descriptors();
            descriptors.push_back(windows.Descriptor());
            DescriptorWatch watch(descriptors, WakeLoop, tool.EndWakes() ? -1 : LoopToolCheckMs);
            const auto finished = [&] {
                windows.Poll();
                if (tool.Poll())
                    return true;
                watch.Taken();
                return false;
            };
            if (!tool.Poll() &&
                RunDialogLoop(m_owner, finished, DialogInput::None, -1, &windows) != DialogLoopEnd::Finished) {
                tool.Stop();
                m_closed = true;
                m_owner = nullptr;
                return false;
            }
        } else {
            for (;;) {
                windows.Poll();
                if (tool.Poll())
                    break;
                std::vector<pollfd> ready;
                for (const int descriptor : tool.Descriptors())
                    ready.push_back(pollfd{descriptor, POLLIN, 0});
                if (windows.Descriptor() >= 0)
                    ready.push_back(pollfd{windows.Descriptor(), POLLIN, 0});
                (void)poll(ready.data(), nfds_t(ready.size()), tool.EndWakes() ? -1 : ChildProcessCheckMs);
            }
        }
        ending = tool.Wait();
        windows.Close();
        return true;
    }

    // The window the box is transient for: its owner, else the window it blocks with all the others
    // that has the focus, else the first one shown (the main window); null when none is shown.
    Window* BlockedWindow() const
    {
        if (m_owner)
            return m_owner;
        if (Window* active = Window::GetActive())
            return active;
        for (Window* window : AllWindows())
            if (window->IsVisible())
                return window;
        return nullptr;
    }

    ToolCommands m_commands;
    Window* m_owner;
    bool m_closed = false;
};

} // namespace

std::unique_ptr<DialogBackEnd> MakeZenityBackEnd(Window* owner)
{
    return std::make_unique<ToolBackEnd>(
        ToolCommands{ZenityMessageArguments, ZenityQuestionArguments, ZenityFileDialogArguments, ZenityChosenPaths,
                     ZenityAttached},
        owner);
}

std::unique_ptr<DialogBackEnd> MakeKDialogBackEnd(Window* owner)
{
    return std::make_unique<ToolBackEnd>(
        ToolCommands{KDialogMessageArguments, KDialogQuestionArguments, KDialogFileDialogArguments, KDialogChosenPaths,
                     KDialogAttached},
        owner);
}

} // namespace VQ::Platform
