/*
 * Turns SDL keyboard, mouse-button and wheel events into virtual-key codes, key-message flags, key
 * states, typed characters, pointer modifiers and wheel deltas. ClassifyKey is the core: it takes
 * keypad keys by position, letters by their symbol, other keys by the position their symbol names,
 * and anything left by scancode. It yields a KeyInfo that VirtualKeyFromSdl, ModifiersOfKeyEvent
 * and TranslateKey all read. Every function depends only on its arguments; none keeps state
 * between calls.
 */
#include "platform/window/InputTranslation.h"

#include <SDL_keyboard.h>
#include <SDL_mouse.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace VQ::Platform {

namespace {

// What a key is to the system: its virtual key, whether Windows marks it extended, and the SDL
// modifier bit that the key itself holds (0 for a key that is no modifier).
struct KeyInfo {
    uint32_t virtualKey = 0;
    bool extended = false;
    // The bit ModifiersOfKeyEvent adds to the event's modifiers on this key's press and removes on
    // its release.
    uint16_t modifier = 0;
};

constexpr KeyInfo Plain(uint32_t virtualKey)
{
    return KeyInfo{virtualKey, false, 0};
}

constexpr KeyInfo Extended(uint32_t virtualKey)
{
    return KeyInfo{virtualKey, true, 0};
}

constexpr KeyInfo Modifier(uint32_t virtualKey, bool extended, SDL_Keymod modifier)
{
    return KeyInfo{virtualKey, extended, static_cast<uint16_t>(modifier)};
}

bool IsKeypad(SDL_Scancode scancode)
{
    // In SDL's scancode order this range holds the operators, keypad Enter, KP_1 to KP_9, KP_0 and
    // the period. KeypadKey's fall-through relies on every other scancode in it being a digit from
    // 1 to 9.
    return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

// The keypad from SDL_SCANCODE_KP_DIVIDE to SDL_SCANCODE_KP_PERIOD.
KeyInfo KeypadKey(SDL_Scancode scancode, bool numLock)
{
    using namespace VirtualKey;
    switch (scancode) {
    case SDL_SCANCODE_KP_DIVIDE:
        return Extended(Divide);
    case SDL_SCANCODE_KP_MULTIPLY:
        return Plain(Multiply);
    case SDL_SCANCODE_KP_MINUS:
        return Plain(Subtract);
    case SDL_SCANCODE_KP_PLUS:
        return Plain(Add);
    case SDL_SCANCODE_KP_ENTER:
        return Extended(Return);
    case SDL_SCANCODE_KP_PERIOD:
        return Plain(numLock ? Decimal : Delete);
    case SDL_SCANCODE_KP_0:
        return Plain(numLock ? Numpad0 : Insert);
    default:
        break;
    }
    // SDL_SCANCODE_KP_1 to SDL_SCANCODE_KP_9.
    const int digit = scancode - SDL_SCANCODE_KP_1 + 1;
    if (numLock)
        return Plain(Numpad0 + static_cast<uint32_t>(digit));
    // Indexed by digit - 1, following the keys' printed navigation labels from 1 (End) to 9 (Page
    // Up).
    static constexpr uint32_t Navigation[] = {End, Down, Next, Left, Clear, Right, Home, Up, Prior};
    return Plain(Navigation[digit - 1]);
}

// A key by its position (the US-layout key at that place), the keypad by the Num Lock state.
KeyInfo KeyAtPosition(SDL_Scancode scancode, bool numLock)
{
    using namespace VirtualKey;
    // SDL's letter scancodes are contiguous, so the offset maps straight onto ASCII;
    // SDL_SCANCODE_C gives 'C'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return Plain('A' + static_cast<uint32_t>(scancode - SDL_SCANCODE_A));
    // SDL puts SDL_SCANCODE_0 after SDL_SCANCODE_9, so only 1 to 9 are contiguous here; 0 is
    // handled in the switch below.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return Plain('1' + static_cast<uint32_t>(scancode - SDL_SCANCODE_1));
    // F1 to F12 and F13 to F24 lie in two separate blocks in SDL's order. F5 gives 0x70 + 4 =
    // 0x74.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return Plain(F1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F1));
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return Plain(F13 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F13));
    if (IsKeypad(scancode))
        return KeypadKey(scancode, numLock);
    switch (scancode) {
    case SDL_SCANCODE_0:
        return Plain('0');
    case SDL_SCANCODE_BACKSPACE:
        return Plain(Back);
    case SDL_SCANCODE_TAB:
        return Plain(Tab);
    case SDL_SCANCODE_CLEAR:
        return Plain(Clear);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
        return Plain(Return);
    case SDL_SCANCODE_PAUSE:
        return Plain(Pause);
    case SDL_SCANCODE_CAPSLOCK:
        return Plain(Capital);
    case SDL_SCANCODE_ESCAPE:
        return Plain(Escape);
    case SDL_SCANCODE_SPACE:
        return Plain(Space);
    case SDL_SCANCODE_PAGEUP:
        return Extended(Prior);
    case SDL_SCANCODE_PAGEDOWN:
        return Extended(Next);
    case SDL_SCANCODE_END:
        return Extended(End);
    case SDL_SCANCODE_HOME:
        return Extended(Home);
    case SDL_SCANCODE_LEFT:
        return Extended(Left);
    case SDL_SCANCODE_UP:
        return Extended(Up);
    case SDL_SCANCODE_RIGHT:
        return Extended(Right);
    case SDL_SCANCODE_DOWN:
        return Extended(Down);
    case SDL_SCANCODE_PRINTSCREEN:
        return Extended(Snapshot);
    case SDL_SCANCODE_INSERT:
        return Extended(Insert);
    case SDL_SCANCODE_DELETE:
        return Extended(Delete);
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return Extended(NumLock);
    case SDL_SCANCODE_SCROLLLOCK:
        return Plain(Scroll);
    // X11 names the Apps key's symbol "Menu": its event has the scancode of the one and the keycode
    // of the other.
    case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_MENU:
        return Extended(Apps);
    // Both Shift keys share the generic Shift code and neither is extended; the right Ctrl and
    // right Alt differ from the left only by the extended bit.
    case SDL_SCANCODE_LSHIFT:
        return Modifier(Shift, false, KMOD_LSHIFT);
    case SDL_SCANCODE_RSHIFT:
        return Modifier(Shift, false, KMOD_RSHIFT);
    case SDL_SCANCODE_LCTRL:
        return Modifier(Control, false, KMOD_LCTRL);
    case SDL_SCANCODE_RCTRL:
        return Modifier(Control, true, KMOD_RCTRL);
    case SDL_SCANCODE_LALT:
        return Modifier(Menu, false, KMOD_LALT);
    case SDL_SCANCODE_RALT:
        return Modifier(Menu, true, KMOD_RALT);
    case SDL_SCANCODE_LGUI:
        return Modifier(LeftWin, true, KMOD_LGUI);
    case SDL_SCANCODE_RGUI:
        return Modifier(RightWin, true, KMOD_RGUI);
    case SDL_SCANCODE_SEMICOLON:
        return Plain(OemSemicolon);
    case SDL_SCANCODE_EQUALS:
        return Plain(OemPlus);
    case SDL_SCANCODE_COMMA:
        return Plain(OemComma);
    case SDL_SCANCODE_MINUS:
        return Plain(OemMinus);
    case SDL_SCANCODE_PERIOD:
        return Plain(OemPeriod);
    case SDL_SCANCODE_SLASH:
        return Plain(OemSlash);
    case SDL_SCANCODE_GRAVE:
        return Plain(OemGrave);
    case SDL_SCANCODE_LEFTBRACKET:
        return Plain(OemLeftBracket);
    // The ISO key beside Enter sends the backslash key's scan code on Windows.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return Plain(OemBackslash);
    case SDL_SCANCODE_RIGHTBRACKET:
        return Plain(OemRightBracket);
    case SDL_SCANCODE_APOSTROPHE:
        return Plain(OemQuote);
    case SDL_SCANCODE_NONUSBACKSLASH:
        return Plain(Oem102);
    default:
        // A virtual key of 0 means "none"; ClassifyKey uses that to fall back from the symbol's
        // position to the scancode.
        return KeyInfo{};
    }
}

// The position a key symbol names when it is no character: SDL's keycodes for such keys are their
// scancodes with SDLK_SCANCODE_MASK, and the few ASCII control keys name their own keys. Unknown for
// a character.
SDL_Scancode PositionNamedBy(SDL_Keycode sym)
{
    // A masked keycode is a scancode. SDLK_F1 gives SDL_SCANCODE_F1; 0 and values past
    // SDL_NUM_SCANCODES give unknown.
    if ((sym & SDLK_SCANCODE_MASK) != 0) {
        const SDL_Keycode scancode = sym & ~SDLK_SCANCODE_MASK;
        return scancode > 0 && scancode < SDL_NUM_SCANCODES ? static_cast<SDL_Scancode>(scancode)
                                                              : SDL_SCANCODE_UNKNOWN;
    }
    // Of the unmasked keycodes, only these ASCII control keys name a position; printable
    // characters give unknown.
    switch (sym) {
    case SDLK_BACKSPACE:
        return SDL_SCANCODE_BACKSPACE;
    case SDLK_TAB:
        return SDL_SCANCODE_TAB;
    case SDLK_RETURN:
        return SDL_SCANCODE_RETURN;
    case SDLK_ESCAPE:
        return SDL_SCANCODE_ESCAPE;
    case SDLK_SPACE:
        return SDL_SCANCODE_SPACE;
    case SDLK_DELETE:
        return SDL_SCANCODE_DELETE;
    default:
        return SDL_SCANCODE_UNKNOWN;
    }
}

KeyInfo ClassifyKey(const SDL_Keysym& key)
{
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    // The keypad by position first: X11 gives some keypad keys ASCII symbols ('\r' for Enter, '*'),
    // which would otherwise name the main keys.
    if (IsKeypad(key.scancode))
        return KeypadKey(key.scancode, numLock);
    // A lower-case symbol becomes its upper-case virtual key: 'z' gives 'Z' (0x5A), whichever
    // physical key typed it.
    if (key.sym >= 'a' && key.sym <= 'z')
        return Plain(static_cast<uint32_t>(key.sym - 'a' + 'A'));
    if (key.sym >= 'A' && key.sym <= 'Z')
        return Plain(static_cast<uint32_t>(key.sym));
    // A key whose layout symbol is, say, SDLK_LCTRL is classified as left Ctrl even if its
    // scancode is Caps Lock.
    const SDL_Scancode named = PositionNamedBy(key.sym);
    if (named != SDL_SCANCODE_UNKNOWN) {
        const KeyInfo info = KeyAtPosition(named, numLock);
        // A named position with no virtual key falls through to the key's own scancode.
        if (info.virtualKey != 0)
            return info;
    }
    // This covers non-ASCII symbols, such as a Cyrillic letter, which take the US key at that
    // position.
    return KeyAtPosition(key.scancode, numLock);
}

int32_t ClampedDelta(double delta)
{
    // Symmetric, so that flipping the sign stays in range.
    constexpr double limit = std::numeric_limits<int32_t>::max();
    // NaN would be undefined to cast, so it counts as no movement.
    if (std::isnan(delta))
        return 0;
    if (delta >= limit)
        return std::numeric_limits<int32_t>::max();
    // -3e9 clamps to -2147483647, not INT32_MIN, so negating it in WheelDeltaFromSdl cannot
    // overflow.
    if (delta <= -limit)
        return -std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(delta);
}

// One axis: the precise amount in units of 120 rounded half away from zero, or the whole notches of
// a driver that reports no precise amount.
int32_t WheelAxis(float precise, int32_t notches)
{
    // The precise amount wins when it is usable: 0.5 gives 60. A zero or NaN amount uses the notch
    // count instead, so 1 notch gives 120.
    if (precise != 0.0f && !std::isnan(precise))
        return ClampedDelta(std::round(static_cast<double>(precise) * 120.0));
    return ClampedDelta(static_cast<double>(notches) * 120.0);
}

} // namespace

