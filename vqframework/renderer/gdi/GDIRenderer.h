// The back end every window draws with: each context paints into its own transparent surface, and
// at the end of a frame exactly the rectangles of the context's region are copied to the window.
// Bitmaps are drawn from surfaces pre-scaled once per bitmap and destination size, polylines from
// paths built once per polyline, text in faces found by family name.
#pragma once

#include "platform/drawing/DrawingSurface.h"
#include "vqframework/renderer/Renderer.h"
#include "vqframework/renderer/gdi/GDIRenderContextInfo.h"
#include "vqframework/storage/PurgableObjectCache.h"

#include <memory>
#include <vector>

namespace VQ {

class LGDIRenderer : public LRenderer {
public:
    // A cached bitmap: the bitmap drawn at the destination size, ready to copy.
    class LCachedBitmap : public virtual LRefCountedObject {
    public:
        explicit LCachedBitmap(std::unique_ptr<Platform::DrawingSurface> surface) : m_surface(std::move(surface)) {}
        Platform::DrawingSurface& GetSurface() { return *m_surface; }

    private:
        std::unique_ptr<Platform::DrawingSurface> m_surface;
    };

    // The path built from a polyline.
    class LGraphicsPath : public virtual LRefCountedObject {
    public:
        Platform::DrawingPath path;
    };

    // The bitmap cache's key. It holds the bitmap, so an image is not destroyed (and its identity
    // reused) while an entry is filed under it.
    struct CashableBitmapDescriptor {
        ConstRCPtr<LBitmap> bitmap;
        int32_t width = 0;
        int32_t height = 0;

        bool operator==(const CashableBitmapDescriptor& other) const
        {
            return bitmap == other.bitmap && width == other.width && height == other.height;
        }
        static CashableBitmapDescriptor GetSelf(const CashableBitmapDescriptor& key) { return key; }
        // Bits 4 to 11 of the image's identity.
        static uint32_t GetHashBits(const CashableBitmapDescriptor& key);
    };

    static constexpr int32_t CacheCapacity = 256;
    // Bitmap entries unused for a whole interval go at the next purge.
    static constexpr uint32_t PurgeIntervalMs = 300000;
    static constexpr int32_t ScreenResolution = 96;

    // Larger sizes are not drawn or measured: their glyphs would leave every coordinate range.
    static constexpr float MaximumFontSize = 10000.0f;

    static RCPtr<LGDIRenderer> Create();

    // The metric rules on a face's design metrics, the size taken as an em height in pixels;
    // E_INVALIDARG for a size that is not drawable.
    static VQRESULT ComputeFontMetrics(const Platform::FontDesignMetrics& design, float size, int32_t& lineHeight,
                                       int32_t& ascent, int32_t& descent);
    // The measured width of text whose right edge lies at the given x: up to the next whole pixel,
    // plus 3 when that is above 0.
    static int32_t MeasuredWidth(float right);

    VQRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override;
    RectT<float> MeasureString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>& font) override;
    int32_t GetRendererType() override { return GDIPlus; }
    VQRESULT InitRenderContextInfo(const RectT<int32_t>& rect, Platform::IPresentTarget* window, bool offscreen,
                                   RCPtr<LRenderContextInfo>& context) override;
    VQRESULT RenderStart(const RCPtr<LRenderContextInfo>& context) override;
    VQRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context) override;
    void DrawString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>& font, const PointT<int32_t>& origin,
                    const RGBAColor& color) override;
    void FrameRect(const RectT<int32_t>& rect, const RGBAColor& color, float lineWidth) override;
    void FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend) override;
    void DrawColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset) override;
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                  float lineWidth) override;
    void DrawLineSegments(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                          const PointT<float>& scale, bool keepCached) override;
    void DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override;
    void DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    void FillPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    // Throws a runtime error outside a frame, and an invalid argument for an unknown resize type
    // when the entry has to be built and the bitmap is not already at the destination size.
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& destination,
                    ResizeType resizeType) override;
    VQRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& destination,
                               const RectT<int32_t>& sourceRect) override;
    VQRESULT ScrollRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int32_t>& offset) override;
    void SetClipRect(const RectT<double>& clip) override;
    void Translate(const PointT<double>& offset) override;

    // How many cached bitmaps were built, each on a cache miss; for tests of the cache.
    uint32_t GetBitmapBuildCount() const { return m_bitmapBuilds; }
    // How many source pixels those builds made ready to draw, summed; for tests of what a build reads.
    uint64_t GetBitmapSourcePixels() const { return m_bitmapSourcePixels; }
    // How many entries the bitmap cache files, each holding its bitmap; for tests of the cache.
    int32_t GetCachedBitmapCount() const { return m_bitmapCache.GetCount(); }

private:
    enum class PathKind { Segments, Polyline, Polygon, Filled };
    using PolylineKey = const PolylineT<float>*;
    static uintptr_t GetPolylineAddress(const PolylineKey& polyline) { return reinterpret_cast<uintptr_t>(polyline); }

    using BitmapCacheBase = PurgableObjectCache<LCachedBitmap, CashableBitmapDescriptor, CashableBitmapDescriptor,
                                                &CashableBitmapDescriptor::GetSelf, 8,
                                                &CashableBitmapDescriptor::GetHashBits>;
    class BitmapCache : public BitmapCacheBase {
    public:
        using BitmapCacheBase::BitmapCacheBase;
        int32_t GetCount() const { return m_index.GetCount(); }
        // Lets go of every entry, key and object, whose bitmap nothing outside the cache holds: only
        // a holder can draw a bitmap again, so no lookup would find such an entry. The entries left
        // close up at the front of the table, as the cache fills it.
        void DropUnheld();
    };
    using PathCache =
        PurgableObjectCache<LGraphicsPath, PolylineKey, uintptr_t, &GetPolylineAddress, 8, &GetBits<8, 4, uintptr_t>>;

    LGDIRenderer();

    // The surface of the context on top; null outside frames.
    Platform::DrawingSurface* GetTarget();
    // The surface of the context on top with the state's translation and clip in force; null outside
    // frames and where the clip, cut to the frame's drawing limit, lets nothing through.
    Platform::DrawingSurface* GetDrawingTarget();
    // The state reaches the surface only here, before something is drawn and only when it changed:
    // pushes and pops that draw nothing cost the drawing system nothing. False when nothing can be
    // drawn under the state.
    bool SyncState();
    void DrawPath(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                  const PointT<float>& scale, bool keepCached, PathKind kind);
    RCPtr<LCachedBitmap> BuildCachedBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t width, int32_t height,
                                           ResizeType resizeType);
    void PurgeWhenDue();
    // Back to an offset saved before a temporary translation, through the Translate hook.
    void RestoreOffset(const PointT<double>& saved);

    float m_scale = 1.0f;
    RCPtr<LGDIRenderContextInfo> m_current;
    // The clip or translation changed, or another context or surface came on top, since SyncState.
    bool m_stateChanged = true;
    // What SyncState found: the clip, cut to the drawing limit, and whether it lets anything through.
    bool m_drawable = true;
    std::vector<Platform::DrawingRect> m_clipRects;
    int32_t m_resolution = ScreenResolution;
    BitmapCache m_bitmapCache{CacheCapacity};
    PathCache m_pathCache{CacheCapacity};
    uint32_t m_lastPurge = 0;
    // When unheld bitmap entries are looked for: see RenderFinish.
    bool m_builtSinceDrop = false;
    uintptr_t m_lastFrameContext = 0;
    uint32_t m_bitmapBuilds = 0;
    uint64_t m_bitmapSourcePixels = 0;
};

} // namespace VQ
