// The system clipboard as the framework needs it: text in and out, a change counter in place of the
// system's clipboard sequence number, and the marker that says the clipboard holds an object of this
// program that only the program itself has. SDL's clipboard is the default back end;
// VQ_CLIPBOARD=memory selects an in-process one for tests. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VQ::Platform {

// Puts the UTF-8 text on the clipboard in place of what it held. False when the system refused;
// the counter moves either way, since what the clipboard holds is then unknown.
bool SetClipboardText(std::string_view text);
// Empties the clipboard and marks it as holding this program's object, until another program takes
// the clipboard. False when the system refused (no marker then).
bool SetClipboardObjectMarker();
bool HasClipboardObjectMarker();
bool HasClipboardText();
// The clipboard's text in UTF-8; false, with text emptied, when it offers none or cannot be read.
bool GetClipboardText(std::string& text);

// Moves on every set of ours and every change another program makes, and at every call while
// another program owns the clipboard (the system does not tell us when a third replaces its
// content); never 0, so that 0 can stand for "never read".
uint32_t GetClipboardChangeCount();

// Called when another program has taken the clipboard, after the counter moved and the marker went.
using ClipboardLostHandler = void (*)();
// Null removes the handler.
void SetClipboardLostHandler(ClipboardLostHandler handler);

// For the window loop, on the system's clipboard-update event, which reports another program
// taking the clipboard: moves the counter, drops the marker and, when our content was there,
// calls the lost handler.
void OnClipboardUpdate();

} // namespace VQ::Platform