uint32_t VirtualKeyFromSdl(const SDL_Keysym& key)
{
    return ClassifyKey(key).virtualKey;
}

uint16_t ModifiersOfKeyEvent(const SDL_KeyboardEvent& event)
{
    const uint16_t own = ClassifyKey(event.keysym).modifier;
    // On press the key's own bit is added; on release it is removed. Releasing left Shift while
    // right Shift is held leaves KMOD_RSHIFT.
    if (event.type == SDL_KEYDOWN)
        return static_cast<uint16_t>(event.keysym.mod | own);
    return static_cast<uint16_t>(event.keysym.mod & ~own);
}

KeyState KeyStateFromSdl(uint32_t virtualKey, uint16_t sdlModifiers, uint32_t sdlButtons)
{
    using namespace VirtualKey;
    // Each generic KMOD mask covers both sides, so the generic Shift, Control and Menu keys count
    // as pressed if either side is.
    const auto held = [sdlModifiers](int modifiers) { return KeyState{(sdlModifiers & modifiers) != 0, false}; };
    const auto toggled = [sdlModifiers](int modifier) { return KeyState{false, (sdlModifiers & modifier) != 0}; };
    const auto button = [sdlButtons](uint32_t mask) { return KeyState{(sdlButtons & mask) != 0, false}; };
    switch (virtualKey) {
    case Shift:
        return held(KMOD_SHIFT);
    case Control:
        return held(KMOD_CTRL);
    case Menu:
        return held(KMOD_ALT);
    case LeftShift:
        return held(KMOD_LSHIFT);
    case RightShift:
        return held(KMOD_RSHIFT);
    case LeftControl:
        return held(KMOD_LCTRL);
    case RightControl:
        return held(KMOD_RCTRL);
    case LeftMenu:
        return held(KMOD_LALT);
    case RightMenu:
        return held(KMOD_RALT);
    case LeftWin:
        return held(KMOD_LGUI);
    case RightWin:
        return held(KMOD_RGUI);
    case Capital:
        return toggled(KMOD_CAPS);
    case NumLock:
        return toggled(KMOD_NUM);
    case Scroll:
        return toggled(KMOD_SCROLL);
    case LeftButton:
        return button(SDL_BUTTON_LMASK);
    case RightButton:
        return button(SDL_BUTTON_RMASK);
    case MiddleButton:
        return button(SDL_BUTTON_MMASK);
    default:
        return KeyState{};
    }
}

