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
    // Our last set is on the clipboard: no other program has taken it since.
    bool owned = false;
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
    state.owned = done;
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
    // While another program owns the clipboard, a third may replace its content without a word to
    // us: every look then counts as a change.
    ClipboardState& state = State();
    if (!state.owned)
        Bump(state);
    return state.changeCount;
}

void SetClipboardLostHandler(ClipboardLostHandler handler)
{
    State().lostHandler = handler;
}

void OnClipboardUpdate()
{
    // The system reports only another program taking the clipboard from us, never our own sets.
    ClipboardState& state = State();
    const bool wasOwned = state.owned;
    state.owned = false;
    state.marker = false;
    Bump(state);
    if (wasOwned && state.lostHandler)
        state.lostHandler();
}

} // namespace VQ::Platform
