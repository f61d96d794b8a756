#include "vqframework/renderer/gdi/GDIRenderer.h"

#include "platform/drawing/FontFace.h"
#include "platform/images/PngDecoder.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace VQ {

namespace {

// Cairo's coordinates are 24.8 fixed point inside; translations and clips beyond this would put
// its context into a permanent error state, and no window comes near it.
constexpr double CoordinateLimit = 8388607.0;

double ClampCoordinate(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, -CoordinateLimit, CoordinateLimit);
}

// Half away from zero, in single precision, clamped to the 32-bit range.
int32_t RoundFloat(float value)
{
    return ConvertCoordinate<int32_t>(value);
}

// Sizes a font can be drawn and measured at; anything else measures nothing.
bool IsDrawableSize(float points)
{
    return std::isfinite(points) && points > 0.0f && points <= LGDIRenderer::MaximumFontSize;
}

std::shared_ptr<const Platform::FontFace> FaceOf(const LFont& font)
{
    std::string family;
    font.GetName().ToUTF8(family);
    return Platform::FontFace::Find(family, font.GetStyle());
}

// Points to pixels at the screen resolution.
float PointsToPixels(float points)
{
    return points * static_cast<float>(LGDIRenderer::ScreenResolution) / 72.0f;
}

// Text is laid out with a sixth of an em of padding before the first character; measuring and
// drawing agree on it.
double LeadingPad(double pixelSize)
{
    return pixelSize / 6.0;
}

} // namespace

uint32_t LGDIRenderer::CashableBitmapDescriptor::GetHashBits(const CashableBitmapDescriptor& key)
{
    return static_cast<uint32_t>(LBitmap::GetHandle(key.bitmap) >> 4) & 0xFF;
}

LGDIRenderer::LGDIRenderer() : m_lastPurge(GetApplicationTimeMs()) {}

void LGDIRenderer::BitmapCache::DropUnheld()
{
    int32_t count = m_index.GetCount();
    if (count == 0)
        return;
    // The cache holds each entry's bitmap twice: in the entry's key and in the index's copy of it.
    constexpr int32_t ReferencesPerEntry = 2;
    std::vector<const LBitmap*> bitmaps(static_cast<size_t>(count));
    for (int32_t position = 0; position < count; ++position)
        bitmaps[static_cast<size_t>(position)] = m_entries[static_cast<size_t>(position)].id.bitmap.Get();
    std::vector<const LBitmap*> sorted = bitmaps;
    std::sort(sorted.begin(), sorted.end());
    std::vector<bool> unheld(static_cast<size_t>(count));
    for (int32_t position = 0; position < count; ++position) {
        const LBitmap* bitmap = bitmaps[static_cast<size_t>(position)];
        if (!bitmap)
            continue;
        const auto entries = std::equal_range(sorted.begin(), sorted.end(), bitmap);
        // The name cache's reference is a cyclic one: it does not hold the bitmap either.
        const int64_t outside = int64_t(bitmap->GetRefCount()) - bitmap->GetCyclicCount() -
                                int64_t(ReferencesPerEntry) * (entries.second - entries.first);
        unheld[static_cast<size_t>(position)] = outside == 0;
    }

    // From the back, so that the entry moved into a freed place is one already kept. Releasing a key
    // may destroy its bitmap; nothing read above is read again.
    for (int32_t position = count; position-- > 0;) {
        if (!unheld[static_cast<size_t>(position)])
            continue;
        Entry& freed = m_entries[static_cast<size_t>(position)];
        Entry& last = m_entries[static_cast<size_t>(count - 1)];
        m_index.Remove(freed.id);
        if (&freed != &last) {
            freed.id = last.id;
            freed.object = std::move(last.object);
            freed.lastUse = last.lastUse;
            freed.useCount = last.useCount;
            // The key is filed already: only the entry it leads to changes, which allocates nothing.
            m_index.Add(&freed);
        }
        last.Empty();
        last.id = CashableBitmapDescriptor{};
        --count;
    }
}