KeyMessage TranslateKey(const SDL_KeyboardEvent& event)
{
    const KeyInfo info = ClassifyKey(event.keysym);
    // These are the adjusted modifiers, so an Alt key's own press already counts as Alt held.
    const uint16_t modifiers = ModifiersOfKeyEvent(event);
    const bool altHeld = (modifiers & KMOD_ALT) != 0;
    const bool ctrlHeld = (modifiers & KMOD_CTRL) != 0;
    // An Alt key's release still belongs to the Alt press: Windows sends it as WM_SYSKEYUP, with
    // the Alt context bit clear once no Alt key is left down.
    const bool altReleased = event.type != SDL_KEYDOWN && (info.modifier & KMOD_ALT) != 0;

    KeyMessage message;
    message.down = event.type == SDL_KEYDOWN;
    message.virtualKey = info.virtualKey;
    // Alt+F pressed is a system message with the Alt context bit; Ctrl+Alt+F is not a system
    // message. A left Alt release with no other Alt held is a system message without the context
    // bit. F10 is always a system message.
    message.system = ((altHeld || altReleased) && !ctrlHeld) || info.virtualKey == VirtualKey::F10;
    if (info.extended)
        message.flags |= KeyMessage::ExtendedKeyFlag;
    if (message.system && altHeld)
        message.flags |= KeyMessage::AltContextFlag;
    // A release carries both the previous-state and release bits; only an autorepeated press sets
    // the previous-state bit alone.
    if (!message.down)
        message.flags |= KeyMessage::PreviousStateFlag | KeyMessage::ReleaseFlag;
    else if (event.repeat != 0)
        message.flags |= KeyMessage::PreviousStateFlag;
    return message;
}

