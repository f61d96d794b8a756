// Painting a window's worth of controls on the Cairo-drawn back end: the whole window, as after a
// resize, and one control that changed, as a value change or a hover does. Each is held against plain
// Cairo doing what the control core ends up drawing: every control's skin part is one opaque fill of
// the control, clipped to it.
#include "bench/ControlTreeBenchSupport.h"
#include "tests/harness/FakeWindowOSServices.h"
#include "vqframework/renderer/gdi/GDIRenderer.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>
#include <vector>

namespace {

using namespace VQ;
using namespace VQ::Bench;

constexpr int32_t WindowSize = 1024;

// The bench tree in a root window drawn by the Cairo back end into an offscreen context.
struct PaintedTree {
    PaintedTree() : factory(MakeBenchFactory(true)), application(factory.Get())
    {
        services.clientSize = {WindowSize, WindowSize};
        window = LRootWindow::Create(renderer, &services);
        renderer->InitRenderContextInfo({0, 0, WindowSize, WindowSize}, nullptr, true, context);
        if (!factory || !context)
            return;
        factory->CreateTopLevelControl(root, String(u"root"), window.Get());
        if (!root)
            return;
        // The root fills the window; the spread skin lays the panels and leaves out over it.
        window->SetRootControl(root);
    }
    PaintedTree(const PaintedTree&) = delete;
    PaintedTree& operator=(const PaintedTree&) = delete;
    ~PaintedTree()
    {
        root.Release();
        window->ReleaseCyclicReferences();
    }

    bool IsComplete() const { return root && CountControls(*root) == ControlCount; }

    void Paint(const RectRegion& region)
    {
        renderer->RenderStart(context);
        window->Paint(region);
        renderer->RenderFinish(context);
    }

    RCPtr<LControlFactory> factory;
    BenchApplication application;
    Testing::FakeWindowOSServices services;
    RCPtr<LRenderer> renderer = LGDIRenderer::Create();
    RCPtr<LRenderContextInfo> context;
    RCPtr<LRootWindow> window;
    RCPtr<LControl> root;
};

void RepaintWholeWindow(benchmark::State& state)
{
    PaintedTree tree;
    if (!tree.IsComplete()) {
        state.SkipWithError("the tree is not complete");
        return;
    }
    RectRegion region;
    region.AddRect(0, 0, WindowSize, WindowSize);
    for (auto _ : state)
        tree.Paint(region);
    state.SetItemsProcessed(state.iterations() * ControlCount);
}
BENCHMARK(RepaintWholeWindow)->Unit(benchmark::kMicrosecond);

void InvalidateAndRepaintOneControl(benchmark::State& state)
{
    PaintedTree tree;
    if (!tree.IsComplete()) {
        state.SkipWithError("the tree is not complete");
        return;
    }
    // A leaf in the middle of the window, drawn over its panel and the root.
    const RCPtr<LControl> panel = tree.root->FindChild(String(u"panel24"));
    const RCPtr<LControl> leaf = panel ? panel->FindChild(String(u"leaf4")) : nullptr;
    RectRegion region;
    if (leaf) {
        leaf->Invalidate({0, 0, leaf->GetRect().width, leaf->GetRect().height}, true);
        tree.window->TakeDirtyRegion(region);
    }
    if (region.GetCount() == 0) {
        state.SkipWithError("no visible leaf to invalidate");
        return;
    }
    for (auto _ : state) {
        const RectT<double>& rect = leaf->GetRect();
        leaf->Invalidate({0, 0, rect.width, rect.height}, true);
        tree.window->TakeDirtyRegion(region);
        tree.Paint(region);
        // The fake window keeps every rectangle it is asked to invalidate; a real one keeps none.
        tree.services.ClearInvalidated();
    }
}
BENCHMARK(InvalidateAndRepaintOneControl)->Unit(benchmark::kMicrosecond);

// The colour of the bench skin's only part.
constexpr uint32_t PartColour = 0xFF333333;

// Where each control of the tree lies in the window, cut to its ancestors, in painting order.
void CollectWindowRects(LControl& control, const RectT<double>& parentClip, std::vector<RectT<double>>& rects)
{
    const PointT<double> origin = control.GetPositionInWindow();
    RectT<double> rect{origin.x, origin.y, control.GetRect().width, control.GetRect().height};
    if (!RectT<double>::Intersect(rect, rect, parentClip))
        return;
    rects.push_back(rect);
    LControl::ChildControlList& children = control.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        CollectWindowRects(*children.GetAt(i, LControl::ChildControlList::OrderZ), rect, rects);
}

// Plain Cairo on a window-sized surface, given the rectangles the tree's controls cover.
class PlainCairoWindow {
public:
    PlainCairoWindow()
    {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, WindowSize, WindowSize);
        m_cr = cairo_create(m_surface);
        cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    }
    ~PlainCairoWindow()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    PlainCairoWindow(const PlainCairoWindow&) = delete;
    PlainCairoWindow& operator=(const PlainCairoWindow&) = delete;