RCPtr<LGDIRenderer> LGDIRenderer::Create()
{
    return RCPtr<LGDIRenderer>(new LGDIRenderer());
}

VQRESULT LGDIRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                                      int32_t& descent)
{
    if (!font)
        return E_INVALIDARG;
    const std::shared_ptr<const Platform::FontFace> face = FaceOf(*font);
    if (!face)
        return E_FAIL;
    return ComputeFontMetrics(face->GetDesignMetrics(), font->GetSize(), lineHeight, ascent, descent);
}

VQRESULT LGDIRenderer::ComputeFontMetrics(const Platform::FontDesignMetrics& design, float size, int32_t& lineHeight,
                                          int32_t& ascent, int32_t& descent)
{
    if (design.unitsPerEm <= 0)
        return E_FAIL;
    if (!IsDrawableSize(size))
        return E_INVALIDARG;
    // The size is taken as an em height in pixels; the line height is the line spacing at that em
    // scaled from 72 to 96 dots per inch, each rounded outward by just under half a pixel.
    const float emHeight = static_cast<float>(design.unitsPerEm);
    const float height = size * static_cast<float>(design.lineSpacing) / emHeight;
    lineHeight = RoundFloat(height * 96.0f / 72.0f + 0.499f);
    ascent = RoundFloat(static_cast<float>(design.cellAscent) * size * -96.0f / (emHeight * 72.0f) - 0.499f);
    descent = RoundFloat(static_cast<float>(design.cellDescent) * size * 96.0f / (emHeight * 72.0f) + 0.499f);
    return S_OK;
}

int32_t LGDIRenderer::MeasuredWidth(float right)
{
    // Up to the next whole pixel, and three more for any text at all.
    const int32_t width = right > 0.0f ? ConvertCoordinate<int32_t>(std::trunc(right + 0.9999f)) : 0;
    return width > 0 ? width + 3 : 0;
}

RectT<float> LGDIRenderer::MeasureString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>& font)
{
    if (text.IsEmpty() || !font || !IsDrawableSize(font->GetSize()))
        return {};
    const std::shared_ptr<const Platform::FontFace> face = FaceOf(*font);
    int32_t lineHeight = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    if (!face || ComputeFontMetrics(face->GetDesignMetrics(), font->GetSize(), lineHeight, ascent, descent) < 0)
        return {};
    std::string utf8;
    text.ToUTF8(utf8);
    const double pixelSize = PointsToPixels(font->GetSize());
    float right = static_cast<float>(LeadingPad(pixelSize) + face->MeasureAdvance(utf8, pixelSize));
    if (m_resolution != ScreenResolution)
        right = 9600.0f / static_cast<float>(m_resolution) * right / 100.0f;
    return {0.0f, static_cast<float>(ascent), static_cast<float>(MeasuredWidth(right)), static_cast<float>(lineHeight)};
}

VQRESULT LGDIRenderer::InitRenderContextInfo(const RectT<int32_t>& rect, Platform::IPresentTarget* window,
                                             bool offscreen, RCPtr<LRenderContextInfo>& context)
{
    RCPtr<LGDIRenderContextInfo> made = LGDIRenderContextInfo::Create(rect, window, offscreen);
    context = made;
    return made ? S_OK : E_FAIL;
}

Platform::DrawingSurface* LGDIRenderer::GetTarget()
{
    return m_current ? &m_current->GetCurrentSurface().GetSurface() : nullptr;
}

Platform::DrawingSurface* LGDIRenderer::GetDrawingTarget()
{
    return m_current && SyncState() ? &m_current->GetCurrentSurface().GetSurface() : nullptr;
}

