// The names of the notifications the parameter engine posts and takes at the application's centre.
// Skins and menus name notifications in their data, so a name's text never changes.
// The other layers keep theirs in headers named alike:
//   vqframework/notification/NotificationNames.h                      the notification layer
//   vqframework/control/ControlTreeNotificationNames.h                the control tree
//   vqframework/controls/ControlsLibraryNotificationNames.h           the controls library
//   vqframework/midi/MidiNotificationNames.h                          the MIDI port layer
//   vqframework/services/ApplicationNotificationNames.h               the application
#pragma once

namespace VQ {

// The three it posts and the request it takes.
inline constexpr const char16_t* ParamModuleStateChangeName = u"NID_PARAM_MODULE_STATE_CHANGE";
inline constexpr const char16_t* DeviceConnectionStateChangeName = u"NID_DEVICE_CONNECTION_STATE_CHANGE";
inline constexpr const char16_t* RemoteDeviceListChangeName = u"NID_REMOTE_DEVICE_LIST_CHANGE";
inline constexpr const char16_t* ParamModuleChangeRequestName = u"NID_PARAM_MODULE_CHANGE_REQ";

} // namespace VQ
