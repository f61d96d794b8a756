// The multi-column list box: columns and headers found by number, the columns kept in step through
// their notifications, and the table sorted by one column's text.
#include "vqframework/controls/MultiColumnListBox.h"

#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/LayoutDescriptor.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/ControlParts.h"
#include "vqframework/controls/ControlsLibraryNotificationNames.h"
#include "vqframework/controls/ListBox.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace VQ {

namespace {

// Pointer over the item, or highlighted.
constexpr uint32_t ColumnItemHoverBit = 0x1000;

// Takes the panel's selection handlers off the columns for a sort and puts back every one it took,
// also when the sort ends with an exception, so that no column is left out of the synchronisation.
class MultiColumnSelectionHandlersOff {
public:
    using Table = LNotificationHandler<LMultiColumnListBox>;

    // Keeps the handler table and the selection handler to re-register for each column recorded by
    // `Taken`.
    MultiColumnSelectionHandlersOff(const RCPtr<Table>& table, Table::Handler handler)
        : m_table(table), m_handler(handler)
    {
    }
    MultiColumnSelectionHandlersOff(const MultiColumnSelectionHandlersOff&) = delete;
    MultiColumnSelectionHandlersOff& operator=(const MultiColumnSelectionHandlersOff&) = delete;
    // Restores whatever is still recorded, swallowing exceptions because destructors here must not
    // throw.
    ~MultiColumnSelectionHandlersOff() noexcept
    {
        try {
            (void)Restore();
        } catch (...) {
        }
    }

    // Recorded only after the handler was actually removed, so `Restore` adds back no handler that
    // was never there.
    void Taken(const RCPtr<LListBox>& column) { m_taken.push_back(column); }

    // Registers every handler taken, in the order taken; the first failure, else 0.
    VQRESULT Restore()
    {
        VQRESULT first = S_OK;
        // Moving the list out leaves nothing for a second `Restore`. After an explicit `Restore`,
        // the destructor therefore registers nothing twice.
        std::vector<RCPtr<LListBox>> taken = std::move(m_taken);
        m_taken.clear();
        for (const RCPtr<LListBox>& column : taken) {
            const VQRESULT result =
                m_table->RegisterHandler(m_handler, RCPtr<LNotificationDistributor>(column.Get()), SelectionChangeName, 0);
            // Keeps the first failing result but still tries every remaining column.
            if (result < 0 && first >= 0)
                first = result;
        }
        return first;
    }

private:
    RCPtr<Table> m_table;
    Table::Handler m_handler;
    // The columns whose selection handler is currently off.
    std::vector<RCPtr<LListBox>> m_taken;
};

} // namespace

LMultiColumnListBox::LMultiColumnListBox(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LMultiColumnListBox::~LMultiColumnListBox() = default;

VQRESULT LMultiColumnListBox::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.listbox2ColumnSortable"),
                                                 &LControl::Create<LMultiColumnListBox>);
}

RCPtr<LListBox> LMultiColumnListBox::GetColumn(uint32_t index) const
{
    // An out-of-range index yields an empty pointer.
    return index < m_columns.GetCount() ? m_columns.GetAt(index) : RCPtr<LListBox>();
}

bool LMultiColumnListBox::IsNextSortAscending(uint32_t column) const
{
    // Unknown columns report false.
    return column < m_sortAscending.GetCount() && m_sortAscending.GetAt(column);
}

uint32_t LMultiColumnListBox::GetRowCount()
{
    // The first column's item count counts as the row count; with no columns it is 0.
    return m_columns.GetCount() > 0 ? m_columns.GetAt(0)->GetItemCount() : 0;
}

LControl::String LMultiColumnListBox::GetCellText(uint32_t column, uint32_t row)
{
    // Out-of-range cells yield an empty string.
    if (column >= m_columns.GetCount() || row >= GetRowCount())
        return String();
    return m_columns.GetAt(column)->GetItemText(row);
}

int32_t LMultiColumnListBox::ColumnIndexOf(const RCPtr<LNotificationDistributor>& sender) const
{
    // Matches the sender by identity against each column; -1 when it is no column of this panel.
    for (uint32_t i = m_columns.GetCount(); i-- > 0;)
        if (static_cast<LNotificationDistributor*>(m_columns.GetAt(i).Get()) == sender.Get())
            return int32_t(i);
    return -1;
}

// Creation -------------------------------------------------------------------------------------------------

