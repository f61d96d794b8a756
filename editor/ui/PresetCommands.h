// The editor's transfers with the controller, as the program bank's buttons and the menus run them:
// each runs the MIDI manager's transfer and tells the user the outcome in a message box.
#pragma once

#include "vqframework/storage/StringT.h"

#include <cstdint>

// The text of the id in the application's string table "|PresetEditor"; empty when the id is missing
// or no application is installed.
VQ::StringT<char16_t, char> GetLocalizedString(const char16_t* id);

// Gets program 0 (the controller's working copy) or 1 to 4 into the engine. The MIDI manager's result:
// 0, or negative (-1 when the application has no MIDI manager), each shown in its box.
int32_t GetPreset(int32_t program);

// Sends the engine's program to the controller's working copy (0) or to slot 1 to 4. The MIDI
// manager's result: negative for a failure (-1 without a MIDI manager), each shown in its box.
int32_t SendPreset(int32_t program);
