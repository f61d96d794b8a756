// The list box's item controls: the few rows recycled over the records in view, their handlers, the
// row height, the content size and the layout that follows it, and the off-screen cache's scrolling.
#include "vqframework/controls/ListBox.h"

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ListBoxItem.h"
#include "vqframework/controls/ListBoxItemNumber.h"
#include "vqframework/graphics/MeasurementRenderer.h"
#include "vqframework/notification/Notification.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace VQ {
namespace listbox_controls {

// The four notifications RegisterItemHandlers hooks on every item control; OnChildRemoved walks
// the same list to unhook a row that leaves.
constexpr const char16_t* ItemNotifications[] = {MouseDownName, MouseUpName, LeftDragConditionChangeName,
                                                 HoverConditionChangeName};

// A name and a number: "item3", "ItemControl12".
LControl::String Numbered(const char16_t* name, uint32_t number)
{
    // Twelve units hold the ten decimal digits of any uint32_t plus the terminator, filled from
    // the end. Example: 12 writes '2' then '1' and the string starts at digits + 9; the do-while
    // makes 0 give "0".
    char16_t digits[12];
    int32_t at = 12;
    digits[--at] = 0;
    do {
        digits[--at] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    return LControl::String(name) + LControl::String(digits + at);
}

bool Contains(const RectT<double>& rect, const PointT<int32_t>& point)
{
    // Half-open: a point on the right or bottom edge is outside.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

} // namespace listbox_controls

using Platform::ScopedValue;

// Overrides ----------------------------------------------------------------------------------------------

void LListBox::CheckClientSize()
{
    // Holds a reference on the list for the whole call, since the layout steps below can run other
    // code.
    const RCPtr<LControl> self(this);
    LScrollView::CheckClientSize();
    // Rows are added when the client grew, then the first shown item is scrolled to again so the
    // offset still lands on a whole row.
    EnsureItemControls();
    if (m_firstShownIndex >= 0 && uint32_t(m_firstShownIndex) < GetItemCount())
        ScrollToItem(uint32_t(m_firstShownIndex));
}

void LListBox::ScrollOffscreenCache(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    const RCPtr<LControl> self(this);
    // Only vertical moves rebind rows. Example: row height 14 and offset 45 give row trunc(3.2) =
    // 3, and ItemIndexOfRow turns that into an item index that skips hidden items.
    if (newOffset.y != oldOffset.y && m_itemHeight > 0) {
        const int32_t first = ItemIndexOfRow(int32_t(std::trunc(newOffset.y / m_itemHeight)));
        if (first != m_firstShownIndex) {
            m_firstShownIndex = first;
            BindItemControlsFrom(uint32_t(first));
            // The row under the pointer now shows another item: its hover state is worked out again.
            const RCPtr<LRootWindow>& root = GetRootWindow();
            const RCPtr<LControl> hover = root ? root->GetHoverControl() : RCPtr<LControl>();
            if (hover && hover->GetParent().Get() == this && dynamic_cast<LListBoxItem*>(hover.Get()) &&
                hover->IsVisible(false)) {
                hover->SetVisible(false);
                hover->SetVisible(true);
            }
        }
    }
    // The base scrolls the cache after the rows already show their new items.
    LScrollView::ScrollOffscreenCache(oldOffset, newOffset);
}

void LListBox::InvalidateChildInCache(const RCPtr<LControl>& child)
{
    LScrollView::InvalidateChildInCache(child);
    EnsureItemControls();
}

void LListBox::OnChildRemoved(const RCPtr<LControl>& child, int32_t index)
{
    // Every slot above the removed position moves down, whatever the child was: a stale position
    // would name another control.
    if (index >= 0) {
        // Walked backwards so that removing entry k leaves the entries still to visit in place;
        // handlers are unhooked only when RemoveHandler reports that it held one.
        for (uint32_t k = m_itemControlSlots.GetCount(); k-- > 0;) {
            uint32_t& slot = m_itemControlSlots.GetAt(k);
            if (slot == uint32_t(index)) {
                m_itemControlSlots.Remove(k, 1);
                if (child)
                    for (const char16_t* id : listbox_controls::ItemNotifications)
                        if (m_handlers.RemoveHandler(RCPtr<LNotificationDistributor>(child.Get()), id))
                            LNotificationClient::Unregister(RCPtr<LNotificationDistributor>(child.Get()), id);
            } else if (slot > uint32_t(index)) {
                --slot;
            }
        }
    }
    LScrollView::OnChildRemoved(child, index);
}

VQRESULT LListBox::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LControl> self(this);
    // Cleared before the base re-creates the children, so that only a "templateItem" descriptor
    // met again through AddChildFromDescriptor sets it.
    m_templateDescriptor = nullptr;
    VQRESULT result = S_OK;
    {
        // While m_creating is set, EnsureItemControls returns at once, so the rows are made once,
        // after the children exist.
        const ScopedValue creating(m_creating, true);
        result = LScrollView::CreateFromDescriptor(descriptor);
    }
    EnsureItemControls();
    BindItemControlsFrom(uint32_t(std::max(m_firstShownIndex, 0)));
    // The content width is measured only once the list is created.
    if (m_created)
        RecomputeContentWidth();
    return result;
}

VQRESULT LListBox::Initialize()
{
    const VQRESULT result = LScrollView::Initialize();
    // Enabled even when the base failed; RegisterItemHandlers does nothing until this point, so it
    // must come before any row is made.
    m_handlers.Enable();
    if (result < 0)
        return result;
    const RCPtr<LControl> self(this);
    SetAutoClientExtent(AutoExtentNone, 0, 0);

    // Two modes: a "templateItem" child that rows are cloned from, or fixed rows named item1,
    // item2, and so on.
    const RCPtr<LControl> templateItem = FindChild(String(u"templateItem"));
    if (templateItem) {
        // A template that is no row could never show an item: it is dropped here, once, rather than
        // made and thrown away for every item.
        if (dynamic_cast<LListBoxItem*>(templateItem.Get()))
            m_templateDescriptor = templateItem->GetControlDescriptor();
        // The height is measured on the template even when it is no row; the template child is
        // then closed, so only its descriptor remains.
        UpdateItemHeight(templateItem);
        templateItem->Close();
        // Line scrolling steps one row at a time.
        m_lineStepMode[AxisVertical] = 1;
        m_lineSize[AxisVertical] = m_itemHeight;
        UpdateScrollBars();
        // Table items are loaded before the rows are made, so the first binding already shows
        // them.
        LoadItemsFromStringTable(GetStringTable());
        EnsureItemControls();
        BindItemControlsFrom(uint32_t(m_firstShownIndex));
        return result;
    }

    // The skin's fixed rows: "item1", "item2", … up to the first number missing.
    uint32_t found = 0;
    // Stops at the first number that is missing or not a row, or when no record can be inserted.
    // Example: item1, item2 and item4 give two rows; item4 is ignored.
    for (uint32_t n = 1;; ++n) {
        const RCPtr<LControl>& child = FindChild(listbox_controls::Numbered(u"item", n));
        LListBoxItem* item = child ? dynamic_cast<LListBoxItem*>(child.Get()) : nullptr;
        if (!item)
            break;
        const RCPtr<LControl> control(child);
        if (n == 1)
            UpdateItemHeight(control);
        // A slot is the child's index in insertion order; ItemControlAt resolves it back to the
        // control.
        m_itemControlSlots.Add(uint32_t(GetChildIndex(control, ChildControlList::OrderInsertion)));
        if (InsertItemRecord(n - 1) < 0)
            break;
        // The skin's text of each fixed row becomes that item's data.
        SetItemData(n - 1, MakeTextItemData(control->GetText()));
        RegisterItemHandlers(control);
        item->SetForwardCapture(m_sizeToContent);
        control->SetDragThreshold(m_itemDragThreshold);
        ++found;
    }
    if (found > 0) {
        BindItemControlsFrom(0);
        if (m_sizeToContent)
            SetHeightForContent(GetContentHeight());
        UpdateClientExtent();
    }
    return result;
}

VQRESULT LListBox::AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    if (child) {
        // A child without a descriptor is accepted and left as it is.
        if (!descriptor)
            return S_OK;
        const VQRESULT result = LScrollView::AddChildFromDescriptor(child, descriptor);
        // A fixed row coming back keeps its slot, at its new position.
        const String& name = child->GetName();
        if (result >= 0 && dynamic_cast<LListBoxItem*>(child.Get()) && name.GetLength() > 4 &&
            std::u16string_view(name.GetString(), 4) == u"item") {
            // Example: "item3" parses to 3 and updates slot 2; a number outside 1 to the slot
            // count is ignored.
            const int64_t n = listbox::ParseItemNumber(name.GetString() + 4, name.GetLength() - 4);
            if (n >= 1 && n <= int64_t(m_itemControlSlots.GetCount()))
                m_itemControlSlots.GetAt(uint32_t(n - 1)) =
                    uint32_t(GetChildIndex(child, ChildControlList::OrderInsertion));
        }
        return result;
    }
    // With no child, only a "templateItem" descriptor is taken; anything else fails.
    if (!descriptor || descriptor->GetName() != String(u"templateItem"))
        return E_FAIL;
    m_templateDescriptor = descriptor;
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    // Without a factory the template is kept but its height is not measured, so EnsureItemControls
    // makes no rows yet.
    if (!factory)
        return S_OK;
    const RCPtr<LControl> self(this);
    RCPtr<LControl> measured;
    // A throwaway control is made only to measure the row height, then closed; a template that is
    // not a row is dropped.
    factory->CreateControl(measured, descriptor, self);
    if (measured) {
        if (!dynamic_cast<LListBoxItem*>(measured.Get()))
            m_templateDescriptor = nullptr;
        UpdateItemHeight(measured);
        measured->Close();
    }
    return S_OK;
}

