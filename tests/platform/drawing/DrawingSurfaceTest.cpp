// Shapes on a drawing surface checked pixel by pixel: blending, clips and translations, the
// one-pixel outline, raw pixel replacement at the surface's edges, lines and paths.
#include "platform/drawing/DrawingSurface.h"

#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

namespace VQ::Platform::test {
namespace {

using Quality = DrawingSurface::Quality;

// Opaque colours with alpha in the top byte, as the blend cases below bear out.
constexpr uint32_t Red = 0xFFFF0000;
constexpr uint32_t Blue = 0xFF0000FF;

TEST(DrawingSurfaceTest, StartsTransparentAndMakesSizesBelowOneIntoOne)
{
    // MakeSurface picks fast quality, and a new surface reads as transparent everywhere.
    auto surface = MakeSurface(7, 5);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetWidth(), 7);
    EXPECT_EQ(surface->GetHeight(), 5);
    EXPECT_TRUE(ChangedPixels(*surface).empty());
    const PixelView view = surface->GetPixels();
    EXPECT_EQ(view.width, 7);
    // Rows may be padded, so the stride is only bounded below by four bytes per pixel.
    EXPECT_GE(view.stride, 7 * 4);

    // Sizes below one are raised to one rather than refused.
    auto empty = DrawingSurface::Create(0, -3);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetWidth(), 1);
    EXPECT_EQ(empty->GetHeight(), 1);
    // Column 1 lies outside a 1-pixel-wide surface, and reads there give 0.
    EXPECT_EQ(empty->GetPixel(1, 0), 0u) << "outside the surface";
}

// A colour filled over the whole 4-by-4 surface, one filled over its centre, and the straight
// colour expected where they overlap.
struct BlendCase {
    const char* name;
    uint32_t below;
    uint32_t above;
    uint32_t expected;
};

// Lets gtest print the case's name instead of its raw bytes.
void PrintTo(const BlendCase& blendCase, std::ostream* out) { *out << blendCase.name; }

class FillRectBlendTest : public testing::TestWithParam<BlendCase> {};

TEST_P(FillRectBlendTest, CompositesSourceOverWithinOneStep)
{
    // Source over, traced for QuarterGreyOverHalfWhite: alpha 64 + 128 * 191 / 255 ≈ 160 (0xA0);
    // premultiplied white 128 scaled by 191 / 255 gives about 96, and 96 * 255 / 160 ≈ 153 (0x99)
    // once un-premultiplied.
    const BlendCase& blendCase = GetParam();
    auto surface = MakeSurface(4, 4, Quality::Default);
    surface->FillRect(0, 0, 4, 4, blendCase.below);
    surface->FillRect(1, 1, 2, 2, blendCase.above);
    EXPECT_TRUE(NearColour(surface->GetPixel(1, 1), blendCase.expected))
        << std::hex << surface->GetPixel(1, 1) << " for " << blendCase.expected;
    // Pixel (0, 0) lies outside the centre fill and must read back exactly.
    EXPECT_EQ(surface->GetPixel(0, 0), blendCase.below);
}

INSTANTIATE_TEST_SUITE_P(Colours, FillRectBlendTest,
                         testing::Values(BlendCase{"HalfRedOverOpaqueBlue", Blue, 0x80FF0000, 0xFF80007F},
                                         BlendCase{"HalfRedOverTransparent", 0, 0x80FF0000, 0x80FF0000},
                                         BlendCase{"QuarterGreyOverHalfWhite", 0x80FFFFFF, 0x40000000, 0xA0999999},
                                         BlendCase{"OpaqueReplaces", Blue, 0xFF123456, 0xFF123456},
                                         BlendCase{"TransparentChangesNothing", Blue, 0x00FF0000, Blue}),
                         [](const auto& info) { return info.param.name; });

class QualityTest : public testing::TestWithParam<Quality> {};

TEST_P(QualityTest, FillRectCoversExactlyItsPixels)
{
    auto surface = MakeSurface(20, 20, GetParam());
    // Whole-pixel edges are fully covered even where the default quality antialiases.
    surface->FillRect(3, 4, 5, 6, Red);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(3, 4, 5, 6));
}