    // Each control: clipped to itself, moved to its origin, filled with the part's colour.
    void PaintAll(const std::vector<RectT<double>>& rects)
    {
        cairo_t* cr = m_cr;
        for (const RectT<double>& r : rects) {
            cairo_save(cr);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_clip(cr);
            cairo_translate(cr, r.x, r.y);
            SetColour(PartColour);
            cairo_rectangle(cr, 0, 0, r.width, r.height);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        cairo_surface_flush(m_surface);
    }

    // Clipped to the dirty rectangle, the fills of the controls under it (root, panel, leaf), then the
    // rectangle copied out as a window's blit would.
    void PaintDirty(const RectT<int32_t>& dirty, const std::vector<RectT<double>>& under)
    {
        cairo_t* cr = m_cr;
        cairo_save(cr);
        cairo_rectangle(cr, dirty.x, dirty.y, dirty.width, dirty.height);
        cairo_clip(cr);
        for (const RectT<double>& r : under) {
            SetColour(PartColour);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        cairo_surface_flush(m_surface);
        const auto* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        for (int32_t row = dirty.y; row < dirty.y + dirty.height; ++row)
            std::memcpy(&m_window[size_t(row) * WindowSize + size_t(dirty.x)],
                        data + ptrdiff_t(row) * stride + ptrdiff_t(dirty.x) * 4, size_t(dirty.width) * 4);
    }

    uint32_t Pixel(int32_t x, int32_t y)
    {
        const auto* data = cairo_image_surface_get_data(m_surface);
        return reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * cairo_image_surface_get_stride(m_surface))[x];
    }

private:
    void SetColour(uint32_t argb)
    {
        cairo_set_source_rgba(m_cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                              (argb >> 24) / 255.0);
    }

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    std::vector<uint32_t> m_window = std::vector<uint32_t>(size_t(WindowSize) * WindowSize);
};

void PlainCairoWholeWindow(benchmark::State& state)
{
    std::vector<RectT<double>> rects;
    {
        PaintedTree tree;
        if (!tree.IsComplete()) {
            state.SkipWithError("the tree is not complete");
            return;
        }
        CollectWindowRects(*tree.root, {0, 0, WindowSize, WindowSize}, rects);
    }
    PlainCairoWindow window;
    for (auto _ : state) {
        window.PaintAll(rects);
        benchmark::DoNotOptimize(window.Pixel(WindowSize / 2, WindowSize / 2));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rects.size()));
}
BENCHMARK(PlainCairoWholeWindow)->Unit(benchmark::kMicrosecond);

void PlainCairoOneControl(benchmark::State& state)
{
    RectT<int32_t> dirty;
    std::vector<RectT<double>> under;
    {
        PaintedTree tree;
        const RCPtr<LControl> panel = tree.IsComplete() ? tree.root->FindChild(String(u"panel24")) : nullptr;
        const RCPtr<LControl> leaf = panel ? panel->FindChild(String(u"leaf4")) : nullptr;
        if (!leaf) {
            state.SkipWithError("no leaf to repaint");
            return;
        }
        for (LControl* control : {tree.root.Get(), panel.Get(), leaf.Get()}) {
            const PointT<double> origin = control->GetPositionInWindow();
            under.push_back({origin.x, origin.y, control->GetRect().width, control->GetRect().height});
        }
        dirty = under.back().Round();
    }
    PlainCairoWindow window;
    for (auto _ : state) {
        window.PaintDirty(dirty, under);
        benchmark::DoNotOptimize(window.Pixel(dirty.x, dirty.y));
    }
}
BENCHMARK(PlainCairoOneControl)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