void LListBox::OnScrollBarShown(int32_t axis)
{
    LScrollView::OnScrollBarShown(axis);
    // When the vertical bar appears, an expanding list widens by the bar so the widest text still
    // fits.
    if (axis == AxisVertical && TemplateExpands())
        SetWidthForContent(m_contentWidth + int32_t(VerticalBarWidth()));
}

// Added virtual operations ----------------------------------------------------------------------------------

VQRESULT LListBox::UpdateItemHeight(const RCPtr<LControl>& itemControl)
{
    if (!itemControl)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> item(itemControl);

    // The list at its narrowest, so the row shows its own width without text.
    const double width = std::trunc(m_rect.width);
    LayoutSizeSpec minimum;
    LayoutSizeSpec maximum;
    // The width's minimum limit is lifted while measuring and restored afterwards.
    const bool haveLimits = m_layout && m_layout->GetSizeLimits(0, minimum, maximum) == S_OK;
    if (haveLimits) {
        LayoutSizeSpec none;
        none.kind = 0;
        SetSizeLimits(0, none, maximum);
        SetWidthForContent(int32_t(width - GetViewRect().width));
    }

    // The row's own text is saved, measured with an empty text for the empty width, then with a
    // probe text of tall and descending glyphs for the height, and finally restored.
    const String saved = item->GetText();
    item->SetText(String());
    m_emptyItemWidth = int32_t(std::round(item->GetRect().width));
    item->SetText(String(u"{WXyg|}"));
    const int32_t height = int32_t(std::round(item->GetRect().height));
    // A height under 1 would break the row arithmetic, hence the 14 fallback.
    m_itemHeight = height < 1 ? 14 : height;
    item->SetText(saved);

    if (haveLimits) {
        // For an expanding template whose minimum was an absolute 0, the width before measuring
        // becomes the minimum.
        if (TemplateExpands() && !minimum.kind && minimum.abs == 0)
            minimum.abs = width;
        SetSizeLimits(0, minimum, maximum);
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        LayoutPositionSpec skinPosition;
        LayoutSizeSpec skinSize;
        const RCPtr<LLayoutDescriptor>& skinLayout =
            m_descriptor && m_descriptor->GetLayout() ? m_descriptor->GetLayout() : m_layout;
        // The current position is kept, but the size returns to the skin's own placement.
        if (m_layout->GetPlacement(0, position, size) == S_OK &&
            skinLayout->GetPlacement(0, skinPosition, skinSize) == S_OK)
            SetPlacement(0, position, skinSize);
    }
    if (m_lineStepMode[AxisVertical])
        m_lineSize[AxisVertical] = m_itemHeight;
    if (m_sizeToContent)
        SetHeightForContent(m_itemHeight * int32_t(std::max<uint32_t>(GetItemCount(), 1)));
    // EnsureItemControls makes no rows until this is set.
    m_heightMeasured = true;
    return S_OK;
}

