#include "platform/clipboard/Clipboard.h"

#include "platform/clipboard/ClipboardBackEnds.h"

#include <cstdlib>

namespace VQ::Platform {

namespace {

// Chosen anew at each call so that tests may switch: VQ_CLIPBOARD=memory, else SDL's.
ClipboardBackEnd& ChosenBackEnd()
{
    const char* name = std::getenv("VQ_CLIPBOARD");
    if (name && std::string_view(name) == "memory")
        return GetMemoryClipboard();
    return GetSdlClipboard();
}

struct ClipboardState {
    uint32_t changeCount = 1;
    bool marker = false;
    // A set of ours whose update event has not come yet, and what it put there ("" for the marker):
    // a back end may report our own sets as updates too.
    bool ownSetUnanswered = false;
    std::string ownText;
    ClipboardLostHandler lostHandler = nullptr;
};

// Process-wide and never destroyed; the UI thread alone uses it.
ClipboardState& State()
{
    static ClipboardState* state = new ClipboardState();
    return *state;
}

void Bump(ClipboardState& state)
{
    if (++state.changeCount == 0)
        state.changeCount = 1;
}

bool SetOwnContent(std::string_view text, bool marker)
{
    ClipboardState& state = State();
    state.marker = false;
    Bump(state);
    const bool done = ChosenBackEnd().SetText(text);
    state.ownSetUnanswered = done;
    state.ownText.assign(done ? text : std::string_view());
    state.marker = done && marker;
    return done;
}

} // namespace

bool SetClipboardText(std::string_view text)
{
    return SetOwnContent(text, false);
}

bool SetClipboardObjectMarker()
{
    return SetOwnContent({}, true);
}

bool HasClipboardObjectMarker()
{
    return State().marker;
}

bool HasClipboardText()
{
    return ChosenBackEnd().HasText();
}

bool GetClipboardText(std::string& text)
{
    return ChosenBackEnd().GetText(text);
}

uint32_t GetClipboardChangeCount()
{
    return State().changeCount;
}

void SetClipboardLostHandler(ClipboardLostHandler handler)
{
    State().lostHandler = handler;
}

void OnClipboardUpdate()
{
    ClipboardState& state = State();
    if (state.ownSetUnanswered) {
        state.ownSetUnanswered = false;
        std::string text;
        (void)ChosenBackEnd().GetText(text);
        if (text == state.ownText)
            return;
    }
    Bump(state);
    state.marker = false;
    if (state.lostHandler)
        state.lostHandler();
}

} // namespace VQ::Platform
