/*
 * Tests LBitmap's loading, sub-bitmaps, pixel locking, copying, tinting and creation. Resource
 * names and file paths go through a shared cache whose entry lives only while something outside it
 * holds the bitmap. Sub-bitmaps are rectangles that point at a root bitmap. Pixel reads, locks and
 * tints resolve against that root. The helpers above the tests build the expected pixel values,
 * read raw packed words under a read lock, make colorizers, and check that each refusal throws the
 * expected exception kind with the expected source-location text.
 */
#include "vqframework/graphics/Bitmap.h"

#include "tests/support/TemporaryFolder.h"
#include "vqframework/graphics/Colorizer.h"
#include "vqframework/system/ProgramResources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

using Text = StringT<char16_t, char>;

// The pixels of resources/CE.png, a 4 x 4 image whose every pixel differs in every channel.
uint32_t CEPixel(int32_t x, int32_t y)
{
    // Row-major index of the pixel, e.g. x=1, y=2 gives i=9.
    const uint32_t i = uint32_t(y * 4 + x);
    // For x=1, y=2: alpha 0xFF-0x99=0x66, red 0x11, green 0x22, blue 0x09, so 0x66112209. Pixel
    // (0,0) is 0xFF010200.
    return (0xFFu - 0x11u * i) << 24 | (0x10u * uint32_t(x) + 1) << 16 | (0x10u * uint32_t(y) + 2) << 8 | i;
}

// Takes a read lock with no buffer and returns the packed word at (x, y) within the bitmap's own
// rectangle. The lock is released when the function returns. Callers keep x and y inside that
// rectangle, because the lock's GetPixel returns null outside it.
uint32_t Word(const RCPtr<LBitmap>& bitmap, int32_t x, int32_t y)
{
    LBitmapData data(bitmap, LBitmapData::LockMode::Read, nullptr);
    return *data.GetPixel(x, y);
}

// Unpacks a 0xAARRGGBB word into an RGBAColor through SetARGB.
RGBAColor ColorOf(uint32_t argb)
{
    RGBAColor color;
    color.SetARGB(argb);
    return color;
}

// Builds a colorizer from packed start and end colours. Every call here passes the same trailing
// arguments.
ConstRCPtr<LColorizer> Colorizer(LColorizer::ColorType type, uint32_t color, uint32_t endColor)
{
    return LColorizer::Create(Text("tint"), type, ColorOf(color), ColorOf(endColor), 0, 0, 1, 1);
}

// A solid colorizer whose start and end are the same colour.
ConstRCPtr<LColorizer> Solid(uint32_t color)
{
    return Colorizer(LColorizer::SolidFill, color, color);
}

// The exception of kind X that body throws, for function of the bitmap source.
template <class X, class Body> void ExpectThrows(Body body, const std::string& function)
{
    // Any exception other than Exception<X> propagates, and gtest reports it as a failure of the
    // calling test.
    try {
        body();
        ADD_FAILURE() << "no exception from " << function;
    } catch (const Exception<X>& e) {
        // what() must match "<kind text> : VQ::<function> : vqframework/graphics/Bitmap.cpp : Line
        // <n>". The dot in the file name is escaped so it matches only a dot.
        EXPECT_THAT(e.what(), ::testing::MatchesRegex(std::string(ExceptionKind<X>::Text) + " : VQ::" + function +
                                                      " : vqframework/graphics/Bitmap\\.cpp : Line [0-9]+"));
    }
}

// Truncates any existing file, so rewriting a path replaces its old contents.
void WriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    // A fatal assertion inside a void helper returns only from this helper, not from the test that
    // called it.
    ASSERT_TRUE(out.good()) << path;
}

void WriteCEFile(const std::string& path)
{
    // Copies the embedded bytes of ::CE.png to disk, so the file tests decode the same 4 x 4 image
    // as the resource tests.
    const std::span<const uint8_t> png = FindProgramResource(Text("::CE.png"), "GDIPLUS");
    ASSERT_FALSE(png.empty());
    WriteFile(path, png.data(), png.size());
}

