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
inline constexpr uint32_t Return = 0x0D;
inline constexpr uint32_t Shift = 0x10;
inline constexpr uint32_t Control = 0x11;
inline constexpr uint32_t Menu = 0x12;
inline constexpr uint32_t Capital = 0x14;
inline constexpr uint32_t Escape = 0x1B;
inline constexpr uint32_t LeftWin = 0x5B;
inline constexpr uint32_t RightWin = 0x5C;
inline constexpr uint32_t NumLock = 0x90;
inline constexpr uint32_t Scroll = 0x91;
inline constexpr uint32_t LeftShift = 0xA0;
inline constexpr uint32_t RightShift = 0xA1;
inline constexpr uint32_t LeftControl = 0xA2;
inline constexpr uint32_t RightControl = 0xA3;
inline constexpr uint32_t LeftMenu = 0xA4;
inline constexpr uint32_t RightMenu = 0xA5;
} // namespace VirtualKey

// The virtual key of a key: the generic Shift, Control and Menu for either side; the keypad's digits
// and decimal point while Num Lock is on, the navigation keys they double as while it is off;
// punctuation by its US-layout position; 0 for a key that has none.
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
    // A system key message: Alt held without Ctrl, or F10.
    bool system = false;
    bool down = false;
    uint32_t virtualKey = 0;
    // The high word of the key data: ExtendedKeyFlag, AltContextFlag (system messages with Alt held),
    // PreviousStateFlag (an autorepeated press, and every release), ReleaseFlag.
    uint16_t flags = 0;

    static constexpr uint16_t ExtendedKeyFlag = 0x0100;
    static constexpr uint16_t AltContextFlag = 0x2000;
    static constexpr uint16_t PreviousStateFlag = 0x4000;
    static constexpr uint16_t ReleaseFlag = 0x8000;
};
KeyMessage TranslateKey(const SDL_KeyboardEvent& event);

// The character a key press types for which SDL sends no text: Backspace 8, Tab 9, Enter (both) 13,
// Escape 27, Ctrl+A to Ctrl+Z 1 to 26 without Alt; 0 for any other key.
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