char16_t SynthesizedCharacter(const SDL_Keysym& key)
{
    // Classified like any key, so keypad Enter also maps to Return and gives 13.
    const uint32_t virtualKey = VirtualKeyFromSdl(key);
    switch (virtualKey) {
    case VirtualKey::Back:
    case VirtualKey::Tab:
    case VirtualKey::Return:
    case VirtualKey::Escape:
        // These virtual-key values equal their ASCII control codes: 8, 9, 13 and 27.
        return static_cast<char16_t>(virtualKey);
    default:
        break;
    }
    // Reads the event's raw modifiers; a Ctrl key's own press never reaches here with a letter.
    const bool ctrlWithoutAlt = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
    if (ctrlWithoutAlt && virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<char16_t>(virtualKey - 'A' + 1);
    return 0;
}

uint32_t MouseModifiersFromSdl(uint16_t sdlModifiers)
{
    uint32_t modifiers = 0;
    // Left and right modifiers fold into one bit each.
    if ((sdlModifiers & KMOD_CTRL) != 0)
        modifiers |= 0x01;
    if ((sdlModifiers & KMOD_SHIFT) != 0)
        modifiers |= 0x08;
    if ((sdlModifiers & KMOD_ALT) != 0)
        modifiers |= 0x40;
    return modifiers;
}

uint32_t ButtonFromSdl(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_RIGHT:
        return 4;
    default:
        // The side buttons and any others map to 0.
        return 0;
    }
}

bool IsDoubleClick(uint8_t clicks)
{
    // The clicks count runs 1, 2, 3, 4 through a series, so 2 and 4 are double clicks; 3 and 0 are
    // not.
    return clicks != 0 && clicks % 2 == 0;
}

WheelDelta WheelDeltaFromSdl(const SDL_MouseWheelEvent& event)
{
    // The axes are given in WheelDelta's field order, vertical from the y values first.
    WheelDelta delta{WheelAxis(event.preciseY, event.y), WheelAxis(event.preciseX, event.x)};
    // A flipped device reports the opposite sign, so both axes are negated to keep positive
    // meaning away from the user and to the right.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
        delta.vertical = -delta.vertical;
        delta.horizontal = -delta.horizontal;
    }
    return delta;
}

} // namespace VQ::Platform