TEST(BitmapCache, LoadsAResourceOnceWhileItIsHeld)
{
    RCPtr<LBitmap> first = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(first);
    RCPtr<LBitmap> second = LBitmap::Load(Text("::CE.png"));
    // Resource names match without regard to case, so this load shares the first entry.
    RCPtr<LBitmap> otherCase = LBitmap::Load(Text("::ce.PNG"));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first.Get(), otherCase.Get());
    EXPECT_TRUE(first->GetName() == "::CE.png");
    // The cache key is the upper-cased name, while GetName keeps the spelling of the first load.
    EXPECT_TRUE(first->GetCacheKey() == "::CE.PNG");
    // Three outside references and the cache's, which counts as cyclic.
    EXPECT_EQ(4, first->GetRefCount());
    EXPECT_EQ(1, first->GetCyclicCount());
    EXPECT_EQ(4, first->GetWidth());
    EXPECT_EQ(4, first->GetHeight());
    EXPECT_EQ(0, first->GetX());
    EXPECT_FALSE(first->GetParent());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(CEPixel(x, y), Word(first, x, y)) << x << ", " << y;
}

TEST(BitmapCache, ReleasingTheLastOutsideReferenceDropsTheEntry)
{
    RCPtr<LBitmap> loaded = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(loaded);
    // Tinted in place, so that a fresh decode shows.
    LBitmap::ApplyColorizer(loaded, Solid(0xFF000000), 1.0f);
    ASSERT_EQ(0xFF000000u, Word(loaded, 0, 0));

    // The sub-bitmap is made before the last direct reference is dropped, so the root stays
    // reachable through it.
    RCPtr<LBitmap> sub = loaded->CreateSubBitmap(1, 1, 2, 2);
    loaded = nullptr;
    // The sub-bitmap holds its root, so the entry stays.
    loaded = LBitmap::Load(Text("::CE.png"));
    EXPECT_EQ(sub->GetParent().Get(), loaded.Get());
    EXPECT_EQ(0xFF000000u, Word(loaded, 0, 0));

    // Once both holders let go, only the cache's cyclic reference is left, and the entry is
    // dropped.
    sub = nullptr;
    loaded = nullptr;
    RCPtr<LBitmap> reloaded = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(reloaded);
    // A fresh decode shows the original 0xFF010200 again, not the black tint.
    EXPECT_EQ(CEPixel(0, 0), Word(reloaded, 0, 0));
    // The reloaded bitmap and the cache's reference make two.
    EXPECT_EQ(2, reloaded->GetRefCount());
    EXPECT_EQ(1, reloaded->GetCyclicCount());
}

TEST(BitmapCache, ResourcesThatCannotBeDecodedLoadNothing)
{
    // An empty name and a bare "::" also load nothing.
    for (const char* name : {"::MISSING.png", "::EMPTY.png", "::CORRUPT.png", "::", ""})
        EXPECT_FALSE(LBitmap::Load(Text(name))) << name;
    // Bitmaps made by hand hold no cache reference.
    RCPtr<LBitmap> direct(new LBitmap(Text("::CE.png"), Text("::CE.PNG")));
    EXPECT_EQ(0, direct->GetCyclicCount());
    // The hand-made bitmap is not in the cache, so Load decodes a separate object.
    EXPECT_NE(LBitmap::Load(Text("::CE.png")).Get(), direct.Get());
}

