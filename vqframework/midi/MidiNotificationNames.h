// The names of the notifications the MIDI port layer sends. Skins and menus name notifications in
// their data, so a name's text never changes.
// The other layers keep theirs in headers named alike:
//   vqframework/notification/NotificationNames.h                      the notification layer
//   vqframework/control/ControlTreeNotificationNames.h                the control tree
//   vqframework/controls/ControlsLibraryNotificationNames.h           the controls library
//   vqframework/services/ApplicationNotificationNames.h               the application
//   devicecontrol/generatedcode/engine/src/EngineNotificationNames.h  the parameter engine
#pragma once

namespace VQ {

// The notification captured input is delivered as; its payload is an LMidiCaptureNotificationData.
inline constexpr const char16_t* MidiDataCapturedName = u"NID_MIDI_DATA_CAPTURED";

} // namespace VQ