bool LGDIRenderer::SyncState()
{
    if (!m_stateChanged)
        return m_drawable;
    m_stateChanged = false;
    // The clip in surface pixels, cut to each rectangle of the drawing limit.
    const RectT<double>& clip = m_current->GetSurfaceClip();
    const double left = ClampCoordinate(clip.x);
    const double top = ClampCoordinate(clip.y);
    const double right = std::max(left, ClampCoordinate(clip.x + clip.width));
    const double bottom = std::max(top, ClampCoordinate(clip.y + clip.height));
    m_clipRects.clear();
    if (!m_current->IsDrawingLimited()) {
        if (right > left && bottom > top)
            m_clipRects.push_back({left, top, right - left, bottom - top});
    } else {
        for (const RectT<int32_t>& limit : m_current->GetDrawingLimit()) {
            const double l = std::max(left, double(limit.x));
            const double t = std::max(top, double(limit.y));
            const double r = std::min(right, double(limit.x) + limit.width);
            const double b = std::min(bottom, double(limit.y) + limit.height);
            if (r > l && b > t)
                m_clipRects.push_back({l, t, r - l, b - t});
        }
    }
    // An empty clip draws nothing: the surface is left as it is.
    m_drawable = !m_clipRects.empty();
    if (m_drawable) {
        Platform::DrawingSurface& surface = m_current->GetCurrentSurface().GetSurface();
        surface.SetClipRects(m_clipRects.data(), m_clipRects.size());
        const RenderState& state = m_current->GetState();
        surface.SetTranslation(ClampCoordinate(state.offset.x), ClampCoordinate(state.offset.y));
    }
    return m_drawable;
}

VQRESULT LGDIRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    LRenderer::RenderStart(context);
    m_current = RCPtrDynamicCast<LGDIRenderContextInfo>(context);
    m_stateChanged = true;
    if (!m_current)
        return S_OK;

    // A full repaint starts from fresh, transparent surfaces; a partial one keeps what is there.
    const RectT<int32_t>& rect = m_current->GetRect();
    const RectRegion& region = m_current->GetRegion();
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    const bool wholeRegion = region.GetCount() == 1 && region.GetBounds(left, top, right, bottom) && left == rect.x &&
                             top == rect.y && int64_t(right) - left == rect.width && int64_t(bottom) - top == rect.height;
    const bool resized = !m_current->SurfacesFit();
    if (resized) {
        // Surfaces that cannot be made keep the old ones, which still draw, cut to their size.
        (void)m_current->RecreateSurfaces();
    } else if (wholeRegion) {
        // A surface that fits is cleared in place: as fresh as a new one, without freeing and faulting
        // in megabytes of pixels on every full repaint. The spare is cleared by the scroll that swaps
        // it in, before anything reads it.
        m_current->GetCurrentSurface().GetSurface().Clear();
    }
    // A window's frame shows only its region: drawing elsewhere would be lost.
    if (!m_current->IsOffscreen() && region.GetCount() > 0 && !wholeRegion)
        m_current->LimitDrawing(region);
    else
        m_current->UnlimitDrawing();

    // Fresh or cleared surfaces have no clip.
    if (wholeRegion || resized)
        m_current->SetSurfaceClip({RenderState::UnboundedClipOrigin, RenderState::UnboundedClipOrigin,
                                   RenderState::UnboundedClipSize, RenderState::UnboundedClipSize});

    m_scale = 96.0f / static_cast<float>(ScreenResolution);
    m_current->GetCurrentSurface().GetSurface().SetQuality(Platform::DrawingSurface::Quality::Fast);
    // The state's translation and clip reach the surface before the first drawing.
    return S_OK;
}

