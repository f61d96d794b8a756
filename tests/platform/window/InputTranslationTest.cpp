/*
 * Checks the pure translations from SDL keyboard and mouse input into Windows-style values:
 * virtual keys, the modifier state around a key event, key state queries, key messages with their
 * flags, characters SDL sends no text for, mouse modifiers and buttons, double clicks and wheel
 * deltas. Each function gets its own parameterised suite built the same way: a plain case struct
 * with a name field, a fixture deriving from TestWithParam, one TEST_P that builds SDL structures
 * through Key and KeyEvent and compares the result, and an INSTANTIATE_TEST_SUITE_P listing the
 * cases. CaseName and PrintTo make each case's name appear in generated test names and in failure
 * output. Every input is built by hand, so the suites do not depend on each other or on any order.
 */
#include "platform/window/InputTranslation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace VQ::Platform {
namespace {

namespace VK = VirtualKey;

// Fills only the three keysym fields the translations are given here; value-initialising first
// leaves every other field zero, and mod defaults to no modifiers at all.
SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE)
{
    SDL_Keysym key{};
    key.scancode = scancode;
    key.sym = sym;
    key.mod = mod;
    return key;
}

// Type and state are set together so the event looks like one SDL would deliver for a press or a
// release; repeat becomes SDL's 0/1 autorepeat flag, which the TranslateKey cases turn into the
// previous-state flag.
SDL_KeyboardEvent KeyEvent(bool down, const SDL_Keysym& key, bool repeat = false)
{
    SDL_KeyboardEvent event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.repeat = repeat ? 1 : 0;
    event.keysym = key;
    return event;
}

// Each parameterised suite names its cases by their name field, in test names and failure messages.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    // gtest accepts only letters, digits and underscores in a parameter name and rejects
    // duplicates within a suite, so every name field in the tables below must keep to those
    // characters and be unique.
    return info.param.name;
}

// gtest finds PrintTo by argument-dependent lookup when it prints a failing parameter, so this
// overload, sitting in the same namespace as the case structs, prints the case's name instead of a
// byte dump; the constraint admits only types whose name converts to std::string.
template <class Case>
    requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// ---------------------------------------------------------------------------------------------------
// VirtualKeyFromSdl

struct VirtualKeyCase {
    const char* name;
    // Physical key position; SDL_SCANCODE_UNKNOWN cases check that the symbol alone still gives a
    // result.
    SDL_Scancode scancode;
    // Layout symbol, sometimes a raw code point to stand for a key that types no ASCII letter.
    SDL_Keycode sym;
    // Only Num Lock changes a result in this table; Shift and Caps Lock on a letter leave it as
    // is.
    uint16_t mod;
    // Expected code, 0 where the key has none.
    uint32_t virtualKey;
};

// The fixture holds no state, so every case runs on its own.
class VirtualKeyTest : public ::testing::TestWithParam<VirtualKeyCase> {};

// Letters come from the symbol when it is an ASCII letter of either case, so an AZERTY key at the
// Q position with symbol a gives 'A' and a symbol of 'B' gives 'B'. When the symbol is no ASCII
// letter (a Cyrillic letter, ';' or SDLK_UNKNOWN) the scancode's US letter is used instead, so
// SDL_SCANCODE_F gives 'F'. Digits and punctuation go by scancode only: the AZERTY ampersand on
// the 1 key is '1', and a German sharp s on the minus key gives the minus key's 0xBD.
TEST_P(VirtualKeyTest, IsTheWindowsVirtualKey)
{
    const VirtualKeyCase& c = GetParam();
    // The keypad depends on KMOD_NUM: KP_7 gives 0x67 with it and the Home key's 0x24 without it,
    // and Shift does not change that. The keypad period keeps 0x6E under Num Lock even when its
    // symbol is SDLK_DELETE, so the scancode outranks the symbol on the keypad; with
    // SDL_SCANCODE_UNKNOWN the symbol alone decides, as F5WithoutScancode and
    // Keypad1WithoutScancode show.
    EXPECT_EQ(VirtualKeyFromSdl(Key(c.scancode, c.sym, c.mod)), c.virtualKey);
}

