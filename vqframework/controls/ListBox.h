// A scrolling list of text items: an ordered vector of item records shown through a small set of
// recycled item controls that are rebound to whichever records are scrolled into view, so a list of
// any length owns only as many controls as fit in its height.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/ScrollView.h"
#include "vqframework/storage/Array.h"
#include "vqframework/storage/Holder.h"

#include <cstdint>

namespace VQ {

class LControlFactory;
class LListBoxItem;

// One item of a list box. Subclasses keep longer records that begin with this one.
struct ListBoxItemRecord {
    // The item's object; its ToString is the item text. Empty gives the empty text.
    RCPtr<LRefCountedObject> data;
    // Selected at 0.5 or more.
    double value = 0.0;
    bool marked = false;
    // No text and the blank look (menu separators).
    bool blank = false;
    // Takes no row: the item controls, the content height, scrolling and the keys skip it. Changed
    // only through LListBox::SetItemHidden or StoreItemHidden, which keep the list's count of hidden records.
    bool hidden = false;
};

class LListBox : public LScrollView {
public:
    // The data object of an item given by its text.
    using TextItem = LWrapperStringable<String, &StringToString, LRefCountedObject>;

    // The case-insensitive comparison of item texts (search and sort): <0, 0 or >0 after folding
    // each UTF-16 unit to lower case by a fixed table, so the order never depends on the locale.
    static int32_t CompareTextNoCase(const String& a, const String& b);
    // "ITEM." ids beyond this number are ignored: a typo in a table must not allocate millions of rows.
    static constexpr int32_t MaxStringTableItems = 65536;

    LListBox(const RCPtr<LControl>& parent, const String& name);
    ~LListBox() override;

    // Registers "Framework.ListBox" and "Framework.listboxNoScroll" (the same class); 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Overrides of LControl and LScrollView, in slot order ---------------------------------------------

    // The view's check, then more item controls when rows came into view, and the first item re-seated.
    void CheckClientSize() override;
    // Vertical offsets move in whole rows: the row becomes the first shown item and the controls rebind.
    void ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void InvalidateChildInCache(const RCPtr<LControl>& child) override;
    // The list's own looks: 1 disabled, 2 focused, else 0.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& param) override;
    void OnChildRemoved(const RCPtr<LControl>& child, int32_t index) override;
    VQRESULT CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    // Menu mode: a release over an item activates it; elsewhere outside the owner hides the list.
    void OnLeftUp(const RCPtr<LMouseButtonParam>& param) override;
    // Menu mode: dragging with the capture moves the selection with the pointer.
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    // Up, Down, Return; Left, Right, PageUp, PageDown, Home and End go to the bars. 0 for every one of
    // them, 1 for any other key.
    VQRESULT OnKey(const RCPtr<LKeyParam>& param) override;
    VQRESULT Initialize() override;
    VQRESULT AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor) override;
    void OnScrollBarShown(int32_t axis) override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Added virtual operations, in slot order ------------------------------------------------------------

    virtual uint32_t GetItemCount();
    // count at once when unchanged; else count, or minus the count reached when a step failed.
    virtual int32_t SetItemCount(uint32_t count);
    // The new count; E_INVALIDARG past the end. Sends "NID_ITEM_REMOVED" with the index (an int
    // holder) once the list is consistent again.
    virtual int32_t RemoveItem(uint32_t index);
    // 1 when already empty, E_FAIL when a removal failed, else 0.
    virtual VQRESULT RemoveAllItems();
    // The result of sorting every item by text (SortItemRange): 0, or 1 for an empty list. A result
    // code rather than a flag, so that a list that cannot sort can say so.
    virtual VQRESULT SortItems();
    // Measures the empty width and the row height ("{WXyg|}", 14 when that gives nothing) on the control.
    virtual VQRESULT UpdateItemHeight(const RCPtr<LControl>& itemControl);
    // Hooks run before "NID_SELECTION_CHANGE" and "NID_ITEM_ACTIVATED" are sent.
    virtual void OnSelectionChanged();
    virtual void OnItemActivated();
    // The item the control shows; -1 when it is not an item control or shows no item.
    virtual int32_t GetItemIndexOfControl(const RCPtr<LControl>& control);
    // E_INVALIDARG out of range, 1 when unchanged, else 0.
    virtual VQRESULT SetItemHidden(uint32_t index, bool hidden);
    // One more item control below the last one, from the template; 0.
    virtual VQRESULT AddItemControl();
    // Shows the item in its control when it is shown; 1 (controlIndex -1) when it is not.
    virtual VQRESULT BindItemControl(uint32_t item, int32_t& controlIndex);
    // -1 when the item is not shown.
    virtual int32_t GetControlIndexOfItem(uint32_t item);
    // The pixel width of the item's row; 0 out of range or without item controls.
    virtual int32_t MeasureItemWidth(uint32_t index);
    // Rows not hidden × row height.
    virtual int32_t GetContentHeight();
    virtual bool IsItemSelectable(uint32_t index);
    // E_INVALIDARG when either index is at or past the count.
    virtual VQRESULT SwapItems(uint32_t a, uint32_t b);
    // 1 for an empty range, E_INVALIDARG past the end, else 0.
    virtual VQRESULT SortItemRange(uint32_t start, uint32_t count);
    // An index at or past the count gets an empty record that is no item.
    virtual ListBoxItemRecord& GetItem(uint32_t index);
    virtual VQRESULT InsertItemRecord(uint32_t index);
    virtual VQRESULT EraseItemRecord(uint32_t index);

