// The desktop's user-interface font, which the skins start from.
#pragma once

#include <cstdint>
#include <string>

namespace VQ::Platform {

struct UIFontDescription {
    // UTF-8 family name.
    std::string name;
    // Points.
    float size = 0;
    // 1 bold, 2 italic, 4 underline, 8 strike-out.
    uint32_t style = 0;
};

// False, leaving the description empty, when the system names no font.
bool GetUIFontDescription(UIFontDescription& description);

} // namespace VQ::Platform
