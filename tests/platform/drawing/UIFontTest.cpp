// The user-interface font: the desktop's sans-serif family at 9 points, regular.
#include "platform/drawing/FontFace.h"
#include "platform/drawing/UIFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace VQ::Platform::test {
namespace {

TEST(UIFontTest, IsTheSansSerifFamilyAtNinePointsRegular)
{
    UIFontDescription font{"left over", 20.0f, 3};
    ASSERT_TRUE(GetUIFontDescription(font));
    EXPECT_FALSE(font.name.empty());
    EXPECT_EQ(GetSystemFontFamily(), font.name);
    EXPECT_FLOAT_EQ(9.0f, font.size);
    EXPECT_EQ(0u, font.style);
    // A family that the drawing layer finds again by its name.
    const std::shared_ptr<const FontFace> face = FontFace::Find(font.name, 0);
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(font.name, face->GetFamily());
}

} // namespace
} // namespace VQ::Platform::test
