// The tree view's row and its indentation.
#include "vqframework/controls/TreeViewItem.h"

#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/LayoutDescriptor.h"
#include "vqframework/controls/Button.h"

namespace VQ {

LTreeViewItem::LTreeViewItem(const RCPtr<LControl>& parent, const String& name) : LCheckedListBoxItem(parent, name) {}

LTreeViewItem::~LTreeViewItem() = default;

VQRESULT LTreeViewItem::RegisterCreateFunctions(LControlFactory& factory)
{
    return factory.RegisterControlCreateFunction(String(u"Framework.TreeViewItem"), &LControl::Create<LTreeViewItem>);
}

void LTreeViewItem::SetIndentLevel(uint32_t level)
{
    const RCPtr<LButton> box = GetCheckBox();
    if (!box || !m_layout)
        return;
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    if (m_layout->GetPlacement(0, position, size) != S_OK)
        return;
    const double indent = double(level) * box->GetRect().width;
    // Rows are bound again on every scroll step: an unchanged indent must not lay the row out again.
    if (position.abs == indent)
        return;
    position.abs = indent;
    SetPlacement(0, position, size);
}

} // namespace VQ