    // Items --------------------------------------------------------------------------------------------

    // index (E_INVALIDARG past the count). Anchor and caret at or after index move down with their items.
    int32_t InsertItem(uint32_t index, const RCPtr<LRefCountedObject>& data);
    VQRESULT SetItemData(uint32_t index, const RCPtr<LRefCountedObject>& data);
    VQRESULT SetItemValue(uint32_t index, double value);
    // 0 out of range, 1 when done.
    VQRESULT SetItemMarked(uint32_t index, bool marked);
    VQRESULT SetItemBlank(uint32_t index, bool blank);
    VQRESULT SetItemFields(uint32_t index, const RCPtr<LRefCountedObject>& data, double value, bool marked, bool blank);
    bool IsItemSelected(uint32_t index);
    double GetItemValue(uint32_t index);
    bool IsItemMarked(uint32_t index);
    // A shared empty record out of range.
    const ListBoxItemRecord& GetItemOrEmpty(uint32_t index);
    String GetItemText(uint32_t index);
    // The last item with that text; -1 when none.
    int32_t FindItemByText(const String& text, bool caseSensitive);
    // The item under a point in the list's coordinates; -1 when none.
    int32_t GetItemIndexAtPoint(const PointT<int32_t>& point);
    // The rectangle of the control showing the item; all zero when it is not shown.
    RectT<double> GetItemRect(uint32_t index);
    // E_INVALIDARG without a table; else 0.
    VQRESULT LoadItemsFromStringTable(const RCPtr<LStringTable>& table);
    VQRESULT SetSizeToContent(bool sizeToContent);
    bool GetSizeToContent() const { return m_sizeToContent; }
    // 1 when the item is not shown.
    VQRESULT SetItemControlHighlighted(uint32_t item, bool highlighted);
    VQRESULT SelectItemControlLook(uint32_t item, int32_t look);
    // Rounds the Y limits and a fixed height down to whole rows (at least one) plus the frame; a
    // drop-down's owner calls it after placing the list.
    void SnapHeightToItems();

    // Selection --------------------------------------------------------------------------------------

    // first (E_INVALIDARG past the count); last < 0 means first.
    int32_t SelectItem(int32_t first, int32_t last, bool exclusive);
    void ClearSelection();
    // 1 out of range or not selected, else 0.
    VQRESULT DeselectItem(uint32_t index);
    // The selected indices, ascending; valid until the next call.
    const Array<uint32_t>& GetSelectedItems();
    // The index selected, or -1.
    int32_t SelectItemByText(const String& text, int32_t after, bool caseSensitive);
    // Shows the item with the least scrolling; 1 when nothing can be shown, E_INVALIDARG past the count.
    VQRESULT ScrollToItem(uint32_t index);
    void ActivateItem(uint32_t index);
    void NotifySelectionChange();

    // State --------------------------------------------------------------------------------------------

