/*
 * Tests RectRegion, a set of rectangle nodes drawn from RectNodePool, using fixed cases and a long
 * randomised run. The randomised run is checked pixel by pixel against PixelModel. Helpers convert
 * between the region's edge form (left, top, right, bottom) and RectT's position-and-size form.
 * RectsOf copies the nodes out, in list order, through GetRects. The fixture checks that each test
 * ends with the same number of live pool nodes it began with. After every random step,
 * CoversExactly checks that the nodes are non-empty, pairwise disjoint and cover exactly the
 * model's pixels.
 */
#include "vqframework/graphics/RectRegion.h"
#include "vqframework/storage/Array.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

namespace VQ {

// gtest finds this PrintTo by argument-dependent lookup in VQ and uses it to show a failing Rect
// in edge form, with the same right and bottom as Edges.
void PrintTo(const RectT<int32_t>& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.x + r.width << ", " << r.y + r.height << ")";
}

namespace {

using Rect = RectT<int32_t>;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Edges form, as the region takes them.
struct Edges {
    int32_t left, top, right, bottom;
};

Rect FromEdges(const Edges& e)
{
    // Edges {2, 3, 12, 13} become x 2, y 3, width 10, height 10.
    return {e.left, e.top, e.right - e.left, e.bottom - e.top};
}

std::vector<Rect> RectsOf(const RectRegion& region)
{
    Array<Rect> rects;
    region.GetRects(rects);
    std::vector<Rect> result;
    // List order is kept because several tests check the exact order of the nodes.
    for (uint32_t i = 0; i < rects.GetCount(); ++i)
        result.push_back(rects.GetAt(i));
    return result;
}

int64_t AreaOf(const RectRegion& region)
{
    int64_t area = 0;
    for (const Rect& r : RectsOf(region))
        area += int64_t{r.width} * r.height;
    return area;
}

void AddAll(RectRegion& region, const std::vector<Edges>& rects)
{
    for (const Edges& e : rects)
        region.AddRect(e.left, e.top, e.right, e.bottom);
}

bool Overlap(const Rect& a, const Rect& b)
{
    // The comparisons are strict, so rectangles that only share an edge do not overlap;
    // CoversExactly relies on this for neighbouring nodes.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Every region test ends with as many pool nodes alive as it began with: a node a region loses or
// frees twice shows here.
class RectRegionTest : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = RectNodePool::Get().GetLiveCount(); }
    void TearDown() override { EXPECT_EQ(RectNodePool::Get().GetLiveCount(), m_liveBefore); }

private:
    uint32_t m_liveBefore = 0;
};

TEST_F(RectRegionTest, AddRectKeepsNewRectWholeAndCutsOlderNodesAroundIt)
{
    RectRegion region;
    region.AddRect(0, 0, 10, 10);
    region.AddRect(5, 5, 15, 15);
    // The newest node comes first and whole. The older square follows, cut into a left strip below
    // the new one (0,5,5,5) and a top band (0,0,10,5). Area is 100 + 100 - 25 = 175.
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{5, 5, 10, 10}, Rect{0, 5, 5, 5}, Rect{0, 0, 10, 5}));
    EXPECT_EQ(AreaOf(region), 175);
    EXPECT_EQ(region.GetCount(), 3u);
}

TEST_F(RectRegionTest, AddingSameRectTwiceLeavesOneNode)
{
    RectRegion region;
    region.AddRect(2, 3, 12, 13);
    region.AddRect(2, 3, 12, 13);
    // The second add covers the first node entirely, so cutting that node around it leaves
    // nothing.
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{2, 3, 10, 10}));
}

TEST_F(RectRegionTest, AddRectIgnoresEmptyRects)
{
    RectRegion region;
    region.AddRect(0, 0, 10, 10);
    // A right edge equal to the left, a bottom equal to the top, a right edge below the left (8 to
    // 2), and a double rect of zero width are all empty and add no node.
    region.AddRect(5, 5, 5, 20);
    region.AddRect(5, 5, 20, 5);
    region.AddRect(8, 8, 2, 2);
    region.AddRect(RectT<double>{5, 5, 0, 20});
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{0, 0, 10, 10}));
}