void LMultiColumnListBox::DockVertically(const RCPtr<LControl>& child)
{
    const RCPtr<LLayoutDescriptor>& layout = child->GetLayout();
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    // Leaves the child alone unless its vertical placement can be read.
    if (!layout || layout->GetPlacement(AxisVertical, position, size) != S_OK)
        return;
    position.docked = true;
    child->SetPlacement(AxisVertical, position, size);
}

VQRESULT LMultiColumnListBox::Initialize()
{
    // Each call first empties the column and header lists so they are rebuilt from the skin.
    VQRESULT result = LPanel::Initialize();
    const RCPtr<LControl> self(this);
    m_handlers.Enable();
    m_columns.SetCount(0);
    m_headers.SetCount(0);

    // Columns are parts "listboxNoScroll1", "…2" and so on, and the search stops at the first
    // missing or non-list-box part. Parts 1, 2 and 4 give two columns.
    for (int32_t n = 1;; ++n) {
        const RCPtr<LControl> child = FindPart(*this, String::Format(u"listboxNoScroll%d", n));
        RCPtr<LListBox> column(dynamic_cast<LListBox*>(child.Get()));
        if (!column)
            break;
        m_columns.Add(column);
        const RCPtr<LNotificationDistributor> sender(column.Get());
        (void)m_handlers->RegisterHandler(&LMultiColumnListBox::OnColumnHoverChange, sender,
                                          ItemHoverConditionChangeName, 0);
        (void)m_handlers->RegisterHandler(&LMultiColumnListBox::OnColumnSelectionChange, sender, SelectionChangeName, 0);
        (void)m_handlers->RegisterHandler(&LMultiColumnListBox::OnColumnItemActivated, sender, ItemActivatedName, 0);
        (void)m_handlers->RegisterHandler(&LMultiColumnListBox::OnColumnItemDoubleClicked, sender,
                                          ItemDoubleClickedName, 0);
        // Only the first column drives the panel's scrolling and extent; the others are moved by
        // the panel.
        if (n == 1) {
            (void)m_handlers->RegisterHandler(&LMultiColumnListBox::OnFirstColumnScroll, sender,
                                              ScrollOffsetChangeName, 0);
            (void)m_handlers->RegisterHandler(&LMultiColumnListBox::OnFirstColumnExtentChange, sender,
                                              ClientExtentChangeName, 0);
        }
        DockVertically(child);
    }

    // Headers are found the same way from "buttonColumnHeader1" upward, and a click on one sorts
    // by its column.
    for (int32_t n = 1;; ++n) {
        const RCPtr<LControl> child = FindPart(*this, String::Format(u"buttonColumnHeader%d", n));
        RCPtr<LButton> header(dynamic_cast<LButton*>(child.Get()));
        if (!header)
            break;
        m_headers.Add(header);
        (void)m_handlers->RegisterHandler(&LMultiColumnListBox::OnHeaderClick,
                                          RCPtr<LNotificationDistributor>(header.Get()), LeftClickName, 0);
        DockVertically(child);
    }

    // With headers, the result becomes 1 when headers and columns match in number and 0 otherwise.
    // Without headers, the base result stands.
    if (m_headers.GetCount() > 0)
        result = m_headers.GetCount() == m_columns.GetCount() ? 1 : 0;

    // Every column's first sort is ascending.
    m_sortAscending.SetCount(m_columns.GetCount());
    for (uint32_t i = 0; i < m_sortAscending.GetCount(); ++i)
        m_sortAscending.GetAt(i) = true;

    SetAutoClientExtent(AutoExtentNone, 0, 0);
    // The panel scrolls in whole rows, as its columns do.
    m_lineStepMode[AxisVertical] = 1;
    return result;
}

VQRESULT LMultiColumnListBox::OnCreated()
{
    LPanel::OnCreated();
    // A skin without a single column leaves an ordinary panel.
    if (m_columns.GetCount() == 0)
        return 0;
    const RCPtr<LControl> self(this);
    // Only the first column can take focus.
    for (uint32_t i = 1; i < m_columns.GetCount(); ++i)
        m_columns.GetAt(i)->SetNotFocusable(true);
    // One line step equals one row of the first column.
    m_lineSize[AxisVertical] = m_columns.GetAt(0)->GetItemHeight();
    UpdateScrollBars();
    ApplyColumnSizeLimits();
    UpdateTableExtent();
    return 0;
}

