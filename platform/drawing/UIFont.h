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

// The family fontconfig chooses for "sans-serif", at 9 points, regular. False, with the description
// emptied, when fontconfig chooses no font.
bool GetUIFontDescription(UIFontDescription& description);

} // namespace VQ::Platform