TEST_P(QualityTest, OnePixelFrameIsARingOfWidthPlusOneByHeightPlusOne)
{
    auto surface = MakeSurface(20, 20, GetParam());
    // A one-pixel frame of 5 by 4 at (2, 3) covers columns 2 to 7 and rows 3 to 7, that is 6 by 5,
    // leaving the 4-by-3 inside at (3, 4) empty.
    surface->FrameRect(2, 3, 5, 4, Red, 1);
    PixelSet ring = RectPixels(2, 3, 6, 5);
    for (const auto& inner : RectPixels(3, 4, 4, 3))
        ring.erase(inner);
    EXPECT_EQ(ChangedPixels(*surface), ring);
    // Each ring pixel is fully covered, with no partial coverage in either quality.
    for (const auto& [x, y] : ring)
        EXPECT_EQ(surface->GetPixel(x, y), Red) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(BothQualities, QualityTest, testing::Values(Quality::Fast, Quality::Default),
                         [](const auto& info) { return info.param == Quality::Fast ? "Fast" : "Default"; });

TEST(DrawingSurfaceTest, FillRectLeavesPixelsOutsideTheClipUntouched)
{
    auto surface = MakeSurface();
    surface->SetClipRect(5, 6, 4, 3);
    // A fill over the whole surface changes only the clip's 4-by-3 rectangle.
    surface->FillRect(0, 0, 40, 30, Red);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(5, 6, 4, 3));

    // After ResetClip, a fill outside the old clip shows again.
    surface->ResetClip();
    surface->FillRect(30, 20, 2, 2, Blue);
    EXPECT_EQ(surface->GetPixel(31, 21), Blue);
}

// Drawing under a clip of whole-pixel rectangles gives inside them the pixels of the same drawing
// without a clip and leaves the rest untouched, whether a fill is cut to a single rectangle by the
// surface itself or the clip is set on the drawing system for the drawing that follows it.
TEST(DrawingSurfaceTest, ClipRectsGiveTheUnclippedPixelsInsideThemAndNothingOutside)
{
    // Each case gives the clip as whole-pixel rectangles, the translation used by the translated
    // parts of the drawing, and the quality.
    struct Case {
        const char* name;
        std::vector<DrawingRect> clip;
        double translationX;
        double translationY;
        Quality quality;
    };
    const Case cases[] = {
        {"one rectangle", {{5, 6, 20, 10}}, 3, 2, Quality::Fast},
        {"one rectangle, a translation with a fraction", {{5, 6, 20, 10}}, 2.5, 1, Quality::Fast},
        {"one rectangle, default quality", {{5, 6, 20, 10}}, 3, 2, Quality::Default},
        {"two rectangles", {{5, 6, 8, 10}, {20, 3, 10, 20}}, 3, 2, Quality::Fast},
        {"one rectangle beyond the surface", {{-50, -50, 500, 500}}, -4, 0, Quality::Fast},
        {"an empty rectangle", {{7, 7, 0, 5}}, 0, 0, Quality::Fast},
    };
    // The drawing mixes blended fills, an antialiased line, a path, and opaque and fully
    // transparent fills, switching the translation on and off between them so that both coordinate
    // systems meet the clip.
    const auto draw = [](DrawingSurface& surface, double x, double y) {
        surface.SetTranslation(x, y);
        surface.FillRect(0, 0, 30, 20, 0x80FF0000);
        surface.DrawLine({0, 0}, {35, 25}, Blue, 1);
        surface.FillRect(4, 4, 6, 30, 0xC000FF00);
        surface.SetTranslation(0, 0);
        surface.FillRect(-10, 8, 60, 2, Red);
        surface.FillPath(
            [] {
                DrawingPath path;
                const DrawingPoint points[] = {{2, 2}, {38, 4}, {20, 28}};
                path.AddPolygon(points, 3);
                return path;
            }(),
            0x600000FF);
        surface.FillRect(1, 1, 38, 28, 0x20FFFFFF);
        // Opaque and transparent fills over what is there, at a translation again.
        surface.SetTranslation(x, y);
        surface.FillRect(6, 3, 9, 7, 0xFF3060C0);
        surface.FillRect(2, 2, 30, 20, 0x00FFFFFF);
        surface.SetTranslation(0, 0);
    };
    for (const Case& c : cases) {
        auto clipped = MakeSurface(40, 30, c.quality);
        auto free = MakeSurface(40, 30, c.quality);
        // Only one of two otherwise identical surfaces gets the clip, so the free one supplies the
        // expected pixels inside it.
        clipped->SetClipRects(c.clip.data(), c.clip.size());
        draw(*clipped, c.translationX, c.translationY);
        draw(*free, c.translationX, c.translationY);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                // A pixel is inside when any clip rectangle holds it; the empty rectangle holds
                // none, so that case expects an untouched surface.
                bool inside = false;
                for (const DrawingRect& r : c.clip)
                    inside = inside || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
                // Antialiased edges meeting the clip may round by one step either way.
                const uint32_t expected = inside ? free->GetPixel(x, y) : 0u;
                const uint32_t actual = clipped->GetPixel(x, y);
                // Fast quality must match exactly, and the default quality within one step per
                // channel; counting instead of asserting reports how many pixels were wrong.
                wrong += c.quality == Quality::Fast ? actual != expected : !NearColour(actual, expected);
            }
        EXPECT_EQ(0, wrong) << c.name;
    }
}

