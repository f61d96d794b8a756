// Bitmaps through the Cairo-drawn back end: unscaled stretch, tile and centre results pixel-exact,
// the errors, and the cache of pre-scaled bitmaps with its purge on the application clock and its
// letting go of the bitmaps nothing else holds.
#include "GDIRendererTestSupport.h"

#include "tests/vqframework/renderer/BitmapPattern.h"
#include "vqframework/graphics/Colorizer.h"
#include "vqframework/objectbase/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace VQ {
namespace {

using ::testing::MatchesRegex;
using GDIRendererBitmaps = GDIRendererTest;

using test::Pattern;
using test::PatternBitmap;

// One table row: a factory that builds a fresh bitmap each time, where and how it is drawn, and
// the expected colour given in coordinates relative to the destination.
struct BitmapCase {
    const char* name;
    std::function<RCPtr<LBitmap>()> make;
    RectT<int32_t> destination;
    ResizeType type;
    // The colour at (dx, dy) of the destination; 0 where nothing is drawn.
    std::function<uint32_t(int32_t, int32_t)> expected;
};

TEST_F(GDIRendererBitmaps, UnscaledResultsArePixelExact)
{
    const auto ten = [] { return PatternBitmap(10, 10); };
    const auto same = [](int32_t dx, int32_t dy) { return Pattern(dx, dy); };
    // Tiling wraps every 10 pixels, so dx = 23 shows Pattern(3, ...); a 25-wide tile draws columns
    // 0-9, 10-19 and a 5-pixel cut at 20-24.
    const auto tiled = [](int32_t dx, int32_t dy) { return Pattern(dx % 10, dy % 10); };
    // Centring a 10 x 10 bitmap in 6 x 4 starts reading it at ((10-6)/2, (10-4)/2) = (2, 3); the
    // sub-bitmap at 7,7 of size 5 x 5 overlaps its root in 3 x 3 pixels and is transparent
    // elsewhere; the one at 8,0 of width 4 overlaps only root columns 8 and 9, hence dx % 4 < 2.
    const BitmapCase cases[] = {
        {"stretch at the same size", ten, {5, 5, 10, 10}, ResizeStretch, same},
        {"tile at the same size draws it once", ten, {5, 5, 10, 10}, ResizeTile, same},
        {"centre at the same size", ten, {5, 5, 10, 10}, ResizeCenter, same},
        {"tile into 25 x 10: three columns, the last cut", ten, {2, 3, 25, 10}, ResizeTile, tiled},
        {"tile into 30 x 10: the texture path", ten, {2, 3, 30, 10}, ResizeTile, tiled},
        {"tile into 10 x 30: the texture path", ten, {0, 0, 10, 30}, ResizeTile, tiled},
        {"tile into 25 x 25", ten, {0, 0, 25, 25}, ResizeTile, tiled},
        {"centre of a larger source", ten, {4, 4, 6, 4}, ResizeCenter,
         [](int32_t dx, int32_t dy) { return Pattern(dx + 2, dy + 3); }},
        {"centre of a smaller source", ten, {4, 4, 14, 12}, ResizeCenter,
         [](int32_t dx, int32_t dy) {
             // Centred in 14 x 12, the 10 x 10 bitmap starts at ((14-10)/2, (12-10)/2) = (2, 1).
             return dx >= 2 && dx < 12 && dy >= 1 && dy < 11 ? Pattern(dx - 2, dy - 1) : 0u;
         }},
        {"sub-bitmap", [] { return PatternBitmap(10, 10)->CreateSubBitmap(2, 3, 5, 4); }, {1, 1, 5, 4},
         ResizeStretch, [](int32_t dx, int32_t dy) { return Pattern(dx + 2, dy + 3); }},
        {"sub-bitmap tiled", [] { return PatternBitmap(10, 10)->CreateSubBitmap(2, 3, 5, 4); }, {0, 0, 12, 4},
         ResizeTile, [](int32_t dx, int32_t dy) { return Pattern(dx % 5 + 2, dy + 3); }},
        {"copy of a sub-bitmap", [] { return PatternBitmap(10, 10)->CreateSubBitmap(2, 3, 5, 4)->Copy(); },
         {1, 1, 5, 4}, ResizeStretch, [](int32_t dx, int32_t dy) { return Pattern(dx + 2, dy + 3); }},
        {"sub-bitmap partly outside its root", [] { return PatternBitmap(10, 10)->CreateSubBitmap(7, 7, 5, 5); },
         {0, 0, 5, 5}, ResizeStretch,
         [](int32_t dx, int32_t dy) { return dx < 3 && dy < 3 ? Pattern(dx + 7, dy + 7) : 0u; }},
        {"sub-bitmap partly outside its root, tiled", [] { return PatternBitmap(10, 10)->CreateSubBitmap(7, 7, 5, 5); },
         {0, 0, 12, 5}, ResizeTile,
         [](int32_t dx, int32_t dy) { return dx % 5 < 3 && dy < 3 ? Pattern(dx % 5 + 7, dy + 7) : 0u; }},
        {"sub-bitmap partly outside its root, tiled by the texture path",
         [] { return PatternBitmap(10, 10)->CreateSubBitmap(7, 7, 5, 5); }, {0, 0, 17, 12}, ResizeTile,
         [](int32_t dx, int32_t dy) { return dx % 5 < 3 && dy % 5 < 3 ? Pattern(dx % 5 + 7, dy % 5 + 7) : 0u; }},
        {"sub-bitmap above and left of its root, centred",
         [] { return PatternBitmap(10, 10)->CreateSubBitmap(-2, -3, 5, 5); }, {0, 0, 9, 9}, ResizeCenter,
         [](int32_t dx, int32_t dy) {
             // The 5 x 5 sub-bitmap at (-2, -3) overlaps its root in 3 x 2 pixels, starting at its
             // own (2, 3); centring it at offset 2 in 9 x 9 puts that overlap at dx 4-6 and dy
             // 5-6.
             return dx >= 4 && dx < 7 && dy >= 5 && dy < 7 ? Pattern(dx - 4, dy - 5) : 0u;
         }},
        {"tile higher than the destination, partly outside its root",
         [] { return PatternBitmap(10, 10)->CreateSubBitmap(8, 0, 4, 40); }, {0, 0, 13, 6}, ResizeTile,
         [](int32_t dx, int32_t dy) { return dx % 4 < 2 ? Pattern(dx % 4 + 8, dy) : 0u; }},
    };
    for (const BitmapCase& c : cases) {
        // A new 40 x 30 context for each case, so pixels from an earlier case cannot pass for this
        // one.
        RCPtr<LRenderContextInfo> context = MakeContext(40, 30);
        Start(context);
        const RCPtr<LBitmap> bitmap = c.make();
        ASSERT_TRUE(bitmap) << c.name;
        renderer->DrawBitmap(bitmap, c.destination, c.type);
        const RectT<int32_t>& d = c.destination;
        ExpectPixels(
            context,
            [&](int32_t x, int32_t y) {
                // Everything outside the destination must stay 0, which shows nothing is drawn
                // beyond it.
                const bool inside = x >= d.x && y >= d.y && x < d.x + d.width && y < d.y + d.height;
                return inside ? c.expected(x - d.x, y - d.y) : 0u;
            },
            c.name);
        renderer->RenderFinish(context);
    }
}

// A skin may cut a rectangle of any size from a small image. Only the rectangle's overlap with its
// image is read and drawn, where it lies in the rectangle at the rectangle's scale; a rectangle past
// the pixel budget of a filled bitmap is not drawn, and neither is one that misses its image.
TEST_F(GDIRendererBitmaps, RectangleBeyondItsImageDrawsOnlyTheOverlap)
{
    // builds is the expected GetBitmapBuildCount and sourcePixels the number of image pixels read,
    // the overlap's area: {5, 5, 20, 20} of a 10 x 10 image overlaps 5 x 5 = 25, which stretched
    // by 2 becomes the 10 x 10 opaque rectangle.
    struct OversizeCase {
        const char* name;
        RectT<int32_t> rect; // of a 10 x 10 image
        RectT<int32_t> destination;
        uint32_t builds;
        uint64_t sourcePixels;
        // Stretched, the drawn rectangle is opaque with nothing beyond it; an empty one: nothing is
        // drawn but, for an overlap scaled to a speck, a tint of the first pixel.
        RectT<int32_t> opaque;
    };
    // At 5 x 5 the 4000 square scales its 10 x 10 overlap down to a speck; the far rectangle's
    // right and bottom edges lie beyond the int32 range.
    const OversizeCase cases[] = {
        {"twice the image, stretched twice", {0, 0, 20, 20}, {0, 0, 40, 40}, 1, 100, {0, 0, 20, 20}},
        {"4000 square drawn at 5 x 5", {0, 0, 4000, 4000}, {0, 0, 5, 5}, 1, 100, {0, 0, 0, 0}},
        {"from the middle of the image, stretched twice", {5, 5, 20, 20}, {0, 0, 40, 40}, 1, 25, {0, 0, 10, 10}},
        {"536870912 x 1", {0, 0, 536870912, 1}, {0, 0, 5, 5}, 0, 0, {0, 0, 0, 0}},
        {"100000 square", {0, 0, 100000, 100000}, {0, 0, 5, 5}, 0, 0, {0, 0, 0, 0}},
        {"beside the image", {10, 0, 5, 5}, {0, 0, 5, 5}, 0, 0, {0, 0, 0, 0}},
        {"far beyond the image", {2147483000, 2147483000, 1000, 1000}, {0, 0, 5, 5}, 0, 0, {0, 0, 0, 0}},
    };
    for (const OversizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RCPtr<LBitmap> bitmap =
            PatternBitmap(10, 10)->CreateSubBitmap(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        // A renderer of its own per type: the cache keeps one entry per bitmap and size.
        for (const ResizeType type : {ResizeTile, ResizeCenter, ResizeStretch}) {
            // A new renderer per resize type, so build counts start at zero and no entry left by
            // another type is found.
            renderer = LGDIRenderer::Create();
            RCPtr<LRenderContextInfo> context = MakeContext(50, 50);
            Start(context);
            EXPECT_NO_THROW(renderer->DrawBitmap(bitmap, c.destination, type));
            EXPECT_EQ(c.builds, renderer->GetBitmapBuildCount()) << "type " << type;
            EXPECT_EQ(c.sourcePixels, renderer->GetBitmapSourcePixels()) << "type " << type;
            renderer->RenderFinish(context);
        }

        // Stretched, the overlap has sharp edges: it is not blended with a transparent margin.
        RCPtr<LRenderContextInfo> context = MakeContext(50, 50);
        Start(context);
        renderer->DrawBitmap(bitmap, c.destination, ResizeStretch);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 50; ++x) {
                const uint32_t alpha = Pixel(context, x, y) >> 24;
                const bool inside = x < c.opaque.width && y < c.opaque.height;
                // When the overlap becomes a speck, pixel (0, 0) may carry a tint and is skipped;
                // every other pixel must be fully opaque inside the opaque rectangle and fully
                // transparent outside it.
                if ((c.opaque.width == 0 && x == 0 && y == 0) || alpha == (inside ? 0xFFu : 0u))
                    continue;
                // Only the first wrong pixel is reported in full; the rest are just counted.
                if (wrong++ == 0)
                    ADD_FAILURE() << "alpha " << alpha << " at " << x << ", " << y;
            }
        EXPECT_EQ(0, wrong) << "pixels of the wrong alpha";
        renderer->RenderFinish(context);
    }
}

TEST_F(GDIRendererBitmaps, ScaledStretchCoversExactlyTheDestination)
{
    RCPtr<LRenderContextInfo> context = MakeContext(40, 30);
    Start(context);
    // 10 x 10 stretched to 23 x 17 scales by 2.3 and 1.7, so the pixels in between are filtered.
    renderer->DrawBitmap(PatternBitmap(10, 10), {3, 4, 23, 17}, ResizeStretch);
    // Filtered pixels are not compared; the destination is opaque and nothing lies beyond it.
    const auto opaque = InRect({3, 4, 23, 17}, 0xFFu);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t pixel = Pixel(context, x, y);
            // Inside, opaque gives 0xFF and is compared with the alpha byte; outside it gives 0
            // and is compared with the whole pixel.
            ASSERT_EQ(opaque(x, y), opaque(x, y) ? pixel >> 24 : pixel) << x << ", " << y;
        }
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererBitmaps, CachedBitmapFollowsTheOriginAndTheClip)
{
    RCPtr<LRenderContextInfo> context = MakeContext(20, 20);
    Start(context);
    // The expected pixels put the bitmap's origin at 3, 3, that is the destination's -2, -2
    // shifted by 5, 5, and only the 6 x 6 clip at 5, 5 shows.
    renderer->PushClip({5, 5, 6, 6}, {5, 5, 6, 6}, nullptr, true);
    renderer->DrawBitmap(PatternBitmap(10, 10), {-2, -2, 10, 10}, ResizeStretch);
    renderer->PopState();
    ExpectPixels(context, [](int32_t x, int32_t y) {
        return x >= 5 && y >= 5 && x < 11 && y < 11 ? Pattern(x - 3, y - 3) : 0u;
    });
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererBitmaps, UnknownResizeTypeThrowsAndCachesNothing)
{
    RCPtr<LRenderContextInfo> context = MakeContext(30, 30);
    const RCPtr<LBitmap> bitmap = PatternBitmap(10, 10);
    Start(context);
    try {
        // 3 is not one of the ResizeType values, so DrawBitmap throws for a size other than the
        // bitmap's own.
        renderer->DrawBitmap(bitmap, {0, 0, 20, 20}, static_cast<ResizeType>(3));
        ADD_FAILURE() << "no exception";
    } catch (const Exception<std::invalid_argument>& e) {
        EXPECT_THAT(e.what(), MatchesRegex("Invalid Argument : Invalid ResizeType passed to DrawBitmap\\. : "
                                           "VQ::LGDIRenderer::DrawBitmap : vqframework/renderer/gdi/GDIRenderer\\.cpp : "
                                           "Line [0-9]+"));
    }
    EXPECT_EQ(0u, renderer->GetBitmapBuildCount());
    ExpectPixels(context, InRect({0, 0, 0, 0}, 0), "nothing drawn");

    renderer->DrawBitmap(bitmap, {0, 0, 20, 20}, ResizeTile);
    // A single build after the failed call shows the failed call built nothing.
    EXPECT_EQ(1u, renderer->GetBitmapBuildCount()) << "the entry was left empty";
    // The tile at 0, 0 repeats every 10 pixels, so (13, 14) shows Pattern(3, 4).
    EXPECT_EQ(Pattern(3, 4), Pixel(context, 13, 14));
    renderer->RenderFinish(context);

    // At its own size a bitmap is drawn as it is, so no type is looked at.
    Start(context);
    renderer->DrawBitmap(bitmap, {5, 5, 10, 10}, static_cast<ResizeType>(3));
    // The second build is for the 10 x 10 size; the first entry is 20 x 20.
    EXPECT_EQ(2u, renderer->GetBitmapBuildCount());
    ExpectPixels(context, [](int32_t x, int32_t y) {
        return x >= 5 && y >= 5 && x < 15 && y < 15 ? Pattern(x - 5, y - 5) : 0u;
    });
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererBitmaps, DrawingOutsideAFrameThrows)
{
    try {
        // Called with no Start, so no frame is open.
        renderer->DrawBitmap(PatternBitmap(2, 2), {0, 0, 2, 2}, ResizeStretch);
        ADD_FAILURE() << "no exception";
    } catch (const Exception<std::runtime_error>& e) {
        EXPECT_THAT(e.what(), MatchesRegex("Runtime Error : VQ::LGDIRenderer::DrawBitmap : "
                                           "vqframework/renderer/gdi/GDIRenderer\\.cpp : Line [0-9]+"));
    }
    EXPECT_EQ(0u, renderer->GetBitmapBuildCount());
}