int32_t LListBox::GetItemIndexOfControl(const RCPtr<LControl>& control)
{
    if (!control)
        return -1;
    for (uint32_t k = m_itemControlSlots.GetCount(); k-- > 0;) {
        if (ItemControlAt(k) == control.Get()) {
            // Control k shows the item reached by k steps over shown items. Example: first shown 5
            // with item 6 hidden makes control 1 show item 7; an index at or past the count means
            // an empty row, so -1.
            const int32_t item = ItemAfterShownSteps(k);
            return item >= 0 && uint32_t(item) < GetItemCount() ? item : -1;
        }
    }
    return -1;
}

void LListBox::UpdateRowsForHiddenItems()
{
    // The rows change under the view at once: the scroll offset keeps its row, which now may show
    // another item, and every row is bound again.
    UpdateClientExtent();
    if (m_sizeToContent)
        SetHeightForContent(GetContentHeight());
    // The offset is not clamped here; ItemIndexOfRow clamps the row to the records.
    const int32_t first =
        m_itemHeight > 0 ? ItemIndexOfRow(int32_t(std::trunc(m_scrollOffset.y / m_itemHeight))) : 0;
    m_firstShownIndex = first;
    BindItemControlsFrom(uint32_t(first));
}

VQRESULT LListBox::AddItemControl()
{
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (!m_templateDescriptor || !factory)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const uint32_t count = m_itemControlSlots.GetCount();

    // The clone is docked in Y below the previous row (rel 1 of the named row) or at the client
    // top for the first row, with text overflow turned off.
    const RCPtr<LLayoutDescriptor>& source = m_templateDescriptor->GetLayout();
    RCPtr<LLayoutDescriptor> layout = source ? source->Clone() : LLayoutDescriptor::Create();
    layout->YIsDocked = true;
    layout->YPosition.anchor = 0;
    layout->YPosition.abs = 0;
    layout->TextOverflowXType = 0;
    LListBoxItem* last = count > 0 ? ItemControlAt(count - 1) : nullptr;
    if (last) {
        layout->YPosition.kind = ReferencePositionNamed;
        layout->YPosition.name = last->GetName();
        layout->YPosition.rel = 1.0f;
    } else {
        layout->YPosition.kind = ReferenceClient;
        layout->YPosition.name = String();
        layout->YPosition.rel = 0;
    }

    RCPtr<LControlDescriptor> clone;
    factory->CloneControlDescriptor(clone, m_templateDescriptor, layout,
                                    listbox_controls::Numbered(u"ItemControl", count + 1));
    RCPtr<LControl> control;
    factory->CreateControl(control, clone, self);
    LListBoxItem* item = control ? dynamic_cast<LListBoxItem*>(control.Get()) : nullptr;
    // A clone that is not a row is closed; the failure ends EnsureItemControls' loop.
    if (!item) {
        if (control)
            control->Close();
        return E_FAIL;
    }
    RegisterItemHandlers(control);
    item->SetForwardCapture(m_sizeToContent);
    // Rows show the list's tooltip.
    item->SetUsesParentTooltip(true);
    control->SetDragThreshold(m_itemDragThreshold);
    m_itemControlSlots.Add(uint32_t(GetChildIndex(control, ChildControlList::OrderInsertion)));
    int32_t controlIndex = -1;
    // The new row shows its item at once; a row past the last item is bound empty and disabled.
    const int32_t shown = ItemAfterShownSteps(count);
    if (shown >= 0)
        BindItemControl(uint32_t(shown), controlIndex);
    return S_OK;
}