TEST(DrawingSurfaceTest, ClipStaysOnTheSurfaceWhenTheTranslationChanges)
{
    auto surface = MakeSurface();
    surface->SetClipRect(10, 10, 10, 10);
    surface->SetTranslation(5, 5);
    // The fill moves to surface 5..16 while the clip stays where it was set at 10..19, so 10..16
    // is left: 7 by 7.
    surface->FillRect(0, 0, 12, 12, Red);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(10, 10, 7, 7)) << "translated fill (5..16) cut by the clip (10..19)";
}

TEST(DrawingSurfaceTest, ClipIsTakenInTheTranslationInForceAndTranslationsReplaceEachOther)
{
    auto surface = MakeSurface();
    surface->SetTranslation(100, 100);
    // The second translation replaces the first rather than adding to it.
    surface->SetTranslation(5, 4);
    // This clip is taken at translation (5, 4), so it covers surface (5, 4, 10, 8), and the fill
    // from the translated origin is cut to that.
    surface->SetClipRect(0, 0, 10, 8);
    surface->FillRect(-5, -4, 100, 100, Red);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(5, 4, 10, 8));
}

TEST(DrawingSurfaceTest, NonFiniteTranslationIsIgnoredAndDrawingGoesOn)
{
    auto surface = MakeSurface();
    surface->SetTranslation(2, 3);
    // Infinity leaves the earlier translation (2, 3) in place, and the NaN clip sets no clip at
    // all, so the fill lands at (2, 3) unclipped.
    surface->SetTranslation(std::numeric_limits<double>::infinity(), 0);
    surface->SetClipRect(std::numeric_limits<double>::quiet_NaN(), 0, 5, 5);
    surface->FillRect(0, 0, 2, 2, Red);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(2, 3, 2, 2));
}

// A rectangle given to ReplacePixels on an 8-by-6 surface, and the pixels expected to change.
struct ReplaceCase {
    const char* name;
    int32_t x, y, width, height;
    PixelSet expected;
};

void PrintTo(const ReplaceCase& replaceCase, std::ostream* out) { *out << replaceCase.name; }

class ReplacePixelsTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacePixelsTest, WritesOnlyThePartInsideTheSurface)
{
    const ReplaceCase& replaceCase = GetParam();
    auto surface = MakeSurface(8, 6);
    surface->ReplacePixels(replaceCase.x, replaceCase.y, replaceCase.width, replaceCase.height, Red);
    EXPECT_EQ(ChangedPixels(*surface), replaceCase.expected);
}

// EdgesThatOverflow starts beyond the surface, so nothing changes although x + width overflows;
// SizesThatOverflow keeps the rest of the surface from (2, 3), that is 6 by 3; MostNegative ends
// at INT32_MIN + INT32_MAX = -1, before column 0.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ReplacePixelsTest,
    testing::Values(ReplaceCase{"Inside", 2, 1, 3, 2, RectPixels(2, 1, 3, 2)},
                    ReplaceCase{"OverTheTopLeft", -3, -2, 5, 4, RectPixels(0, 0, 2, 2)},
                    ReplaceCase{"OverTheBottomRight", 6, 4, 10, 10, RectPixels(6, 4, 2, 2)},
                    ReplaceCase{"WiderThanTheSurface", -100, 2, 1000, 1, RectPixels(0, 2, 8, 1)},
                    ReplaceCase{"EntirelyRight", 8, 0, 4, 4, {}},
                    ReplaceCase{"EntirelyAbove", 0, -5, 4, 5, {}},
                    ReplaceCase{"NegativeSize", 4, 4, -3, -3, {}},
                    ReplaceCase{"EdgesThatOverflow", INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX, {}},
                    ReplaceCase{"SizesThatOverflow", 2, 3, INT32_MAX, INT32_MAX, RectPixels(2, 3, 6, 3)},
                    ReplaceCase{"MostNegative", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {}}),
    [](const auto& info) { return info.param.name; });

