// What a control asks of the popup menu it creates as a child from the skin's "contextMenu"
// descriptor: the menu to offer, and to open at the pointer. An item chosen reaches the owning control
// as a notification named by the item's command, without a sender.
#pragma once

#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/Result.h"

namespace VQ {

class IPopupMenuControl {
public:
    // E_INVALIDARG for an empty menu; otherwise builds the items from a copy of the menu.
    virtual VQRESULT SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu) = 0;
    // Places the popup at the pointer, inside its window's client area, and shows it.
    virtual VQRESULT ShowAtPointer() = 0;
    // Shown, with a width and a height.
    virtual bool IsOpen() = 0;
    // Closes the popup with every menu opened from it and above it, and removes a context menu.
    virtual VQRESULT Dismiss() = 0;

protected:
    ~IPopupMenuControl() = default;
};

} // namespace VQ
