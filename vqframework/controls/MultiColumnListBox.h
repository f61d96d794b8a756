// A table whose columns are list boxes side by side in one scrolling panel, each under a header
// button: row r is item r of every column, the columns keep selection, hover, item looks and vertical
// scrolling in step, and a header click sorts the whole table by that column's text.
#pragma once

#include "vqframework/control/ControlHandlers.h"
#include "vqframework/control/Panel.h"
#include "vqframework/storage/ArrayBuffer.h"
#include "vqframework/storage/RCPtrArray.h"

#include <cstdint>

namespace VQ {

class LButton;
class LControlFactory;
class LListBox;

class LMultiColumnListBox : public LPanel {
public:
    // One row of a sort: where the row was and the text it is sorted by.
    struct SortEntry {
        uint32_t row = 0;
        String text;
    };

    LMultiColumnListBox(const RCPtr<LControl>& parent, const String& name);
    ~LMultiColumnListBox() override;

    // Registers "Framework.listbox2ColumnSortable"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Overrides, in slot order ------------------------------------------------------------------------

    // Every column follows the panel's new vertical offset, keeping its own horizontal one.
    void ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    // Only the last column's changes matter: its right edge is the table's width.
    void InvalidateChildInCache(const RCPtr<LControl>& child) override;
    // Column 0's place, the panel's width less the bars and column 0's height; all zero without columns.
    RectT<double> GetViewRect() override;
    // The panel's result; then 1 when there are as many headers as columns, 0 when they differ.
    VQRESULT Initialize() override;
    VQRESULT OnCreated() override;

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;
    VQRESULT Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id) override;

    // Table -------------------------------------------------------------------------------------------

    // Sorts every column by the text of column c, ascending and descending in turn; 0, E_INVALIDARG for
    // a column that does not exist, E_FAIL (nothing changed) when a column's item count is not the row
    // count. Throws a failed-result exception when the selection handlers
    // cannot be taken off or put back; the handlers taken off are put back either way.
    VQRESULT PerformSort(uint32_t column);
    // The text of that cell; empty outside the table.
    String GetCellText(uint32_t column, uint32_t row);
    // The item count of column 0; 0 without columns.
    uint32_t GetRowCount();

    uint32_t GetColumnCount() const { return m_columns.GetCount(); }
    uint32_t GetHeaderCount() const { return m_headers.GetCount(); }
    // None past the last column.
    RCPtr<LListBox> GetColumn(uint32_t index) const;
    // Whether the next sort of the column is ascending; false past the last column.
    bool IsNextSortAscending(uint32_t column) const;

protected:
    VQRESULT OnColumnHoverChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnColumnSelectionChange(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification);
    VQRESULT OnColumnItemActivated(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnColumnItemDoubleClicked(const RCPtr<LNotificationDistributor>& sender,
                                       const RCPtr<LNotification>& notification);
    VQRESULT OnFirstColumnScroll(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VQRESULT OnFirstColumnExtentChange(const RCPtr<LNotificationDistributor>& sender,
                                       const RCPtr<LNotification>& notification);
    VQRESULT OnHeaderClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    LControlHandlers<LMultiColumnListBox, LPanel> m_handlers{this};
    RCPtrArray<LListBox> m_columns;
    RCPtrArray<LButton> m_headers;
    ArrayBuffer<bool> m_sortAscending;

private:
    // The index of the sending column, searched from the last; -1 for any other sender.
    int32_t ColumnIndexOf(const RCPtr<LNotificationDistributor>& sender) const;
    // Column 0's height and the last column's right edge become the panel's client extent.
    void UpdateTableExtent();
    // The skin's size limits, or one row at least, for each column.
    void ApplyColumnSizeLimits();
    // Keeps the child's vertical position where the skin put it, whatever the panel's vertical offset.
    static void DockVertically(const RCPtr<LControl>& child);
};

} // namespace VQ
