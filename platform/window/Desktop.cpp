#include "platform/window/Desktop.h"

namespace VQ::Platform {

WindowRect GetWorkArea()
{
    return {};
}

bool GetKeyState(uint32_t, bool& pressed, bool& toggled)
{
    pressed = toggled = false;
    return false;
}

int32_t ShowCursor(bool show)
{
    return show ? 0 : -1;
}

bool SetCursorPos(int32_t, int32_t)
{
    return false;
}

} // namespace VQ::Platform
