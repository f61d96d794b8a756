// The names of the notifications the notification layer sends itself. Skins and menus name
// notifications in their data, so a name's text never changes.
// The other layers keep theirs in headers named alike:
//   vqframework/control/ControlTreeNotificationNames.h                the control tree
//   vqframework/controls/ControlsLibraryNotificationNames.h           the controls library
//   vqframework/midi/MidiNotificationNames.h                          the MIDI port layer
//   vqframework/services/ApplicationNotificationNames.h               the application
//   devicecontrol/generatedcode/engine/src/EngineNotificationNames.h  the parameter engine
#pragma once

namespace VQ {

// Sent to the clients registered for it after a queue's drain, while the program is idle.
inline constexpr const char16_t* IdleName = u"NID_IDLE";

} // namespace VQ
