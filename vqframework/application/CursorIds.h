// The cursor ids controls and windows ask the application for (GetCursorHandle); the application maps
// them to the pointer's shapes. They are compared by text, so a literal with the same text works too.
#pragma once

namespace VQ::CursorId {

inline constexpr char16_t AppStarting[] = u"UI_CURSOR_APP_STARTING";
inline constexpr char16_t Arrow[] = u"UI_CURSOR_ARROW";
inline constexpr char16_t Cross[] = u"UI_CURSOR_CROSS";
inline constexpr char16_t DropCopy[] = u"UI_CURSOR_DROP_COPY";
inline constexpr char16_t DropMove[] = u"UI_CURSOR_DROP_MOVE";
inline constexpr char16_t Hand[] = u"UI_CURSOR_HAND";
inline constexpr char16_t Help[] = u"UI_CURSOR_HELP";
inline constexpr char16_t IBeam[] = u"UI_CURSOR_IBEAM";
inline constexpr char16_t Mag[] = u"UI_CURSOR_MAG";
inline constexpr char16_t MagMinus[] = u"UI_CURSOR_MAG_MINUS";
inline constexpr char16_t MagPlus[] = u"UI_CURSOR_MAG_PLUS";
inline constexpr char16_t NoDrop[] = u"UI_CURSOR_NO_DROP";
inline constexpr char16_t Rotate[] = u"UI_CURSOR_ROTATE";
inline constexpr char16_t SizeAll[] = u"UI_CURSOR_SIZE_ALL";
inline constexpr char16_t SizeNESW[] = u"UI_CURSOR_SIZE_NESW";
inline constexpr char16_t SizeNS[] = u"UI_CURSOR_SIZE_NS";
inline constexpr char16_t SizeNWSE[] = u"UI_CURSOR_SIZE_NWSE";
inline constexpr char16_t SizeWE[] = u"UI_CURSOR_SIZE_WE";
inline constexpr char16_t SplitH[] = u"UI_CURSOR_SPLIT_H";
inline constexpr char16_t SplitV[] = u"UI_CURSOR_SPLIT_V";
inline constexpr char16_t UpArrow[] = u"UI_CURSOR_UP_ARROW";
inline constexpr char16_t Wait[] = u"UI_CURSOR_WAIT";
// What a window shows where no control chose a cursor.
inline constexpr char16_t Default[] = u"UI_CURSOR_ARROW";

} // namespace VQ::CursorId