VQRESULT LListBox::BindItemControl(uint32_t item, int32_t& controlIndex)
{
    controlIndex = -1;
    // Items before the first shown one, and hidden items, have no row: S_FALSE, which callers go
    // on from.
    if (int64_t(item) < m_firstShownIndex || IsHiddenIndex(item))
        return S_FALSE;
    const int32_t k = GetControlIndexOfItem(item);
    if (k < 0)
        return S_FALSE;
    LListBoxItem* control = ItemControlAt(uint32_t(k));
    if (!control)
        return S_FALSE;
    controlIndex = k;
    const RCPtr<LControl> hold(control);
    // A row below the last item is cleared and disabled so that it takes no clicks.
    if (item < GetItemCount()) {
        const ListBoxItemRecord& record = GetItem(item);
        const double value = record.value;
        const bool marked = record.marked;
        const bool blank = record.blank;
        // Blank rows get no text; SetBlank comes last, and blanking clears the text in any case.
        control->SetText(blank ? String() : GetItemText(item));
        control->SetValue(value);
        control->SetMarked(marked);
        control->SetEnabled(true);
        control->SetBlank(blank);
    } else {
        control->SetText(String());
        control->SetValue(0.0);
        control->SetMarked(false);
        control->SetEnabled(false);
        control->SetBlank(false);
    }
    return S_OK;
}