TEST_F(GDIRendererBitmaps, EachBitmapAndSizeIsBuiltOnce)
{
    RCPtr<LRenderContextInfo> context = MakeContext(40, 30);
    const RCPtr<LBitmap> bitmap = PatternBitmap(10, 10);
    Start(context);
    renderer->DrawBitmap(bitmap, {0, 0, 10, 10}, ResizeStretch);
    renderer->DrawBitmap(bitmap, {20, 15, 10, 10}, ResizeStretch);
    EXPECT_EQ(1u, renderer->GetBitmapBuildCount()) << "same size, another place";
    // (29, 24) is the last pixel of the copy drawn at 20, 15, so it shows Pattern(9, 9).
    EXPECT_EQ(Pattern(9, 9), Pixel(context, 29, 24));
    renderer->DrawBitmap(bitmap, {0, 15, 20, 10}, ResizeTile);
    EXPECT_EQ(2u, renderer->GetBitmapBuildCount()) << "another size";
    // A sub-bitmap covering the whole image is still another bitmap and gets its own entry.
    renderer->DrawBitmap(bitmap->CreateSubBitmap(0, 0, 10, 10), {0, 0, 10, 10}, ResizeStretch);
    EXPECT_EQ(3u, renderer->GetBitmapBuildCount()) << "another bitmap of the same image";
    renderer->RenderFinish(context);

    Start(context);
    renderer->DrawBitmap(bitmap, {0, 0, 10, 10}, ResizeStretch);
    renderer->DrawBitmap(bitmap, {0, 15, 20, 10}, ResizeTile);
    EXPECT_EQ(3u, renderer->GetBitmapBuildCount()) << "kept across frames";
    // The 20 x 10 tile drawn at 0, 15 gives (15, 17) the colour Pattern(15 % 10, 17 - 15) =
    // Pattern(5, 2).
    EXPECT_EQ(Pattern(5, 2), Pixel(context, 15, 17));
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererBitmaps, PurgeDropsWhatWasNotUsedSinceThePreviousPurge)
{
    RCPtr<LRenderContextInfo> context = MakeContext(10, 10);
    const RCPtr<LBitmap> a = PatternBitmap(10, 10);
    const RCPtr<LBitmap> b = PatternBitmap(10, 10);
    const RCPtr<LBitmap> c = PatternBitmap(10, 10);
    // Sets the application clock, draws one frame and returns the total build count, so a rise
    // shows that a dropped entry was built again.
    const auto frame = [&](uint32_t timeMs, std::vector<RCPtr<LBitmap>> draws) {
        app.timeMs = timeMs;
        Start(context);
        for (const RCPtr<LBitmap>& bitmap : draws)
            renderer->DrawBitmap(bitmap, {0, 0, 10, 10}, ResizeStretch);
        renderer->RenderFinish(context);
        return renderer->GetBitmapBuildCount();
    };

    // The order c, a, b matters below: b is the last lookup before the first purge.
    EXPECT_EQ(3u, frame(0, {c, a, b}));
    frame(300001, {}); // the first purge drops nothing
    frame(600001, {}); // exactly one interval later: not due
    EXPECT_EQ(3u, frame(600001, {a})) << "a survived both";
    frame(600002, {}); // second purge: c, unused since before the first one, goes
    EXPECT_EQ(4u, frame(600002, {c})) << "c was dropped";
    // b was the last lookup before the first purge, so that purge's stamp counts it as used: it
    // outlives the second purge and goes at the third, while a and c, used since, stay.
    frame(900003, {});
    EXPECT_EQ(4u, frame(900003, {a, c}));
    EXPECT_EQ(5u, frame(900003, {b})) << "b was dropped";
}

