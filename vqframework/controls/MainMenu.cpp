/*
 * Builds and keeps a window's menu bar of combo-menu titles. The skin's titles are counted as
 * static and come first; dynamic titles are cloned from a template descriptor and appended, or
 * shifted into place by renaming. `Initialize` adopts the skin's titles and then appends one
 * dynamic title for each label in the string table, pairing each label with a context menu.
 * `CreateFromDescriptor` closes the dynamic titles before a rebuild and recreates them afterwards.
 * Entry-state queries go to `m_mainMenuItemUpdater`, and each popup gets the bar's own updater and
 * the root window's queue.
 */
#include "vqframework/controls/MainMenu.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controls/ComboMenu.h"
#include "vqframework/controls/PopupMenu.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <string_view>

namespace VQ {

namespace {

// Tested by `OnConditionsChanged` only on the step where the bit goes from clear to set.
constexpr uint32_t BarContainsFocusBit = 0x2;
// `AdoptSkinTitles` closes the skin title with this exact name and keeps only its descriptor as
// the template for new titles.
constexpr char16_t TemplateTitleName[] = u"templateMenu";
// `Initialize` reads only string-table ids with this prefix and parses the rest of the id as a
// label index.
constexpr std::u16string_view MenuLabelPrefix = u"MENU_LABEL.";

// The number at the start of the text as the C library's wide atoi reads it: leading white space, an
// optional sign, then digits up to the first other character; 0 without digits. Saturates instead of
// overflowing, which only ever yields an index the caller refuses.
int64_t ParseLeadingInteger(std::u16string_view text)
{
    size_t at = 0;
    // Skips the space character and tab through carriage return, the same set that `iswspace`
    // accepts in the C locale.
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    // Example: " -12ab" skips the space, sets negative, reads 1 then 2 and stops at 'a', so it
    // returns -12; "x7" returns 0.
    int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        if (value < (int64_t(1) << 40))
            value = value * 10 + (text[at] - u'0');
    return negative ? -value : value;
}

} // namespace

LMainMenu::LMainMenu(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LMainMenu::~LMainMenu() = default;

VQRESULT LMainMenu::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(u"Framework.MainMenu", &LControl::Create<LMainMenu>);
}

VQRESULT LMainMenu::SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater)
{
    if (m_mainMenuItemUpdater == updater)
        return S_FALSE;
    m_mainMenuItemUpdater = updater;
    return S_OK;
}

VQRESULT LMainMenu::InsertMenu(int32_t index, const RCPtr<LMenuDescriptor>& descriptor, const String& label)
{
    if (index < 0 || index > CountMenuControls() - m_staticMenuCount)
        return E_INVALIDARG;
    return InsertMenuBefore(GetMenuLabel(index), label, label, descriptor);
}

VQRESULT LMainMenu::InsertMenuBefore(const String& beforeName, const String& name, const String& text,
                                     const RCPtr<LMenuDescriptor>& descriptor)
{
    // Holds a reference to the bar while children are created and renamed.
    const RCPtr<LControl> self(this);
    int32_t position = CountMenuControls();
    if (!beforeName.IsEmpty()) {
        const int32_t before = FindMenuIndex(beforeName);
        if (before < 0)
            return E_INVALIDARG;
        // Converts the dynamic index to an index among all titles. With 2 skin titles, a match at
        // dynamic index 1 gives position 3.
        position = before + m_staticMenuCount;
    }
    if (const VQRESULT result = AddMenuControl(name); Failed(result))
        return result;
    std::vector<RCPtr<LComboMenu>> titles = GetTitles();
    // `AddMenuControl` has just appended one title, so position is below the size unless that
    // title is missing.
    if (position >= int32_t(titles.size()))
        return E_FAIL;

    // The new title is last, named already: the names and contents move up one title from the
    // position on, the controls stay. The names pass through unused ones first, so that no rename
    // meets a name another of these titles still holds.
    const size_t from = size_t(position);
    // Example with titles A B C and a new N inserted before B: the list becomes A B C N, names is
    // [N, B, C], and controls 1..3 end up named N, B, C.
    std::vector<String> names{name};
    for (size_t b = from + 1; b < titles.size(); ++b)
        names.push_back(titles[b - 1]->GetName());
    for (size_t b = from; b < titles.size(); ++b) {
        // Appends the suffix character until no child has that name, so the second pass can give
        // each title its final name without a clash.
        String unused = titles[b]->GetName() + String(u"\u0001");
        while (FindChild(unused))
            unused += String(u"\u0001");
        // A failed rename ends the insert with E_FAIL.
        if (Failed(m_children.RenameChild(RCPtr<LControl>(titles[b].Get()), unused)))
            return E_FAIL;
    }
    for (size_t b = from; b < titles.size(); ++b)
        if (Failed(m_children.RenameChild(RCPtr<LControl>(titles[b].Get()), names[b - from])))
            return E_FAIL;
    // Runs from the end downward, so each earlier title's menu and text are read before they are
    // overwritten. A title whose predecessor has no descriptor keeps its own.
    for (size_t b = titles.size() - 1; b > from; --b) {
        const RCPtr<LComboMenu>& later = titles[b];
        const RCPtr<LComboMenu>& earlier = titles[b - 1];
        if (const RCPtr<LMenuDescriptor> moved = GetMenuDescriptorOf(earlier))
            later->SetPopupMenuDescriptor(moved);
        later->SetText(earlier->GetText());
    }
    const RCPtr<LComboMenu>& title = titles[from];
    title->SetText(text);
    // A null descriptor leaves the title with the menu the shifting left on that control.
    if (descriptor)
        title->SetPopupMenuDescriptor(descriptor);
    // The dynamic index of the new title. Position 3 with 2 skin titles returns 1.
    return position - m_staticMenuCount;
}

