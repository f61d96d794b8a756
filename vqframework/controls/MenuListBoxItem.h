// A popup menu's row: a checked row whose looks the popup always accepts.
#pragma once

#include "vqframework/controls/CheckedListBoxItem.h"

namespace VQ {

class LMenuListBoxItem : public LCheckedListBoxItem {
public:
    LMenuListBoxItem(const RCPtr<LControl>& parent, const String& name);
    ~LMenuListBoxItem() override;

    // Registers "Framework.MenuItem"; 0.
    static VQRESULT RegisterCreateFunctions(LControlFactory& factory);

    // True whatever the base reports.
    bool ShowLook(int32_t index, bool flag) override;
};

} // namespace VQ