VQRESULT LGDIRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    // A finish of another context than the one on top fails before anything is presented.
    if (GetCurrentContext() != context)
        return LRenderer::RenderFinish(context);
    // Only compared, never followed: the context may be gone by the next frame.
    const uintptr_t finished = reinterpret_cast<uintptr_t>(context.Get());

    if (Platform::DrawingSurface* target = GetTarget()) {
        target->Flush();
        Platform::IPresentTarget* window = m_current->GetWindow();
        if (!m_current->IsOffscreen() && window) {
            const Platform::PixelView pixels = target->GetPixels();
            Array<RectT<int32_t>> rects;
            m_current->GetRegion().GetRects(rects);
            for (uint32_t i = rects.GetCount(); i-- > 0;) {
                // Only what the surface holds can be copied.
                RectT<int32_t> shown;
                if (RectT<int32_t>::Intersect(shown, rects.GetAt(i), RectT<int32_t>{0, 0, pixels.width, pixels.height}))
                    (void)window->Present(pixels, shown.x, shown.y, shown.width, shown.height);
            }
        }
    }

    m_current.Release();
    LRenderer::RenderFinish(context);
    m_current = RCPtrDynamicCast<LGDIRenderContextInfo>(GetCurrentContext());
    m_stateChanged = true;
    PurgeWhenDue();
    // Bitmaps come and go with windows and their looks: a frame that follows another window's, or one
    // that built entries, is when some may have been let go of. Their entries would otherwise stay
    // until evicted or purged; repaints of one unchanged window check nothing.
    if (GetContextDepth() == 0) {
        if (m_builtSinceDrop || finished != m_lastFrameContext)
            m_bitmapCache.DropUnheld();
        m_builtSinceDrop = false;
        m_lastFrameContext = finished;
    }
    return S_OK;
}

void LGDIRenderer::PurgeWhenDue()
{
    const uint32_t now = GetApplicationTimeMs();
    if (now - m_lastPurge <= PurgeIntervalMs)
        return;
    m_bitmapCache.PurgeStale();
    m_lastPurge = now;
}

void LGDIRenderer::DrawString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>& font,
                              const PointT<int32_t>& origin, const RGBAColor& color)
{
    if (!font || text.IsEmpty() || !IsDrawableSize(font->GetSize()))
        return;
    Platform::DrawingSurface* target = GetDrawingTarget();
    if (!target)
        return;
    const std::shared_ptr<const Platform::FontFace> face = FaceOf(*font);
    if (!face)
        return;
    std::string utf8;
    text.ToUTF8(utf8);
    const double pixelSize = PointsToPixels(font->GetSize() * m_scale);
    // Laid out one pixel above the given point, without wrapping or clipping.
    target->DrawText(*face, utf8, pixelSize, origin.x + LeadingPad(pixelSize), origin.y - 1.0, color.ToARGB(),
                     font->GetStyle());
}

void LGDIRenderer::FrameRect(const RectT<int32_t>& rect, const RGBAColor& color, float lineWidth)
{
    if (Platform::DrawingSurface* target = GetDrawingTarget())
        target->FrameRect(rect.x, rect.y, rect.width, rect.height, color.ToARGB(), lineWidth);
}

void LGDIRenderer::FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend)
{
    // Replacing pixels takes neither the translation nor the clip.
    if (!blend) {
        if (Platform::DrawingSurface* target = GetTarget())
            target->ReplacePixels(rect.x, rect.y, rect.width, rect.height, color.ToARGB());
        return;
    }
    if (Platform::DrawingSurface* target = GetDrawingTarget())
        target->FillRect(rect.x, rect.y, rect.width, rect.height, color.ToARGB());
}

void LGDIRenderer::DrawColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset)
{
    if (!GetTarget() || !std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    const PointT<double> saved = m_current->GetState().offset;
    Translate(offset);
    const uint32_t count = std::min(list.rects.GetCount(), list.colors.GetCount());
    for (uint32_t i = count; i-- > 0;) {
        const RectT<float>& rect = list.rects.GetAt(i);
        const RectT<int32_t> scaled{ConvertCoordinate<int32_t>(rect.x * list.scaleX),
                                    ConvertCoordinate<int32_t>(rect.y * list.scaleY),
                                    ConvertCoordinate<int32_t>(rect.width * list.scaleX),
                                    ConvertCoordinate<int32_t>(rect.height * list.scaleY)};
        RGBAColor color;
        color.SetARGB(list.colors.GetAt(i));
        FillRect(scaled, color, true);
    }
    RestoreOffset(saved);
}

void LGDIRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                            float lineWidth)
{
    if (Platform::DrawingSurface* target = GetDrawingTarget())
        target->DrawLine({from.x, from.y}, {to.x, to.y}, color.ToARGB(), lineWidth);
}

void LGDIRenderer::DrawLineSegments(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                                    const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, color, offset, scale, keepCached, PathKind::Segments);
}

