#include "platform/drawing/UIFont.h"

#include "platform/drawing/FontFace.h"

#include <string>
#include <utility>

namespace VQ::Platform {

namespace {

// The size desktops commonly give their interface text; fontconfig names no size of its own for it.
constexpr float UIFontPoints = 9.0f;

} // namespace

bool GetUIFontDescription(UIFontDescription& description)
{
    description = {};
    std::string family = GetSystemFontFamily();
    if (family.empty())
        return false;
    description.name = std::move(family);
    description.size = UIFontPoints;
    return true;
}

} // namespace VQ::Platform
