// The names of the notifications the framework's controls send or take. Skins and menus name
// notifications in their data, so a name's text never changes.
// The other layers keep theirs in headers named alike:
//   vqframework/notification/NotificationNames.h                      the notification layer
//   vqframework/control/ControlTreeNotificationNames.h                the control tree
//   vqframework/midi/MidiNotificationNames.h                          the MIDI port layer
//   vqframework/services/ApplicationNotificationNames.h               the application
//   devicecontrol/generatedcode/engine/src/EngineNotificationNames.h  the parameter engine
#pragma once

namespace VQ {

// Buttons.
inline constexpr const char16_t* ButtonAutoRepeatName = u"NID_BUTTON_AUTOREPEAT";
inline constexpr const char16_t* SimulateClickName = u"NID_SIMULATE_CLICK";

// Text boxes.
inline constexpr const char16_t* TextBoxValidatingName = u"NID_TEXTBOX_VALIDATING";
inline constexpr const char16_t* TextBoxValidatedName = u"NID_TEXTBOX_VALIDATED";
inline constexpr const char16_t* TextBoxTextChangeName = u"NID_TEXTBOX_TEXT_CHANGE";

// Lists, trees, combo boxes and menus.
inline constexpr const char16_t* SelectionChangeName = u"NID_SELECTION_CHANGE";
inline constexpr const char16_t* ItemActivatedName = u"NID_ITEM_ACTIVATED";
inline constexpr const char16_t* ItemDoubleClickedName = u"NID_ITEM_DOUBLE_CLICKED";
inline constexpr const char16_t* ItemRemovedName = u"NID_ITEM_REMOVED";
inline constexpr const char16_t* ItemRightClickName = u"NID_ITEM_RIGHT_CLICK";
inline constexpr const char16_t* ItemHoverConditionChangeName = u"NID_ITEM_HOVER_CONDITION_CHANGE";
inline constexpr const char16_t* ItemLeftDragConditionChangeName = u"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr const char16_t* ItemCheckChangeName = u"NID_ITEM_CHECK_CHANGE";
inline constexpr const char16_t* ItemCheckBoxClickedName = u"NID_ITEM_CHECKBOX_CLICKED";
inline constexpr const char16_t* DropDownOpeningName = u"NID_DROPDOWN_OPENING";

// Knobs and sliders.
inline constexpr const char16_t* ValueChangeCaptureName = u"NID_VALUE_CHANGE_CAPTURE";
inline constexpr const char16_t* ValueChangeKeyDownName = u"NID_VALUE_CHANGE_KEY_DOWN";
inline constexpr const char16_t* ValueChangeKeyUpName = u"NID_VALUE_CHANGE_KEY_UP";

// Tabs, dialogs and level meters.
inline constexpr const char16_t* TabBecomingUnselectedName = u"NID_TAB_BECOMING_UNSELECTED";
inline constexpr const char16_t* TabSelectedName = u"NID_TAB_SELECTED";
inline constexpr const char16_t* TabButtonClickedName = u"NID_TAB_BUTTON_CLICKED";
inline constexpr const char16_t* DialogClosingName = u"NID_DIALOG_CLOSING";
inline constexpr const char16_t* DialogClosedName = u"NID_DIALOG_CLOSED";
inline constexpr const char16_t* ClipLightUnlatchedName = u"NID_CLIPLIGHT_UNLATCHED";

} // namespace VQ