void LGDIRenderer::DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                                const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, color, offset, scale, keepCached, PathKind::Polyline);
}

void LGDIRenderer::DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, color, offset, scale, keepCached, PathKind::Polygon);
}

void LGDIRenderer::FillPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, color, offset, scale, keepCached, PathKind::Filled);
}

void LGDIRenderer::DrawPath(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached, PathKind kind)
{
    // The path is cached, and the changed flag taken, even where the clip lets nothing through.
    if (!GetTarget())
        return;
    const PolylineKey key = &polyline;
    RCPtr<LGraphicsPath> path;
    {
        RCPtr<LGraphicsPath>& entry = m_pathCache.AcquireEntry(key, false);
        if (polyline.changed) {
            polyline.changed = false;
            entry.Release();
        }
        if (!entry) {
            RCPtr<LGraphicsPath> built(new LGraphicsPath());
            const uint32_t count = polyline.points.GetCount();
            std::vector<Platform::DrawingPoint> points(count);
            for (uint32_t i = 0; i < count; ++i)
                points[i] = {polyline.points.GetAt(i).x, polyline.points.GetAt(i).y};
            switch (kind) {
            case PathKind::Segments:
                for (uint32_t i = 0; i + 1 < count; i += 2) {
                    built->path.StartFigure();
                    built->path.AddLine(points[i], points[i + 1]);
                }
                break;
            case PathKind::Polyline:
                built->path.AddLines(points.data(), points.size());
                break;
            case PathKind::Polygon:
            case PathKind::Filled:
                built->path.AddPolygon(points.data(), points.size());
                break;
            }
            entry = built;
        }
        // The slot is valid only until the next acquisition.
        path = entry;
    }

    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    const PointT<double> shift{std::clamp<double>(offset.x, -4503599627370496.0, 4503599627370496.0),
                               std::clamp<double>(offset.y, -4503599627370496.0, 4503599627370496.0)};
    const PointT<double> saved = m_current->GetState().offset;
    Translate(shift);
    constexpr float ScaleTolerance = 0.0000011920929f;
    const bool scaled = std::fabs(scale.x - 1.0f) > ScaleTolerance || std::fabs(scale.y - 1.0f) > ScaleTolerance;
    const float scaleX = scaled ? scale.x : 1.0f;
    const float scaleY = scaled ? scale.y : 1.0f;
    if (Platform::DrawingSurface* drawing = GetDrawingTarget()) {
        if (kind == PathKind::Filled)
            drawing->FillPath(path->path, color.ToARGB(), scaleX, scaleY);
        else
            drawing->StrokePath(path->path, color.ToARGB(), polyline.lineWidth, scaleX, scaleY);
    }
    RestoreOffset(saved);
    if (!keepCached)
        (void)m_pathCache.ResetEntry(key);
}

void LGDIRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& destination,
                              ResizeType resizeType)
{
    Platform::DrawingSurface* target = GetTarget();
    if (!target)
        VQ_THROW(std::runtime_error);
    RCPtr<LCachedBitmap> cached;
    {
        RCPtr<LCachedBitmap>& entry =
            m_bitmapCache.AcquireEntry(CashableBitmapDescriptor{bitmap, destination.width, destination.height}, false);
        if (!entry) {
            // A bitmap already at the destination size is drawn as it is, whatever the type.
            const bool sameSize =
                bitmap && bitmap->GetWidth() == destination.width && bitmap->GetHeight() == destination.height;
            if (!sameSize && resizeType != ResizeStretch && resizeType != ResizeTile && resizeType != ResizeCenter)
                VQ_THROW_DETAIL(std::invalid_argument, "Invalid ResizeType passed to DrawBitmap.");
            entry = BuildCachedBitmap(bitmap, destination.width, destination.height, resizeType);
            if (entry) {
                ++m_bitmapBuilds;
                m_builtSinceDrop = true;
            }
        }
        cached = entry;
    }
    // The entry is built and stamped even where the clip lets nothing through, as it would be drawn.
    if (cached && SyncState())
        (void)target->DrawSurface(cached->GetSurface(), 0, 0, destination.width, destination.height, destination.x,
                                  destination.y);
}