void LMultiColumnListBox::ApplyColumnSizeLimits()
{
    for (uint32_t i = m_columns.GetCount(); i-- > 0;) {
        const RCPtr<LListBox> column = m_columns.GetAt(i);
        const RCPtr<LControlDescriptor>& descriptor = column->GetControlDescriptor();
        // The skin's own records: the live copy may carry limits set since.
        const RCPtr<LLayoutDescriptor>& skin =
            descriptor && descriptor->GetLayout() ? descriptor->GetLayout() : column->GetLayout();
        const RCPtr<LLayoutDescriptor>& live = column->GetLayout();
        if (!skin || !live)
            continue;
        LayoutSizeSpec minimum;
        LayoutSizeSpec maximum;
        // No absolute maximum width in the skin: the live maximum is cleared to zero both
        // relatively and absolutely.
        if (skin->XMaxSize.abs == 0 && live->GetSizeLimits(AxisHorizontal, minimum, maximum) == S_OK) {
            maximum.rel = 0;
            maximum.abs = 0;
            column->SetSizeLimits(AxisHorizontal, minimum, maximum);
        }
        const bool noMinimumHeight = skin->YMinSize.abs == 0;
        const bool noMaximumHeight = skin->YMaxSize.abs == 0;
        // No minimum height becomes one row; an item height of 20 gives a minimum of 20. No
        // maximum height is cleared.
        if ((noMinimumHeight || noMaximumHeight) && live->GetSizeLimits(AxisVertical, minimum, maximum) == S_OK) {
            if (noMinimumHeight) {
                minimum.rel = 0;
                minimum.abs = column->GetItemHeight();
            }
            if (noMaximumHeight) {
                maximum.rel = 0;
                maximum.abs = 0;
            }
            column->SetSizeLimits(AxisVertical, minimum, maximum);
        }
    }
}

// Geometry and scrolling -------------------------------------------------------------------------------------

void LMultiColumnListBox::UpdateTableExtent()
{
    if (m_columns.GetCount() == 0)
        return;
    const RectT<double>& last = m_columns.GetAt(m_columns.GetCount() - 1)->GetRect();
    // Width is the last column's right edge, for example x 300 plus width 120 gives 420. Height is
    // the first column's client height.
    SetClientExtent(last.x + last.width, m_columns.GetAt(0)->GetClientExtent().y);
}

void LMultiColumnListBox::InvalidateChildInCache(const RCPtr<LControl>& child)
{
    const uint32_t count = m_columns.GetCount();
    if (count == 0 || !child)
        return;
    // "listboxNoScroll<count>" is the last column found, and only its changes move the table's
    // right edge.
    if (child->GetName() == String::Format(u"listboxNoScroll%d", int32_t(count)))
        UpdateTableExtent();
}

RectT<double> LMultiColumnListBox::GetViewRect()
{
    if (m_columns.GetCount() == 0)
        return {};
    const RCPtr<LListBox>& first = m_columns.GetAt(0);
    const RectT<double>& place = first->GetRect();
    // The panel's client width less the bars' offset, clamped at zero. The height is the first
    // column's client height.
    const double width = GetLookClientRect(-1).width - GetBarsRect().x;
    return {place.x, place.y, std::max(width, 0.0), first->GetLookClientRect(-1).height};
}

void LMultiColumnListBox::ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    const RCPtr<LControl> self(this);
    // The columns' own reports of the offset they are given here must not scroll the panel back.
    std::optional<CAutoNotificationDisabler<LMultiColumnListBox>> quiet;
    // Suppressed only while the first column's scroll handler is registered and active.
    if (m_columns.GetCount() > 0 && m_handlers.IsEnabled()) {
        const RCPtr<LNotificationDistributor> first(m_columns.GetAt(0).Get());
        if (m_handlers.HasHandler(first, ScrollOffsetChangeName))
            quiet.emplace(m_handlers.Get(), first, ScrollOffsetChangeName);
    }
    for (uint32_t i = 0; i < m_columns.GetCount(); ++i) {
        const RCPtr<LListBox> column = m_columns.GetAt(i);
        // Each column keeps its horizontal offset and takes the panel's vertical one.
        column->SetScrollOffset({column->GetScrollOffset().x, newOffset.y});
    }
    LPanel::ScrollOffscreenCache(oldOffset, newOffset);
}

// Handlers -------------------------------------------------------------------------------------------------