int32_t LListBox::GetControlIndexOfItem(uint32_t item)
{
    // Counts the shown items from the first shown one up to item. Example: first 0, item 1 hidden
    // and four rows put item 3 in row 2; reaching the row count means it is scrolled off, so -1.
    if (int64_t(item) < m_firstShownIndex || IsHiddenIndex(item))
        return -1;
    const uint32_t controls = m_itemControlSlots.GetCount();
    uint32_t k = 0;
    for (uint32_t i = uint32_t(m_firstShownIndex); i < item; ++i) {
        if (!IsHiddenIndex(i) && ++k >= controls)
            return -1;
    }
    return k < controls ? int32_t(k) : -1;
}

int32_t LListBox::MeasureItemWidth(uint32_t index)
{
    if (index >= GetItemCount())
        return 0;
    // Text is measured in the first row's font; without a renderer only the empty width counts.
    // Example: empty 10 and text 37.6 give trunc(10 + 38.1) = 48.
    LListBoxItem* control = ItemControlAt(0);
    if (!control)
        return 0;
    IApplicationServices* services = GetApplicationServices();
    const RCPtr<LMeasurementRenderer> renderer = services ? services->GetMeasurementRenderer() : nullptr;
    float width = 0;
    if (renderer)
        width = renderer->MeasureString(GetItemText(index), ConstRCPtr<LFont>(control->GetFont().Get())).width;
    return int32_t(std::trunc(float(m_emptyItemWidth) + (width + 0.5f)));
}

int32_t LListBox::GetContentHeight()
{
    // Without hidden records no walk is needed.
    if (m_hiddenCount == 0)
        return int32_t(GetItemCount()) * m_itemHeight;
    int32_t rows = 0;
    for (uint32_t i = 0, count = GetItemCount(); i < count; ++i)
        if (!GetItem(i).hidden)
            ++rows;
    return rows * m_itemHeight;
}

// Items ------------------------------------------------------------------------------------------------------

void LListBox::UpdateContentWidthFor(uint32_t index, int32_t before)
{
    // Only the widest item getting narrower needs every item measured again; filling a list of empty
    // items one by one would otherwise measure the whole list for each.
    const int32_t after = MeasureItemWidth(index);
    // Example: with content width 80, the widest item shrinking to 60 measures all items again;
    // another item growing from 50 to 90 just sets 90.
    if (before == m_contentWidth && after < before)
        RecomputeContentWidth();
    else if (after > m_contentWidth)
        SetContentWidth(after);
}