RCPtr<LGDIRenderer::LCachedBitmap> LGDIRenderer::BuildCachedBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t width,
                                                                    int32_t height, ResizeType resizeType)
{
    // Nothing to draw, or more than any image may hold. A skin may name a rectangle far beyond its
    // image; past the budget a filled bitmap has, it is not drawn either.
    if (!bitmap || LBitmap::GetHandle(bitmap) == 0 || width <= 0 || height <= 0 ||
        width > Platform::MaximumImageSide || height > Platform::MaximumImageSide ||
        int64_t(width) * height > Platform::MaximumImagePixels)
        return nullptr;
    const int32_t sourceWidth = bitmap->GetWidth();
    const int32_t sourceHeight = bitmap->GetHeight();
    if (sourceWidth <= 0 || sourceHeight <= 0 || int64_t(sourceWidth) * sourceHeight > Platform::MaximumImagePixels)
        return nullptr;

    // Only the part of the bitmap's rectangle inside its root has pixels; the rest is transparent, so
    // only that overlap is made ready and drawn, where it lies in the rectangle.
    RCPtr<LBitmapData> data = bitmap->GetData();
    const int64_t x = bitmap->GetX();
    const int64_t y = bitmap->GetY();
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + sourceWidth, data->GetWidth());
    const int64_t bottom = std::min<int64_t>(y + sourceHeight, data->GetHeight());
    if (left >= right || top >= bottom)
        return nullptr;
    const int32_t overlapX = int32_t(left - x);
    const int32_t overlapY = int32_t(top - y);
    const int32_t overlapWidth = int32_t(right - left);
    const int32_t overlapHeight = int32_t(bottom - top);
    const auto makeImage = [this](const uint32_t* first, size_t pitchBytes, int32_t imageWidth, int32_t imageHeight) {
        m_bitmapSourcePixels += uint64_t(imageWidth) * uint64_t(imageHeight);
        return Platform::DrawingImage::FromStraightPixels(first, int32_t(pitchBytes), imageWidth, imageHeight);
    };
    std::unique_ptr<Platform::DrawingImage> image =
        makeImage(data->GetPixel(int32_t(left), int32_t(top)), size_t(data->GetPitch()), overlapWidth, overlapHeight);
    std::unique_ptr<Platform::DrawingSurface> surface = Platform::DrawingSurface::Create(width, height);
    if (!image || !surface)
        return nullptr;

    // Built at the drawing system's default quality: stretching filters.
    if (sourceWidth == width && sourceHeight == height)
        resizeType = ResizeStretch;
    const double sw = sourceWidth;
    const double sh = sourceHeight;
    const double ox = overlapX;
    const double oy = overlapY;
    const double ow = overlapWidth;
    const double oh = overlapHeight;
    const bool whole = overlapWidth == sourceWidth && overlapHeight == sourceHeight;
    switch (resizeType) {
    case ResizeStretch: {
        const double scaleX = width / sw;
        const double scaleY = height / sh;
        surface->DrawImage(*image, 0, 0, ow, oh, ox * scaleX, oy * scaleY, ow * scaleX, oh * scaleY);
        break;
    }
    case ResizeTile:
        if (width < 3 * int64_t(sourceWidth) && height < 3 * int64_t(sourceHeight)) {
            for (int64_t column = 0; column < width; column += sourceWidth)
                for (int64_t row = 0; row < height; row += sourceHeight)
                    surface->DrawImageAt(*image, 0, 0, ow, oh, double(column) + ox, double(row) + oy);
        } else if (whole) {
            surface->FillTiled(*image, 0, 0, sw, sh, 0, 0, width, height);
        } else {
            // The tile with its transparent margin, cut to the destination: a tile wider or higher
            // than the destination shows once in that direction, so its period there does not matter.
            const int32_t tileWidth = int32_t(std::min<int64_t>(sourceWidth, width));
            const int32_t tileHeight = int32_t(std::min<int64_t>(sourceHeight, height));
            std::vector<uint32_t> tile(size_t(tileWidth) * size_t(tileHeight), 0);
            const int32_t copyWidth = std::min(overlapWidth, tileWidth - std::min(overlapX, tileWidth));
            for (int32_t row = overlapY; row < std::min(tileHeight, overlapY + overlapHeight); ++row)
                if (copyWidth > 0)
                    std::memcpy(tile.data() + size_t(row) * size_t(tileWidth) + size_t(overlapX),
                                data->GetPixel(int32_t(left), int32_t(top) + (row - overlapY)),
                                size_t(copyWidth) * sizeof(uint32_t));
            std::unique_ptr<Platform::DrawingImage> padded =
                makeImage(tile.data(), size_t(tileWidth) * sizeof(uint32_t), tileWidth, tileHeight);
            if (!padded)
                return nullptr;
            surface->FillTiled(*padded, 0, 0, tileWidth, tileHeight, 0, 0, width, height);
        }
        break;
    case ResizeCenter:
        surface->DrawImageAt(*image, 0, 0, ow, oh, (width - sw) * 0.5 + ox, (height - sh) * 0.5 + oy);
        break;
    }
    return RCPtr<LCachedBitmap>(new LCachedBitmap(std::move(surface)));
}

