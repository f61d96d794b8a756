// The names of the notifications the notification layer sends itself. Skins and menus name
// notifications in their data, so a name's text never changes.
#pragma once

namespace VQ {

// Sent to the clients registered for it after a queue's drain, while the program is idle.
inline constexpr const char16_t* IdleName = u"NID_IDLE";

} // namespace VQ