TEST_F(RectRegionTest, GetBoundsOfEmptyRegionIsFalseWithZeroEdges)
{
    RectRegion region;
    int32_t left = 7, top = 7, right = 7, bottom = 7;
    EXPECT_FALSE(region.GetBounds(left, top, right, bottom));
    // On an empty region the edges are overwritten with zeros, not left at 7.
    EXPECT_EQ(std::tie(left, top, right, bottom), std::make_tuple(0, 0, 0, 0));
    EXPECT_EQ(region.GetCount(), 0u);

    region.AddRect(-5, 3, 2, 8);
    region.AddRect(10, -4, 12, 1);
    EXPECT_TRUE(region.GetBounds(left, top, right, bottom));
    // Bounds span both nodes: the smallest left and top (-5, -4) and the largest right and bottom
    // (12, 8).
    EXPECT_EQ(std::tie(left, top, right, bottom), std::make_tuple(-5, -4, 12, 8));
}

TEST_F(RectRegionTest, GetRectsReplacesArrayContent)
{
    RectRegion region;
    region.AddRect(1, 2, 4, 8);
    Array<Rect> rects;
    rects.Add({9, 9, 9, 9});
    rects.Add({8, 8, 8, 8});
    region.GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 1u);
    EXPECT_EQ(rects.GetAt(0u), (Rect{1, 2, 3, 6}));
    // Even an empty temporary region clears the array it is given.
    RectRegion().GetRects(rects);
    EXPECT_EQ(rects.GetCount(), 0u);
}

TEST_F(RectRegionTest, GetSingleRectReadsOnlyAOneNodeRegionAsItsListWould)
{
    const struct {
        std::vector<Edges> nodes;
        bool single;
    } cases[] = {
        {{}, false},
        {{{1, 2, 4, 8}}, true},
        {{{1, 2, 4, 8}, {10, 2, 14, 8}}, false},
        // Wider than the 32-bit range: clamped as the list clamps it.
        {{{INT32_MIN, -5, INT32_MAX, 5}}, true},
    };
    for (const auto& c : cases) {
        RectRegion region;
        AddAll(region, c.nodes);
        Rect single{7, 7, 7, 7};
        const std::vector<Rect> listed = RectsOf(region);
        // The check only requires GetSingleRect to agree with the listed node, including for the
        // clamped case whose true width does not fit in 32 bits.
        ASSERT_EQ(region.GetSingleRect(single), c.single) << listed.size() << " nodes";
        if (c.single)
            EXPECT_THAT(listed, ElementsAre(single));
        else
            EXPECT_EQ(single, (Rect{7, 7, 7, 7}));
    }
}

TEST_F(RectRegionTest, AppendPrependsCopiesInOtherRegionsOrder)
{
    RectRegion region;
    region.AddRect(0, 0, 1, 1);
    RectRegion other;
    other.AddRect(10, 0, 11, 1);
    other.AddRect(20, 0, 21, 1);
    region.Append(other);
    // The copies go before region's own node and list 10 then 20, the reverse of how other lists
    // its nodes. other keeps its nodes.
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{10, 0, 1, 1}, Rect{20, 0, 1, 1}, Rect{0, 0, 1, 1}));
    EXPECT_THAT(RectsOf(other), ElementsAre(Rect{20, 0, 1, 1}, Rect{10, 0, 1, 1}));

    region.Append(region);
    // region held 3 nodes before this call, and only those 3 are copied, giving 6 rather than a
    // growing list.
    EXPECT_EQ(region.GetCount(), 6u) << "appending a region to itself copies each node once";
}

TEST_F(RectRegionTest, SubtractRectCollectsTheRemovedOverlap)
{
    RectRegion region;
    region.AddRect(0, 0, 10, 10);
    region.AddRect(20, 0, 30, 10);
    RectRegion removed;
    // Each node's part inside the subtracted rectangle goes to removed: (5,0)-(10,5) and
    // (20,0)-(25,5), 25 pixels each. The region loses 50 of its 200.
    region.SubtractRect(5, -5, 25, 5, &removed);
    EXPECT_THAT(RectsOf(removed), UnorderedElementsAreArray({Rect{5, 0, 5, 5}, Rect{20, 0, 5, 5}}));
    EXPECT_EQ(AreaOf(region), 200 - 50);
    EXPECT_FALSE(region.Intersects(5, 0, 25, 5));
}