VQRESULT LGDIRenderer::DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& destination,
                                         const RectT<int32_t>& sourceRect)
{
    RCPtr<LGDIRenderContextInfo> from = RCPtrDynamicCast<LGDIRenderContextInfo>(source);
    if (!from || !from->IsOffscreen())
        return E_INVALIDARG;
    Platform::DrawingSurface* target = GetTarget();
    if (!target)
        return E_FAIL;
    Platform::DrawingSurface& surface = from->GetCurrentSurface().GetSurface();
    // Nothing lets it through: only a context drawn into itself still fails.
    if (!SyncState())
        return &surface == target ? E_FAIL : S_OK;
    const bool drawn = target->DrawSurface(surface, sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height,
                                           destination.x, destination.y);
    return drawn ? S_OK : E_FAIL;
}

VQRESULT LGDIRenderer::ScrollRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int32_t>& offset)
{
    RCPtr<LGDIRenderContextInfo> scrolled = RCPtrDynamicCast<LGDIRenderContextInfo>(context);
    if (!scrolled || !scrolled->IsOffscreen())
        return E_INVALIDARG;
    Platform::DrawingSurface& old = scrolled->GetCurrentSurface().GetSurface();
    if (!scrolled->SwapSurfaces())
        return E_OUTOFMEMORY;
    Platform::DrawingSurface& fresh = scrolled->GetCurrentSurface().GetSurface();
    // The spare's translation and clip are those of an earlier frame: clear and draw without them.
    fresh.Clear();
    const bool drawn = fresh.DrawSurface(old, 0, 0, old.GetWidth(), old.GetHeight(), offset.x, offset.y);
    fresh.SetQuality(Platform::DrawingSurface::Quality::Fast);
    // The state goes to the fresh surface before it is drawn into again, now or once its context is
    // back on top.
    m_stateChanged = true;
    return drawn ? S_OK : E_FAIL;
}

void LGDIRenderer::RestoreOffset(const PointT<double>& saved)
{
    // Undoing a translation by its negative loses whatever the sum rounded away: the saved offset is
    // put back as it was, and the hook carries it to the surface.
    m_current->GetState().offset = saved;
    Translate({0, 0});
}

void LGDIRenderer::SetClipRect(const RectT<double>& clip)
{
    LRenderer::SetClipRect(clip);
    if (!m_current)
        return;
    // Taken in the translation in force now, and kept where that puts it on the surface.
    const PointT<double>& offset = m_current->GetState().offset;
    m_current->SetSurfaceClip({clip.x + offset.x, clip.y + offset.y, clip.width, clip.height});
    m_stateChanged = true;
}

void LGDIRenderer::Translate(const PointT<double>& offset)
{
    LRenderer::Translate(offset);
    m_stateChanged = true;
}

} // namespace VQ
