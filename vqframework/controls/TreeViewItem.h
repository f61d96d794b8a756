// The tree view's row: a checked row whose "checkBox" button is the expand and collapse switch, and
// which moves right by one switch width per level of depth.
#pragma once

#include "vqframework/controls/CheckedListBoxItem.h"

#include <cstdint>

namespace VQ {

class LTreeViewItem : public LCheckedListBoxItem {
public:
    LTreeViewItem(const RCPtr<LControl>& parent, const String& name);
    ~LTreeViewItem() override;

    // Registers "Framework.TreeViewItem"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // Places the row level × the switch's current width from its reference, keeping the rest of its
    // horizontal placement; a row without a switch keeps its place.
    void SetIndentLevel(uint32_t level);
};

} // namespace VQ