TEST(DrawingSurfaceTest, ReplacePixelsIgnoresTranslationClipAndBlending)
{
    auto surface = MakeSurface(8, 6);
    surface->FillRect(0, 0, 8, 6, Blue);
    surface->SetTranslation(3, 3);
    surface->SetClipRect(0, 0, 1, 1);
    // Translation (3, 3) and clip (0, 0, 1, 1) are both ignored: the half-transparent red lands at
    // (1, 1) and replaces the blue instead of blending over it.
    surface->ReplacePixels(1, 1, 2, 2, 0x80FF0000);
    // With blue as the background, only the replaced pixels count as changed.
    EXPECT_EQ(ChangedPixels(*surface, Blue), RectPixels(1, 1, 2, 2));
    const PixelView view = surface->GetPixels();
    // Steps one row down by the stride in bytes, so index 1 of that row is pixel (1, 1) as stored.
    const auto* row = reinterpret_cast<const uint8_t*>(view.pixels) + view.stride;
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[1], 0x80800000u) << "premultiplied, nothing of the blue below";

    // Drawing afterwards sees the replaced pixels.
    surface->SetTranslation(0, 0);
    surface->ResetClip();
    surface->FillRect(1, 1, 1, 1, 0x80FF0000);
    // Half red over the stored half red: alpha 128 + 128 * 127 / 255 ≈ 192 (0xC0), and red stays
    // full.
    EXPECT_TRUE(NearColour(surface->GetPixel(1, 1), 0xC0FF0000)) << std::hex << surface->GetPixel(1, 1);
}

TEST(DrawingSurfaceTest, ClearMakesEverythingTransparentAndDropsTranslationAndClip)
{
    auto surface = MakeSurface(10, 10);
    surface->FillRect(0, 0, 10, 10, Red);
    surface->SetTranslation(4, 4);
    surface->SetClipRect(0, 0, 2, 2);
    surface->Clear();
    EXPECT_TRUE(ChangedPixels(*surface).empty());
    // Clear also dropped the translation and the clip, so this fill covers the whole surface from
    // its origin.
    surface->FillRect(0, 0, 10, 10, Blue);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(0, 0, 10, 10));
}

TEST(DrawingSurfaceTest, OnePixelLinesCoverOneRowOrColumnBetweenTheirEnds)
{
    auto surface = MakeSurface(20, 20);
    // From (2, 5) to (12, 5) covers columns 2 to 11, ten pixels with the end point excluded; the
    // vertical line likewise covers rows 3 to 8.
    surface->DrawLine({2, 5}, {12, 5}, Red, 1);
    surface->DrawLine({15, 3}, {15, 9}, Red, 1);
    const PixelSet changed = ChangedPixels(*surface);
    PixelSet expected = RectPixels(2, 5, 10, 1);
    for (const auto& pixel : RectPixels(15, 3, 1, 6))
        expected.insert(pixel);
    EXPECT_EQ(changed, expected);
}

TEST(DrawingSurfaceTest, LinesFollowTheTranslation)
{
    auto surface = MakeSurface(20, 20);
    surface->SetTranslation(3, 4);
    // Translated by (3, 4), the five pixels are columns 3 to 7 of row 4.
    surface->DrawLine({0, 0}, {5, 0}, Red, 1);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(3, 4, 5, 1));
}

// Four corners, each side size long, visited in one direction around the square.
DrawingPath Square(float left, float top, float size)
{
    const DrawingPoint points[] = {{left, top}, {left + size, top}, {left + size, top + size}, {left, top + size}};
    DrawingPath path;
    path.AddPolygon(points, 4);
    return path;
}

TEST(DrawingSurfaceTest, FillPathCoversTheInsideOfAPolygonOnly)
{
    auto surface = MakeSurface(30, 30);
    const DrawingPoint triangle[] = {{2, 2}, {26, 2}, {2, 26}};
    DrawingPath path;
    path.AddPolygon(triangle, 3);
    surface->FillPath(path, Red);
    // Points well inside the triangle.
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{3, 3}, {20, 4}, {4, 20}, {10, 10}})
        EXPECT_EQ(surface->GetPixel(x, y), Red) << x << "," << y;
    // (20, 20) lies beyond the edge from (26, 2) to (2, 26), where x + y = 28, and (27, 2) lies
    // past the right corner.
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 10}, {20, 20}, {27, 2}, {2, 28}})
        EXPECT_EQ(surface->GetPixel(x, y), 0u) << x << "," << y;
}

