// Invalidation from several threads while the UI thread takes the dirty region; built on its own so
// that the thread-sanitized build runs it.
#include "tests/harness/FakeWindowOSServices.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/storage/Array.h"
#include "vqframework/threads/UIThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace VQ {
namespace {

// Marks the cells of a 10-pixel grid that the region's rectangles cover.
void MarkCells(const RectRegion& region, std::vector<char>& cells, int32_t columns)
{
    Array<RectT<int32_t>> rects;
    region.GetRects(rects);
    for (uint32_t i = 0; i < rects.GetCount(); ++i) {
        const RectT<int32_t>& r = rects.GetAt(i);
        for (int32_t y = r.y / 10; y < (r.y + r.height) / 10; ++y)
            for (int32_t x = r.x / 10; x < (r.x + r.width) / 10; ++x)
                cells[size_t(y) * columns + x] = 1;
    }
}

TEST(RootWindowThreadTest, InvalidationFromSeveralThreadsReachesTheUIThreadClippedAndWhole)
{
    SetUIThread();
    Testing::FakeWindowOSServices services;
    services.clientSize = {400, 300};
    const RCPtr<LRootWindow> window = LRootWindow::Create({}, &services);
    // The UI thread learns the client size before other threads invalidate.
    ASSERT_EQ((PointT<int32_t>{400, 300}), window->GetClientSize());
    const int32_t requestsBefore = services.clientRectRequests.load();

    // Each thread invalidates its own band of 10-pixel cells, and as many cells wholly outside.
    constexpr int32_t Threads = 4;
    constexpr int32_t Columns = 40;
    constexpr int32_t Rows = 30;
    constexpr int32_t RowsPerThread = Rows / Threads;
    std::atomic<int32_t> running{Threads};
    std::vector<std::thread> workers;
    for (int32_t t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            for (int32_t row = t * RowsPerThread; row < (t + 1) * RowsPerThread; ++row) {
                for (int32_t column = 0; column < Columns; ++column) {
                    window->Invalidate(column * 10, row * 10, 10, 10);
                    window->Invalidate(400 + column * 10, row * 10, 10, 10);
                }
            }
            running.fetch_sub(1);
        });
    }

    std::vector<char> cells(size_t(Columns) * Rows, 0);
    RectRegion region;
    bool done = false;
    while (!done) {
        done = running.load() == 0;
        window->TakeDirtyRegion(region);
        MarkCells(region, cells, Columns);
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        if (region.GetBounds(left, top, right, bottom)) {
            EXPECT_GE(left, 0);
            EXPECT_GE(top, 0);
            EXPECT_LE(right, 400);
            EXPECT_LE(bottom, 300);
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    window->TakeDirtyRegion(region);
    MarkCells(region, cells, Columns);

    for (int32_t row = 0; row < Threads * RowsPerThread; ++row)
        for (int32_t column = 0; column < Columns; ++column)
            EXPECT_EQ(1, cells[size_t(row) * Columns + column]) << column << "," << row;
    // Only the inside cells reached the platform window, and no other thread asked it for its size.
    EXPECT_EQ(size_t(Threads * RowsPerThread * Columns), services.Invalidated().size());
    EXPECT_EQ(requestsBefore, services.clientRectRequests.load());
    EXPECT_EQ(S_OK, window->ReleaseCyclicReferences());
}

TEST(RootWindowThreadTest, OtherThreadsClipToTheSizeTheUIThreadLastSaw)
{
    SetUIThread();
    Testing::FakeWindowOSServices services;
    const RCPtr<LRootWindow> window = LRootWindow::Create({}, &services);
    services.clientSize = {300, 200};
    window->GetScreenRect();
    // The window grows, but only the UI thread may find out.
    services.clientSize = {800, 600};
    std::thread([&] { window->Invalidate(250, 150, 500, 500); }).join();
    RectRegion region;
    window->TakeDirtyRegion(region);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(region.GetBounds(left, top, right, bottom));
    EXPECT_EQ((std::vector<int32_t>{250, 150, 300, 200}), (std::vector<int32_t>{left, top, right, bottom}));

    // The UI thread itself asks, and clips to the new size.
    window->Invalidate(250, 150, 1000, 1000);
    window->TakeDirtyRegion(region);
    ASSERT_TRUE(region.GetBounds(left, top, right, bottom));
    EXPECT_EQ((std::vector<int32_t>{250, 150, 800, 600}), (std::vector<int32_t>{left, top, right, bottom}));
    window->ReleaseCyclicReferences();
}

} // namespace
} // namespace VQ
