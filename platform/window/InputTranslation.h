// SDL's keyboard and pointer events in the vocabulary the framework's windows were built on: virtual-key
// codes, key-message flags, system key states, typed characters, buttons and wheel deltas. Pure
// functions of the event, so every table is tested without a display.
#pragma once

#include <SDL_events.h>

#include <cstdint>

namespace VQ::Platform {

// The virtual-key codes the translation names itself (the rest are the usual values: letters and
// digits as upper-case ASCII, F1 0x70 ...).
namespace VirtualKey {
inline constexpr uint32_t LeftButton = 0x01;
inline constexpr uint32_t RightButton = 0x02;
inline constexpr uint32_t MiddleButton = 0x04;
inline constexpr uint32_t Back = 0x08;
inline constexpr uint32_t Tab = 0x09;
inline constexpr uint32_t Clear = 0x0C;
inline constexpr uint32_t Return = 0x0D;
inline constexpr uint32_t Shift = 0x10;
inline constexpr uint32_t Control = 0x11;
inline constexpr uint32_t Menu = 0x12;
inline constexpr uint32_t Pause = 0x13;
inline constexpr uint32_t Capital = 0x14;
inline constexpr uint32_t Escape = 0x1B;
inline constexpr uint32_t Space = 0x20;
inline constexpr uint32_t Prior = 0x21;
inline constexpr uint32_t Next = 0x22;
inline constexpr uint32_t End = 0x23;
inline constexpr uint32_t Home = 0x24;
inline constexpr uint32_t Left = 0x25;
inline constexpr uint32_t Up = 0x26;
inline constexpr uint32_t Right = 0x27;
inline constexpr uint32_t Down = 0x28;
inline constexpr uint32_t Snapshot = 0x2C;
inline constexpr uint32_t Insert = 0x2D;
inline constexpr uint32_t Delete = 0x2E;
inline constexpr uint32_t LeftWin = 0x5B;
inline constexpr uint32_t RightWin = 0x5C;
inline constexpr uint32_t Apps = 0x5D;
inline constexpr uint32_t Numpad0 = 0x60;
inline constexpr uint32_t Multiply = 0x6A;
inline constexpr uint32_t Add = 0x6B;
inline constexpr uint32_t Subtract = 0x6D;
inline constexpr uint32_t Decimal = 0x6E;
inline constexpr uint32_t Divide = 0x6F;
inline constexpr uint32_t F1 = 0x70;
inline constexpr uint32_t F10 = 0x79;
inline constexpr uint32_t F13 = 0x7C;
inline constexpr uint32_t F24 = 0x87;
inline constexpr uint32_t NumLock = 0x90;
inline constexpr uint32_t Scroll = 0x91;
inline constexpr uint32_t LeftShift = 0xA0;
inline constexpr uint32_t RightShift = 0xA1;
inline constexpr uint32_t LeftControl = 0xA2;
inline constexpr uint32_t RightControl = 0xA3;
inline constexpr uint32_t LeftMenu = 0xA4;
inline constexpr uint32_t RightMenu = 0xA5;
// The punctuation keys, named by their US-layout characters.
inline constexpr uint32_t OemSemicolon = 0xBA;
inline constexpr uint32_t OemPlus = 0xBB;
inline constexpr uint32_t OemComma = 0xBC;
inline constexpr uint32_t OemMinus = 0xBD;
inline constexpr uint32_t OemPeriod = 0xBE;
inline constexpr uint32_t OemSlash = 0xBF;
inline constexpr uint32_t OemGrave = 0xC0;
inline constexpr uint32_t OemLeftBracket = 0xDB;
inline constexpr uint32_t OemBackslash = 0xDC;
inline constexpr uint32_t OemRightBracket = 0xDD;
inline constexpr uint32_t OemQuote = 0xDE;
// The 102nd key, between left Shift and Z on ISO keyboards.
inline constexpr uint32_t Oem102 = 0xE2;
} // namespace VirtualKey

// The virtual key of a key: the generic Shift, Control and Menu for either side; the keypad's digits
// and decimal point while Num Lock is on (KMOD_NUM in the key's modifiers), the navigation keys they
// double as while it is off; punctuation by its US-layout position; 0 for a key that has none.
// Letters follow the layout, as on Windows: the key's symbol when it is an ASCII letter (so Ctrl+Z is
// the key that types "z", on AZERTY or Dvorak too), else the key's position (so a Cyrillic layout
// still gives the US letter of the position). Digits follow the position (AZERTY's "&" key is '1').
// Other keys are known by their symbol where it names one (so a key the layout turns into Ctrl is
// Control), else by their position; keypad keys always by their position.
uint32_t VirtualKeyFromSdl(const SDL_Keysym& key);

// The SDL modifier state as the system reports it while the window handles the event: a modifier
// key's own press already counts, its release no longer does.
uint16_t ModifiersOfKeyEvent(const SDL_KeyboardEvent& event);

// The system's state of a virtual key under an SDL modifier state and SDL button mask: the generic
// and the sided Shift, Control, Menu and Windows keys, the three lock keys (toggled) and the three
// mouse buttons; other keys are neither pressed nor toggled.
struct KeyState {
    bool pressed = false;
    bool toggled = false;
};
KeyState KeyStateFromSdl(uint32_t virtualKey, uint16_t sdlModifiers, uint32_t sdlButtons);

// A key event as the window receives it.
struct KeyMessage {
    // A system key message: Alt held without Ctrl (an Alt key's own release counts as held, as the
    // WM_SYSKEYUP Windows sends for it), or F10. Ctrl+Alt+key is an ordinary key message.
    bool system = false;
    bool down = false;
    uint32_t virtualKey = 0;
    // The high word of the key data: ExtendedKeyFlag (right Ctrl and Alt, the navigation cluster, the
    // arrows, keypad Enter and divide, Num Lock, the Windows keys, Apps, Print Screen),
    // AltContextFlag (system messages while Alt is held after the event: not an Alt key's last
    // release), PreviousStateFlag (an autorepeated press, and every release), ReleaseFlag.
    uint16_t flags = 0;

    static constexpr uint16_t ExtendedKeyFlag = 0x0100;
    static constexpr uint16_t AltContextFlag = 0x2000;
    static constexpr uint16_t PreviousStateFlag = 0x4000;
    static constexpr uint16_t ReleaseFlag = 0x8000;
};
KeyMessage TranslateKey(const SDL_KeyboardEvent& event);

// The character a key press types for which SDL sends no text: Backspace 8, Tab 9, Enter (both) 13,
// Escape 27, whatever the modifiers; Ctrl+A to Ctrl+Z 1 to 26 (with or without Shift) without Alt,
// the letter being the virtual key's; 0 for any other key.
char16_t SynthesizedCharacter(const SDL_Keysym& key);

// The modifiers of a pointer message: 1 Ctrl, 8 Shift, 0x40 Alt; no sides.
uint32_t MouseModifiersFromSdl(uint16_t sdlModifiers);

// 1 left, 2 middle, 4 right; 0 for any other button.
uint32_t ButtonFromSdl(uint8_t sdlButton);
// The system reports the second press of every pair in a series as a double click.
bool IsDoubleClick(uint8_t clicks);

// Wheel movement in units of 120 a notch: vertical positive away from the user, horizontal positive
// to the right, whatever the device's direction setting.
struct WheelDelta {
    int32_t vertical = 0;
    int32_t horizontal = 0;
};
WheelDelta WheelDeltaFromSdl(const SDL_MouseWheelEvent& event);

} // namespace VQ::Platform
