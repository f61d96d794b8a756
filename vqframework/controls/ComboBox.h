// A control that shows the text of one chosen item and opens a list of all items below or above
// itself; an optional text box part lets the user type the text.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/controls/DropDownControl.h"
#include "vqframework/controls/ListBox.h"
#include "vqframework/storage/RectT.h"

namespace VQ {

class LControlFactory;
class LTextBox;

class LComboBox : public LDropDownControl {
public:
    // Pixels kept free between the open list and the window's top or bottom edge.
    static constexpr int32_t ListWindowMargin = 5;

    LComboBox(const RCPtr<LControl>& parent, const String& name);
    ~LComboBox() override;

    // Registers "Framework.ComboBox" and "Framework.ComboTextBox" (the same class); 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Added virtual operations, in slot order ------------------------------------------------------------

    // The list's result; past the new end the selection goes, and an open list is placed again
    // (without a second opening: nobody is told, focus and capture stay).
    // E_FAIL without a list.
    virtual int32_t SetItemCount(uint32_t count);
    // The new selected index. Out of range gives -1 and keeps the text, without a notification;
    // "NID_SELECTION_CHANGE" goes out only when the index changed to an item.
    virtual int32_t SetSelectedIndex(int32_t index);
    virtual void UpdateLook();

    // LDropDownControl ----------------------------------------------------------------------------------

    // The list is visible with a width and a height.
    bool IsDroppedDown() override;
    // Opening places the list where it fits, selects the item showing and hands a press on to it;
    // E_FAIL without a list; S_FALSE when the owner, told of the opening, took the box out of its
    // window, disabled or hid it; else 0.
    VQRESULT SetDroppedDown(bool open) override;

    // Overrides of LControl ----------------------------------------------------------------------------

    // S_OK when the text changed, and then the last item of that text (any case) is selected, or none.
    VQRESULT SetText(const String& text) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    // Closed: Down and Return open. Open: Escape closes.
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override;
    VQRESULT KeyUnhandled(const RCPtr<LKeyParam>& param) override;
    // E_FAIL without a "listBox" part.
    VQRESULT Initialize() override;
    VQRESULT ApplyCreateParams() override;
    // Hides the list and gives it default size limits; E_FAIL without a list.
    VQRESULT OnCreated() override;
    // The text when the look clips it.
    String GetTooltipText() override;
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Items ---------------------------------------------------------------------------------------------

    // The child "listBox" as a list box; empty when missing.
    RCPtr<LListBox> GetListBox() const;
    // The child "textBox" as a text box; empty when missing.
    RCPtr<LTextBox> GetTextBox() const;
    // The new item's index, as InsertItem.
    int32_t AddItem(const String& text);
    // index; E_INVALIDARG for empty data, E_FAIL without a list, or the list's negative result.
    int32_t InsertItem(uint32_t index, const RCPtr<LRefCountedObject>& data);
    // A shared empty record out of range or without a list.
    const ListBoxItemRecord& GetItem(uint32_t index);

    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    int32_t GetInitialSelectedIndex() const { return m_initialSelectedIndex; }
    // The last left press in the combo box's own coordinates.
    const PointT<double>& GetPressPoint() const { return m_pressPoint; }

protected:
    VQRESULT OnListVisibilityChange(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification);
    VQRESULT OnListItemActivated(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    // The choice follows its item up when one above it goes, and goes with it, as SetSelectedIndex(-1).
    VQRESULT OnListItemRemoved(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);
    VQRESULT OnTextBoxValidating(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VQRESULT OnTextBoxValidated(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    VQRESULT OnTextBoxTextChange(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VQRESULT OnTextBoxFocusChange(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    // The look of the state, 0 to 6, as UpdateLook selects it.
    int32_t GetStateLook();
    // Places the list above or below the combo box for its rows and the room in the window.
    void PlaceList(LListBox& list);

    LControlHandlers<LComboBox, LDropDownControl, HandlerFalse::PassesOn> m_handlers{this};
    RCPtr<LListBox> m_listBox;
    int32_t m_selectedIndex = -1;
    int32_t m_initialSelectedIndex = 0;
    // Recorded before the press opens the list, which takes the press over from this point.
    PointT<double> m_pressPoint;
    // Counts SetDroppedDown calls, so that an opening sees a listener's own open or close.
    uint32_t m_dropDownCalls = 0;
};

} // namespace VQ