VQRESULT LMainMenu::AddMenuControl(const String& name)
{
    // A name already used by any child, title or not, is refused.
    if (FindChild(name))
        return E_INVALIDARG;
    IApplicationServices* services = GetApplicationServices();
    LControlFactory* factory = services ? services->GetControlFactory() : nullptr;
    if (!m_templateDescriptor || !factory)
        return E_FAIL;
    const RCPtr<LControl> self(this);

    const RCPtr<LLayoutDescriptor>& source = m_templateDescriptor->GetLayout();
    // Clones the layout so the template's own placement is never changed by the repositioning
    // below.
    RCPtr<LLayoutDescriptor> layout = source ? source->Clone() : LLayoutDescriptor::Create();
    const std::vector<RCPtr<LComboMenu>> titles = GetTitles();
    // The first title after the skin's takes the template's place; each further one starts at the
    // right edge of the one before.
    const bool first = int32_t(titles.size()) == m_staticMenuCount && m_templateFound;
    if (!first && !titles.empty()) {
        LayoutPositionSpec position;
        LayoutSizeSpec size;
        // Rewrites axis 0 of the placement to refer to the last title by name, at relative offset
        // 1.0 with no absolute offset.
        layout->GetPlacement(0, position, size);
        position.anchor = 0;
        position.kind = ReferencePositionNamed;
        position.name = titles.back()->GetName();
        position.rel = 1.0f;
        position.abs = 0;
        layout->SetPlacement(0, position, size);
    }
    RCPtr<LControlDescriptor> clone;
    factory->CloneControlDescriptor(clone, m_templateDescriptor, layout, name);
    RCPtr<LControl> control;
    factory->CreateControl(control, clone, self);
    // Success is judged by whether a combo menu came back. A control of any other type is closed
    // and the call fails.
    const RCPtr<LComboMenu> title(dynamic_cast<LComboMenu*>(control.Get()));
    if (!title) {
        if (control)
            control->Close();
        return E_FAIL;
    }
    title->SetFocusRoot(true);
    // The popup gets the bar's own updater (LControl's), so its queries come back to
    // `GetMenuItemState`.
    SetPopupMenuItemUpdater(title, GetMenuItemUpdater());
    // Outside a root window no target is set; `RegisterRootWindowHandlers` sets it later.
    if (const RCPtr<LNotificationQueue> queue = GetRootQueue())
        title->SetPopupNotificationTarget(queue);
    return S_OK;
}

LMainMenu::String LMainMenu::GetMenuLabel(int32_t index)
{
    const std::vector<RCPtr<LComboMenu>> titles = GetTitles();
    // Widened to 64 bits so adding the static count cannot overflow for large indices.
    const int64_t at = int64_t(index) + m_staticMenuCount;
    if (index < 0 || at >= int64_t(titles.size()))
        return {};
    return titles[size_t(at)]->GetName();
}

int32_t LMainMenu::FindMenuIndex(const String& name)
{
    const int32_t index = FindMenuControlIndex(name);
    // A match among the skin's titles, or no match, gives -1.
    return index < m_staticMenuCount ? -1 : index - m_staticMenuCount;
}

int32_t LMainMenu::FindMenuControlIndex(const String& name)
{
    const std::vector<RCPtr<LComboMenu>> titles = GetTitles();
    // Searches from the end, so of two titles with the same name the later one wins.
    for (size_t i = titles.size(); i-- > 0;)
        if (titles[i]->GetName() == name)
            return int32_t(i);
    return -1;
}

