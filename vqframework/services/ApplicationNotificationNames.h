// The names of the notifications the application takes at its centre. Skins and menus name
// notifications in their data, so a name's text never changes.
// The other layers keep theirs in headers named alike:
//   vqframework/notification/NotificationNames.h                      the notification layer
//   vqframework/control/ControlTreeNotificationNames.h                the control tree
//   vqframework/controls/ControlsLibraryNotificationNames.h           the controls library
//   vqframework/midi/MidiNotificationNames.h                          the MIDI port layer
//   devicecontrol/generatedcode/engine/src/EngineNotificationNames.h  the parameter engine
#pragma once

namespace VQ {

// Asks the application to exit; windows, hot keys and menus post it at the application's centre.
inline constexpr const char16_t* AppExitRequestName = u"NID_APP_EXIT_REQ";

} // namespace VQ