// Modifier keys map to the side-less Shift, Control and Menu whichever side is pressed, while the
// two Win keys keep separate codes. A remapped key follows its symbol: the Caps Lock position with
// SDLK_LCTRL becomes Control, and AltGr reported as SDLK_MODE is still Menu. Keys with no
// counterpart here, such as audio play and keypad equals, and a symbol far outside the known
// ranges all give 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKeyTest,
    ::testing::Values(
        // Letters follow the layout's letter where the key types an ASCII letter ...
        VirtualKeyCase{"LetterA", SDL_SCANCODE_A, SDLK_a, 0, 'A'},
        VirtualKeyCase{"LetterZ", SDL_SCANCODE_Z, SDLK_z, 0, 'Z'},
        VirtualKeyCase{"LetterWithShiftAndCaps", SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT | KMOD_CAPS, 'Q'},
        VirtualKeyCase{"AzertyAOnTheQPosition", SDL_SCANCODE_Q, SDLK_a, 0, 'A'},
        VirtualKeyCase{"AzertyMOnTheSemicolonPosition", SDL_SCANCODE_SEMICOLON, SDLK_m, 0, 'M'},
        VirtualKeyCase{"DvorakZOnTheSlashPosition", SDL_SCANCODE_SLASH, SDLK_z, 0, 'Z'},
        VirtualKeyCase{"UpperCaseLetterSymbol", SDL_SCANCODE_B, 'B', 0, 'B'},
        // ... and their position where it types none (a Cyrillic layout, punctuation on a letter).
        VirtualKeyCase{"CyrillicOnTheFPosition", SDL_SCANCODE_F, 0x0430, 0, 'F'},
        VirtualKeyCase{"PunctuationOnTheZPosition", SDL_SCANCODE_Z, ';', 0, 'Z'},
        VirtualKeyCase{"LetterWithoutSymbol", SDL_SCANCODE_K, SDLK_UNKNOWN, 0, 'K'},
        // Digits by position.
        VirtualKeyCase{"Digit1", SDL_SCANCODE_1, SDLK_1, 0, '1'},
        VirtualKeyCase{"Digit9", SDL_SCANCODE_9, SDLK_9, 0, '9'},
        VirtualKeyCase{"Digit0", SDL_SCANCODE_0, SDLK_0, 0, '0'},
        VirtualKeyCase{"AzertyAmpersandIsDigit1", SDL_SCANCODE_1, SDLK_AMPERSAND, 0, '1'},
        VirtualKeyCase{"AzertyEAcuteIsDigit2", SDL_SCANCODE_2, 0xE9, 0, '2'},
        // Function keys.
        VirtualKeyCase{"F1", SDL_SCANCODE_F1, SDLK_F1, 0, 0x70},
        VirtualKeyCase{"F10", SDL_SCANCODE_F10, SDLK_F10, 0, 0x79},
        VirtualKeyCase{"F12", SDL_SCANCODE_F12, SDLK_F12, 0, 0x7B},
        VirtualKeyCase{"F13", SDL_SCANCODE_F13, SDLK_F13, 0, 0x7C},
        VirtualKeyCase{"F18", SDL_SCANCODE_F18, SDLK_F18, 0, 0x81},
        VirtualKeyCase{"F24", SDL_SCANCODE_F24, SDLK_F24, 0, 0x87},
        VirtualKeyCase{"F5WithoutScancode", SDL_SCANCODE_UNKNOWN, SDLK_F5, 0, 0x74},
        // Modifiers: generic for either side.
        VirtualKeyCase{"LeftShift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, VK::Shift},
        VirtualKeyCase{"RightShift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, VK::Shift},
        VirtualKeyCase{"LeftCtrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, VK::Control},
        VirtualKeyCase{"RightCtrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, VK::Control},
        VirtualKeyCase{"LeftAlt", SDL_SCANCODE_LALT, SDLK_LALT, 0, VK::Menu},
        VirtualKeyCase{"RightAlt", SDL_SCANCODE_RALT, SDLK_RALT, 0, VK::Menu},
        VirtualKeyCase{"AltGrAsModeSwitch", SDL_SCANCODE_RALT, SDLK_MODE, 0, VK::Menu},
        VirtualKeyCase{"LeftWin", SDL_SCANCODE_LGUI, SDLK_LGUI, 0, 0x5B},
        VirtualKeyCase{"RightWin", SDL_SCANCODE_RGUI, SDLK_RGUI, 0, 0x5C},
        VirtualKeyCase{"CapsLockMadeCtrlByTheLayout", SDL_SCANCODE_CAPSLOCK, SDLK_LCTRL, 0, VK::Control},
        VirtualKeyCase{"Apps", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0, 0x5D},
        VirtualKeyCase{"AppsAsX11Menu", SDL_SCANCODE_APPLICATION, SDLK_MENU, 0, 0x5D},
        // Editing and navigation.
        VirtualKeyCase{"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 0x08},
        VirtualKeyCase{"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, 0x09},
        VirtualKeyCase{"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0x0D},
        VirtualKeyCase{"KeypadEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 0x0D},
        VirtualKeyCase{"KeypadEnterWithAsciiSymbol", SDL_SCANCODE_KP_ENTER, SDLK_RETURN, 0, 0x0D},
        VirtualKeyCase{"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, 0x13},
        VirtualKeyCase{"CapsLock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0, 0x14},
        VirtualKeyCase{"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 0x1B},
        VirtualKeyCase{"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 0x20},
        VirtualKeyCase{"PageUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, 0x21},
        VirtualKeyCase{"PageDown", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, 0x22},
        VirtualKeyCase{"End", SDL_SCANCODE_END, SDLK_END, 0, 0x23},
        VirtualKeyCase{"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, 0x24},
        VirtualKeyCase{"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 0x25},
        VirtualKeyCase{"Up", SDL_SCANCODE_UP, SDLK_UP, 0, 0x26},
        VirtualKeyCase{"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, 0x27},
        VirtualKeyCase{"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, 0x28},
        VirtualKeyCase{"PrintScreen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, 0x2C},
        VirtualKeyCase{"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, 0x2D},
        VirtualKeyCase{"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 0x2E},
        VirtualKeyCase{"NumLock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0, 0x90},
        VirtualKeyCase{"ScrollLock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, 0, 0x91},
        // The keypad with Num Lock on ...
        VirtualKeyCase{"Keypad0NumLock", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, 0x60},
        VirtualKeyCase{"Keypad1NumLock", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, 0x61},
        VirtualKeyCase{"Keypad2NumLock", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM, 0x62},
        VirtualKeyCase{"Keypad3NumLock", SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_NUM, 0x63},
        VirtualKeyCase{"Keypad4NumLock", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, 0x64},
        VirtualKeyCase{"Keypad5NumLock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, 0x65},
        VirtualKeyCase{"Keypad6NumLock", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM, 0x66},
        VirtualKeyCase{"Keypad7NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, 0x67},
        VirtualKeyCase{"Keypad8NumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 0x68},
        VirtualKeyCase{"Keypad9NumLock", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, 0x69},
        VirtualKeyCase{"KeypadPeriodNumLock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, 0x6E},
        VirtualKeyCase{"Keypad7NumLockAndShift", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT, 0x67},
        VirtualKeyCase{"Keypad1WithoutScancode", SDL_SCANCODE_UNKNOWN, SDLK_KP_1, KMOD_NUM, 0x61},
        // ... and off: the navigation keys they double as.
        VirtualKeyCase{"Keypad0IsInsert", SDL_SCANCODE_KP_0, SDLK_KP_0, 0, 0x2D},
        VirtualKeyCase{"Keypad1IsEnd", SDL_SCANCODE_KP_1, SDLK_KP_1, 0, 0x23},
        VirtualKeyCase{"Keypad2IsDown", SDL_SCANCODE_KP_2, SDLK_KP_2, 0, 0x28},
        VirtualKeyCase{"Keypad3IsPageDown", SDL_SCANCODE_KP_3, SDLK_KP_3, 0, 0x22},
        VirtualKeyCase{"Keypad4IsLeft", SDL_SCANCODE_KP_4, SDLK_KP_4, 0, 0x25},
        VirtualKeyCase{"Keypad5IsClear", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, 0x0C},
        VirtualKeyCase{"Keypad6IsRight", SDL_SCANCODE_KP_6, SDLK_KP_6, 0, 0x27},
        VirtualKeyCase{"Keypad7IsHome", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, 0x24},
        VirtualKeyCase{"Keypad8IsUp", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, 0x26},
        VirtualKeyCase{"Keypad9IsPageUp", SDL_SCANCODE_KP_9, SDLK_KP_9, 0, 0x21},
        VirtualKeyCase{"KeypadPeriodIsDelete", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, 0x2E},
        VirtualKeyCase{"KeypadPeriodWithDeleteSymbol", SDL_SCANCODE_KP_PERIOD, SDLK_DELETE, KMOD_NUM, 0x6E},
        VirtualKeyCase{"KeypadMultiply", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, 0x6A},
        VirtualKeyCase{"KeypadMultiplyWithAsciiSymbol", SDL_SCANCODE_KP_MULTIPLY, '*', 0, 0x6A},
        VirtualKeyCase{"KeypadAdd", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NUM, 0x6B},
        VirtualKeyCase{"KeypadSubtract", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, 0x6D},
        VirtualKeyCase{"KeypadDivide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, 0x6F},
        // Punctuation by its US-layout position, whatever the layout types there.
        VirtualKeyCase{"Semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, 0xBA},
        VirtualKeyCase{"Equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0, 0xBB},
        VirtualKeyCase{"Comma", SDL_SCANCODE_COMMA, SDLK_COMMA, 0, 0xBC},
        VirtualKeyCase{"Minus", SDL_SCANCODE_MINUS, SDLK_MINUS, 0, 0xBD},
        VirtualKeyCase{"Period", SDL_SCANCODE_PERIOD, SDLK_PERIOD, 0, 0xBE},
        VirtualKeyCase{"Slash", SDL_SCANCODE_SLASH, SDLK_SLASH, 0, 0xBF},
        VirtualKeyCase{"Grave", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, 0xC0},
        VirtualKeyCase{"LeftBracket", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0, 0xDB},
        VirtualKeyCase{"Backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 0, 0xDC},
        VirtualKeyCase{"IsoHashBesideEnter", SDL_SCANCODE_NONUSHASH, SDLK_HASH, 0, 0xDC},
        VirtualKeyCase{"RightBracket", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0, 0xDD},
        VirtualKeyCase{"Apostrophe", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0, 0xDE},
        VirtualKeyCase{"GermanUUmlautOnTheLeftBracket", SDL_SCANCODE_LEFTBRACKET, 0xFC, 0, 0xDB},
        VirtualKeyCase{"GermanSharpSOnTheMinus", SDL_SCANCODE_MINUS, 0xDF, 0, 0xBD},
        VirtualKeyCase{"Key102", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0, 0xE2},
        // Keys without a virtual key.
        VirtualKeyCase{"Unknown", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, 0},
        VirtualKeyCase{"AudioPlay", SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, 0, 0},
        VirtualKeyCase{"KeypadEquals", SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, 0, 0},
        VirtualKeyCase{"OutOfRangeSymbol", SDL_SCANCODE_UNKNOWN, SDLK_SCANCODE_MASK | 0xFFFF, 0, 0}),
    CaseName<VirtualKeyCase>);

// ---------------------------------------------------------------------------------------------------
// ModifiersOfKeyEvent

struct ModifiersCase {
    const char* name;
    // true for a press, false for a release.
    bool down;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    // The mod SDL put in the event's keysym, which may or may not already include this key's own
    // bit.
    uint16_t reported;
    // Expected modifier state after the event.
    uint16_t modifiers;
};

class ModifiersOfKeyEventTest : public ::testing::TestWithParam<ModifiersCase> {};

// A modifier key's own side bit is set on its press and cleared on its release whatever the
// reported mod already says, since the NotYetReported and AlreadyCleared cases show that mod may
// lag or lead; every other bit passes through. Example: releasing left Ctrl with KMOD_CTRL
// reported clears only KMOD_LCTRL, leaving KMOD_RCTRL.
TEST_P(ModifiersOfKeyEventTest, CountsAModifierKeysPressAndNotItsRelease)
{
    const ModifiersCase& c = GetParam();
    // Every case here uses a non-repeat event, so autorepeat plays no part in these results.
    EXPECT_EQ(ModifiersOfKeyEvent(KeyEvent(c.down, Key(c.scancode, c.sym, c.reported))), c.modifiers);
}

// Which bit is the key's own follows its symbol, not its scancode: the Caps Lock position with
// symbol SDLK_LCTRL adds KMOD_LCTRL. Lock keys are not treated as modifier keys here, so pressing
// Caps Lock or releasing Num Lock returns the reported toggle bits unchanged, and unrelated bits
// such as KMOD_NUM or KMOD_CAPS ride along with a modifier change.
INSTANTIATE_TEST_SUITE_P(
    Events, ModifiersOfKeyEventTest,
    ::testing::Values(
        ModifiersCase{"LeftCtrlPressNotYetReported", true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, KMOD_LCTRL},
        ModifiersCase{"LeftCtrlPressReported", true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, KMOD_LCTRL},
        ModifiersCase{"LeftCtrlReleaseStillReported", false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, 0},
        ModifiersCase{"LeftCtrlReleaseAlreadyCleared", false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, 0},
        ModifiersCase{"LeftCtrlReleaseKeepsRightCtrl", false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_CTRL,
                      KMOD_RCTRL},
        ModifiersCase{"RightShiftPress", true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_NUM, KMOD_RSHIFT | KMOD_NUM},
        ModifiersCase{"RightAltPressWithCtrl", true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_LCTRL,
                      KMOD_LCTRL | KMOD_RALT},
        ModifiersCase{"LeftAltRelease", false, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT | KMOD_CAPS, KMOD_CAPS},
        ModifiersCase{"LeftWinPress", true, SDL_SCANCODE_LGUI, SDLK_LGUI, 0, KMOD_LGUI},
        ModifiersCase{"RightWinRelease", false, SDL_SCANCODE_RGUI, SDLK_RGUI, KMOD_RGUI, 0},
        // The symbol decides, as it decides SDL's own modifier state.
        ModifiersCase{"CapsLockKeyMadeCtrl", true, SDL_SCANCODE_CAPSLOCK, SDLK_LCTRL, 0, KMOD_LCTRL},
        // Other keys leave the state as reported; the lock keys' toggles included.
        ModifiersCase{"LetterPress", true, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, KMOD_LSHIFT},
        ModifiersCase{"LetterRelease", false, SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL, KMOD_RCTRL},
        ModifiersCase{"CapsLockPress", true, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, KMOD_CAPS},
        ModifiersCase{"NumLockRelease", false, SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NUM, KMOD_NUM}),
    CaseName<ModifiersCase>);

// ---------------------------------------------------------------------------------------------------
// KeyStateFromSdl

struct KeyStateCase {
    const char* name;
    // Key asked about: the side-less and side-specific modifier codes, the lock keys, mouse
    // buttons, or anything else.
    uint32_t virtualKey;
    // SDL modifier state; 0xFFFF sets every bit so a key that wrongly read any of them would show
    // as held.
    uint16_t modifiers;
    // SDL mouse button mask as the SDL_BUTTON_*MASK macros build it.
    uint32_t buttons;
    bool pressed;
    // Expected lock state; only the three lock keys can have it.
    bool toggled;
};

class KeyStateTest : public ::testing::TestWithParam<KeyStateCase> {};

TEST_P(KeyStateTest, IsTheSystemKeyState)
{
    const KeyStateCase& c = GetParam();
    // Each case sets the bits its key depends on, or only the other side's or other keys' bits, so
    // a result that read a neighbouring bit would fail.
    const KeyState state = KeyStateFromSdl(c.virtualKey, c.modifiers, c.buttons);
    EXPECT_EQ(state.pressed, c.pressed);
    EXPECT_EQ(state.toggled, c.toggled);
}

// The three buttons that have virtual keys here, held together to show that keys without a button
// stay up even so.
constexpr uint32_t AllButtons = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK;

// Side-less Shift, Control and Menu are held when either side's bit is set; each side-specific
// code follows only its own bit, so LeftShift with KMOD_RSHIFT alone is up. KMOD_MODE does not
// hold Menu. Caps, Num and Scroll Lock report toggled from their own KMOD bit and are never held.
// Left, right and middle buttons read their mask bits; 'A', 0x05 and 0 are neither held nor
// toggled even with every modifier bit set and X1 and X2 or all three buttons held.
INSTANTIATE_TEST_SUITE_P(
    States, KeyStateTest,
    ::testing::Values(
        KeyStateCase{"ShiftByLeft", VK::Shift, KMOD_LSHIFT, 0, true, false},
        KeyStateCase{"ShiftByRight", VK::Shift, KMOD_RSHIFT, 0, true, false},
        KeyStateCase{"ShiftUp", VK::Shift, KMOD_CTRL | KMOD_ALT | KMOD_GUI, 0, false, false},
        KeyStateCase{"ControlByLeft", VK::Control, KMOD_LCTRL, 0, true, false},
        KeyStateCase{"ControlByRight", VK::Control, KMOD_RCTRL, 0, true, false},
        KeyStateCase{"ControlUp", VK::Control, KMOD_SHIFT, 0, false, false},
        KeyStateCase{"MenuByLeft", VK::Menu, KMOD_LALT, 0, true, false},
        KeyStateCase{"MenuByRight", VK::Menu, KMOD_RALT, 0, true, false},
        KeyStateCase{"MenuUp", VK::Menu, KMOD_MODE, 0, false, false},
        KeyStateCase{"LeftShiftDown", VK::LeftShift, KMOD_LSHIFT, 0, true, false},
        KeyStateCase{"LeftShiftUpWithRightDown", VK::LeftShift, KMOD_RSHIFT, 0, false, false},
        KeyStateCase{"RightShiftDown", VK::RightShift, KMOD_RSHIFT, 0, true, false},
        KeyStateCase{"RightShiftUpWithLeftDown", VK::RightShift, KMOD_LSHIFT, 0, false, false},
        KeyStateCase{"LeftControlDown", VK::LeftControl, KMOD_LCTRL, 0, true, false},
        KeyStateCase{"LeftControlUpWithRightDown", VK::LeftControl, KMOD_RCTRL, 0, false, false},
        KeyStateCase{"RightControlDown", VK::RightControl, KMOD_RCTRL, 0, true, false},
        KeyStateCase{"RightControlUpWithLeftDown", VK::RightControl, KMOD_LCTRL, 0, false, false},
        KeyStateCase{"LeftMenuDown", VK::LeftMenu, KMOD_LALT, 0, true, false},
        KeyStateCase{"LeftMenuUpWithRightDown", VK::LeftMenu, KMOD_RALT, 0, false, false},
        KeyStateCase{"RightMenuDown", VK::RightMenu, KMOD_RALT, 0, true, false},
        KeyStateCase{"RightMenuUpWithLeftDown", VK::RightMenu, KMOD_LALT, 0, false, false},
        KeyStateCase{"LeftWinDown", VK::LeftWin, KMOD_LGUI, 0, true, false},
        KeyStateCase{"LeftWinUpWithRightDown", VK::LeftWin, KMOD_RGUI, 0, false, false},
        KeyStateCase{"RightWinDown", VK::RightWin, KMOD_RGUI, 0, true, false},
        KeyStateCase{"RightWinUpWithLeftDown", VK::RightWin, KMOD_LGUI, 0, false, false},
        KeyStateCase{"CapsLockOn", VK::Capital, KMOD_CAPS, 0, false, true},
        KeyStateCase{"CapsLockOff", VK::Capital, KMOD_NUM | KMOD_SCROLL, 0, false, false},
        KeyStateCase{"NumLockOn", VK::NumLock, KMOD_NUM, 0, false, true},
        KeyStateCase{"NumLockOff", VK::NumLock, KMOD_CAPS | KMOD_SCROLL, 0, false, false},
        KeyStateCase{"ScrollLockOn", VK::Scroll, KMOD_SCROLL, 0, false, true},
        KeyStateCase{"ScrollLockOff", VK::Scroll, KMOD_CAPS | KMOD_NUM, 0, false, false},
        KeyStateCase{"LeftButtonDown", VK::LeftButton, 0, SDL_BUTTON_LMASK, true, false},
        KeyStateCase{"LeftButtonUp", VK::LeftButton, 0, SDL_BUTTON_MMASK | SDL_BUTTON_RMASK, false, false},
        KeyStateCase{"RightButtonDown", VK::RightButton, 0, SDL_BUTTON_RMASK, true, false},
        KeyStateCase{"RightButtonUp", VK::RightButton, 0, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK, false, false},
        KeyStateCase{"MiddleButtonDown", VK::MiddleButton, 0, SDL_BUTTON_MMASK, true, false},
        KeyStateCase{"MiddleButtonUp", VK::MiddleButton, 0, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, false, false},
        // Keys whose state the modifiers do not tell.
        KeyStateCase{"LetterNeverDown", 'A', 0xFFFF, AllButtons, false, false},
        KeyStateCase{"XButtonNeverDown", 0x05, 0xFFFF, SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK, false, false},
        KeyStateCase{"NoKey", 0, 0xFFFF, AllButtons, false, false}),
    CaseName<KeyStateCase>);

// ---------------------------------------------------------------------------------------------------
// TranslateKey

struct TranslateCase {
    const char* name;
    // Event direction, and also the expected KeyMessage::down.
    bool down;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    // Autorepeat flag handed to KeyEvent.
    bool repeat;
    // Expected:
    bool system;
    uint32_t virtualKey;
    // Expected flags, combined from the constants below.
    uint16_t flags;
};

class TranslateKeyTest : public ::testing::TestWithParam<TranslateCase> {};

// A message is a system one while Alt is held without Ctrl, or for F10 with any modifiers.
// Releasing an Alt key itself stays a system message though its bit has gone, while releasing Ctrl
// with Alt still held becomes one because Ctrl no longer counts. Pressing right Ctrl with left Alt
// held is ordinary since the press already counts Ctrl, and Win held with Alt does not stop a
// system message.
TEST_P(TranslateKeyTest, IsTheWindowsKeyMessage)
{
    const TranslateCase& c = GetParam();
    // down only mirrors the event; system and flags depend on the modifiers, repeat and which
    // physical key sent it.
    const KeyMessage message = TranslateKey(KeyEvent(c.down, Key(c.scancode, c.sym, c.mod), c.repeat));
    EXPECT_EQ(message.down, c.down);
    EXPECT_EQ(message.system, c.system);
    // AltContext follows Alt held without Ctrl after the event: pressing left Alt with mod 0
    // already has it, releasing the only Alt does not, and releasing left Alt while right Alt
    // stays held keeps it. F10 and Ctrl+F10 are system messages without AltContext.
    EXPECT_EQ(message.virtualKey, c.virtualKey);
    EXPECT_EQ(message.flags, c.flags);
}

// Names for the boolean columns of the table; Once marks a first press or a release, anything that
// is not autorepeat.
constexpr bool Down = true;
constexpr bool Up = false;
constexpr bool Repeat = true;
constexpr bool Once = false;
constexpr bool System = true;
constexpr bool Ordinary = false;
// KeyMessage's flag bits, combined with | in the table.
constexpr uint16_t Extended = KeyMessage::ExtendedKeyFlag;
constexpr uint16_t AltContext = KeyMessage::AltContextFlag;
constexpr uint16_t Previous = KeyMessage::PreviousStateFlag;
// A release also carries the previous-state bit, so every Up case expects Released rather than the
// release bit alone, while autorepeat sets Previous alone and a first press sets neither.
constexpr uint16_t Released = KeyMessage::PreviousStateFlag | KeyMessage::ReleaseFlag;

// Extended is set for right Ctrl and right Alt, Insert, Delete, Home, End, Page Up and Down, the
// arrows, keypad Enter and divide, Num Lock, both Win keys, Apps and Print Screen; left Ctrl and
// Alt, both Shifts, Return, Pause and keypad multiply get none. Keypad keys never get it, with or
// without Num Lock, so keypad 7 as Home is 0x24 without Extended while the Home key sends 0x24
// with it: the flag is what tells them apart, as their virtual keys are equal.
INSTANTIATE_TEST_SUITE_P(
    Events, TranslateKeyTest,
    ::testing::Values(
        // Press, autorepeat and release.
        TranslateCase{"LetterPress", Down, SDL_SCANCODE_A, SDLK_a, 0, Once, Ordinary, 'A', 0},
        TranslateCase{"LetterRepeat", Down, SDL_SCANCODE_A, SDLK_a, 0, Repeat, Ordinary, 'A', Previous},
        TranslateCase{"LetterRelease", Up, SDL_SCANCODE_A, SDLK_a, 0, Once, Ordinary, 'A', Released},
        TranslateCase{"ShiftLetterPress", Down, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, Once, Ordinary, 'A', 0},
        TranslateCase{"CtrlZPress", Down, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, Once, Ordinary, 'Z', 0},
        TranslateCase{"UnknownKeyPress", Down, SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, 0, Once, Ordinary, 0, 0},
        // Extended keys.
        TranslateCase{"LeftCtrlPress", Down, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, Once, Ordinary, VK::Control, 0},
        TranslateCase{"RightCtrlPress", Down, SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, Once, Ordinary, VK::Control,
                      Extended},
        TranslateCase{"RightCtrlRepeat", Down, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, Repeat, Ordinary,
                      VK::Control, Extended | Previous},
        TranslateCase{"RightCtrlRelease", Up, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, Once, Ordinary,
                      VK::Control, Extended | Released},
        TranslateCase{"LeftShiftPress", Down, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, Once, Ordinary, VK::Shift, 0},
        TranslateCase{"RightShiftPress", Down, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, Once, Ordinary, VK::Shift, 0},
        TranslateCase{"InsertPress", Down, SDL_SCANCODE_INSERT, SDLK_INSERT, 0, Once, Ordinary, 0x2D, Extended},
        TranslateCase{"DeletePress", Down, SDL_SCANCODE_DELETE, SDLK_DELETE, 0, Once, Ordinary, 0x2E, Extended},
        TranslateCase{"HomePress", Down, SDL_SCANCODE_HOME, SDLK_HOME, 0, Once, Ordinary, 0x24, Extended},
        TranslateCase{"EndPress", Down, SDL_SCANCODE_END, SDLK_END, 0, Once, Ordinary, 0x23, Extended},
        TranslateCase{"PageUpPress", Down, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, Once, Ordinary, 0x21, Extended},
        TranslateCase{"PageDownPress", Down, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, Once, Ordinary, 0x22,
                      Extended},
        TranslateCase{"LeftPress", Down, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, Once, Ordinary, 0x25, Extended},
        TranslateCase{"UpPress", Down, SDL_SCANCODE_UP, SDLK_UP, 0, Once, Ordinary, 0x26, Extended},
        TranslateCase{"RightPress", Down, SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, Once, Ordinary, 0x27, Extended},
        TranslateCase{"DownRelease", Up, SDL_SCANCODE_DOWN, SDLK_DOWN, 0, Once, Ordinary, 0x28,
                      Extended | Released},
        TranslateCase{"KeypadEnterPress", Down, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, Once, Ordinary, 0x0D,
                      Extended},
        TranslateCase{"ReturnPress", Down, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, Once, Ordinary, 0x0D, 0},
        TranslateCase{"KeypadDividePress", Down, SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, Once, Ordinary,
                      0x6F, Extended},
        TranslateCase{"KeypadMultiplyPress", Down, SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NUM, Once,
                      Ordinary, 0x6A, 0},
        TranslateCase{"NumLockPress", Down, SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0, Once, Ordinary, 0x90,
                      Extended},
        TranslateCase{"LeftWinPress", Down, SDL_SCANCODE_LGUI, SDLK_LGUI, 0, Once, Ordinary, 0x5B, Extended},
        TranslateCase{"RightWinPress", Down, SDL_SCANCODE_RGUI, SDLK_RGUI, 0, Once, Ordinary, 0x5C, Extended},
        TranslateCase{"AppsPress", Down, SDL_SCANCODE_APPLICATION, SDLK_MENU, 0, Once, Ordinary, 0x5D, Extended},
        TranslateCase{"PrintScreenPress", Down, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, Once, Ordinary,
                      0x2C, Extended},
        TranslateCase{"PausePress", Down, SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, Once, Ordinary, 0x13, 0},
        // The keypad's navigation keys are not the extended cluster's.
        TranslateCase{"Keypad7HomePress", Down, SDL_SCANCODE_KP_7, SDLK_KP_7, 0, Once, Ordinary, 0x24, 0},
        TranslateCase{"KeypadPeriodDeletePress", Down, SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, Once, Ordinary,
                      0x2E, 0},
        TranslateCase{"Keypad7DigitPress", Down, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, Once, Ordinary, 0x67, 0},
        // The system-key rule: Alt without Ctrl, or F10.
        TranslateCase{"LeftAltPress", Down, SDL_SCANCODE_LALT, SDLK_LALT, 0, Once, System, VK::Menu, AltContext},
        TranslateCase{"LeftAltRepeat", Down, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, Repeat, System, VK::Menu,
                      AltContext | Previous},
        TranslateCase{"RightAltPress", Down, SDL_SCANCODE_RALT, SDLK_RALT, 0, Once, System, VK::Menu,
                      Extended | AltContext},
        TranslateCase{"LeftAltReleaseStillReported", Up, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, Once, System,
                      VK::Menu, Released},
        TranslateCase{"LeftAltReleaseAlreadyCleared", Up, SDL_SCANCODE_LALT, SDLK_LALT, 0, Once, System, VK::Menu,
                      Released},
        TranslateCase{"RightAltRelease", Up, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, Once, System, VK::Menu,
                      Extended | Released},
        TranslateCase{"LeftAltReleaseWithRightAltHeld", Up, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_ALT, Once, System,
                      VK::Menu, AltContext | Released},
        TranslateCase{"AltF4Press", Down, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, Once, System, 0x73, AltContext},
        TranslateCase{"AltF4Release", Up, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, Once, System, 0x73,
                      AltContext | Released},
        TranslateCase{"RightAltLetterPress", Down, SDL_SCANCODE_X, SDLK_x, KMOD_RALT, Once, System, 'X', AltContext},
        TranslateCase{"AltShiftLetterRepeat", Down, SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_LSHIFT, Repeat, System,
                      'X', AltContext | Previous},
        TranslateCase{"AltRightCtrlPressIsNoSystemKey", Down, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_LALT, Once,
                      Ordinary, VK::Control, Extended},
        TranslateCase{"CtrlAltXPress", Down, SDL_SCANCODE_X, SDLK_x, KMOD_LCTRL | KMOD_LALT, Once, Ordinary, 'X', 0},
        TranslateCase{"CtrlAltXRelease", Up, SDL_SCANCODE_X, SDLK_x, KMOD_LCTRL | KMOD_LALT, Once, Ordinary, 'X',
                      Released},
        TranslateCase{"CtrlAltDeletePress", Down, SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_RCTRL | KMOD_RALT, Once,
                      Ordinary, 0x2E, Extended},
        TranslateCase{"CtrlLeftAltPress", Down, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL, Once, Ordinary, VK::Menu,
                      0},
        TranslateCase{"CtrlLeftAltRelease", Up, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL | KMOD_LALT, Once, Ordinary,
                      VK::Menu, Released},
        TranslateCase{"CtrlReleaseWhileAltHeld", Up, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL | KMOD_LALT, Once,
                      System, VK::Control, AltContext | Released},
        TranslateCase{"F10Press", Down, SDL_SCANCODE_F10, SDLK_F10, 0, Once, System, 0x79, 0},
        TranslateCase{"F10Repeat", Down, SDL_SCANCODE_F10, SDLK_F10, 0, Repeat, System, 0x79, Previous},
        TranslateCase{"F10Release", Up, SDL_SCANCODE_F10, SDLK_F10, 0, Once, System, 0x79, Released},
        TranslateCase{"ShiftF10Press", Down, SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT, Once, System, 0x79, 0},
        TranslateCase{"CtrlF10Press", Down, SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, Once, System, 0x79, 0},
        TranslateCase{"AltF10Press", Down, SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT, Once, System, 0x79, AltContext},
        TranslateCase{"F9PressIsNoSystemKey", Down, SDL_SCANCODE_F9, SDLK_F9, 0, Once, Ordinary, 0x78, 0},
        TranslateCase{"F24Press", Down, SDL_SCANCODE_F24, SDLK_F24, 0, Once, Ordinary, 0x87, 0},
        TranslateCase{"WinAltLetterPress", Down, SDL_SCANCODE_E, SDLK_e, KMOD_LGUI | KMOD_LALT, Once, System, 'E',
                      AltContext}),
    CaseName<TranslateCase>);

// ---------------------------------------------------------------------------------------------------
// SynthesizedCharacter

struct CharacterCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    // Expected character, 0 where SDL delivers the text itself or the key has none.
    char16_t character;
};

// No state; each case is one keysym and one expected character.
class SynthesizedCharacterTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(SynthesizedCharacterTest, IsTheCharacterSdlSendsNoTextFor)
{
    const CharacterCase& c = GetParam();
    // Both sides are compared as int so a failure prints plain numbers.
    EXPECT_EQ(static_cast<int>(SynthesizedCharacter(Key(c.scancode, c.sym, c.mod))), static_cast<int>(c.character));
}

// Backspace, Tab, Return, keypad Enter and Escape give 8, 9, 13, 13 and 27 whatever Shift or Num
// Lock say. Ctrl with a letter and no Alt gives the letter's place in the alphabet, 'A' being 1,
// 'C' 3 and 'Z' 26, ignoring Shift and Caps Lock. The letter is chosen as VirtualKeyFromSdl
// chooses it, so AZERTY Ctrl on the Q position with symbol a gives 1, and a Cyrillic symbol on the
// F position gives 'F' - 'A' + 1 = 6. Any Alt cancels it; digits, function keys, Delete, keypad
// keys and plain or shifted letters give 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, SynthesizedCharacterTest,
    ::testing::Values(
        CharacterCase{"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 8},
        CharacterCase{"ShiftBackspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LSHIFT, 8},
        CharacterCase{"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, 9},
        CharacterCase{"ShiftTab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, 9},
        CharacterCase{"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 13},
        CharacterCase{"KeypadEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, 13},
        CharacterCase{"KeypadEnterWithoutNumLock", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 13},
        CharacterCase{"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 27},
        // Ctrl+letter without Alt.
        CharacterCase{"CtrlA", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 1},
        CharacterCase{"RightCtrlC", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, 3},
        CharacterCase{"CtrlShiftC", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, 3},
        CharacterCase{"CtrlM", SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL, 13},
        CharacterCase{"CtrlZ", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, 26},
        CharacterCase{"CtrlZWithCapsLock", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_CAPS, 26},
        CharacterCase{"AzertyCtrlAOnTheQPosition", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, 1},
        CharacterCase{"CyrillicCtrlOnTheFPosition", SDL_SCANCODE_F, 0x0430, KMOD_LCTRL, 6},
        CharacterCase{"CtrlAltA", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LALT, 0},
        CharacterCase{"CtrlRightAltA", SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL | KMOD_RALT, 0},
        // Everything else gets its text from SDL, or has none.
        CharacterCase{"AltA", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, 0},
        CharacterCase{"PlainA", SDL_SCANCODE_A, SDLK_a, 0, 0},
        CharacterCase{"ShiftA", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 0},
        CharacterCase{"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 0},
        CharacterCase{"CtrlDigit", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, 0},
        CharacterCase{"CtrlF1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, 0},
        CharacterCase{"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 0},
        CharacterCase{"LeftCtrlItself", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, 0},
        CharacterCase{"Keypad1", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM | KMOD_LCTRL, 0}),
    CaseName<CharacterCase>);

// ---------------------------------------------------------------------------------------------------
// MouseModifiersFromSdl

struct MouseModifiersCase {
    const char* name;
    uint16_t sdlModifiers;
    // Expected bits of the mouse event's modifier field.
    uint32_t modifiers;
};

class MouseModifiersTest : public ::testing::TestWithParam<MouseModifiersCase> {};

// Sides do not matter: either Ctrl gives 0x01, either Shift 0x08 and either Alt 0x40, and several
// combine by OR, so right Ctrl, left Shift and right Alt give 0x01 | 0x08 | 0x40 = 0x49. Win, the
// lock bits and KMOD_MODE add nothing.
TEST_P(MouseModifiersTest, HaveNoSides)
{
    const MouseModifiersCase& c = GetParam();
    EXPECT_EQ(MouseModifiersFromSdl(c.sdlModifiers), c.modifiers);
}

INSTANTIATE_TEST_SUITE_P(
    States, MouseModifiersTest,
    ::testing::Values(MouseModifiersCase{"None", 0, 0}, MouseModifiersCase{"LeftCtrl", KMOD_LCTRL, 0x01},
                      MouseModifiersCase{"RightCtrl", KMOD_RCTRL, 0x01},
                      MouseModifiersCase{"BothCtrl", KMOD_CTRL, 0x01},
                      MouseModifiersCase{"LeftShift", KMOD_LSHIFT, 0x08},
                      MouseModifiersCase{"RightShift", KMOD_RSHIFT, 0x08},
                      MouseModifiersCase{"LeftAlt", KMOD_LALT, 0x40}, MouseModifiersCase{"RightAlt", KMOD_RALT, 0x40},
                      MouseModifiersCase{"CtrlShiftAlt", KMOD_RCTRL | KMOD_LSHIFT | KMOD_RALT, 0x49},
                      MouseModifiersCase{"WinAndLocksAreNone", KMOD_GUI | KMOD_NUM | KMOD_CAPS | KMOD_SCROLL | KMOD_MODE,
                                         0}),
    CaseName<MouseModifiersCase>);

// ---------------------------------------------------------------------------------------------------
// ButtonFromSdl and IsDoubleClick

struct ButtonCase {
    const char* name;
    uint8_t sdlButton;
    // Expected button bit, 0 for none.
    uint32_t button;
};

class ButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// Left, middle and right become 1, 2 and 4; X1, X2, 0, 8 and 255 all give 0, so 0 is the only
// answer for a button without a bit here.
TEST_P(ButtonTest, IsTheFrameworksButtonBit)
{
    const ButtonCase& c = GetParam();
    EXPECT_EQ(ButtonFromSdl(c.sdlButton), c.button);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonTest,
                         ::testing::Values(ButtonCase{"Left", SDL_BUTTON_LEFT, 1}, ButtonCase{"Middle", SDL_BUTTON_MIDDLE, 2},
                                           ButtonCase{"Right", SDL_BUTTON_RIGHT, 4}, ButtonCase{"X1", SDL_BUTTON_X1, 0},
                                           ButtonCase{"X2", SDL_BUTTON_X2, 0}, ButtonCase{"None", 0, 0},
                                           ButtonCase{"Eighth", 8, 0}, ButtonCase{"Highest", 255, 0}),
                         CaseName<ButtonCase>);

struct ClickCase {
    const char* name;
    uint8_t clicks;
    // Expected double-click verdict.
    bool doubleClick;
};

class DoubleClickTest : public ::testing::TestWithParam<ClickCase> {};

// Every even count in SDL's click series is a double click, so 2, 4, 6 and 254 are, while 0, 1, 3,
// 5 and 255 are not: a third click does not count as another double, it starts the next pair.
TEST_P(DoubleClickTest, IsEverySecondClickOfASeries)
{
    const ClickCase& c = GetParam();
    EXPECT_EQ(IsDoubleClick(c.clicks), c.doubleClick);
}

INSTANTIATE_TEST_SUITE_P(Counts, DoubleClickTest,
                         ::testing::Values(ClickCase{"None", 0, false}, ClickCase{"First", 1, false},
                                           ClickCase{"Second", 2, true}, ClickCase{"Third", 3, false},
                                           ClickCase{"Fourth", 4, true}, ClickCase{"Fifth", 5, false},
                                           ClickCase{"Sixth", 6, true}, ClickCase{"Highest", 255, false},
                                           ClickCase{"HighestEven", 254, true}),
                         CaseName<ClickCase>);

// ---------------------------------------------------------------------------------------------------
// WheelDeltaFromSdl

struct WheelCase {
    const char* name;
    // Whole notches as SDL reports them; positive y is away from the user and positive x to the
    // right on a normal device.
    int32_t x;
    int32_t y;
    // Fractional amounts; 0 or NaN makes the whole-notch field count instead.
    float preciseX;
    float preciseY;
    // Turns into SDL_MOUSEWHEEL_FLIPPED, whose amounts are negated.
    bool flipped;
    // Expected vertical delta, 120 per notch.
    int32_t vertical;
    // Expected horizontal delta, 120 per notch.
    int32_t horizontal;
};

class WheelDeltaTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelDeltaTest, IsInUnitsOf120)
{
    const WheelCase& c = GetParam();
    // Value-initialised so the fields not set below stay zero.
    SDL_MouseWheelEvent event{};
    event.type = SDL_MOUSEWHEEL;
    event.x = c.x;
    event.y = c.y;
    event.preciseX = c.preciseX;
    event.preciseY = c.preciseY;
    event.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    const WheelDelta delta = WheelDeltaFromSdl(event);
    EXPECT_EQ(delta.vertical, c.vertical);
    EXPECT_EQ(delta.horizontal, c.horizontal);
}

constexpr bool Flipped = true;
constexpr bool Normal = false;
// Extremes for the clamping cases; Min has no positive counterpart in int32_t, so negating it for
// a flipped device cannot stay exact.
constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();
// Non-finite values for the precise fields, which must not leak into the integer results.
const float Infinity = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Events, WheelDeltaTest,
    ::testing::Values(
        WheelCase{"None", 0, 0, 0.0f, 0.0f, Normal, 0, 0},
        WheelCase{"NotchAway", 0, 1, 0.0f, 1.0f, Normal, 120, 0},
        WheelCase{"NotchToward", 0, -1, 0.0f, -1.0f, Normal, -120, 0},
        WheelCase{"ThreeNotches", 0, 3, 0.0f, 3.0f, Normal, 360, 0},
        WheelCase{"NotchRight", 1, 0, 1.0f, 0.0f, Normal, 0, 120},
        WheelCase{"NotchLeft", -1, 0, -1.0f, 0.0f, Normal, 0, -120},
        WheelCase{"Diagonal", 1, -2, 1.0f, -2.0f, Normal, -240, 120},
        // Flipped ("natural") devices report the opposite signs.
        WheelCase{"FlippedNotchAway", 0, -1, 0.0f, -1.0f, Flipped, 120, 0},
        WheelCase{"FlippedNotchToward", 0, 1, 0.0f, 1.0f, Flipped, -120, 0},
        WheelCase{"FlippedNotchRight", -1, 0, -1.0f, 0.0f, Flipped, 0, 120},
        WheelCase{"FlippedDiagonal", 2, 1, 2.0f, 1.0f, Flipped, -120, -240},
        WheelCase{"FlippedHalfNotch", 0, 0, 0.0f, 0.5f, Flipped, -60, 0},
        // Fractions of a notch, rounded half away from zero.
        WheelCase{"HalfNotchAway", 0, 0, 0.0f, 0.5f, Normal, 60, 0},
        WheelCase{"HalfNotchToward", 0, 0, 0.0f, -0.5f, Normal, -60, 0},
        WheelCase{"QuarterNotchRight", 0, 0, 0.25f, 0.0f, Normal, 0, 30},
        WheelCase{"SixteenthRoundsUp", 0, 0, 0.0f, 0.0625f, Normal, 8, 0},          // 7.5
        WheelCase{"NegativeSixteenthRoundsDown", 0, 0, 0.0f, -0.0625f, Normal, -8, 0}, // -7.5
        WheelCase{"SixteenthRightRoundsUp", 0, 0, 0.0625f, 0.0f, Normal, 0, 8},
        WheelCase{"TinyFractionIsZero", 0, 0, 0.0f, 0.001f, Normal, 0, 0},
        WheelCase{"OneAndAHalfNotches", 0, 1, 0.0f, 1.5f, Normal, 180, 0},
        WheelCase{"PreciseWinsOverInteger", 0, 1, 0.0f, 0.75f, Normal, 90, 0},
        // Drivers without precise amounts: whole notches.
        WheelCase{"IntegerOnlyAway", 0, 2, 0.0f, 0.0f, Normal, 240, 0},
        WheelCase{"IntegerOnlyLeft", -1, 0, 0.0f, 0.0f, Normal, 0, -120},
        WheelCase{"IntegerOnlyFlipped", 1, -1, 0.0f, 0.0f, Flipped, 120, -120},
        WheelCase{"IntegerForOneAxisPreciseForTheOther", 1, 0, 0.0f, 0.5f, Normal, 60, 120},
        // Absurd amounts stay in range.
        WheelCase{"HugeInteger", 0, Max, 0.0f, 0.0f, Normal, Max, 0},
        WheelCase{"HugeNegativeIntegerFlipped", 0, Min, 0.0f, 0.0f, Flipped, Max, 0},
        WheelCase{"InfinitePrecise", 0, 1, -Infinity, Infinity, Normal, Max, -Max},
        WheelCase{"NaNPreciseFallsBackToInteger", 0, 1, NaN, NaN, Normal, 120, 0}),
    CaseName<WheelCase>);

} // namespace
} // namespace VQ::Platform