TEST_F(RectRegionTest, SubtractingEmptyRectChangesNothing)
{
    RectRegion region;
    region.AddRect(0, 0, 10, 10);
    RectRegion removed;
    // A zero-size rectangle and an inverted one remove nothing and add nothing to removed.
    region.SubtractRect(5, 5, 5, 5, &removed);
    region.SubtractRect(8, 8, 2, 2, &removed);
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{0, 0, 10, 10}));
    EXPECT_EQ(removed.GetCount(), 0u);
}

TEST_F(RectRegionTest, SubtractingRegionFromItselfEmptiesIt)
{
    RectRegion region;
    region.AddRect(0, 0, 10, 10);
    region.AddRect(5, 5, 15, 15);
    RectRegion removed;
    // The region is both the source and the target; it still ends empty, and all 175 pixels go to
    // removed.
    region.Subtract(region, &removed);
    EXPECT_EQ(region.GetCount(), 0u);
    EXPECT_EQ(AreaOf(removed), 175);

    // The removed argument can be left out.
    removed.Subtract(removed);
    EXPECT_EQ(removed.GetCount(), 0u);
}

TEST_F(RectRegionTest, IntersectKeepsOnlyTheCommonArea)
{
    RectRegion region;
    region.AddRect(0, 0, 10, 10);

    RectRegion covering;
    covering.AddRect(-5, -5, 5, 20);
    covering.AddRect(5, -5, 20, 20);
    RectRegion copy;
    // Appending into an empty region makes a copy, so the original square stays intact for the
    // later steps.
    copy.Append(region);
    copy.Intersect(covering);
    // covering is two parts that together contain the square, so all 100 pixels remain, possibly
    // split along x = 5.
    EXPECT_EQ(AreaOf(copy), 100);

    RectRegion partial;
    partial.AddRect(5, 5, 20, 20);
    copy.Intersect(partial);
    EXPECT_THAT(RectsOf(copy), ElementsAre(Rect{5, 5, 5, 5}));

    // Intersecting with itself changes nothing, and intersecting with an empty region empties it.
    region.Intersect(region);
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{0, 0, 10, 10}));

    region.Intersect(RectRegion());
    EXPECT_EQ(region.GetCount(), 0u);
}

TEST_F(RectRegionTest, IntersectsOnlyOverlapNotTouch)
{
    RectRegion region;
    EXPECT_FALSE(region.Intersects(0, 0, 100, 100));
    region.AddRect(10, 10, 20, 20);
    // Each neighbour shares only an edge with the node at (10,10)-(20,20), so none counts as
    // intersecting.
    EXPECT_FALSE(region.Intersects(0, 10, 10, 20)) << "left neighbour";
    EXPECT_FALSE(region.Intersects(20, 10, 30, 20)) << "right neighbour";
    EXPECT_FALSE(region.Intersects(10, 0, 20, 10)) << "upper neighbour";
    EXPECT_FALSE(region.Intersects(10, 20, 20, 30)) << "lower neighbour";
    EXPECT_FALSE(region.Intersects(15, 15, 15, 15)) << "an empty rectangle inside";
    EXPECT_TRUE(region.Intersects(19, 19, 21, 21));
    EXPECT_TRUE(region.Intersects(0, 0, 100, 100));
}

struct DoubleAddCase {
    RectT<double> rect;
    Rect expected;
};