int32_t LListBox::GetItemIndexAtPoint(const PointT<int32_t>& point)
{
    // Points outside the client area never hit a row, even though a scrolled row may reach outside
    // it.
    if (!listbox_controls::Contains(GetLookClientRect(-1), point))
        return -1;
    for (uint32_t k = m_itemControlSlots.GetCount(); k-- > 0;) {
        LListBoxItem* control = ItemControlAt(k);
        if (!control)
            continue;
        const PointT<double> position = control->GetPositionInParent();
        const RectT<double> rect{position.x, position.y, control->GetRect().width, control->GetRect().height};
        if (listbox_controls::Contains(rect, point))
            return GetItemIndexOfControl(RCPtr<LControl>(control));
    }
    return -1;
}

RectT<double> LListBox::GetItemRect(uint32_t index)
{
    if (index >= GetItemCount())
        return {};
    const int32_t k = GetControlIndexOfItem(index);
    LListBoxItem* control = k >= 0 ? ItemControlAt(uint32_t(k)) : nullptr;
    if (!control)
        return {};
    const PointT<double> position = control->GetPositionInParent();
    return {position.x, position.y, control->GetRect().width, control->GetRect().height};
}

VQRESULT LListBox::SetSizeToContent(bool sizeToContent)
{
    m_sizeToContent = sizeToContent;
    // Existing rows follow at once; new rows take the flag when AddItemControl makes them.
    for (uint32_t k = 0; k < m_itemControlSlots.GetCount(); ++k)
        if (LListBoxItem* control = ItemControlAt(k))
            control->SetForwardCapture(sizeToContent);
    return S_OK;
}

VQRESULT LListBox::SetItemControlHighlighted(uint32_t item, bool highlighted)
{
    const int32_t k = item < GetItemCount() ? GetControlIndexOfItem(item) : -1;
    LListBoxItem* control = k >= 0 ? ItemControlAt(uint32_t(k)) : nullptr;
    if (!control)
        return S_FALSE;
    control->SetHighlighted(highlighted);
    return S_OK;
}

VQRESULT LListBox::SelectItemControlLook(uint32_t item, int32_t look)
{
    const int32_t k = item < GetItemCount() ? GetControlIndexOfItem(item) : -1;
    LListBoxItem* control = k >= 0 ? ItemControlAt(uint32_t(k)) : nullptr;
    // The look must be in range and present in the row's table.
    if (!control || look < 0 || uint32_t(look) >= control->GetLookCount() || !control->GetLook(look))
        return S_FALSE;
    return control->SelectLook(look);
}

RCPtr<LListBoxItem> LListBox::GetItemControl(uint32_t position)
{
    return RCPtr<LListBoxItem>(position < m_itemControlSlots.GetCount() ? ItemControlAt(position) : nullptr);
}

void LListBox::RegisterItemHandlers(const RCPtr<LControl>& itemControl)
{
    // Nothing is registered before Initialize enables the handlers.
    if (!m_handlers.IsEnabled() || !itemControl)
        return;
    const RCPtr<LNotificationDistributor> sender(itemControl.Get());
    m_handlers->RegisterHandler(&LListBox::OnItemMouseDown, sender, MouseDownName, 0);
    m_handlers->RegisterHandler(&LListBox::OnItemMouseUp, sender, MouseUpName, 0);
    m_handlers->RegisterHandler(&LListBox::OnItemLeftDragChange, sender, LeftDragConditionChangeName, 0);
    m_handlers->RegisterHandler(&LListBox::OnItemHoverChange, sender, HoverConditionChangeName, 0);
}

// Internals -------------------------------------------------------------------------------------------------