// Threads that load one name and let it go at once: while one holds the bitmap the others get that
// one, a bitmap found while its last holder lets go of it keeps its name, and the cache ends as one
// entry. Under ThreadSanitizer an unguarded entry shows as a race.
TEST(BitmapCache, ThreadsLoadingAndLettingGoOfOneNameShareItsEntry)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 500;
    const Text name("::CE.png");
    std::atomic<int> strangers{0};
    std::atomic<int> failures{0};
    // Each round's bitmap goes out of scope at the end of the round, so the thread lets go at
    // once. Failures count a null result, a wrong name or key, or a wrong alpha at (3, 3).
    // Strangers are counted only when the main thread holds a bitmap that every load should
    // return.
    const auto loadAndLetGo = [&](std::latch& start, const LBitmap* held) {
        start.arrive_and_wait();
        for (int round = 0; round < Rounds; ++round) {
            const RCPtr<LBitmap> bitmap = LBitmap::Load(name);
            if (!bitmap || !(bitmap->GetName() == "::CE.png") || !(bitmap->GetCacheKey() == "::CE.PNG") ||
                bitmap->GetPixel(3, 3).a != ColorOf(CEPixel(3, 3)).a)
                ++failures;
            else if (held && bitmap.Get() != held)
                ++strangers;
        }
    };
    // In the first pass the held bitmap pins the entry, so every load must return that same
    // object. In the second pass entries can be dropped and recreated while other threads are
    // looking them up.
    for (const bool holding : {true, false}) {
        SCOPED_TRACE(holding ? "one held throughout" : "none held");
        RCPtr<LBitmap> held = holding ? LBitmap::Load(name) : nullptr;
        // The latch releases all threads together, so their loads and releases overlap as much as
        // possible.
        std::latch start(Threads);
        std::vector<std::thread> threads;
        for (int i = 0; i < Threads; ++i)
            threads.emplace_back(loadAndLetGo, std::ref(start), held.Get());
        for (std::thread& thread : threads)
            thread.join();
        // exchange(0) reads each counter and resets it for the next pass.
        EXPECT_EQ(0, failures.exchange(0));
        EXPECT_EQ(0, strangers.exchange(0));
        if (held) {
            // After the threads join, only the held reference and the cache's remain, so no
            // thread's reference leaked.
            EXPECT_EQ(2, held->GetRefCount());
            EXPECT_EQ(1, held->GetCyclicCount());
        }
    }
    const RCPtr<LBitmap> last = LBitmap::Load(name);
    ASSERT_TRUE(last);
    // The bitmap held in the first pass has been released by now, so this load sees a single
    // entry.
    EXPECT_EQ(2, last->GetRefCount()) << "one holder and the cache";
    EXPECT_EQ(1, last->GetCyclicCount());
}

TEST(BitmapFiles, SpellingsOfOneFileShareOneBitmapKeyedByItsCanonicalPath)
{
    test::TemporaryFolder folder;
    const std::string path = folder.Path() + "/a.png";
    WriteCEFile(path);
    // std::filesystem::canonical needs every component to exist, so sub must exist for
    // sub/../a.png to resolve.
    std::filesystem::create_directory(folder.Path() + "/sub");
    std::filesystem::create_symlink(path, folder.Path() + "/link.png");

    RCPtr<LBitmap> plain = LBitmap::Load(Text(path.c_str()));
    ASSERT_TRUE(plain);
    // File keys are canonical paths, unlike the upper-cased keys of resources.
    EXPECT_TRUE(plain->GetCacheKey() == std::filesystem::canonical(path).string().c_str());
    EXPECT_EQ(CEPixel(3, 2), Word(plain, 3, 2));
    // The "." spelling, the ".." spelling and the symlink all resolve to the same canonical path,
    // and so to the same entry.
    for (const std::string& other : {folder.Path() + "/./a.png", folder.Path() + "/sub/../a.png",
                                     folder.Path() + "/link.png"})
        EXPECT_EQ(plain.Get(), LBitmap::Load(Text(other.c_str())).Get()) << other;
}

TEST(BitmapFiles, NamesDifferingOnlyInCaseAreDifferentBitmaps)
{
    test::TemporaryFolder folder;
    WriteCEFile(folder.Path() + "/a.png");
    WriteCEFile(folder.Path() + "/A.png");
    RCPtr<LBitmap> lower = LBitmap::Load(Text((folder.Path() + "/a.png").c_str()));
    RCPtr<LBitmap> upper = LBitmap::Load(Text((folder.Path() + "/A.png").c_str()));
    ASSERT_TRUE(lower);
    ASSERT_TRUE(upper);
    // File paths are compared with case intact, unlike resource names. Two files give two bitmaps,
    // each with its own handle.
    EXPECT_NE(lower.Get(), upper.Get());
    EXPECT_NE(LBitmap::GetHandle(lower), LBitmap::GetHandle(upper));
}