VQRESULT LMultiColumnListBox::OnFirstColumnScroll(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    if (m_columns.GetCount() > 0)
        SetScrollOffset(m_columns.GetAt(0)->GetScrollOffset());
    // Every handler here returns 1.
    return 1;
}

VQRESULT LMultiColumnListBox::OnFirstColumnExtentChange(const RCPtr<LNotificationDistributor>&,
                                                        const RCPtr<LNotification>&)
{
    if (m_columns.GetCount() == 0)
        return 1;
    const RCPtr<LControl> self(this);
    // Rows may have changed height, so the line step and bars are recomputed.
    m_lineSize[AxisVertical] = m_columns.GetAt(0)->GetItemHeight();
    UpdateScrollBars();
    UpdateTableExtent();
    return 1;
}

VQRESULT LMultiColumnListBox::OnColumnHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                                  const RCPtr<LNotification>& notification)
{
    const int32_t source = ColumnIndexOf(sender);
    const auto* param = notification ? dynamic_cast<const LItemConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    // itemWords[0] is the row; a negative row or a sender that is no column is ignored.
    if (source < 0 || !param || param->itemWords[0] < 0)
        return 1;
    const RCPtr<LControl> self(this);
    const auto row = uint32_t(param->itemWords[0]);
    const bool was = (param->previousConditions & ColumnItemHoverBit) != 0;
    const bool is = (param->currentConditions & ColumnItemHoverBit) != 0;
    // A highlight given to another column comes back without the pointer over it, and stops there.
    if (is && !was && param->itemWords[2] == 0)
        return 1;
    for (uint32_t i = m_columns.GetCount(); i-- > 0;) {
        if (int32_t(i) == source)
            continue;
        const RCPtr<LListBox> column = m_columns.GetAt(i);
        // A changed highlight is mirrored as highlight. Otherwise the look in itemWords[1] is
        // copied to the same row of every other column.
        if (is != was)
            column->SetItemControlHighlighted(row, is);
        else
            column->SelectItemControlLook(row, param->itemWords[1]);
    }
    return 1;
}

VQRESULT LMultiColumnListBox::OnColumnSelectionChange(const RCPtr<LNotificationDistributor>& sender,
                                                      const RCPtr<LNotification>&)
{
    const int32_t source = ColumnIndexOf(sender);
    if (source < 0)
        return 1;
    const RCPtr<LControl> self(this);
    const RCPtr<LListBox> from = m_columns.GetAt(uint32_t(source));
    // Compares each row of the source column with every other column and changes only rows that
    // differ.
    for (uint32_t row = GetRowCount(); row-- > 0;) {
        const bool selected = from->IsItemSelected(row);
        for (uint32_t i = m_columns.GetCount(); i-- > 0;) {
            const RCPtr<LListBox> column = m_columns.GetAt(i);
            if (int32_t(i) == source || column->IsItemSelected(row) == selected)
                continue;
            // The change the column reports is not mirrored back.
            std::optional<CAutoNotificationDisabler<LMultiColumnListBox>> quiet;
            const RCPtr<LNotificationDistributor> to(column.Get());
            if (m_handlers.HasHandler(to, SelectionChangeName))
                quiet.emplace(m_handlers.Get(), to, SelectionChangeName);
            // Not exclusive: the other selected rows are mirrored too, and the unselected ones are
            // deselected by this same pass.
            if (selected)
                column->SelectItem(int32_t(row), int32_t(row), false);
            else
                column->DeselectItem(row);
        }
    }
    // One notification from the panel after all rows are mirrored.
    Send(LNotification::Create(SelectionChangeName));
    return 1;
}

VQRESULT LMultiColumnListBox::OnColumnItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // The panel reports the column's activation as its own.
    Send(LNotification::Create(ItemActivatedName));
    return 1;
}

VQRESULT LMultiColumnListBox::OnColumnItemDoubleClicked(const RCPtr<LNotificationDistributor>&,
                                                        const RCPtr<LNotification>&)
{
    Send(LNotification::Create(ItemDoubleClickedName));
    return 1;
}

VQRESULT LMultiColumnListBox::OnHeaderClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    // Headers past the last column belong to no column.
    for (uint32_t i = std::min(m_columns.GetCount(), m_headers.GetCount()); i-- > 0;)
        if (static_cast<LNotificationDistributor*>(m_headers.GetAt(i).Get()) == sender.Get()) {
            PerformSort(i);
            break;
        }
    return 1;
}

// Sorting ------------------------------------------------------------------------------------------------

