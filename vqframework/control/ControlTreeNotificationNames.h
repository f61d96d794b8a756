// The names of the notifications a control sends or takes as a request. Skins and menus name
// notifications in their data, so a name's text never changes, misspellings included.
// The other layers keep theirs in headers named alike:
//   vqframework/notification/NotificationNames.h                      the notification layer
//   vqframework/controls/ControlsLibraryNotificationNames.h           the controls library
//   vqframework/midi/MidiNotificationNames.h                          the MIDI port layer
//   vqframework/services/ApplicationNotificationNames.h               the application
//   devicecontrol/generatedcode/engine/src/EngineNotificationNames.h  the parameter engine
#pragma once

namespace VQ {

// Mouse input a control took.
inline constexpr const char16_t* MouseDownName = u"NID_MOUSE_DOWN";
inline constexpr const char16_t* MouseMoveName = u"NID_MOUSE_MOVE";
inline constexpr const char16_t* MouseUpName = u"NID_MOUSE_UP";
inline constexpr const char16_t* LeftClickName = u"NID_LEFT_CLICK";
inline constexpr const char16_t* MiddleClickName = u"NID_MIDDLE_CLICK";
inline constexpr const char16_t* RightClickName = u"NID_RIGHT_CLICK";

// A change of a control's conditions; the first is sent for any of them.
inline constexpr const char16_t* ConditionChangeName = u"NID_CONDITION_CHANGE";
inline constexpr const char16_t* HasFocusConditionChangeName = u"NID_HAS_FOCUS_CONDITION_CHANGE";
inline constexpr const char16_t* ContainsFocusConditionChangeName = u"NID_CONTAINS_FOCUS_CONDITION_CHANGE";
inline constexpr const char16_t* HoverConditionChangeName = u"NID_HOVER_CONDITION_CHANGE";
inline constexpr const char16_t* CaptureConditionChangeName = u"NID_CAPTURE_CONDITION_CHANGE";
inline constexpr const char16_t* LeftDragConditionChangeName = u"NID_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* MiddleDragConditionChangeName = u"NID_MIDDLE_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* RightDragConditionChangeName = u"NID_RIGHT_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* EnabledConditionChangeName = u"NID_ENABLED_CONDITION_CHANGE";
inline constexpr const char16_t* VisibilityConditionChangeName = u"NID_VISIBLITY_CONDITION_CHANGE";

// A key a sibling passed on, the control's value, its scroll offset and a scroll view's extent.
inline constexpr const char16_t* SiblingKeyName = u"NID_SIBLING_KEY";
inline constexpr const char16_t* ValueChangeName = u"NID_VALUE_CHANGE";
inline constexpr const char16_t* ScrollOffsetChangeName = u"NID_SCROLL_OFFSET_CHANGE";
inline constexpr const char16_t* ClientExtentChangeName = u"NID_CLIENT_EXTENT_CHANGE";

// The edit requests the clipboard takes at the application's centre.
inline constexpr const char16_t* EditCutRequestName = u"NID_EDIT_CUT_REQ";
inline constexpr const char16_t* EditCopyRequestName = u"NID_EDIT_COPY_REQ";
inline constexpr const char16_t* EditPasteRequestName = u"NID_EDIT_PASTE_REQ";
inline constexpr const char16_t* EditDeleteRequestName = u"NID_EDIT_DELETE_REQ";

} // namespace VQ