TEST(BitmapFiles, AFailedLoadIsNotCached)
{
    test::TemporaryFolder folder;
    const std::string path = folder.Path() + "/skin.png";
    const std::span<const uint8_t> png = FindProgramResource(Text("::CE.png"), "GDIPLUS");
    // Only half the PNG bytes are written, so decoding fails.
    WriteFile(path, png.data(), png.size() / 2);
    const std::string empty = folder.Path() + "/empty.png";
    WriteFile(empty, "", 0);
    // A pipe with no writer would block a reader for ever.
    const std::string pipe = folder.Path() + "/pipe.png";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));

    // The names tried are a truncated file, an empty file, a FIFO, a directory, a missing absolute
    // path and a missing relative path. All of them must yield null.
    for (const std::string& name : {path, empty, pipe, folder.Path(), folder.Path() + "/missing.png",
                                    std::string("missing-relative.png")})
        EXPECT_FALSE(LBitmap::Load(Text(name.c_str()))) << name;

    // The full image is written to the path that just failed. The load succeeds, which shows the
    // failure left no entry behind.
    WriteCEFile(path);
    RCPtr<LBitmap> loaded = LBitmap::Load(Text(path.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(CEPixel(1, 1), Word(loaded, 1, 1));
}

TEST(SubBitmap, ZeroSizeMeansTheWholeBitmapAndEverySubBitmapPointsAtTheRoot)
{
    RCPtr<LBitmap> root = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(root);
    // A zero width and height give the parent's whole rectangle.
    RCPtr<LBitmap> whole = root->CreateSubBitmap(0, 0, 0, 0);
    EXPECT_EQ(root.Get(), whole->GetParent().Get());
    EXPECT_EQ(0, whole->GetX());
    EXPECT_EQ(0, whole->GetY());
    EXPECT_EQ(4, whole->GetWidth());
    EXPECT_EQ(4, whole->GetHeight());

    RCPtr<LBitmap> sub = root->CreateSubBitmap(1, 2, 3, 2);
    // Offsets add up to the root: (1,1) inside the sub at (1,2) is root (2,3). The parent is
    // always the root, never the intermediate sub.
    RCPtr<LBitmap> subOfSub = sub->CreateSubBitmap(1, 1, 1, 1);
    EXPECT_EQ(root.Get(), subOfSub->GetParent().Get());
    EXPECT_EQ(2, subOfSub->GetX());
    EXPECT_EQ(3, subOfSub->GetY());
    EXPECT_EQ(1, subOfSub->GetWidth());
    EXPECT_EQ(CEPixel(2, 3), subOfSub->GetPixel(0, 0).ToARGB());
    // A zero size on a sub-bitmap is that sub-bitmap's whole rectangle.
    RCPtr<LBitmap> again = sub->CreateSubBitmap(5, 5, -1, 0);
    EXPECT_EQ(1, again->GetX());
    EXPECT_EQ(2, again->GetY());
    EXPECT_EQ(3, again->GetWidth());

    // A loaded bitmap has a non-zero handle, and sub-bitmaps share their root's. An empty bitmap
    // and null give 0.
    EXPECT_NE(0u, LBitmap::GetHandle(root));
    EXPECT_EQ(LBitmap::GetHandle(root), LBitmap::GetHandle(subOfSub));
    EXPECT_EQ(0u, LBitmap::GetHandle(RCPtr<LBitmap>(new LBitmap())));
    EXPECT_EQ(0u, LBitmap::GetHandle(nullptr));
}

TEST(SubBitmap, PixelsOutsideTheRootReadAsZero)
{
    RCPtr<LBitmap> root = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(root);
    // Rectangle (2,3,4,4) runs past the root's bottom-right corner. Only its points (0,0) and
    // (1,0) lie inside the root.
    RCPtr<LBitmap> past = root->CreateSubBitmap(2, 3, 4, 4);
    struct Case {
        const RCPtr<LBitmap>* bitmap;
        int32_t x;
        int32_t y;
        uint32_t expected;
    };
    // Negative coordinates on a sub-bitmap still reach the root: (-2,-3) from origin (2,3) is root
    // (0,0). INT32_MAX must read as 0 rather than overflow.
    const Case cases[] = {
        {&root, 0, 0, CEPixel(0, 0)}, {&root, 3, 3, CEPixel(3, 3)}, {&root, 4, 0, 0},
        {&root, 0, 4, 0},             {&root, -1, 0, 0},            {&root, 0, -1, 0},
        {&past, 0, 0, CEPixel(2, 3)}, {&past, 1, 0, CEPixel(3, 3)}, {&past, 2, 0, 0},
        {&past, 0, 1, 0},             {&past, -2, -3, CEPixel(0, 0)},
        {&root, INT32_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        const RGBAColor color = (*c.bitmap)->GetPixel(c.x, c.y);
        EXPECT_EQ(c.expected, color.ToARGB()) << c.x << ", " << c.y;
    }
    const RGBAColor first = root->GetPixel(0, 0);
    // 0xFF010200 unpacks to channels divided by 255: r=1/255, g=2/255, b=0, a=1.
    EXPECT_FLOAT_EQ(1.0f / 255.0f, first.r);
    EXPECT_FLOAT_EQ(2.0f / 255.0f, first.g);
    EXPECT_FLOAT_EQ(0.0f, first.b);
    EXPECT_FLOAT_EQ(1.0f, first.a);
    // The offsets add past INT32_MAX. The test expects X to stay at INT32_MAX and the pixel to
    // read as 0.
    RCPtr<LBitmap> far = root->CreateSubBitmap(INT32_MAX, INT32_MAX, 1, 1)->CreateSubBitmap(INT32_MAX, 1, 1, 1);
    EXPECT_EQ(INT32_MAX, far->GetX());
    EXPECT_EQ(0u, far->GetPixel(0, 0).ToARGB());
}

TEST(BitmapData, LocksTheRectangleOfTheRoot)
{
    RCPtr<LBitmap> root = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(root);
    RCPtr<LBitmap> sub = root->CreateSubBitmap(1, 1, 2, 3);
    LBitmapData data(sub, LBitmapData::LockMode::ReadWrite, nullptr);
    EXPECT_EQ(2, data.GetWidth());
    EXPECT_EQ(3, data.GetHeight());
    // The pitch is the root's row of 4 pixels times 4 bytes, not the sub's width of 2.
    EXPECT_EQ(16, data.GetPitch());
    const uint32_t* first = data.GetPixel(0, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(CEPixel(1, 1), *first);
    // Point (1,2) lies 2 rows of 16 bytes plus one 4-byte pixel after (0,0), which is root (2,3).
    EXPECT_EQ(reinterpret_cast<const char*>(first) + 2 * 16 + 4, reinterpret_cast<const char*>(data.GetPixel(1, 2)));
    EXPECT_EQ(CEPixel(2, 3), *data.GetPixel(1, 2));
    const LBitmapData& constant = data;
    EXPECT_EQ(data.GetPixel(1, 1), constant.GetPixel(1, 1));
    // Points outside the locked 2 x 3 rectangle give null rather than a pointer into the
    // neighbouring root pixels.
    for (auto [x, y] : {std::pair{2, 0}, {0, 3}, {-1, 0}, {0, -1}})
        EXPECT_EQ(nullptr, data.GetPixel(x, y)) << x << ", " << y;

    *data.GetPixel(0, 0) = 0x12345678;
    // A write through the sub's lock lands in the root at (1,1).
    EXPECT_EQ(0x12345678u, root->GetPixel(1, 1).ToARGB());

    // A sub-bitmap's data is its root's.
    RCPtr<LBitmapData> rootData = sub->GetData();
    EXPECT_EQ(4, rootData->GetWidth());
    EXPECT_EQ(4, rootData->GetHeight());
    EXPECT_EQ(data.GetPixel(0, 0), rootData->GetPixel(1, 1));
}

TEST(BitmapData, RefusesABufferAndRectanglesOutsideTheRoot)
{
    RCPtr<LBitmap> root = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(root);
    RCPtr<LPixelBuffer<uint32_t>> buffer(new LPixelBuffer<uint32_t>(2, 2));
    // Supplying a buffer is refused with domain_error, while the other refusals below are
    // runtime_error.
    ExpectThrows<std::domain_error>([&] { LBitmapData data(root, LBitmapData::LockMode::Read, buffer); },
                                    "LBitmapData::LBitmapData");
    // Each rectangle runs past the 4 x 4 root: to x=5, to y=5, or from a negative origin.
    for (auto [x, y, w, h] : {std::tuple{3, 0, 2, 1}, {0, 3, 1, 2}, {-1, 0, 2, 2}, {0, -1, 1, 1}}) {
        RCPtr<LBitmap> past = root->CreateSubBitmap(x, y, w, h);
        ExpectThrows<std::runtime_error>([&] { LBitmapData data(past, LBitmapData::LockMode::Read, nullptr); },
                                         "LBitmapData::LBitmapData");
    }
    // An empty bitmap and a null bitmap are refused by the same constructor.
    ExpectThrows<std::runtime_error>([] { (void)RCPtr<LBitmap>(new LBitmap())->GetData(); },
                                     "LBitmapData::LBitmapData");
    ExpectThrows<std::runtime_error>([] { LBitmapData data(nullptr, LBitmapData::LockMode::Read, nullptr); },
                                     "LBitmapData::LBitmapData");
}

TEST(BitmapCopy, CopiesTheRectangleIntoANewRoot)
{
    RCPtr<LBitmap> root = LBitmap::Load(Text("::CE.png"));
    ASSERT_TRUE(root);
    // The copy is a new root with its own handle, holding the 3 x 2 pixels that start at root
    // (1,2).
    RCPtr<LBitmap> copy = root->CreateSubBitmap(1, 2, 3, 2)->Copy();
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->GetParent());
    EXPECT_EQ(0, copy->GetX());
    EXPECT_EQ(0, copy->GetY());
    EXPECT_EQ(3, copy->GetWidth());
    EXPECT_EQ(2, copy->GetHeight());
    EXPECT_NE(LBitmap::GetHandle(root), LBitmap::GetHandle(copy));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(CEPixel(x + 1, y + 2), Word(copy, x, y)) << x << ", " << y;
    // Tinting the copy white leaves the source untouched, so the copy has its own pixels.
    LBitmap::ApplyColorizer(copy, Solid(0xFFFFFFFF), 1.0f);
    EXPECT_EQ(CEPixel(1, 2), Word(root, 1, 2));

    // Copying a rectangle that runs past the root (to x=5) yields null, as does copying an empty
    // bitmap.
    EXPECT_FALSE(root->CreateSubBitmap(2, 2, 3, 1)->Copy());
    EXPECT_FALSE(RCPtr<LBitmap>(new LBitmap())->Copy());
}

TEST(BitmapTint, BlendsEachColourByteTowardsTheTintAndKeepsAlpha)
{
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(2, 1, ColorOf(0x4D0080FF));
    // Each colour byte moves half-way to the tint, rounded: R 0x00 to 0x80, G 0x80 to 0x40, B 0xFF
    // to 0x80. Alpha 0x4D is kept.
    LBitmap::ApplyColorizer(bitmap, Solid(0xFFFF0000), 0.5f);
    EXPECT_EQ(0x4D804080u, Word(bitmap, 0, 0));
    EXPECT_EQ(0x4D804080u, Word(bitmap, 1, 0));

    // The colorizer's own alpha scales the tint as the modifier does.
    RCPtr<LBitmap> halfAlpha = LBitmap::CreateFilledBitmap(1, 1, ColorOf(0x4D0080FF));
    LBitmap::ApplyColorizer(halfAlpha, Solid(0x80FF0000), 1.0f);
    // The factor is 128/255 times 1.0: R 0+255×0.502 gives 0x80, G 128×0.498 gives 0x40, B
    // 255×0.498 gives 0x7F.
    EXPECT_EQ(0x4D80407Fu, Word(halfAlpha, 0, 0));
}

TEST(BitmapTint, AZeroModifierLeavesEveryByteValueUnchanged)
{
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(256, 1, ColorOf(0));
    {
        // The lock is scoped so it is released before the tint runs.
        LBitmapData data(bitmap, LBitmapData::LockMode::ReadWrite, nullptr);
        for (uint32_t i = 0; i < 256; ++i)
            *data.GetPixel(int32_t(i), 0) = (255 - i) << 24 | i << 16 | (255 - i) << 8 | (i * 7 & 0xFF);
    }
    LBitmap::ApplyColorizer(bitmap, Solid(0xFF4080C0), 0.0f);
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ((255 - i) << 24 | i << 16 | (255 - i) << 8 | (i * 7 & 0xFF), Word(bitmap, int32_t(i), 0)) << i;
}

TEST(BitmapTint, TintsOnlyTheSubBitmapsRectangle)
{
    RCPtr<LBitmap> root = LBitmap::CreateFilledBitmap(3, 3, ColorOf(0xFF000000));
    // Rectangle (1,1,2,1) covers row 1 at x=1 and x=2 only.
    LBitmap::ApplyColorizer(root->CreateSubBitmap(1, 1, 2, 1), Solid(0xFFFFFFFF), 1.0f);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(y == 1 && x >= 1 ? 0xFFFFFFFFu : 0xFF000000u, Word(root, x, y)) << x << ", " << y;
}

TEST(BitmapTint, RefusesMissingOperandsRectanglesOutsideTheRootAndTrueGradients)
{
    RCPtr<LBitmap> root = LBitmap::CreateFilledBitmap(2, 2, ColorOf(0xFF102030));
    ExpectThrows<std::runtime_error>([] { LBitmap::ApplyColorizer(nullptr, Solid(0xFFFFFFFF), 1.0f); },
                                     "LBitmap::ApplyColorizer");
    ExpectThrows<std::runtime_error>([&] { LBitmap::ApplyColorizer(root, nullptr, 1.0f); },
                                     "LBitmap::ApplyColorizer");
    // Rectangle (1,1,2,2) runs past the 2 x 2 root.
    ExpectThrows<std::runtime_error>(
        [&] { LBitmap::ApplyColorizer(root->CreateSubBitmap(1, 1, 2, 2), Solid(0xFFFFFFFF), 1.0f); },
        "LBitmap::ApplyColorizer");
    ExpectThrows<std::runtime_error>(
        [] { LBitmap::ApplyColorizer(RCPtr<LBitmap>(new LBitmap()), Solid(0xFFFFFFFF), 1.0f); },
        "LBitmap::ApplyColorizer");
    // A true gradient is refused by the gradient fill that the tint calls, so the reported
    // function is CreateGradientFilledBitmap.
    ExpectThrows<std::domain_error>(
        [&] { LBitmap::ApplyColorizer(root, Colorizer(LColorizer::RadialGradient, 0xFFFFFFFF, 0xFF000000), 1.0f); },
        "LBitmap::CreateGradientFilledBitmap");
    // None of the refused calls changed the root's pixels.
    EXPECT_EQ(0xFF102030u, Word(root, 1, 1));
}

TEST(BitmapTint, APartTintsACopyOfItsImageOrMaskOrFillsItsSize)
{
    RCPtr<LBitmap> image = LBitmap::CreateFilledBitmap(2, 1, ColorOf(0x4D0080FF));
    RCPtr<LBitmap> mask = LBitmap::CreateFilledBitmap(1, 2, ColorOf(0x4D0080FF));
    const ConstRCPtr<LColorizer> red = Solid(0xFFFF0000);

    // This overload returns a tinted copy of the image, leaving the source unchanged. The 9 x 9
    // size is ignored when an image or mask is given.
    RCPtr<LBitmap> tinted = LBitmap::ApplyColorizer(red, 0.5f, 9, 9, image, nullptr);
    EXPECT_NE(image.Get(), tinted.Get());
    EXPECT_EQ(2, tinted->GetWidth());
    EXPECT_EQ(0x4D804080u, Word(tinted, 1, 0));
    EXPECT_EQ(0x4D0080FFu, Word(image, 1, 0));

    RCPtr<LBitmap> tintedMask = LBitmap::ApplyColorizer(red, 0.5f, 9, 9, nullptr, mask);
    EXPECT_EQ(2, tintedMask->GetHeight());
    EXPECT_EQ(0x4D804080u, Word(tintedMask, 0, 1));
    EXPECT_EQ(0x4D0080FFu, Word(mask, 0, 1));

    // With neither image nor mask, it fills the given size. The modifier scales the colorizer's
    // alpha, 255×0.5 giving 0x80, and keeps its colour.
    RCPtr<LBitmap> filled = LBitmap::ApplyColorizer(red, 0.5f, 3, 2, nullptr, nullptr);
    EXPECT_EQ(3, filled->GetWidth());
    EXPECT_EQ(2, filled->GetHeight());
    EXPECT_EQ(0x80FF0000u, Word(filled, 2, 1));

    // Passing both an image and a mask is refused with domain_error.
    ExpectThrows<std::domain_error>([&] { (void)LBitmap::ApplyColorizer(red, 0.5f, 9, 9, image, mask); },
                                    "LBitmap::ApplyColorizer");
    ExpectThrows<std::runtime_error>([&] { (void)LBitmap::ApplyColorizer(nullptr, 0.5f, 9, 9, image, nullptr); },
                                     "LBitmap::ApplyColorizer");
    // An image rectangle running past its 2-wide root is refused.
    ExpectThrows<std::runtime_error>(
        [&] { (void)LBitmap::ApplyColorizer(red, 0.5f, 9, 9, image->CreateSubBitmap(1, 0, 2, 1), nullptr); },
        "LBitmap::ApplyColorizer");
}

TEST(BitmapCreation, ColorizedBitmapsAreFilledWithTheColourOrRefused)
{
    // Zero and negative sizes are refused with runtime_error.
    for (auto size : {std::pair{0, 1}, {1, 0}, {-1, 5}, {5, -1}})
        ExpectThrows<std::runtime_error>(
            [&] { (void)LBitmap::CreateColorizedBitmap(Solid(0xFFFFFFFF), 1.0f, size.first, size.second); },
            "LBitmap::CreateColorizedBitmap");
    ExpectThrows<std::runtime_error>([] { (void)LBitmap::CreateColorizedBitmap(nullptr, 1.0f, 1, 1); },
                                     "LBitmap::CreateColorizedBitmap");
    // Gradients with distinct ends are refused by the gradient fill.
    for (auto type : {LColorizer::LinearGradient, LColorizer::RadialGradient})
        ExpectThrows<std::domain_error>(
            [&] { (void)LBitmap::CreateColorizedBitmap(Colorizer(type, 0xFFFFFFFF, 0xFF000000), 1.0f, 2, 2); },
            "LBitmap::CreateGradientFilledBitmap");

    // A linear gradient whose two ends are equal is accepted and fills with that colour.
    RCPtr<LBitmap> white =
        LBitmap::CreateColorizedBitmap(Colorizer(LColorizer::LinearGradient, 0xFFFFFFFF, 0xFFFFFFFF), 1.0f, 2, 3);
    EXPECT_EQ(2, white->GetWidth());
    EXPECT_EQ(3, white->GetHeight());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(0xFFFFFFFFu, Word(white, x, y));
    RCPtr<LBitmap> halfAlpha = LBitmap::CreateColorizedBitmap(Solid(0xFF336699), 0.5f, 1, 1);
    // A modifier of 0.5 halves alpha 0xFF to 0x80 and keeps the colour bytes.
    EXPECT_EQ(0x80336699u, Word(halfAlpha, 0, 0));
}

TEST(BitmapCreation, FilledBitmapsHoldThePackedColourOrAreRefused)
{
    for (auto size : {std::pair{0, 1}, {1, 0}, {-3, 2}})
        ExpectThrows<std::runtime_error>([&] { (void)LBitmap::CreateFilledBitmap(size.first, size.second, ColorOf(0)); },
                                         "LBitmap::CreateFilledBitmap");
    // Channels outside 0 to 1 are accepted. The fill holds whatever ToARGB packs for them.
    RGBAColor color;
    color.r = 1.2f;
    color.g = -0.1f;
    color.b = 0.5f;
    color.a = 1.0f;
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(3, 2, color);
    EXPECT_FALSE(bitmap->GetParent());
    // A filled bitmap is a root with its own non-zero handle.
    EXPECT_NE(0u, LBitmap::GetHandle(bitmap));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(color.ToARGB(), Word(bitmap, x, y));
}

TEST(BitmapCreation, GradientFillsEmptyTheResultAndThrow)
{
    RCPtr<LBitmap> result = LBitmap::CreateFilledBitmap(1, 1, ColorOf(0));
    ExpectThrows<std::domain_error>(
        [&] {
            LBitmap::CreateGradientFilledBitmap(result, 2, 2, ColorOf(0xFFFFFFFF), ColorOf(0xFF000000), 0, 0, 1, 1,
                                                false);
        },
        "LBitmap::CreateGradientFilledBitmap");
    // The result has been emptied even though the call threw.
    EXPECT_FALSE(result);
}

} // namespace
} // namespace VQ
