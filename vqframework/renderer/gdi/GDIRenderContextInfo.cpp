/*
 * Builds the pixel surfaces a context draws into, each sized to the context's rectangle with each
 * side clamped to 1..MaximumSide. A context keeps a current surface from creation and makes a
 * spare only on first request; swapping exchanges the two for scrolling, and recreating rebuilds
 * the current one and drops the spare. The drawing limit is a copy of a region's rectangles,
 * replaced whole on each call.
 */
#include "vqframework/renderer/gdi/GDIRenderContextInfo.h"

#include "vqframework/storage/Array.h"

#include <algorithm>
#include <utility>

namespace VQ {

namespace {

// A context never draws into more than the largest surface; a bigger rectangle is cut.
int32_t SurfaceSide(int32_t side)
{
    // For example, a width of 0 gives 1 and a width of 5000 gives 4096.
    return std::clamp(side, 1, LGDIRenderContextInfo::MaximumSide);
}

} // namespace

RCPtr<LGDIRendererOffscreenSurface> LGDIRendererOffscreenSurface::Create(Platform::IPresentTarget* window,
                                                                         int32_t width, int32_t height)
{
    RCPtr<LGDIRendererOffscreenSurface> surface(new LGDIRendererOffscreenSurface(window));
    if (!surface->Recreate(width, height))
        return nullptr;
    return surface;
}

bool LGDIRendererOffscreenSurface::Recreate(int32_t width, int32_t height)
{
    // The new surface is made before the old one is replaced, so a failure leaves the old surface
    // in use.
    std::unique_ptr<Platform::DrawingSurface> fresh =
        Platform::DrawingSurface::Create(SurfaceSide(width), SurfaceSide(height));
    if (!fresh)
        return false;
    m_surface = std::move(fresh);
    return true;
}

RCPtr<LGDIRenderContextInfo> LGDIRenderContextInfo::Create(const RectT<int32_t>& rect,
                                                           Platform::IPresentTarget* window, bool offscreen)
{
    RCPtr<LGDIRenderContextInfo> context(new LGDIRenderContextInfo(rect, window, offscreen));
    // Only the current surface is made here; without it the whole context fails and is returned as
    // null.
    context->m_current = LGDIRendererOffscreenSurface::Create(window, rect.width, rect.height);
    if (!context->m_current)
        return nullptr;
    return context;
}

LGDIRendererOffscreenSurface* LGDIRenderContextInfo::GetSpareSurface()
{
    if (!m_spare) {
        const RectT<int32_t>& rect = GetRect();
        // Made at the context's rectangle as it is at first use, with the current surface's
        // window.
        m_spare = LGDIRendererOffscreenSurface::Create(m_current->GetWindow(), rect.width, rect.height);
    }
    return m_spare.Get();
}

bool LGDIRenderContextInfo::SwapSurfaces()
{
    if (!GetSpareSurface())
        return false;
    std::swap(m_current, m_spare);
    return true;
}

bool LGDIRenderContextInfo::RecreateSurfaces()
{
    const RectT<int32_t>& rect = GetRect();
    if (!m_current->Recreate(rect.width, rect.height))
        return false;
    m_spare.Release();
    return true;
}

void LGDIRenderContextInfo::LimitDrawing(const RectRegion& region)
{
    Array<RectT<int32_t>> rects;
    region.GetRects(rects);
    m_limit.assign(rects.begin(), rects.end());
    m_limited = true;
}

bool LGDIRenderContextInfo::SurfacesFit()
{
    const RectT<int32_t>& rect = GetRect();
    Platform::DrawingSurface& surface = m_current->GetSurface();
    // Compared against clamped sides, so a 5000-wide rectangle fits a 4096-wide surface and does
    // not force a rebuild on every frame.
    return surface.GetWidth() == SurfaceSide(rect.width) && surface.GetHeight() == SurfaceSide(rect.height);
}

} // namespace VQ
