#include "platform/window/Desktop.h"

#include "platform/window/EventLoop.h"
#include "platform/window/InputTranslation.h"

#include <SDL.h>

namespace VQ::Platform {

namespace {

// The keyboard as SDL last saw it: true when a key held now is the virtual key. Keys are looked up
// through the event translation, so a key counts here exactly when its events name the same key.
bool IsKeyHeld(uint32_t virtualKey, uint16_t modifiers)
{
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (!keys)
        return false;
    for (int scancode = 0; scancode < count; ++scancode) {
        if (!keys[scancode])
            continue;
        SDL_Keysym key{};
        key.scancode = static_cast<SDL_Scancode>(scancode);
        key.sym = SDL_GetKeyFromScancode(key.scancode);
        key.mod = modifiers;
        if (VirtualKeyFromSdl(key) == virtualKey)
            return true;
    }
    return false;
}

// UI thread only, like every call here.
int32_t g_cursorDisplayCount = 0;

} // namespace

WindowRect GetWorkArea()
{
    if (!StartVideo())
        return {};
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
        if (SDL_GetDisplayBounds(0, &area) != 0)
            return {};
    }
    return {area.x, area.y, area.w, area.h};
}

bool GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled)
{
    pressed = toggled = false;
    if (!StartVideo())
        return false;
    // The state as of the events handled so far, as the system's own answer is: no pumping here.
    const auto modifiers = static_cast<uint16_t>(SDL_GetModState());
    const KeyState state = KeyStateFromSdl(virtualKey, modifiers, SDL_GetGlobalMouseState(nullptr, nullptr));
    pressed = state.pressed || (virtualKey != 0 && IsKeyHeld(virtualKey, modifiers));
    toggled = state.toggled;
    return true;
}

int32_t ShowCursor(bool show)
{
    g_cursorDisplayCount += show ? 1 : -1;
    if (StartVideo())
        (void)SDL_ShowCursor(g_cursorDisplayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorDisplayCount;
}

bool SetCursorPos(int32_t x, int32_t y)
{
    return StartVideo() && SDL_WarpMouseGlobal(x, y) == 0;
}

} // namespace VQ::Platform