TEST(DrawingSurfaceTest, FillPathLeavesAHoleWhereFiguresOverlapEvenly)
{
    auto surface = MakeSurface(30, 30);
    DrawingPath path = Square(2, 2, 20);
    const DrawingPoint inner[] = {{8, 8}, {16, 8}, {16, 16}, {8, 16}};
    // The inner square runs in the same direction as the outer one, so a nonzero-winding fill
    // would have filled the centre; the hole shows that crossings are counted even-odd.
    path.AddPolygon(inner, 4);
    surface->FillPath(path, Red);
    EXPECT_EQ(surface->GetPixel(4, 12), Red);
    EXPECT_EQ(surface->GetPixel(12, 4), Red);
    EXPECT_EQ(surface->GetPixel(12, 12), 0u) << "inside both figures";
    EXPECT_EQ(surface->GetPixel(9, 9), 0u);
}

TEST(DrawingSurfaceTest, FastQualityDrawsDiagonalEdgesWithoutPartialPixels)
{
    const DrawingPoint triangle[] = {{1, 1}, {28, 5}, {6, 27}};
    DrawingPath path;
    path.AddPolygon(triangle, 3);
    int partial[2] = {0, 0};
    for (Quality quality : {Quality::Fast, Quality::Default}) {
        auto surface = MakeSurface(30, 30, quality);
        surface->FillPath(path, Red);
        for (const auto& [x, y] : ChangedPixels(*surface))
            partial[quality == Quality::Default] += (surface->GetPixel(x, y) >> 24) != 0xFF;
    }
    EXPECT_EQ(partial[0], 0);
    EXPECT_GT(partial[1], 0) << "the default quality antialiases";
}

TEST(DrawingSurfaceTest, StrokePathScalesThePointsButNotThePen)
{
    auto surface = MakeSurface(30, 30);
    DrawingPath path;
    path.AddLine({1, 2}, {10, 2});
    // Scales x by 2 and y by 4, so the line runs from (2, 8) to (20, 8), 18 pixels, while the pen
    // stays 1 pixel wide.
    surface->StrokePath(path, Red, 1, 2, 4);
    EXPECT_EQ(ChangedPixels(*surface), RectPixels(2, 8, 18, 1));
}

TEST(DrawingSurfaceTest, PathLinesJoinTheOpenFigureUntilANewFigureStarts)
{
    auto surface = MakeSurface(30, 30);
    DrawingPath path;
    EXPECT_TRUE(path.IsEmpty());
    path.AddLine({2, 2}, {10, 2});
    // The figure is still open, so (10, 2) is joined to the new start (10, 10).
    path.AddLine({10, 10}, {2, 10});
    // Closing draws back from (2, 10) to the figure's start (2, 2).
    path.CloseFigure();
    // A new figure starts here, so no join runs into (20, 2).
    path.StartFigure();
    path.AddLine({20, 2}, {20, 10});
    EXPECT_FALSE(path.IsEmpty());
    surface->StrokePath(path, Red, 1);
    EXPECT_EQ(surface->GetPixel(10, 6), Red) << "joined from (10,2) to (10,10)";
    EXPECT_EQ(surface->GetPixel(2, 6), Red) << "closed back to (2,2)";
    EXPECT_EQ(surface->GetPixel(15, 2), 0u) << "no join into the new figure";
    EXPECT_EQ(surface->GetPixel(20, 6), Red);
}

TEST(DrawingSurfaceTest, ZeroScaleDrawsNothingAndLeavesTheSurfaceUsable)
{
    auto surface = MakeSurface(20, 20);
    // A zero scale collapses each path to nothing, so the red square must not appear, yet later
    // drawing still works.
    surface->FillPath(Square(2, 2, 10), Red, 0, 0);
    surface->StrokePath(Square(2, 2, 10), Red, 1, 0, 1);
    surface->FillRect(15, 15, 2, 2, Blue);
    EXPECT_EQ(surface->GetPixel(15, 15), Blue);
    EXPECT_EQ(surface->GetPixel(5, 5), 0u);
}

} // namespace
} // namespace VQ::Platform::test