// What a frame draws, and what its window still holds once the frame is over.
struct HoldingCase {
    const char* name;
    // draw returns the bitmaps that stay held after the frame; entriesLeft is the cache size
    // expected at that point.
    std::function<std::vector<RCPtr<LBitmap>>(LGDIRenderer&)> draw;
    int32_t entriesLeft;
};

// gtest uses this to print a case's name in failure messages instead of its raw bytes.
void PrintTo(const HoldingCase& c, std::ostream* out)
{
    *out << c.name;
}

RCPtr<LBitmap> SkinImage()
{
    return LBitmap::Load(StringT<char16_t, char>(u"::skin.png"));
}

// Each case's count follows from what is still held: one bitmap at two sizes keeps 2 entries, and
// a sub-bitmap keeps its root's entry, so 1.
const HoldingCase HoldingCases[] = {
    {"released sub-bitmap",
     [](LGDIRenderer& r) {
         r.DrawBitmap(PatternBitmap(10, 10)->CreateSubBitmap(2, 2, 4, 4), {0, 0, 4, 4}, ResizeStretch);
         return std::vector<RCPtr<LBitmap>>{};
     },
     0},
    {"released bitmap drawn at two sizes",
     [](LGDIRenderer& r) {
         const RCPtr<LBitmap> bitmap = PatternBitmap(4, 4);
         r.DrawBitmap(bitmap, {0, 0, 4, 4}, ResizeStretch);
         r.DrawBitmap(bitmap, {0, 0, 8, 8}, ResizeStretch);
         return std::vector<RCPtr<LBitmap>>{};
     },
     0},
    {"held bitmap drawn at two sizes",
     [](LGDIRenderer& r) {
         const RCPtr<LBitmap> bitmap = PatternBitmap(4, 4);
         r.DrawBitmap(bitmap, {0, 0, 4, 4}, ResizeStretch);
         r.DrawBitmap(bitmap, {0, 0, 8, 8}, ResizeStretch);
         return std::vector<RCPtr<LBitmap>>{bitmap};
     },
     2},
    {"root held through a sub-bitmap of it",
     [](LGDIRenderer& r) {
         const RCPtr<LBitmap> root = PatternBitmap(4, 4);
         r.DrawBitmap(root, {0, 0, 4, 4}, ResizeStretch);
         return std::vector<RCPtr<LBitmap>>{root->CreateSubBitmap(0, 0, 2, 2)};
     },
     1},
    {"named image held by its name alone",
     [](LGDIRenderer& r) {
         r.DrawBitmap(SkinImage(), {0, 0, 4, 4}, ResizeStretch);
         return std::vector<RCPtr<LBitmap>>{};
     },
     0},
    {"named image held",
     [](LGDIRenderer& r) {
         const RCPtr<LBitmap> image = SkinImage();
         r.DrawBitmap(image, {0, 0, 4, 4}, ResizeStretch);
         return std::vector<RCPtr<LBitmap>>{image};
     },
     1},
    {"released tinted copy",
     [](LGDIRenderer& r) {
         const ConstRCPtr<LColorizer> tint = LColorizer::Create(StringT<char16_t, char>(u"tint"),
                                                                LColorizer::SolidFill, RGBAColor{1, 0, 0, 1},
                                                                RGBAColor{1, 0, 0, 1}, 0, 0, 1, 1);
         r.DrawBitmap(LBitmap::ApplyColorizer(tint, 0.5f, 0, 0, PatternBitmap(4, 4), nullptr), {0, 0, 4, 4},
                      ResizeStretch);
         return std::vector<RCPtr<LBitmap>>{};
     },
     0},
};