TEST_F(RectRegionTest, AddRectOfDoublesRoundsPositionAndSizeSeparately)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Position and size are each rounded as value + 0.5 cut toward zero: 0.6 gives 1, 9.4 gives 9,
    // -1.6 gives -1, -0.6 gives 0, 2.5 gives 3. Values past the 32-bit range are clamped. An x of
    // 1e12 clamps so that no width is left, and an infinite width clamps to INT32_MAX.
    const DoubleAddCase cases[] = {
        {{0.4, 0.6, 9.5, 9.4}, {0, 1, 10, 9}},
        {{-1.6, -0.6, 2.4, 2.5}, {-1, 0, 2, 3}},
        {{0.5, 1.49, 0.5, 1.5}, {1, 1, 1, 2}},
        {{1e12, 0, 10, 10}, {2147483647, 0, 0, 0}},
        {{0, -1e12, inf, 10}, {0, -2147483647 - 1, 2147483647, 10}},
    };
    for (const DoubleAddCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect.x << ", " << c.rect.y << ", " << c.rect.width << ", " << c.rect.height);
        RectRegion region;
        region.AddRect(c.rect);
        // A zero expected width marks a case whose rectangle ends up empty.
        if (c.expected.width == 0)
            EXPECT_EQ(region.GetCount(), 0u);
        else
            EXPECT_THAT(RectsOf(region), ElementsAre(c.expected));
    }
}

TEST_F(RectRegionTest, AddRectOfDoublesIgnoresNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RectRegion region;
    region.AddRect(RectT<double>{nan, 0, 10, 10});
    region.AddRect(RectT<double>{0, 0, 10, nan});
    EXPECT_EQ(region.GetCount(), 0u);
}

struct DoubleIntersectsCase {
    const char* what;
    RectT<double> rect;
    PointT<double> offset;
    bool expected;
};

TEST_F(RectRegionTest, IntersectsOfDoublesClampsRoundsAndIgnoresSlivers)
{
    const double tiny = std::ldexp(1.0, -53);
    const double small = std::ldexp(1.0, -51);
    // The region holds (10,10)-(20,20), (0,30)-(1,35) and (-10,-10)-(-5,-5). The offset is added
    // before testing, so (0,0,5,5) moved by (8,8) covers 8..13 and hits the first node. The query
    // is clamped, so its negative part never reaches the third node. The two slivers both land on
    // the pixel column 0..1 of the second node, so only their size decides whether they count.
    const DoubleIntersectsCase cases[] = {
        {"right edge rounds down to touch", {0, 0, 10.4, 10.4}, {}, false},
        {"right edge rounds half up into the node", {0, 0, 10.5, 10.5}, {}, true},
        {"left edge rounds half up to touch", {19.5, 12, 5, 5}, {}, false},
        {"left edge rounds down into the node", {19.49, 12, 5, 5}, {}, true},
        {"offset moves it onto the node", {0, 0, 5, 5}, {8, 8}, true},
        {"offset moves it off the node", {12, 12, 5, 5}, {-10, -10}, false},
        {"negative part is clamped away", {-100, -100, 95, 95}, {}, false},
        {"sliver of 2^-53 is empty though it rounds to a pixel", {0.5 - tiny, 30, tiny, 5}, {}, false},
        {"sliver of 2^-51 counts", {0.5 - small, 30, small, 5}, {}, true},
        {"huge size is clamped", {0, 0, 1e300, 1e300}, {}, true},
        {"NaN is empty", {std::nan(""), 0, 10, 10}, {}, false},
    };
    RectRegion region;
    region.AddRect(10, 10, 20, 20);
    region.AddRect(0, 30, 1, 35);
    region.AddRect(-10, -10, -5, -5);
    for (const DoubleIntersectsCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(region.Intersects(c.rect, c.offset), c.expected);
    }
}

TEST_F(RectRegionTest, OffsetMovesEveryNode)
{
    RectRegion region;
    region.AddRect(0, 0, 10, 10);
    region.AddRect(5, 5, 15, 15);
    const std::vector<Rect> before = RectsOf(region);
    // A zero offset leaves every node as it was.
    region.Offset(0, 0);
    EXPECT_EQ(RectsOf(region), before);

    region.Offset(3, -2);
    // Every node moves by (3, -2); the order is kept.
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{8, 3, 10, 10}, Rect{3, 3, 5, 5}, Rect{3, -2, 10, 5}));
}

TEST_F(RectRegionTest, OffsetClampsAtTheRangeAndDropsCollapsedNodes)
{
    const int32_t max = std::numeric_limits<int32_t>::max();
    RectRegion region;
    region.AddRect(0, 0, 10, 10);
    region.AddRect(max - 20, 0, max - 10, 10);
    // The first node moves to max - 5 .. max + 5 and its right edge clamps to max, leaving width
    // 5. The second node moves wholly past max, so both its edges clamp, its width becomes 0 and
    // it is dropped.
    region.Offset(max - 5, 0);
    EXPECT_THAT(RectsOf(region), ElementsAre(Rect{max - 5, 0, 5, 10}));
}