VQRESULT LListBox::EnsureItemControls()
{
    // Guards against reentry from the layout that added rows start, and against running during
    // CreateFromDescriptor.
    if (m_ensuringItemControls || m_creating)
        return S_FALSE;
    if (!m_heightMeasured || !m_templateDescriptor)
        return S_FALSE;
    const RCPtr<LControl> self(this);
    const ScopedValue ensuring(m_ensuringItemControls, true);
    // Docked rows lie at the scroll offset in the list's content coordinates.
    const double bottom = GetLookClientRect(-1).height + m_scrollOffset.y;
    double reached = -1;
    for (;;) {
        const uint32_t count = m_itemControlSlots.GetCount();
        if (count > 0) {
            LListBoxItem* last = ItemControlAt(count - 1);
            if (!last)
                break;
            const double edge = last->GetRect().y + last->GetRect().height;
            // A row of no height would never fill the list.
            if (edge >= bottom || edge <= reached)
                break;
            reached = edge;
        }
        if (AddItemControl() < 0)
            break;
    }
    return S_OK;
}

void LListBox::BindItemControlsFrom(uint32_t index)
{
    const uint32_t controls = m_itemControlSlots.GetCount();
    if (controls == 0)
        return;
    // The item shown in the bottom row; rows are bound from the later of index and the first shown
    // item up to it.
    const int32_t last = ItemAfterShownSteps(controls - 1);
    int32_t controlIndex = -1;
    for (int64_t i = std::max<int64_t>(index, m_firstShownIndex); i <= last; ++i)
        if (BindItemControl(uint32_t(i), controlIndex) < 0)
            break;
}

void LListBox::RefreshItem(uint32_t index)
{
    int32_t controlIndex = -1;
    BindItemControl(index, controlIndex);
    // In menu mode a changed item may change the rows, so the extent and height follow.
    if (m_sizeToContent) {
        UpdateClientExtent();
        SetHeightForContent(GetContentHeight());
    }
}

void LListBox::RecomputeContentWidth()
{
    // Skipped during a bulk update, like the other layout updates.
    if (m_bulkUpdate)
        return;
    int32_t widest = 0;
    for (uint32_t i = 0, count = GetItemCount(); i < count; ++i)
        widest = std::max(widest, MeasureItemWidth(i));
    SetContentWidth(widest);
}

void LListBox::SetContentWidth(int32_t width)
{
    // An unchanged width starts no layout.
    if (width == m_contentWidth)
        return;
    m_contentWidth = width;
    UpdateClientExtent();
    if (TemplateExpands())
        SetWidthForContent(m_contentWidth + int32_t(VerticalBarWidth()));
}

void LListBox::UpdateClientExtent()
{
    if (m_bulkUpdate)
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LLayoutDescriptor> templateLayout =
        m_templateDescriptor ? m_templateDescriptor->GetLayout() : RCPtr<LLayoutDescriptor>();
    // The list owns the width when there is no template layout or the template's width refers to
    // the row itself: the extent is the content width and the rows get that width; otherwise the
    // extent width is 0 and the rows keep their template layout.
    const bool ownWidth = !m_templateDescriptor || !templateLayout || templateLayout->XSize.kind == ReferenceSelf;
    SetClientExtent(ownWidth ? m_contentWidth : 0, GetContentHeight());
    if (!ownWidth)
        return;
    // Rows as wide as the widest text, centred.
    for (uint32_t k = 0; k < m_itemControlSlots.GetCount(); ++k) {
        LListBoxItem* control = ItemControlAt(k);
        if (!control || !control->GetLayout())
            continue;
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        control->GetLayout()->GetPlacement(0, position, size);
        position.anchor = 0.5f;
        position.kind = ReferenceClient;
        position.name = String();
        position.rel = 0.5f;
        position.abs = 0;
        size.kind = ReferenceSelf;
        size.name = String();
        size.rel = 0;
        size.abs = m_contentWidth;
        control->SetPlacement(0, position, size);
    }
}

void LListBox::SetHeightForContent(int32_t height)
{
    if (m_bulkUpdate || !m_layout)
        return;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (m_layout->GetPlacement(1, position, size) != S_OK)
        return;
    size.kind = ReferenceSelf;
    size.name = String();
    size.rel = 0;
    // Frame plus content. Example: rect height 120 with a 110 client (frame 10) and content 42
    // gives 52.
    size.abs = std::round(m_rect.height - GetLookClientRect(-1).height + height);
    SetPlacement(1, position, size);
}