VQRESULT LMultiColumnListBox::PerformSort(uint32_t column)
{
    // E_INVALIDARG past the last column; E_FAIL when columns differ in length.
    if (column >= m_columns.GetCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const uint32_t rows = GetRowCount();
    const uint32_t columns = m_columns.GetCount();
    const RCPtr<LListBox> first = m_columns.GetAt(0);
    // A column of another length has no row order to follow: sorting it would drop or strand cells.
    for (uint32_t i = columns; i-- > 0;)
        if (m_columns.GetAt(i)->GetItemCount() != rows)
            return E_FAIL;

    // Keeps each row's original index with its text. Marks are read from the first column and the
    // selection from the sorted column.
    std::vector<SortEntry> entries(rows);
    std::vector<bool> marked(rows);
    std::vector<bool> selected(rows);
    for (uint32_t row = 0; row < rows; ++row) {
        entries[row].row = row;
        entries[row].text = GetCellText(column, row);
        marked[row] = first->IsItemMarked(row);
    }
    const Array<uint32_t>& selection = m_columns.GetAt(column)->GetSelectedItems();
    for (uint32_t k = 0; k < selection.GetCount(); ++k)
        if (selection.GetAt(k) < rows)
            selected[selection.GetAt(k)] = true;

    // The selection the sort rebuilds is no change of the user's: the panel neither mirrors nor reports it.
    MultiColumnSelectionHandlersOff off(m_handlers.Get(), &LMultiColumnListBox::OnColumnSelectionChange);
    for (uint32_t i = columns; i-- > 0;) {
        const RCPtr<LListBox> box = m_columns.GetAt(i);
        const RCPtr<LNotificationDistributor> sender(box.Get());
        // A column counts as taken when either removal succeeded, so the guard re-registers it.
        // Should the check end the method early, the guard's destructor restores the columns taken
        // so far.
        const VQRESULT unregistered = LNotificationClient::Unregister(sender, LNotification::InternID(SelectionChangeName));
        const bool erased = m_handlers.RemoveHandler(sender, SelectionChangeName);
        if (erased || unregistered == S_OK)
            off.Taken(box);
        VQ_CHECK_RESULT(!erased ? E_FAIL : unregistered);
    }

    for (uint32_t i = columns; i-- > 0;)
        m_columns.GetAt(i)->ClearSelection();

    // The flag flips after each sort, so clicking one header twice sorts ascending and then
    // descending.
    const bool ascending = m_sortAscending.GetAt(column);
    // `std::sort` is not stable, so rows whose texts compare equal ignoring case may come out in
    // any order.
    std::sort(entries.begin(), entries.end(), [ascending](const SortEntry& a, const SortEntry& b) {
        return ascending ? LListBox::CompareTextNoCase(a.text, b.text) < 0
                         : LListBox::CompareTextNoCase(b.text, a.text) < 0;
    });
    m_sortAscending.GetAt(column) = !ascending;

    // Copies each column's data before writing, then row r takes the data of original row
    // entries[r].row. With the order [2,0,1], row 0 gets old row 2.
    std::vector<RCPtr<LRefCountedObject>> data(rows);
    for (uint32_t i = columns; i-- > 0;) {
        const RCPtr<LListBox> box = m_columns.GetAt(i);
        for (uint32_t row = 0; row < rows; ++row)
            data[row] = box->GetItemOrEmpty(row).data;
        for (uint32_t r = rows; r-- > 0;)
            box->SetItemData(r, data[entries[r].row]);
    }

    for (uint32_t r = rows; r-- > 0;) {
        const uint32_t from = entries[r].row;
        for (uint32_t i = columns; i-- > 0;) {
            const RCPtr<LListBox> box = m_columns.GetAt(i);
            // The first column's marks and the sorted column's selection are applied to every
            // column at each row's new position.
            box->SetItemMarked(r, marked[from]);
            if (selected[from])
                box->SelectItem(int32_t(r), int32_t(r), false);
        }
    }

    // The selection handlers come back only after every column is rebuilt.
    VQ_CHECK_RESULT(off.Restore());
    return 0;
}

// Notifications ----------------------------------------------------------------------------------------------

void LMultiColumnListBox::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // All notifications go to the handler table, which dispatches to the `On…` methods registered
    // in `Initialize`.
    m_handlers.Receive(sender, notification);
}

VQRESULT LMultiColumnListBox::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    return m_handlers.Unregister(distributor, id);
}

} // namespace VQ
