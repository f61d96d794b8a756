// The Cairo-drawn back end pixel by pixel: surfaces and region presentation, rectangles with clips
// and origins, colour rectangle lists, render contexts drawn and scrolled, and polylines by coverage.
#include "GDIRendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <utility>

namespace VQ {
namespace {

using GDIRendererFrame = GDIRendererTest;
using GDIRendererShapes = GDIRendererTest;
using GDIRendererContexts = GDIRendererTest;
using GDIRendererPolylines = GDIRendererTest;

// A full repaint must yield a transparent surface, and a partial repaint must keep the pixels it
// does not cover.
TEST_F(GDIRendererFrame, FullRegionStartsFromATransparentSurfaceAndAPartialOneKeepsTheContent)
{
    RCPtr<LRenderContextInfo> context = MakeContext(40, 30);
    Start(context);
    renderer->FillRect({0, 0, 40, 30}, Colour(Red), true);
    renderer->RenderFinish(context);

    // The region is only the top-left 10x10, so pixel (20, 20) lies outside it and must still hold
    // the red from the previous frame.
    Start(context, {0, 0, 10, 10});
    EXPECT_EQ(Red, Pixel(context, 20, 20)) << "a partial repaint keeps what is there";
    renderer->FillRect({0, 0, 10, 10}, Colour(Blue), true);
    renderer->RenderFinish(context);

    // The region covers the whole 40x30 context. InRect with an empty rectangle and colour 0
    // therefore expects every pixel to be transparent, with no red or blue left over.
    Start(context, {0, 0, 40, 30});
    ExpectPixels(context, InRect({0, 0, 0, 0}, 0), "full repaint");
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererFrame, PresentsOnlyTheRegionsRectanglesLastToFirst)
{
    // The fake target records each rectangle it is given and keeps the presented pixels, which can
    // be read back with GetPixel.
    FakePresentTarget window(40, 30);
    RCPtr<LRenderContextInfo> context = MakeContext(40, 30, &window, false);
    Start(context);
    renderer->FillRect({0, 0, 40, 30}, Colour(Red), true);
    renderer->RenderFinish(context);
    // A context started without an explicit region presents its whole area as one rectangle.
    ASSERT_EQ(1u, window.presented.size());
    EXPECT_EQ((RectT<int32_t>{0, 0, 40, 30}), window.presented[0]);
    EXPECT_EQ(Red, window.GetPixel(39, 29));

    FakePresentTarget second(40, 30);
    RCPtr<LRenderContextInfo> other = MakeContext(40, 30, &second, false);
    Start(other);
    renderer->FillRect({0, 0, 40, 30}, Colour(Blue), true);
    // The surface has all of it; the window gets only the region, the part beyond the surface cut.
    RectRegion& region = other->GetRegion();
    // The region is rebuilt by hand after drawing and before RenderFinish, so only these three
    // rectangles should reach the window. The third one, (35, 25) to (60, 50), runs past the 40x30
    // surface.
    region.Clear();
    region.AddRect(0, 0, 10, 10);
    region.AddRect(20, 5, 30, 15);
    region.AddRect(35, 25, 60, 50);
    Array<RectT<int32_t>> rects;
    // The expected list is built from the region's own order rather than from the order of the
    // AddRect calls. The count of 3 shows that the rectangles were neither merged nor dropped.
    region.GetRects(rects);
    ASSERT_EQ(3u, rects.GetCount());
    renderer->RenderFinish(other);

    std::vector<RectT<int32_t>> expected;
    // The loop walks backwards from the last rectangle to the first, because presentation is
    // expected in reverse. Each rectangle is cut to the surface, so (35, 25, 25, 25) becomes (35,
    // 25, 5, 5).
    for (uint32_t i = rects.GetCount(); i-- > 0;) {
        RectT<int32_t> shown;
        ASSERT_TRUE(RectT<int32_t>::Intersect(shown, rects.GetAt(i), RectT<int32_t>{0, 0, 40, 30}));
        expected.push_back(shown);
    }
    EXPECT_EQ(expected, second.presented);
    EXPECT_EQ((RectT<int32_t>{0, 0, 10, 10}), second.presented.front()) << "added first, so listed last";
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            // The third term has no upper bound because the loop itself stops at 40x30. That
            // matches the clipped (35, 25, 5, 5).
            const bool inside = (x < 10 && y < 10) || (x >= 20 && x < 30 && y >= 5 && y < 15) || (x >= 35 && y >= 25);
            // A window pixel outside every presented rectangle must stay 0, even though the
            // surface behind it is blue everywhere.
            ASSERT_EQ(inside ? Blue : 0u, second.GetPixel(x, y)) << x << ", " << y;
        }
}

// A window's frame over part of it draws nothing outside its region, and inside it exactly what a
// full repaint draws: every kind of drawing, nested clips and translations, translucent colours.
TEST_F(GDIRendererFrame, PartialFrameOfAWindowDrawsInsideItsRegionAsAFullOneAndNothingOutside)
{
    constexpr int32_t Width = 60;
    constexpr int32_t Height = 40;
    // A translucent 7x5 bitmap, so stretching it into a 30x14 box blends over the red fill and the
    // background.
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(7, 5, Colour(0x9040C0E0));
    const RCPtr<LFont> font = LFont::GetFont(u"Arial", 10.0f, 0);
    PolylineT<float> triangle;
    triangle.points.Add({0, 0});
    triangle.points.Add({18, 4});
    triangle.points.Add({6, 16});
    ColorRectListT<float> list;
    list.rects.Add({0, 0, 5, 5});
    list.colors.Add(0xA0FF8000);
    list.scaleX = list.scaleY = 1;
    const auto scene = [&] {
        // An opaque background first, as a window has: what is drawn then does not depend on what
        // the surface held before.
        renderer->FillRect({0, 0, Width, Height}, Colour(0xFF204060), true);
        // Bounds and clip are the same (4, 3, 40, 30). Later drawing until the PopState is
        // relative to (4, 3) and is cut to that box. The fill at (-2, -2) therefore loses its top
        // and left edges.
        renderer->PushClip({4, 3, 40, 30}, {4, 3, 40, 30}, nullptr, true);
        renderer->FillRect({-2, -2, 30, 20}, Colour(0x80FF0000), true);
        renderer->DrawBitmap(bitmap, {10, 6, 30, 14}, ResizeStretch);
        // The translation adds (7, 9) on top of the clip's origin, so the triangle and the text
        // start at (11, 12) on the surface.
        renderer->PushTranslation({7, 9});
        renderer->FillPolygon(triangle, Colour(0xC000FF00), {1, 1}, {1, 1}, true);
        renderer->DrawString(u"Ab", font, {2, 2}, Colour(Blue));
        renderer->PopState();
        renderer->PopState();
        renderer->FrameRect({20, 15, 30, 20}, Colour(0xFFFFFF00), 1.0f);
        renderer->DrawLine({0, 39}, {59, 0}, Colour(0xC0FFFFFF), 1.0f);
        renderer->DrawColorRectList(list, {33, 22});
    };

    // This reference window gets a full repaint of the scene. Its pixels are what the partial
    // frame must match inside the dirty rectangles.
    FakePresentTarget fullWindow(Width, Height);
    RCPtr<LRenderContextInfo> full = MakeContext(Width, Height, &fullWindow, false);
    Start(full);
    scene();
    renderer->RenderFinish(full);

    FakePresentTarget partialWindow(Width, Height);
    RCPtr<LRenderContextInfo> partial = MakeContext(Width, Height, &partialWindow, false);
    Start(partial);
    // The partial context first gets content that differs from the scene: opaque green and
    // translucent magenta. Any pixel wrongly touched outside the region would then show up.
    renderer->FillRect({0, 0, Width, Height}, Colour(Green), true);
    renderer->FillRect({5, 5, 50, 30}, Colour(0x80FF00FF), true);
    renderer->RenderFinish(partial);
    // The pixels are saved in row-major order, so pixel (x, y) is found later at index y * Width +
    // x.
    std::vector<uint32_t> before;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            before.push_back(Pixel(partial, x, y));

    // Across the clip's edges, the text and the bitmap; one reaching past the surface.
    const std::vector<RectT<int32_t>> dirty{{2, 1, 15, 12}, {25, 12, 12, 20}, {50, 30, 20, 20}};
    RectRegion& region = partial->GetRegion();
    region.Clear();
    for (const RectT<int32_t>& r : dirty)
        region.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
    // RenderStart is called directly so that the hand-built region is the one in force for this
    // frame.
    renderer->RenderStart(partial);
    scene();
    renderer->RenderFinish(partial);

    int failures = 0;
    // The failure count stops both loops after five mismatches, which keeps the output short when
    // a whole area is wrong.
    for (int32_t y = 0; y < Height && failures < 5; ++y)
        for (int32_t x = 0; x < Width && failures < 5; ++x) {
            const bool inside = std::any_of(dirty.begin(), dirty.end(), [&](const RectT<int32_t>& r) {
                return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
            });
            // Inside the region the pixel must equal the full repaint. Outside it the pixel must
            // be unchanged from the previous frame.
            const uint32_t want = inside ? Pixel(full, x, y) : before[size_t(y) * Width + size_t(x)];
            const uint32_t got = Pixel(partial, x, y);
            // Inside the region the presented window pixels are compared too, not only the
            // surfaces.
            if (got != want || (inside && partialWindow.GetPixel(x, y) != fullWindow.GetPixel(x, y))) {
                ADD_FAILURE() << (inside ? "inside" : "outside") << " the region, pixel " << x << ", " << y << ": "
                              << std::hex << got << " instead of " << want;
                ++failures;
            }
        }
}

TEST_F(GDIRendererFrame, OffscreenContextIsNeverPresented)
{
    FakePresentTarget window(20, 20);
    // The last argument marks the context as offscreen. Even with a target given, RenderFinish
    // must present nothing.
    RCPtr<LRenderContextInfo> context = MakeContext(20, 20, &window, true);
    Start(context);
    renderer->FillRect({0, 0, 20, 20}, Colour(Red), true);
    renderer->RenderFinish(context);
    EXPECT_TRUE(window.presented.empty());
}

TEST_F(GDIRendererFrame, ContextSidesBeyondTheLargestSurfaceAreCutAndEmptyOnesRaisedToOne)
{
    struct Case {
        int32_t width, height;
        int32_t surfaceWidth, surfaceHeight;
    };
    // The cases: a width of 5000 is cut to 4096, a height of 4097 is cut to 4096, and a 0 by -5
    // size is raised to a 1x1 surface.
    const Case cases[] = {{5000, 20, 4096, 20}, {20, 4097, 20, 4096}, {0, -5, 1, 1}};
    for (const Case& c : cases) {
        // The fake window is never smaller than 1x1, so the empty case can still be built.
        FakePresentTarget window(std::max(1, c.width), std::max(1, c.height));
        RCPtr<LRenderContextInfo> context = MakeContext(c.width, c.height, &window, false);
        ASSERT_TRUE(context) << c.width << "x" << c.height;
        EXPECT_EQ((PointT<int32_t>{4096, 4096}), context->GetMaximumSize());
        Start(context);
        EXPECT_EQ(c.surfaceWidth, SurfaceOf(context).GetWidth());
        EXPECT_EQ(c.surfaceHeight, SurfaceOf(context).GetHeight());
        // The fill uses the requested size and not the surface size. In the 5000-wide case it is
        // cut by the 4096 surface.
        renderer->FillRect({0, 0, c.width, c.height}, Colour(Red), true);
        renderer->RenderFinish(context);
        // Only the 0 by -5 case has no positive width. Its region is empty, so nothing is
        // presented, although a 1x1 surface exists.
        if (c.width > 0) {
            ASSERT_EQ(1u, window.presented.size());
            // Presentation covers the cut surface, for example (0, 0, 4096, 20) for the 5000x20
            // request. Its last pixel must be red.
            EXPECT_EQ((RectT<int32_t>{0, 0, c.surfaceWidth, c.surfaceHeight}), window.presented[0]);
            EXPECT_EQ(Red, window.GetPixel(c.surfaceWidth - 1, c.surfaceHeight - 1));
        } else {
            EXPECT_TRUE(window.presented.empty()) << "an empty region presents nothing";
        }
    }
}

TEST_F(GDIRendererFrame, OffsetLeftInTheOnlyContextsStateMovesTheDrawing)
{
    RCPtr<LRenderContextInfo> context = MakeContext(20, 20);
    // The offset is set on the context's state before the frame starts. A fill at (0, 0) must then
    // land at (5, 3).
    context->GetState().offset = {5, 3};
    Start(context);
    renderer->FillRect({0, 0, 2, 2}, Colour(Red), true);
    ExpectPixels(context, InRect({5, 3, 2, 2}, Red));
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererFrame, DrawingOutsideAFrameDoesNothing)
{
    // No frame has been started, so every call below runs with no current context.
    PolylineT<float> polyline;
    polyline.points.Add({0, 0});
    polyline.points.Add({5, 5});
    renderer->FillRect({0, 0, 5, 5}, Colour(Red), true);
    renderer->FillRect({0, 0, 5, 5}, Colour(Red), false);
    renderer->FrameRect({0, 0, 5, 5}, Colour(Red), 1);
    renderer->DrawRect({0, 0, 5, 5}, Colour(Red), Colour(Blue), 1);
    renderer->DrawLine({0, 0}, {5, 5}, Colour(Red), 1);
    renderer->FillPolygon(polyline, Colour(Red), {0, 0}, {1, 1}, true);
    renderer->DrawString(u"text", LFont::GetFont(u"Arial", 10.0f, 0), {0, 0}, Colour(Red));
    ColorRectListT<float> list;
    list.rects.Add({0, 0, 5, 5});
    list.colors.Add(Red);
    renderer->DrawColorRectList(list, {1, 1});
    EXPECT_FALSE(renderer->GetCurrentContext());
    // A fill that built a path would clear the flag, as the coverage test checks. Here it stays
    // true.
    EXPECT_TRUE(polyline.changed) << "no path was built";
}

TEST_F(GDIRendererShapes, BlendingFillCompositesOverTheColourBelow)
{
    RCPtr<LRenderContextInfo> context = MakeContext(4, 4);
    Start(context);
    renderer->FillRect({0, 0, 4, 4}, Colour(Blue), true);
    // Red at alpha 0x80 over opaque blue gives a weight of about 128/255. Red becomes about 0x80
    // and blue about 255 * 127/255 = 0x7F. The tolerance of 1 allows for rounding. The result
    // stays opaque because the pixel below was opaque.
    renderer->FillRect({1, 1, 2, 2}, Colour(0x80FF0000), true);
    const uint32_t blended = Pixel(context, 1, 1);
    EXPECT_EQ(0xFFu, blended >> 24);
    EXPECT_NEAR(0x80, int(blended >> 16 & 0xFF), 1);
    EXPECT_NEAR(0x7F, int(blended & 0xFF), 1);
    EXPECT_EQ(Blue, Pixel(context, 0, 0));
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererShapes, RawFillReplacesSurfacePixelsIgnoringOriginAndClip)
{
    struct Case {
        const char* name;
        RectT<int32_t> rect;
        uint32_t colour;
        RectT<int32_t> replaced;
    };
    // Each case gives a rectangle in surface pixels and the part of the 20x10 surface it should
    // replace. For example, (-5, -5, 10, 8) ends at (5, 3), giving (0, 0, 5, 3). INT_MIN plus
    // INT_MAX ends at -1, so the huge case covers nothing. -1000 plus INT_MAX reaches past both
    // edges, so that case covers everything.
    const Case cases[] = {
        {"inside", {2, 3, 5, 4}, Red, {2, 3, 5, 4}},
        {"transparent clears", {2, 3, 5, 4}, 0, {2, 3, 5, 4}},
        {"half alpha replaces, not blends", {0, 0, 3, 3}, 0x80FF0000, {0, 0, 3, 3}},
        {"partly outside", {-5, -5, 10, 8}, Red, {0, 0, 5, 3}},
        {"beyond the far edges", {15, 8, 100, 100}, Red, {15, 8, 5, 2}},
        {"huge", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Red, {0, 0, 0, 0}},
        {"everything", {-1000, -1000, INT_MAX, INT_MAX}, Red, {0, 0, 20, 10}},
        {"far outside", {INT_MAX - 5, 3, 10, 2}, Red, {0, 0, 0, 0}},
        {"negative size", {5, 5, -3, -3}, Red, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RCPtr<LRenderContextInfo> context = MakeContext(20, 10);
        Start(context);
        renderer->FillRect({0, 0, 20, 10}, Colour(Blue), true);
        // A clip and an origin that a blending fill would obey.
        renderer->PushClip({10, 5, 2, 2}, {10, 5, 2, 2}, nullptr, true);
        renderer->FillRect(c.rect, Colour(c.colour), false);
        renderer->PopState();
        // Inside the replaced area the case's colour is expected exactly, including 0 or half
        // alpha. Everywhere else the surface must still be blue.
        ExpectPixels(context, InRect(c.replaced, c.colour, Blue), c.name);
        renderer->RenderFinish(context);
    }
}

TEST_F(GDIRendererShapes, FrameAndDrawRectCoverTheOnePixelOutlineAndTheFill)
{
    // A one-pixel pen covers (width + 1) x (height + 1) pixels; the fill the width x height inside.
    const RectT<int32_t> rect{5, 3, 10, 6};
    const auto onOutline = [&](int32_t x, int32_t y) {
        const bool withinX = x >= rect.x && x <= rect.x + rect.width;
        const bool withinY = y >= rect.y && y <= rect.y + rect.height;
        return withinX && withinY && (x == rect.x || x == rect.x + rect.width || y == rect.y || y == rect.y + rect.height);
    };
    const auto inFill = [&](int32_t x, int32_t y) {
        return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
    };
    struct Case {
        const char* name;
        bool frameOnly;
        uint32_t fill;
        uint32_t frame;
    };
    const Case cases[] = {
        {"FrameRect", true, 0, Red},
        {"DrawRect fill and frame", false, Blue, Red},
        {"DrawRect transparent fill skipped", false, 0x00123456, Red},
        {"DrawRect transparent frame skipped", false, Blue, 0x00654321},
        {"DrawRect both transparent", false, 0x00FFFFFF, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        RCPtr<LRenderContextInfo> context = MakeContext(24, 14);
        Start(context);
        if (c.frameOnly)
            renderer->FrameRect(rect, Colour(c.frame), 1.0f);
        else
            renderer->DrawRect(rect, Colour(c.fill), Colour(c.frame), 1.0f);
        // A colour with a zero alpha byte is expected to draw nothing, so the expected colour
        // becomes 0.
        const uint32_t fill = c.fill >> 24 ? c.fill : 0u;
        const uint32_t frame = c.frame >> 24 ? c.frame : 0u;
        ExpectPixels(
            context,
            [&](int32_t x, int32_t y) {
                // Where the outline and the fill overlap, a visible frame wins. For example, (5,
                // 3) is red when the frame is drawn, and (15, 9) is on the outline only.
                if (onOutline(x, y) && frame)
                    return frame;
                return inFill(x, y) ? fill : 0u;
            },
            c.name);
        renderer->RenderFinish(context);
    }
}

TEST_F(GDIRendererShapes, ClipsAndTranslationsFollowThePushedStates)
{
    struct Case {
        const char* name;
        std::function<void(LRenderer&)> push;
        int pops;
        RectT<int32_t> clip;
        PointT<int32_t> origin;
    };
    // Each case gives the surface rectangle that a huge fill must cover and where local (0, 0)
    // lands. "clip smaller than the bounds" cuts (0, 0, 15, 8) with the bounds (10, 5) to (30,
    // 15), which gives (10, 5, 5, 3).
    const Case cases[] = {
        {"control clip",
         [](LRenderer& r) { r.PushClip({10, 5, 20, 10}, {10, 5, 20, 10}, nullptr, true); },
         1,
         {10, 5, 20, 10},
         {10, 5}},
        {"clip smaller than the bounds",
         [](LRenderer& r) { r.PushClip({10, 5, 20, 10}, {0, 0, 15, 8}, nullptr, true); },
         1,
         {10, 5, 5, 3},
         {10, 5}},
        {"bounds rounded half away from zero",
         [](LRenderer& r) { r.PushClip({10.4, 4.6, 20, 10}, {0, 0, 40, 30}, nullptr, true); },
         1,
         {10, 4, 20, 10},
         {10, 5}},
        {"translation inside a clip keeps the clip",
         [](LRenderer& r) {
             r.PushClip({10, 5, 20, 10}, {10, 5, 20, 10}, nullptr, true);
             // Added to the clip origin (10, 5), the translation gives (13.4, 7.6). The expected
             // origin is (13, 8).
             r.PushTranslation({3.4, 2.6});
         },
         2,
         {10, 5, 20, 10},
         {13, 8}},
        {"nested clip in the control's coordinates",
         [](LRenderer& r) {
             r.PushClip({10, 5, 20, 10}, {10, 5, 20, 10}, nullptr, true);
             r.PushClip({2, 2, 4, 4}, {2, 2, 4, 4}, nullptr, true);
         },
         2,
         {12, 7, 4, 4},
         {12, 7}},
        {"nested clip reaching outside the outer one",
         [](LRenderer& r) {
             r.PushClip({10, 5, 20, 10}, {10, 5, 20, 10}, nullptr, true);
             // The inner bounds start at (25, 10) on the surface and reach (35, 20). The outer
             // clip stops them at (30, 15), which leaves a 5x5 area.
             r.PushClip({15, 5, 10, 10}, {15, 5, 10, 10}, nullptr, true);
         },
         2,
         {25, 10, 5, 5},
         {25, 10}},
    };
    for (const Case& c : cases) {
        RCPtr<LRenderContextInfo> context = MakeContext(40, 30);
        Start(context);
        c.push(*renderer);
        // This fill covers every pixel of the surface, so what it paints shows exactly the clip in
        // force.
        renderer->FillRect({-1000, -1000, 3000, 3000}, Colour(Red), true);
        ExpectPixels(context, InRect(c.clip, Red), c.name);
        renderer->FillRect({0, 0, 1, 1}, Colour(Blue), true);
        // A 1x1 fill at local (0, 0) shows where the accumulated origin is on the surface.
        EXPECT_EQ(Blue, Pixel(context, c.origin.x, c.origin.y)) << c.name;
        // The pops match the pushes in number. Afterwards both the top-left and the bottom-right
        // corner must be reachable again.
        for (int i = 0; i < c.pops; ++i)
            renderer->PopState();
        renderer->FillRect({0, 0, 1, 1}, Colour(Green), true);
        renderer->FillRect({39, 29, 1, 1}, Colour(Green), true);
        EXPECT_EQ(Green, Pixel(context, 0, 0)) << c.name << ": origin back after the pops";
        EXPECT_EQ(Green, Pixel(context, 39, 29)) << c.name << ": clip gone after the pops";
        renderer->RenderFinish(context);
    }
}

TEST_F(GDIRendererShapes, ColorRectListScalesRoundsAndPaintsLastToFirstAtTheOffset)
{
    ColorRectListT<float> list;
    list.scaleX = 1.5f;
    list.scaleY = 0.5f;
    list.rects.Add({1, 2, 4, 8});  // (1.5, 1, 6, 4) rounds to (2, 1, 6, 4)
    list.colors.Add(Red);
    list.rects.Add({3, 4, 6, 10}); // (4.5, 2, 9, 5) rounds to (5, 2, 9, 5)
    list.colors.Add(Blue);

    RCPtr<LRenderContextInfo> context = MakeContext(30, 20);
    Start(context);
    // The offset (3, 2) is added to the rounded rectangles: (2, 1) becomes (5, 3) and (5, 2)
    // becomes (8, 4).
    renderer->DrawColorRectList(list, {3, 2});
    // The first rectangle is painted last, so it lies on top where they overlap.
    const auto red = InRect({5, 3, 6, 4}, Red);
    const auto blue = InRect({8, 4, 9, 5}, Blue);
    ExpectPixels(context, [&](int32_t x, int32_t y) { return red(x, y) ? red(x, y) : blue(x, y); });
    // (9, 5) lies in both the red and the blue rectangle. Red is expected because the first
    // rectangle in the list is painted last.
    EXPECT_EQ(Red, Pixel(context, 9, 5));

    renderer->FillRect({0, 0, 1, 1}, Colour(Green), true);
    EXPECT_EQ(Green, Pixel(context, 0, 0)) << "the offset is undone";
    // The temporary offset must be removed exactly, leaving the state's offset at zero.
    EXPECT_EQ((PointT<double>{0, 0}), context->GetState().offset);
    renderer->RenderFinish(context);
}

// Rectangles far beyond the surface still paint the part of it they cover.
TEST_F(GDIRendererShapes, HugeBlendingFillsPaintWhatTheyCover)
{
    constexpr int32_t Big = std::numeric_limits<int32_t>::max();
    const RectT<int32_t> fills[] = {{0, 0, Big, Big}, {-1000, -1000, Big, Big}, {0, 0, 9000000, 9000000},
                                    {-9000000, -9000000, 9000005, 9000005}};
    for (const RectT<int32_t>& fill : fills) {
        SCOPED_TRACE(testing::Message() << fill.x << ", " << fill.y << ", " << fill.width << ", " << fill.height);
        RCPtr<LRenderContextInfo> context = MakeContext(20, 10);
        Start(context);
        renderer->FillRect(fill, Colour(Blue), true);
        const int32_t left = std::max(fill.x, 0);
        const int32_t top = std::max(fill.y, 0);
        // The far edges are summed in 64 bits because x + width can exceed int32_t, as in 0 +
        // INT_MAX plus the surface clamp. They are then cut to the 20x10 surface.
        const int32_t right = int32_t(std::min<int64_t>(20, int64_t(fill.x) + fill.width));
        const int32_t bottom = int32_t(std::min<int64_t>(10, int64_t(fill.y) + fill.height));
        ExpectPixels(context, InRect({left, top, right - left, bottom - top}, Blue));
        renderer->RenderFinish(context);
    }
}

// A temporary offset is undone exactly, and one that is no number is not taken at all.
TEST_F(GDIRendererShapes, ColorRectListLeavesTheOriginAsItWas)
{
    ColorRectListT<float> list;
    list.rects.Add({0, 0, 2, 2});
    list.colors.Add(Red);
    RCPtr<LRenderContextInfo> context = MakeContext(20, 10);
    Start(context);
    // A clip leaves a non-zero offset of (5, 3), so "unchanged" is tested against a value other
    // than zero.
    renderer->PushClip({5, 3, 10, 5}, {0, 0, 10, 5}, nullptr, true);
    const PointT<double> before = context->GetState().offset;
    // One offset is too large for any pixel and the other is NaN. After both draws the state's
    // offset must compare equal to the saved one.
    for (const PointT<double>& offset : {PointT<double>{1e20, -1e20}, PointT<double>{std::nan(""), 0}})
        renderer->DrawColorRectList(list, offset);
    EXPECT_EQ(before, context->GetState().offset);
    renderer->PopState();
    renderer->RenderFinish(context);
}

TEST_F(GDIRendererContexts, DrawRenderContextCopiesTheSourceRectangleOfAnOffscreenContext)
{
    RCPtr<LRenderContextInfo> window = MakeContext(40, 30);
    RCPtr<LRenderContextInfo> cache = MakeContext(20, 10);
    Start(window);
    // The cache is started while the window's frame is open. Finishing the cache must make the
    // window the current context again for the copy below.
    Start(cache);
    renderer->FillRect({0, 0, 10, 10}, Colour(Red), true);
    renderer->FillRect({10, 0, 10, 10}, Colour(Blue), true);
    renderer->RenderFinish(cache);

    // Source (5, 2, 10, 6) covers cache x 5..14 and y 2..7. Drawn at (5, 5) it fills window x
    // 5..14 and y 5..10. Columns 5..9 come from the red half and columns 10..14 from the blue
    // half.
    EXPECT_EQ(S_OK, renderer->DrawRenderContext(cache, {5, 5}, {5, 2, 10, 6}));
    ExpectPixels(window, [](int32_t x, int32_t y) {
        if (y < 5 || y >= 11 || x < 5 || x >= 15)
            return 0u;
        return x < 10 ? Red : Blue;
    });
    renderer->RenderFinish(window);
}

TEST_F(GDIRendererContexts, OnlyAnOffscreenContextCanBeDrawnFromOrScrolled)
{
    FakePresentTarget target(10, 10);
    RCPtr<LRenderContextInfo> window = MakeContext(10, 10, &target, false);
    RCPtr<LRenderContextInfo> cache = MakeContext(10, 10);
    Start(cache);
    // The window context has a present target and is not offscreen, so it is refused with
    // E_INVALIDARG, just like a null context.
    EXPECT_EQ(E_INVALIDARG, renderer->DrawRenderContext(window, {0, 0}, {0, 0, 10, 10}));
    EXPECT_EQ(E_INVALIDARG, renderer->DrawRenderContext(nullptr, {0, 0}, {0, 0, 10, 10}));
    EXPECT_EQ(E_INVALIDARG, renderer->ScrollRenderContext(window, {1, 1}));
    EXPECT_EQ(E_INVALIDARG, renderer->ScrollRenderContext(nullptr, {1, 1}));
    renderer->RenderFinish(cache);
}

TEST_F(GDIRendererContexts, ScrollMovesTheContentAndLeavesTheUncoveredAreaTransparent)
{
    RCPtr<LRenderContextInfo> cache = MakeContext(20, 10);
    Start(cache);
    renderer->FillRect({0, 0, 5, 5}, Colour(Red), true);
    renderer->FillRect({15, 5, 5, 5}, Colour(Blue), true);
    // Moving by (3, 2) sends red to (3, 2, 5, 5). Blue goes to (18, 7), where the 20x10 surface
    // keeps only 2x3 of it.
    EXPECT_EQ(S_OK, renderer->ScrollRenderContext(cache, {3, 2}));
    // The two rectangles never overlap, so OR-ing their expected colours gives one expected value
    // per pixel.
    ExpectPixels(cache, [](int32_t x, int32_t y) { return InRect({3, 2, 5, 5}, Red)(x, y) | InRect({18, 7, 2, 3}, Blue)(x, y); },
                 "forward");

    // Scrolling back restores red fully. Blue comes back as only the 2x3 that survived, now at
    // (15, 5).
    EXPECT_EQ(S_OK, renderer->ScrollRenderContext(cache, {-3, -2}));
    ExpectPixels(cache, [](int32_t x, int32_t y) { return InRect({0, 0, 5, 5}, Red)(x, y) | InRect({15, 5, 2, 3}, Blue)(x, y); },
                 "back, the blue part scrolled out stays lost");
    renderer->RenderFinish(cache);
}

// The spare a scroll swaps in is the context's size of the time: one made before a resize would
// cut the scrolled content to the old size.
TEST_F(GDIRendererContexts, AScrollAfterAResizeKeepsTheWholeNewWidth)
{
    RCPtr<LRenderContextInfo> cache = MakeContext(20, 10);
    Start(cache);
    // The first scroll happens while the context is still 20x10.
    EXPECT_EQ(S_OK, renderer->ScrollRenderContext(cache, {1, 0}));
    renderer->RenderFinish(cache);

    // The context grows to 40 wide before the next frame.
    cache->SetRect({0, 0, 40, 10});
    Start(cache);
    renderer->FillRect({30, 0, 5, 5}, Colour(Red), true);
    // Red at x 30..34 moves to 35..39. It can only stay visible if the surface used after the
    // scroll is the full 40 wide.
    EXPECT_EQ(S_OK, renderer->ScrollRenderContext(cache, {5, 0}));
    EXPECT_EQ(40, SurfaceOf(cache).GetWidth());
    ExpectPixels(cache, InRect({35, 0, 5, 5}, Red));
    renderer->RenderFinish(cache);
}

TEST_F(GDIRendererContexts, ScrollIgnoresTheCurrentClipAndOriginButDrawingKeepsThem)
{
    RCPtr<LRenderContextInfo> cache = MakeContext(20, 10);
    Start(cache);
    renderer->FillRect({0, 0, 5, 5}, Colour(Red), true);
    // The clip (1, 1, 3, 3) does not cover the red square. A scroll that obeyed it would move
    // little or nothing.
    renderer->PushClip({1, 1, 3, 3}, {1, 1, 3, 3}, nullptr, true);
    // The whole red square must move by (6, 4) to (6, 4, 5, 5), whatever the clip.
    EXPECT_EQ(S_OK, renderer->ScrollRenderContext(cache, {6, 4}));
    // After the scroll, drawing is still held to the 3x3 clip with its origin at (1, 1). Local (0,
    // 0) is therefore surface (1, 1).
    renderer->FillRect({-100, -100, 1000, 1000}, Colour(Blue), true);
    renderer->FillRect({0, 0, 1, 1}, Colour(Green), true);
    ExpectPixels(cache, [](int32_t x, int32_t y) {
        if (x == 1 && y == 1)
            return Green;
        if (InRect({1, 1, 3, 3}, 1)(x, y))
            return Blue;
        return InRect({6, 4, 5, 5}, Red)(x, y);
    });
    renderer->PopState();
    renderer->RenderFinish(cache);
}

TEST_F(GDIRendererContexts, ScrolledContextBelowTheTopDrawsThroughItsStateAgainWhenOnTop)
{
    RCPtr<LRenderContextInfo> cache = MakeContext(20, 10);
    RCPtr<LRenderContextInfo> other = MakeContext(5, 5);
    Start(cache);
    // The cache's clip and origin are pushed before another context is started on top of it.
    renderer->PushClip({4, 3, 6, 4}, {4, 3, 6, 4}, nullptr, true);
    Start(other);
    // The scroll targets the cache while the other context is current.
    EXPECT_EQ(S_OK, renderer->ScrollRenderContext(cache, {1, 1}));
    renderer->RenderFinish(other);
    // Once the other context is finished, the cache is current again. Its pushed clip (4, 3, 6, 4)
    // and origin (4, 3) must still govern drawing, even after its surface was swapped by the
    // scroll.
    renderer->FillRect({-100, -100, 1000, 1000}, Colour(Blue), true);
    renderer->FillRect({0, 0, 1, 1}, Colour(Green), true);
    ExpectPixels(cache, [](int32_t x, int32_t y) { return x == 4 && y == 3 ? Green : InRect({4, 3, 6, 4}, Blue)(x, y); });
    renderer->PopState();
    renderer->RenderFinish(cache);
}

// A clip given in target coordinates stays where it was set after the origin moves, also on the
// surface a scroll swaps in.
TEST_F(GDIRendererContexts, ScrollKeepsAClipGivenInTargetCoordinatesWhereItWasSet)
{
    RCPtr<LRenderContextInfo> cache = MakeContext(20, 20);
    Start(cache);
    // The last argument is false, and here the clip (0, 0, 5, 5) is expected to stay at the
    // surface's top-left while the origin moves to (10, 10).
    renderer->PushClip({10, 10, 5, 5}, {0, 0, 5, 5}, nullptr, false);
    // A zero-distance scroll is still expected to put a new surface in place, and that surface
    // must carry the same clip.
    EXPECT_EQ(S_OK, renderer->ScrollRenderContext(cache, {0, 0}));
    // This fill covers every pixel from origin (10, 10). Only the 5x5 clip at the top-left may be
    // painted.
    renderer->FillRect({-10, -10, 30, 30}, Colour(Blue), true);
    ExpectPixels(cache, InRect({0, 0, 5, 5}, Blue));
    renderer->PopState();
    renderer->RenderFinish(cache);
}

// A polyline copied or assigned may land where a path of other points was cached.
TEST(PolylineCopies, StartChanged)
{
    PolylineT<float> drawn;
    drawn.changed = false;
    // Copying a polyline whose flag is false must still produce one flagged as changed. Assignment
    // below must do the same.
    PolylineT<float> copy(drawn);
    EXPECT_TRUE(copy.changed);
    copy.changed = false;
    copy = drawn;
    EXPECT_TRUE(copy.changed);
}

// A drawing case with its points, offset and scale. The inside pixels must turn red and the
// outside pixels must stay transparent.
struct CoverageCase {
    const char* name;
    enum Kind { Segments, Polyline, Polygon, Fill } kind;
    std::vector<PointT<float>> points;
    PointT<float> offset;
    PointT<float> scale;
    std::vector<PointT<int32_t>> inside;
    std::vector<PointT<int32_t>> outside;
};

// Runs one of the four polyline calls for the given kind. keepCached is passed through unchanged,
// and its default of true keeps the built path for later draws.
void Draw(LRenderer& renderer, CoverageCase::Kind kind, PolylineT<float>& polyline, uint32_t argb,
          const PointT<float>& offset = {0, 0}, const PointT<float>& scale = {1, 1}, bool keepCached = true)
{
    RGBAColor color;
    color.SetARGB(argb);
    switch (kind) {
    case CoverageCase::Segments: renderer.DrawLineSegments(polyline, color, offset, scale, keepCached); break;
    case CoverageCase::Polyline: renderer.DrawPolyline(polyline, color, offset, scale, keepCached); break;
    case CoverageCase::Polygon: renderer.DrawPolygon(polyline, color, offset, scale, keepCached); break;
    case CoverageCase::Fill: renderer.FillPolygon(polyline, color, offset, scale, keepCached); break;
    }
}

// Builds a polyline from the given points. Its changed flag is left as a new polyline has it,
// which test 656 expects to be true.
PolylineT<float> MakePolyline(const std::vector<PointT<float>>& points)
{
    PolylineT<float> polyline;
    for (const PointT<float>& point : points)
        polyline.points.Add(point);
    return polyline;
}

TEST_F(GDIRendererPolylines, CoverInsideAndLeaveOutsideUntouched)
{
    const std::vector<PointT<float>> square{{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    const std::vector<PointT<float>> corner{{2, 2}, {12, 2}, {12, 12}};
    // With scale 2 the square spans 4..24, so (3, 3) is outside and (5, 5) is inside. At offset
    // (10, 5) it spans x 12..22 and y 7..17. The closing edge of "corner" runs diagonally through
    // (7, 7), which an open polyline must not reach. The segment case checks (2, 8) and (2, 9) to
    // show that the lone fifth point (2, 10) draws nothing.
    const CoverageCase cases[] = {
        {"fill", CoverageCase::Fill, square, {0, 0}, {1, 1}, {{7, 7}, {3, 3}, {11, 11}}, {{0, 0}, {14, 7}, {7, 14}, {20, 20}}},
        {"fill at an offset", CoverageCase::Fill, square, {10, 5}, {1, 1}, {{17, 12}, {13, 8}}, {{7, 4}, {5, 5}, {25, 12}}},
        {"fill scaled", CoverageCase::Fill, square, {0, 0}, {2, 2}, {{20, 20}, {5, 5}}, {{2, 2}, {3, 3}, {26, 26}}},
        {"polygon outline", CoverageCase::Polygon, square, {0, 0}, {1, 1}, {{7, 2}, {12, 7}, {7, 12}, {2, 7}}, {{7, 7}, {0, 0}, {14, 14}}},
        {"polygon closes", CoverageCase::Polygon, corner, {0, 0}, {1, 1}, {{7, 2}, {12, 7}, {7, 7}}, {{3, 10}, {10, 3}}},
        {"polyline stays open", CoverageCase::Polyline, corner, {0, 0}, {1, 1}, {{7, 2}, {12, 7}}, {{7, 7}, {3, 10}}},
        {"segments pair the points, an odd last one dropped", CoverageCase::Segments,
         {{2, 2}, {12, 2}, {2, 6}, {12, 6}, {2, 10}}, {0, 0}, {1, 1}, {{7, 2}, {7, 6}}, {{7, 4}, {2, 8}, {2, 9}}},
    };
    for (const CoverageCase& c : cases) {
        RCPtr<LRenderContextInfo> context = MakeContext(30, 30);
        Start(context);
        PolylineT<float> polyline = MakePolyline(c.points);
        Draw(*renderer, c.kind, polyline, Red, c.offset, c.scale);
        for (const PointT<int32_t>& p : c.inside)
            EXPECT_EQ(Red, Pixel(context, p.x, p.y)) << c.name << " inside at " << p.x << ", " << p.y;
        for (const PointT<int32_t>& p : c.outside)
            EXPECT_EQ(0u, Pixel(context, p.x, p.y)) << c.name << " outside at " << p.x << ", " << p.y;
        // Drawing builds the path from the points, which clears the changed flag.
        EXPECT_FALSE(polyline.changed) << c.name;
        // A 1x1 fill at (0, 0) must land on surface (0, 0). This shows that the draw's offset and
        // scale were removed afterwards.
        renderer->FillRect({0, 0, 1, 1}, Colour(Blue), true);
        EXPECT_EQ(Blue, Pixel(context, 0, 0)) << c.name << ": the offset is undone";
        renderer->RenderFinish(context);
    }
}

TEST_F(GDIRendererPolylines, PathIsCachedByAddressUntilChangedOrDropped)
{
    RCPtr<LRenderContextInfo> context = MakeContext(40, 20);
    // Each call runs one whole frame and reports whether the left square, around (5, 5), or the
    // right square, around (25, 5), was filled.
    const auto drawFresh = [&](PolylineT<float>& polyline, bool keepCached) {
        Start(context);
        Draw(*renderer, CoverageCase::Fill, polyline, Red, {0, 0}, {1, 1}, keepCached);
        const bool left = Pixel(context, 5, 5) == Red;
        const bool right = Pixel(context, 25, 5) == Red;
        renderer->RenderFinish(context);
        return std::make_pair(left, right);
    };
    const auto moveRight = [](PolylineT<float>& polyline) {
        for (uint32_t i = 0; i < polyline.points.GetCount(); ++i)
            polyline.points.GetAt(i).x += 20;
    };
    const auto moveLeft = [](PolylineT<float>& polyline) {
        for (uint32_t i = 0; i < polyline.points.GetCount(); ++i)
            polyline.points.GetAt(i).x -= 20;
    };
    PolylineT<float> polyline = MakePolyline({{1, 1}, {10, 1}, {10, 10}, {1, 10}});
    EXPECT_TRUE(polyline.changed) << "a new polyline starts changed";

    EXPECT_EQ(std::make_pair(true, false), drawFresh(polyline, true));
    // The points move 20 to the right but the flag stays false.
    moveRight(polyline);
    // The flag was not set, so the path kept for this polyline's address is reused and the old
    // left square is drawn.
    EXPECT_EQ(std::make_pair(true, false), drawFresh(polyline, true)) << "edited without the flag: old path";
    polyline.changed = true;
    // Setting the flag forces the path to be rebuilt from the moved points, and building clears
    // the flag.
    EXPECT_EQ(std::make_pair(false, true), drawFresh(polyline, true)) << "flagged: rebuilt";
    EXPECT_FALSE(polyline.changed);

    // keepCached is false. The rebuilt right square is drawn once and its path is then discarded.
    EXPECT_EQ(std::make_pair(false, true), drawFresh(polyline, false));
    // The points move back left, again without setting the flag.
    moveLeft(polyline);
    // With no kept path for this polyline, the path is built from the current points, so the left
    // square appears although the flag was never set.
    EXPECT_EQ(std::make_pair(true, false), drawFresh(polyline, true)) << "a dropped path is built afresh";
}

} // namespace
} // namespace VQ