int32_t LMainMenu::CountMenuControls()
{
    return int32_t(GetTitles().size());
}

RCPtr<LComboMenu> LMainMenu::GetMenuControlAt(int32_t index)
{
    const std::vector<RCPtr<LComboMenu>> titles = GetTitles();
    return index >= 0 && size_t(index) < titles.size() ? titles[size_t(index)] : RCPtr<LComboMenu>();
}

RCPtr<LPopupMenu> LMainMenu::GetPopupMenu(const RCPtr<LComboMenu>& title)
{
    return title ? title->GetPopupMenu() : RCPtr<LPopupMenu>();
}

RCPtr<LMenuDescriptor> LMainMenu::GetMenuDescriptorOf(const RCPtr<LComboMenu>& title)
{
    return title ? title->GetPopupMenuDescriptor() : RCPtr<LMenuDescriptor>();
}

void LMainMenu::SetPopupMenuItemUpdater(const RCPtr<LComboMenu>& title, const RCPtr<LMenuItemUpdater>& updater)
{
    if (title)
        title->SetPopupMenuItemUpdater(updater);
}

RCPtr<LControl> LMainMenu::GetFocusScope()
{
    // Focus goes back to the control that lost it when that control is a focus scope; otherwise
    // the parent's scope is used, or none at the root.
    if (m_focusReturnControl && m_focusReturnControl->IsFocusScope())
        return m_focusReturnControl;
    return m_parent ? m_parent->GetFocusScope() : RCPtr<LControl>();
}

void LMainMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& param)
{
    LControl::OnConditionsChanged(param);
    // Acts only on the transition into the focus bit, so focus moving within the bar keeps the
    // first recorded control.
    if (!param || !(param->currentConditions & BarContainsFocusBit) || (param->previousConditions & BarContainsFocusBit))
        return;
    // The focus came in from outside: the control that gave it up is where it goes back to.
    if (const RCPtr<LRootWindow>& window = GetRootWindow())
        m_focusReturnControl = window->GetPreviousFocusControl();
}

void LMainMenu::RegisterRootWindowHandlers()
{
    // Titles made before the bar was in a window get the queue now, and titles made later get it
    // in `AddMenuControl`.
    if (const RCPtr<LNotificationQueue> queue = GetRootQueue()) {
        for (const RCPtr<LComboMenu>& title : GetTitles())
            title->SetPopupNotificationTarget(queue);
    }
    LControl::RegisterRootWindowHandlers();
}

VQRESULT LMainMenu::GetMenuItemState(const RCPtr<LMenuDescriptor>& menu, int32_t index, const String& command,
                                     LMenuItemInfo& info)
{
    // S_FALSE without an updater; E_FAIL when the updater has lost its control.
    if (!m_mainMenuItemUpdater)
        return S_FALSE;
    const RCPtr<LControl>& control = m_mainMenuItemUpdater->GetControl();
    if (!control)
        return E_FAIL;
    // The bar's own updater would ask the bar again, without end.
    if (control.Get() == this)
        return S_FALSE;
    return m_mainMenuItemUpdater->GetMenuItemState(menu, index, command, info);
}

VQRESULT LMainMenu::CreateFromDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // The first creation, or a null descriptor, goes to the base class unchanged.
    if (!m_created || !descriptor)
        return LControl::CreateFromDescriptor(descriptor);
    const RCPtr<LControl> self(this);

    // A rebuild makes the skin's children again; the titles made from the string table come back
    // with their menus and texts.
    struct Remembered {
        RCPtr<LMenuDescriptor> menu;
        String text;
        String name;
    };
    std::vector<Remembered> remembered;
    const std::vector<RCPtr<LComboMenu>> titles = GetTitles();
    // Only dynamic titles are remembered and closed, so the base rebuild recreates just the skin's
    // children.
    for (size_t i = size_t(std::max(m_staticMenuCount, 0)); i < titles.size(); ++i) {
        remembered.push_back({GetMenuDescriptorOf(titles[i]), titles[i]->GetText(), titles[i]->GetName()});
        titles[i]->Close();
    }
    // Cleared so that `AddChildFromDescriptor` and `AdoptSkinTitles` take the template from the
    // new skin.
    m_templateDescriptor.Release();

    const VQRESULT result = LControl::CreateFromDescriptor(descriptor);
    AdoptSkinTitles();
    for (const Remembered& entry : remembered) {
        // A title whose name the new skin now uses is dropped. Otherwise the new title is the last
        // one, and it takes back its menu and text.
        if (Failed(AddMenuControl(entry.name)))
            continue;
        const RCPtr<LComboMenu> title = GetMenuControlAt(CountMenuControls() - 1);
        if (entry.menu)
            title->SetPopupMenuDescriptor(entry.menu);
        title->SetText(entry.text);
    }
    return result;
}