struct NormalizeCase {
    const char* what;
    std::vector<Edges> added;
    std::vector<Edges> expected;
};

TEST_F(RectRegionTest, NormalizeMergesIntoBands)
{
    // In the plus-sign case the middle rows 5..15 become one node spanning 0..20, with the
    // column's top and bottom parts left above and below it.
    const NormalizeCase cases[] = {
        {"horizontal neighbours", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"vertical neighbours", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        {"column added bottom first", {{0, 20, 10, 30}, {0, 10, 10, 20}, {0, 0, 10, 10}}, {{0, 0, 10, 30}}},
        {"bands out of order", {{20, 0, 30, 10}, {10, 0, 20, 10}, {0, 0, 10, 10}}, {{0, 0, 30, 10}}},
        {"plus sign", {{0, 0, 10, 20}, {10, 5, 20, 15}}, {{0, 0, 10, 5}, {0, 5, 20, 15}, {0, 15, 10, 20}}},
        {"two columns",
         {{0, 0, 10, 10}, {20, 10, 30, 20}, {0, 10, 10, 20}, {20, 0, 30, 10}},
         {{0, 0, 10, 20}, {20, 0, 30, 20}}},
        {"staggered", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"empty", {}, {}},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        RectRegion region;
        AddAll(region, c.added);
        region.Normalize();
        std::vector<Rect> expected;
        for (const Edges& e : c.expected)
            expected.push_back(FromEdges(e));
        // The order of nodes after Normalize is not checked.
        EXPECT_THAT(RectsOf(region), UnorderedElementsAreArray(expected));
    }
}

// A plain pixel model of the plane the randomised test works in, with room around it for offsets.
class PixelModel {
public:
    // The plane spans -40 to 103 on each axis. Random rectangles stay within 0..64 and offsets
    // keep the bounds within -32..96, so shifted pixels stay inside.
    static constexpr int32_t Low = -40;
    static constexpr int32_t High = 104;

    // Callers keep x and y within [Low, High).
    bool Get(int32_t x, int32_t y) const { return m_pixels[Index(x, y)]; }
    void Fill(const Edges& e, bool value)
    {
        for (int32_t y = e.top; y < e.bottom; ++y)
            for (int32_t x = e.left; x < e.right; ++x)
                m_pixels[Index(x, y)] = value;
    }
    // Keep is pixelwise AND, Remove is AND NOT and Include is OR, matching Intersect, Subtract and
    // Append of disjoint nodes.
    void Keep(const PixelModel& mask)
    {
        for (size_t i = 0; i < m_pixels.size(); ++i)
            m_pixels[i] = m_pixels[i] && mask.m_pixels[i];
    }
    void Remove(const PixelModel& mask)
    {
        for (size_t i = 0; i < m_pixels.size(); ++i)
            m_pixels[i] = m_pixels[i] && !mask.m_pixels[i];
    }
    void Include(const PixelModel& other)
    {
        for (size_t i = 0; i < m_pixels.size(); ++i)
            m_pixels[i] = m_pixels[i] || other.m_pixels[i];
    }
    void Shift(int32_t dx, int32_t dy)
    {
        // The pixels are written into a fresh model, so a pixel that has already moved is never
        // read again as a source.
        PixelModel moved;
        for (int32_t y = Low; y < High; ++y)
            for (int32_t x = Low; x < High; ++x)
                if (Get(x, y))
                    moved.m_pixels[Index(x + dx, y + dy)] = true;
        *this = moved;
    }

private:
    static constexpr int32_t Side = High - Low;
    // Row-major order: (Low, Low) is 0, (Low + 1, Low) is 1 and (Low, Low + 1) is Side, which is
    // 144.
    static size_t Index(int32_t x, int32_t y) { return static_cast<size_t>((y - Low) * Side + (x - Low)); }

    // One byte per pixel, all zero at the start.
    std::vector<uint8_t> m_pixels = std::vector<uint8_t>(Side * Side);
};

// No two nodes overlap, every node is non-empty and inside the model's plane, and together they
// cover exactly the model's pixels.
::testing::AssertionResult CoversExactly(const RectRegion& region, const PixelModel& model)
{
    const std::vector<Rect> rects = RectsOf(region);
    PixelModel covered;
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        // An empty node, or one reaching past the plane, fails at once.
        if (r.width <= 0 || r.height <= 0 || r.x < PixelModel::Low || r.y < PixelModel::Low ||
            r.x + r.width > PixelModel::High || r.y + r.height > PixelModel::High)
            return ::testing::AssertionFailure() << "bad node " << ::testing::PrintToString(r);
        // Each pair is compared once, j running after i.
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (Overlap(r, rects[j]))
                return ::testing::AssertionFailure() << "overlapping nodes " << ::testing::PrintToString(r) << " and "
                                                     << ::testing::PrintToString(rects[j]);
        covered.Fill({r.x, r.y, r.x + r.width, r.y + r.height}, true);
    }
    // The union of the nodes is compared with the model pixel by pixel, in both directions.
    for (int32_t y = PixelModel::Low; y < PixelModel::High; ++y)
        for (int32_t x = PixelModel::Low; x < PixelModel::High; ++x)
            if (covered.Get(x, y) != model.Get(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << (covered.Get(x, y) ? "covered" : "missing");
    return ::testing::AssertionSuccess();
}

// Normalised: within every row each run of covered pixels is one node (nodes that share a row do
// not touch), and no node sits on one of the same span. Bands of equal top and bottom hold only
// until equal spans are joined across them, so they are not asked for here.
::testing::AssertionResult IsNormalized(const RectRegion& region)
{
    const std::vector<Rect> rects = RectsOf(region);
    for (const Rect& a : rects) {
        for (const Rect& b : rects) {
            // Two nodes share a row when their vertical spans overlap.
            const bool sharedRow = a.y < b.y + b.height && b.y < a.y + a.height;
            if (sharedRow && a.x + a.width == b.x)
                return ::testing::AssertionFailure() << "touching in a row: " << ::testing::PrintToString(a) << " and "
                                                     << ::testing::PrintToString(b);
            // a sits directly above b with the same left edge and width, so the two should have
            // been one node.
            if (a.y + a.height == b.y && a.x == b.x && a.width == b.width)
                return ::testing::AssertionFailure() << "equal spans not joined: " << ::testing::PrintToString(a)
                                                     << " and " << ::testing::PrintToString(b);
        }
    }
    return ::testing::AssertionSuccess();
}

class RandomPlane {
public:
    explicit RandomPlane(uint32_t seed) : m_random(seed) {}

    // Both ends are inclusive: Between(-3, 0) takes the value modulo 4 and adds -3.
    int32_t Between(int32_t low, int32_t high) { return low + static_cast<int32_t>(m_random() % uint32_t(high - low + 1)); }

    // Mostly small rectangles in 0..64, now and then an empty one.
    Edges NextRect()
    {
        const int32_t left = Between(0, 63);
        const int32_t top = Between(0, 63);
        // About one rectangle in 20 is empty: its right edge is at or left of its left edge,
        // whatever its height.
        if (Between(0, 19) == 0)
            return {left, top, left + Between(-3, 0), top + Between(0, 5)};
        // Edges are capped at 64, so a rectangle may be narrower than the drawn size.
        return {left, top, std::min(64, left + Between(1, 20)), std::min(64, top + Between(1, 20))};
    }

    void Build(RectRegion& region, PixelModel& model, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            const Edges e = NextRect();
            region.AddRect(e.left, e.top, e.right, e.bottom);
            // The model is filled only for non-empty rectangles, matching AddRect ignoring empty
            // ones.
            if (e.left < e.right && e.top < e.bottom)
                model.Fill(e, true);
        }
    }

private:
    std::mt19937 m_random;
};

TEST_F(RectRegionTest, RandomOperationsMatchPixelModel)
{
    // The fixed seed repeats the same 3000 steps on every run, so the step number in the trace
    // finds a failure again.
    RandomPlane random(5102);
    RectRegion region;
    PixelModel model;
    for (int step = 0; step < 3000; ++step) {
        // Operations 0 to 2 add, 3 subtracts a rectangle, 4 subtracts a region, 5 intersects, 6
        // normalises, 7 offsets, 8 appends disjoint nodes and 9 adds a rectangle of doubles.
        const int op = random.Between(0, 9);
        SCOPED_TRACE(::testing::Message() << "step " << step << ", operation " << op);
        switch (op) {
        case 0:
        case 1:
        case 2: {
            const Edges e = random.NextRect();
            region.AddRect(e.left, e.top, e.right, e.bottom);
            if (e.left < e.right && e.top < e.bottom)
                model.Fill(e, true);
            break;
        }
        case 3: {
            const Edges e = random.NextRect();
            // The pixels expected in removed are the model's pixels inside the mask.
            PixelModel removedModel = model;
            PixelModel mask;
            if (e.left < e.right && e.top < e.bottom)
                mask.Fill(e, true);
            removedModel.Keep(mask);
            model.Remove(mask);
            RectRegion removed;
            region.SubtractRect(e.left, e.top, e.right, e.bottom, &removed);
            ASSERT_TRUE(CoversExactly(removed, removedModel));
            break;
        }
        case 4: {
            RectRegion other;
            PixelModel mask;
            random.Build(other, mask, random.Between(0, 4));
            PixelModel removedModel = model;
            removedModel.Keep(mask);
            model.Remove(mask);
            RectRegion removed;
            // Half the time nullptr is passed, so subtraction without collecting is exercised too.
            const bool collect = random.Between(0, 1) == 1;
            region.Subtract(other, collect ? &removed : nullptr);
            if (collect) {
                ASSERT_TRUE(CoversExactly(removed, removedModel));
            }
            break;
        }
        case 5: {
            RectRegion other;
            PixelModel mask;
            random.Build(other, mask, random.Between(0, 8));
            // Now and then a wide band as well, so that the region does not shrink to nothing at once.
            if (random.Between(0, 1)) {
                const Edges band{0, random.Between(0, 32), 64, random.Between(33, 64)};
                other.AddRect(band.left, band.top, band.right, band.bottom);
                mask.Fill(band, true);
            }
            region.Intersect(other);
            model.Keep(mask);
            break;
        }
        case 6:
            region.Normalize();
            ASSERT_TRUE(IsNormalized(region));
            break;
        case 7: {
            int32_t left, top, right, bottom;
            region.GetBounds(left, top, right, bottom);
            // The shift keeps the left edge at -32 or more and the right edge at 96 or less. An
            // empty region reports zero bounds, so both ranges are then -4..4.
            const int32_t dx = random.Between(std::max(-4, -32 - left), std::min(4, 96 - right));
            const int32_t dy = random.Between(std::max(-4, -32 - top), std::min(4, 96 - bottom));
            region.Offset(dx, dy);
            model.Shift(dx, dy);
            break;
        }
        case 8: {
            RectRegion other;
            PixelModel added;
            random.Build(other, added, random.Between(1, 4));
            // other is first made disjoint from region, so the appended nodes cannot overlap
            // existing ones, which CoversExactly forbids.
            other.Subtract(region);
            added.Remove(model);
            region.Append(other);
            model.Include(added);
            break;
        }
        case 9: {
            // Positions are tenths in 0..63.0 and sizes tenths in 0..15.0. The model rounds them
            // as AddRect does: x 2.5 with width 1.4 becomes left 3 and width 1. A rounded size of
            // 0 fills nothing.
            const RectT<double> rect{random.Between(0, 630) / 10.0, random.Between(0, 630) / 10.0,
                                     random.Between(0, 150) / 10.0, random.Between(0, 150) / 10.0};
            region.AddRect(rect);
            const int32_t left = static_cast<int32_t>(rect.x + 0.5);
            const int32_t top = static_cast<int32_t>(rect.y + 0.5);
            model.Fill({left, top, left + static_cast<int32_t>(rect.width + 0.5), top + static_cast<int32_t>(rect.height + 0.5)},
                       true);
            break;
        }
        }
        // Every step ends with the full check, and ASSERT stops the test at the first step that
        // disagrees.
        ASSERT_TRUE(CoversExactly(region, model));
    }
}

} // namespace
} // namespace VQ
