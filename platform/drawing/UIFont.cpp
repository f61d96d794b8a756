#include "platform/drawing/UIFont.h"

namespace VQ::Platform {

bool GetUIFontDescription(UIFontDescription& description)
{
    description = {"Sans", 9.0f, 0};
    return true;
}

} // namespace VQ::Platform