    int32_t GetAnchorIndex() const { return m_anchorIndex; }
    int32_t GetCaretIndex() const { return m_caretIndex; }
    int32_t GetSelectedCount() const { return m_selectedCount; }
    int32_t GetItemHeight() const { return m_itemHeight; }
    int32_t GetContentWidth() const { return m_contentWidth; }
    int32_t GetEmptyItemWidth() const { return m_emptyItemWidth; }
    int32_t GetFirstShownIndex() const { return m_firstShownIndex; }
    uint32_t GetItemControlCount() const { return m_itemControlSlots.GetCount(); }
    // The item control at a position top to bottom; empty past the end.
    RCPtr<LListBoxItem> GetItemControl(uint32_t position);
    const RCPtr<LControlDescriptor>& GetTemplateDescriptor() const { return m_templateDescriptor; }

private:
    // The sender as one of this list's item controls; null for any other sender.
    LListBoxItem* ItemControlOf(const RCPtr<LNotificationDistributor>& sender);
    void SendItemConditions(const char16_t* id, LListBoxItem& control, const LConditionsParam& change);
    // Hands a key to a scroll bar as a sibling's key; nothing without the bar.
    void PassKeyToBar(const RCPtr<LControl>& bar, const KeyCode& key);

protected:
    // Clears a selected item and moves the caret and anchor off it, sending nothing.
    void DeselectWithoutNotifying(uint32_t index);
    // SetItemHidden in two steps, for a subclass that changes many records and then updates the rows
    // once: the flag with the count of hidden records (1 when unchanged or out of range, nothing
    // sent)...
    VQRESULT StoreItemHidden(uint32_t index, bool hidden);
    // ...then the scroll range, a menu's height and every row bound again.
    void UpdateRowsForHiddenItems();
    // Handlers of the item controls' notifications.
    VQRESULT OnItemMouseDown(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnItemMouseUp(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnItemLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification);
    VQRESULT OnItemHoverChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    void OnItemClick(int32_t item, const RCPtr<LMouseButtonParam>& param);
    void OnItemRightPress(int32_t item, const RCPtr<LMouseButtonParam>& param);
    // Registers the four item handlers on a new item control.
    void RegisterItemHandlers(const RCPtr<LControl>& itemControl);

    static RCPtr<LRefCountedObject> MakeTextItemData(const String& text);
    VQRESULT EnsureItemControls();
    void BindItemControlsFrom(uint32_t index);
    void RefreshItem(uint32_t index);
    void RecomputeContentWidth();
    void SetContentWidth(int32_t width);
    // Keeps the content width right after the item, measured before at that width, changed.
    void UpdateContentWidthFor(uint32_t index, int32_t before);
    void UpdateClientExtent();
    void SetHeightForContent(int32_t height);
    void SetWidthForContent(int32_t width);

    // Fields, in the framework's order -------------------------------------------------------------------

    // A handler answering 1 did not handle the notification: the base classes' handlers get it.
    LControlHandlers<LListBox, LScrollView, HandlerFalse::PassesOn> m_handlers{this};
    int32_t m_emptyItemWidth = 0;
    int32_t m_contentWidth = 0;
    Array<ListBoxItemRecord> m_items;
    // What GetItem answers out of range.
    ListBoxItemRecord m_outOfRangeRecord;
    // Child positions of the item controls, top to bottom.
    Array<uint32_t> m_itemControlSlots;
    RCPtr<LControlDescriptor> m_templateDescriptor;
    int32_t m_anchorIndex = -1;
    int32_t m_caretIndex = -1;
    // Menu mode: the list sizes itself to its items, hover selects and a release activates.
    bool m_sizeToContent = false;
    int32_t m_itemHeight = 14;
    Array<uint32_t> m_selectedItems;
    int32_t m_selectedCount = 0;
    int32_t m_itemDragThreshold = 1;
    int32_t m_firstShownIndex = 0;
    bool m_ensuringItemControls = false;
    bool m_creating = false;
    bool m_heightMeasured = false;
    bool m_bulkUpdate = false;

private:
    // The item control at a slot as an LListBoxItem; empty when the slot is stale.
    LListBoxItem* ItemControlAt(uint32_t position);
    // The item reached by stepping over `steps` items not hidden from firstShownIndex.
    int32_t ItemAfterShownSteps(uint32_t steps);
    // Whether the item exists and is hidden (indices past the end count as not hidden). Inline, as the
    // row walks ask it for every row.
    bool IsHiddenIndex(uint32_t index) { return m_hiddenCount > 0 && index < GetItemCount() && GetItem(index).hidden; }
    // The first item shown for a vertical offset in rows, skipping hidden ones; clamped to the records.
    int32_t ItemIndexOfRow(int32_t row);
    // Whether the template widens the list to its content.
    bool TemplateExpands() const;
    // The width the vertical bar takes when shown: the corner's, else the bar's while it is visible.
    double VerticalBarWidth();
    void ShiftCurrentForInsert(uint32_t index);

    // Records with hidden set, kept by StoreItemHidden and RemoveItem (the only writers of the flag), so
    // that a list without hidden items finds rows and content height without walking its records.
    uint32_t m_hiddenCount = 0;
};

} // namespace VQ
