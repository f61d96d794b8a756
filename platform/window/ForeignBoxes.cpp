#include "platform/window/ForeignBoxes.h"

#include <algorithm>
#include <vector>

namespace VQ::Platform {

namespace {

// In the order the boxes opened; a few at most, since each one holds its loop. Never destroyed, as the
// process's other registries.
std::vector<IForeignBox*>& Boxes()
{
    static auto* const boxes = new std::vector<IForeignBox*>;
    return *boxes;
}

} // namespace

void AddForeignBox(IForeignBox* box)
{
    Boxes().push_back(box);
}

void RemoveForeignBox(IForeignBox* box)
{
    std::vector<IForeignBox*>& boxes = Boxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
}

IForeignBox* FindForeignBox(uint32_t windowId)
{
    const std::vector<IForeignBox*>& boxes = Boxes();
    IForeignBox* everyWindow = nullptr;
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
        if (windowId != 0 && (*box)->BlockedWindowId() == windowId)
            return *box;
        if (!everyWindow && (*box)->BlockedWindowId() == 0)
            everyWindow = *box;
    }
    return everyWindow;
}

} // namespace VQ::Platform