VQRESULT LMainMenu::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    // The bar itself never takes focus; its titles are focus roots.
    SetNotFocusable(true);
    AdoptSkinTitles();

    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return result;
    LStringTable::Entries entries;
    table->GetStringTableEntries(MenuLabelPrefix, entries);
    std::vector<String> labels;
    for (const auto& [id, text] : entries) {
        // "MENU_LABEL.2" yields "2" and index 2.
        const int64_t index = ParseLeadingInteger(id.View().substr(MenuLabelPrefix.size()));
        // A dense list: an index far out would make that many empty labels.
        if (index < 0 || index > MaxMenuLabelIndex)
            continue;
        // Gaps stay as empty labels. Entries 0 and 2 give three labels, the middle one empty.
        if (size_t(index) >= labels.size())
            labels.resize(size_t(index) + 1);
        labels[size_t(index)] = text;
    }
    RCPtrArray<LMenuDescriptor> menus;
    // Needs one context menu per label. A count mismatch, an empty label list or a failed menu
    // build adds no dynamic title at all.
    if (Failed(CreateContextMenu(menus)) || labels.empty() || menus.GetCount() != labels.size())
        return result;
    // Appended one by one: a label the bar refuses (repeated, or a second empty one) costs only its
    // own title.
    for (uint32_t i = 0; i < menus.GetCount(); ++i)
        InsertMenuBefore(String(), labels[i], labels[i], menus.GetAt(i));
    return result;
}

VQRESULT LMainMenu::AddChildFromDescriptor(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    if (child) {
        const VQRESULT result = LControl::AddChildFromDescriptor(child, descriptor);
        // With a real child, the first combo menu's descriptor becomes the template unless one is
        // set.
        if (!m_templateDescriptor && descriptor && dynamic_cast<LComboMenu*>(child.Get()))
            m_templateDescriptor = descriptor;
        return result;
    }
    // Without a child, only the descriptor named as the template title is kept, and the call
    // reports success.
    if (descriptor && descriptor->GetName() == String(TemplateTitleName))
        m_templateDescriptor = descriptor;
    return S_OK;
}

VQRESULT LMainMenu::ReleaseCyclicReferences()
{
    // Every popup holds the bar's updater, and the updater holds the bar.
    for (const RCPtr<LComboMenu>& title : GetTitles())
        SetPopupMenuItemUpdater(title, RCPtr<LMenuItemUpdater>());
    m_mainMenuItemUpdater.Release();
    m_focusReturnControl.Release();
    return LControl::ReleaseCyclicReferences();
}

void LMainMenu::AdoptSkinTitles()
{
    // Recounted on every call, since a rebuild changes the skin's titles.
    m_staticMenuCount = 0;
    const std::vector<RCPtr<LComboMenu>> titles = GetTitles();
    // Walks from the last title. The fallback template is therefore the last skin title, but a
    // template title found anywhere replaces it unconditionally.
    for (size_t i = titles.size(); i-- > 0;) {
        const RCPtr<LComboMenu>& title = titles[i];
        if (title->GetName() == String(TemplateTitleName)) {
            m_templateDescriptor = title->GetControlDescriptor();
            // The template title is closed and not counted among the static titles.
            title->Close();
            m_templateFound = true;
            continue;
        }
        title->SetFocusRoot(true);
        SetPopupMenuItemUpdater(title, GetMenuItemUpdater());
        ++m_staticMenuCount;
        if (!m_templateDescriptor)
            m_templateDescriptor = title->GetControlDescriptor();
    }
}

RCPtr<LNotificationQueue> LMainMenu::GetRootQueue() const
{
    const RCPtr<LRootWindow>& window = GetRootWindow();
    // The root window serves as the notification queue.
    return window ? RCPtr<LNotificationQueue>(window.Get()) : RCPtr<LNotificationQueue>();
}

std::vector<RCPtr<LComboMenu>> LMainMenu::GetTitles()
{
    std::vector<RCPtr<LComboMenu>> titles;
    // Rebuilt from the child list on each call; children that are not combo menus are skipped, so
    // indices count titles only.
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        if (auto* title = dynamic_cast<LComboMenu*>(m_children.GetAt(i, ChildControlList::OrderInsertion).Get()))
            titles.emplace_back(title);
    return titles;
}

} // namespace VQ
