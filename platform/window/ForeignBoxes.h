// The boxes another process shows over the program's windows (a dialog tool's), which a window's
// BringForward brings forward after the window itself. Loop thread only.
#pragma once

#include <cstdint>

namespace VQ::Platform {

class IForeignBox {
public:
    // The id of the window the box blocks; 0 when it blocks every window.
    virtual uint32_t BlockedWindowId() const = 0;
    // Restores the box, raises it above the program's windows and gives it the keyboard focus; false
    // while it shows no window yet.
    virtual bool BringForward() = 0;

protected:
    ~IForeignBox() = default;
};

// The box is up from Add until Remove.
void AddForeignBox(IForeignBox* box);
void RemoveForeignBox(IForeignBox* box);
// The box opened last over the window of that id, else the one opened last that blocks every window;
// null when there is neither.
IForeignBox* FindForeignBox(uint32_t windowId);

} // namespace VQ::Platform