class GDIRendererBitmapHolding : public GDIRendererTest, public testing::WithParamInterface<HoldingCase> {};

// In a window that has painted before: a frame that builds entries is where its looks changed.
TEST_P(GDIRendererBitmapHolding, AnEntryStaysWhileItsBitmapIsHeldOutsideTheCache)
{
    RCPtr<LRenderContextInfo> context = MakeContext(10, 10);
    Start(context);
    renderer->RenderFinish(context);
    Start(context);
    // held lives until the end of the test, so the returned bitmaps are still held when the cache
    // is counted.
    std::vector<RCPtr<LBitmap>> held = GetParam().draw(*renderer);
    renderer->RenderFinish(context);
    EXPECT_EQ(GetParam().entriesLeft, renderer->GetCachedBitmapCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, GDIRendererBitmapHolding, testing::ValuesIn(HoldingCases));

// A dialog over the main window, opened and closed again and again: its looks make new bitmaps of the
// same images each time, and once it is closed nothing holds them. The main window's bitmaps stay built.
TEST_F(GDIRendererBitmaps, EntriesOfAClosedWindowDoNotPileUp)
{
    // The main window's part is held for the whole test, so its one entry must survive every
    // dialog.
    const RCPtr<LBitmap> mainPart = SkinImage()->CreateSubBitmap(0, 0, 2, 2);
    RCPtr<LRenderContextInfo> mainWindow = MakeContext(20, 20);
    const auto paintMain = [&] {
        Start(mainWindow);
        renderer->DrawBitmap(mainPart, {0, 0, 8, 8}, ResizeStretch);
        renderer->RenderFinish(mainWindow);
    };
    const ConstRCPtr<LColorizer> tint = LColorizer::Create(StringT<char16_t, char>(u"tint"), LColorizer::SolidFill,
                                                           RGBAColor{0, 0, 1, 1}, RGBAColor{0, 0, 1, 1}, 0, 0, 1, 1);
    const auto openAndClose = [&] {
        RCPtr<LRenderContextInfo> dialog = MakeContext(16, 16);
        // New bitmaps of the same image are made at each opening; with the tinted copy of the
        // first part, each opening builds 3 entries.
        std::vector<RCPtr<LBitmap>> parts = {SkinImage()->CreateSubBitmap(0, 0, 4, 4),
                                             SkinImage()->CreateSubBitmap(1, 1, 2, 2)};
        parts.push_back(LBitmap::ApplyColorizer(tint, 1.0f, 0, 0, parts[0], nullptr));
        Start(dialog);
        for (const RCPtr<LBitmap>& part : parts)
            renderer->DrawBitmap(part, {0, 0, 16, 16}, ResizeStretch);
        renderer->RenderFinish(dialog);
        // Everything the dialog drew is released before the main window paints, so that frame's
        // end can let the dialog's entries go.
        parts.clear();
        dialog.Release();
        paintMain();
        return renderer->GetCachedBitmapCount();
    };

    paintMain();
    const int32_t afterOne = openAndClose();
    for (int opening = 2; opening <= 50; ++opening)
        ASSERT_EQ(afterOne, openAndClose()) << "opening " << opening;
    EXPECT_EQ(1, afterOne) << "the main window's part alone";
    // 1 build for the main part plus 50 openings times 3 gives 151.
    EXPECT_EQ(1u + 50u * 3u, renderer->GetBitmapBuildCount()) << "the main window's part was built once";
}

// A full cache from which every third bitmap is let go: the others are still found, each with its
// own pixels, and the freed places take new bitmaps without pushing any kept one out.
TEST_F(GDIRendererBitmaps, EntriesLeftBetweenFreedOnesAreStillFound)
{
    // other is used to end a frame that draws nothing, which lets go of entries whose bitmaps are
    // no longer held.
    RCPtr<LRenderContextInfo> window = MakeContext(2, 2);
    RCPtr<LRenderContextInfo> other = MakeContext(2, 2);
    struct Drawn {
        RCPtr<LBitmap> bitmap;
        uint32_t colour;
    };
    std::vector<Drawn> drawn;
    // Each bitmap gets its own opaque colour, so drawing another bitmap's entry shows as a wrong
    // pixel at (1, 1).
    uint32_t nextColour = 0xFF000001;
    const auto addBitmaps = [&](size_t upTo) {
        for (; drawn.size() < upTo; ++nextColour)
            drawn.push_back({LBitmap::CreateFilledBitmap(2, 2, Colour(nextColour)), nextColour});
    };
    const auto drawAll = [&] {
        Start(window);
        for (const Drawn& d : drawn) {
            renderer->DrawBitmap(d.bitmap, {0, 0, 2, 2}, ResizeStretch);
            if (Pixel(window, 1, 1) != d.colour) {
                ADD_FAILURE() << "another bitmap's entry was drawn for colour " << std::hex << d.colour;
                break;
            }
        }
        renderer->RenderFinish(window);
    };
    const size_t capacity = size_t(LGDIRenderer::CacheCapacity);
    addBitmaps(capacity);
    drawAll();
    ASSERT_EQ(LGDIRenderer::CacheCapacity, renderer->GetCachedBitmapCount());

    std::vector<Drawn> kept;
    // Indices with i % 3 == 0 are dropped; of 0 to 5, the ones at 1, 2, 4 and 5 are kept.
    for (size_t i = 0; i < drawn.size(); ++i)
        if (i % 3 != 0)
            kept.push_back(drawn[i]);
    drawn = kept;
    Start(other);
    renderer->RenderFinish(other);
    EXPECT_EQ(int32_t(kept.size()), renderer->GetCachedBitmapCount());

    const uint32_t built = renderer->GetBitmapBuildCount();
    drawAll();
    EXPECT_EQ(built, renderer->GetBitmapBuildCount()) << "a kept bitmap was built again";
    // Refills to capacity, adding capacity - kept.size() new bitmaps into the freed places.
    addBitmaps(capacity);
    drawAll();
    // A second pass would rebuild any kept bitmap that a new one had pushed out, which the build
    // count below would show.
    drawAll();
    EXPECT_EQ(built + uint32_t(capacity - kept.size()), renderer->GetBitmapBuildCount())
        << "a bitmap was pushed out while places were free";
    EXPECT_EQ(LGDIRenderer::CacheCapacity, renderer->GetCachedBitmapCount());
}

} // namespace
} // namespace VQ
