#include "platform/clipboard/ClipboardBackEnds.h"

#include <SDL.h>

namespace VQ::Platform {

namespace {

// SDL's clipboard needs the video subsystem; the window layer usually has it running. When it does
// not, one reference of our own is taken and kept, as the clipboard's content is served from it.
bool VideoRunning()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

class SdlClipboard : public ClipboardBackEnd {
public:
    bool SetText(std::string_view text) override
    {
        if (!VideoRunning())
            return false;
        const std::string terminated(text);
        return SDL_SetClipboardText(terminated.c_str()) == 0;
    }
    bool HasText() override { return VideoRunning() && SDL_HasClipboardText() == SDL_TRUE; }
    bool GetText(std::string& text) override
    {
        text.clear();
        if (!VideoRunning())
            return false;
        // SDL answers an empty string, never null, when there is no text or it cannot be read.
        char* copy = SDL_GetClipboardText();
        if (copy) {
            text = copy;
            SDL_free(copy);
        }
        return !text.empty();
    }
};

} // namespace

ClipboardBackEnd& GetSdlClipboard()
{
    static SdlClipboard* clipboard = new SdlClipboard();
    return *clipboard;
}

} // namespace VQ::Platform