void LListBox::SnapHeightToItems()
{
    if (!m_layout || m_itemHeight <= 0)
        return;
    const double frame = std::trunc(m_rect.height - GetLookClientRect(-1).height);
    const auto snap = [&](double m) {
        if (m <= frame)
            return m;
        // Example: frame 4 and rows 14 turn 100 into 4 + 14 × trunc(96 / 14) = 88 and 10 into the
        // one-row minimum 18; a value at or below the frame stays.
        return std::max(frame + m_itemHeight * std::trunc((m - frame) / m_itemHeight), frame + m_itemHeight);
    };
    LayoutSizeSpec minimum;
    LayoutSizeSpec maximum;
    if (m_layout->GetSizeLimits(1, minimum, maximum) == S_OK) {
        if (!minimum.kind)
            minimum.abs = snap(minimum.abs);
        if (!maximum.kind)
            maximum.abs = snap(maximum.abs);
        // Limits are rewritten only when either one is set.
        if (minimum.abs > 0 || maximum.abs > 0)
            SetSizeLimits(1, minimum, maximum);
    }
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    // Only a fixed height of the list's own is snapped.
    if (m_layout->GetPlacement(1, position, size) == S_OK && size.kind == ReferenceSelf && size.abs > 0) {
        size.abs = snap(size.abs);
        SetPlacement(1, position, size);
    }
}

void LListBox::SetWidthForContent(int32_t width)
{
    if (!m_layout)
        return;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (m_layout->GetPlacement(0, position, size) != S_OK)
        return;
    size.kind = ReferenceSelf;
    size.name = String();
    size.rel = 0;
    // As SetHeightForContent, for the width.
    size.abs = std::round(m_rect.width - GetLookClientRect(-1).width + width);
    SetPlacement(0, position, size);
}

LListBoxItem* LListBox::ItemControlAt(uint32_t position)
{
    if (position >= m_itemControlSlots.GetCount())
        return nullptr;
    const uint32_t slot = m_itemControlSlots.GetAt(position);
    // A slot past the children is stale and gives no control.
    if (slot >= m_children.GetCount())
        return nullptr;
    return dynamic_cast<LListBoxItem*>(m_children.GetAt(slot, ChildControlList::OrderInsertion).Get());
}

int32_t LListBox::ItemAfterShownSteps(uint32_t steps)
{
    // A negative first shown index counts as 0; the result is capped at INT32_MAX rather than
    // wrapping.
    int64_t i = std::max(m_firstShownIndex, 0);
    while (IsHiddenIndex(uint32_t(i)))
        ++i;
    for (uint32_t s = 0; s < steps; ++s) {
        ++i;
        while (i < INT32_MAX && IsHiddenIndex(uint32_t(i)))
            ++i;
    }
    return int32_t(std::min<int64_t>(i, INT32_MAX));
}

int32_t LListBox::ItemIndexOfRow(int32_t row)
{
    const uint32_t count = GetItemCount();
    if (m_hiddenCount == 0)
        return count == 0 ? 0 : std::clamp(row, 0, int32_t(count) - 1);
    int32_t lastShown = -1;
    int32_t shown = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (GetItem(i).hidden)
            continue;
        // Negative rows count as row 0.
        if (shown++ == std::max(row, 0))
            return int32_t(i);
        lastShown = int32_t(i);
    }
    // Past the end: the last item shown; with every item hidden, the first record.
    return lastShown >= 0 ? lastShown : 0;
}

bool LListBox::TemplateExpands() const
{
    return m_templateDescriptor && m_templateDescriptor->GetLayout() &&
           m_templateDescriptor->GetLayout()->TextOverflowXType == 1;
}

double LListBox::VerticalBarWidth()
{
    // The corner's width counts even while the bar is hidden.
    if (m_corner)
        return m_corner->GetRect().width;
    return m_vBar && m_vBar->IsVisible(false) ? m_vBar->GetRect().width : 0.0;
}

} // namespace VQ
