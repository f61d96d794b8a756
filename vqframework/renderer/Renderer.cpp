/*
 * Keeps the renderer's stack of render contexts and the drawing state of the context on top, and
 * gives two scope guards that push on construction and pop on destruction. RenderStart and
 * RenderFinish push and pop contexts and point m_top at the new top, which every state operation
 * reads. Pushes save a copy of the state into the context's saved list; PopState takes the last
 * copy back through Translate, SetClipRect and SetStencil, so back ends that extend those hooks
 * follow. m_clipInOrigin is true after SetClipRect, false after any nonzero Translate, and false
 * again whenever a context comes on top or leaves.
 */
#include "vqframework/renderer/Renderer.h"

#include "vqframework/objectbase/Exception.h"

#include <cmath>
#include <utility>

namespace VQ {

// The state operations below act on the current context. A renderer that never pushes one (the
// drawing-nothing back end) would otherwise reach into an empty stack, so without one they do nothing.

void LRenderer::DrawRect(const RectT<int32_t>& rect, const RGBAColor& fillColor, const RGBAColor& frameColor,
                         float lineWidth)
{
    if (fillColor.a > 0)
        FillRect(rect, fillColor, true);
    if (frameColor.a > 0)
        FrameRect(rect, frameColor, lineWidth);
}

VQRESULT LRenderer::SetViewport(const RectT<int32_t>& rect)
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    if (!context)
        return S_FALSE;
    context->SetRect(rect);
    return S_OK;
}

VQRESULT LRenderer::SetStencil(const RCPtr<LStencil>& stencil)
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    if (!context)
        return S_FALSE;
    RenderState& state = context->GetState();
    // Reassigns only when the pointer differs, so setting the same stencil again leaves the
    // reference as it is.
    if (!(state.stencil == stencil))
        state.stencil = stencil;
    return S_OK;
}

VQRESULT LRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    if (!context)
        VQ_THROW_DETAIL(std::runtime_error, "Render context is NULL");
    if (m_contexts.Find(context) >= 0)
        VQ_THROW_DETAIL(std::runtime_error, "Render context reentered.");
    m_clipInOrigin = false;
    const int32_t added = m_contexts.Add(context);
    const uint32_t count = m_contexts.GetCount();
    // m_top points at an element of the stack, so it is set again after every change to the stack.
    m_top = count == 0 ? &RCPtr<LRenderContextInfo>::Null : &m_contexts.GetAt(count - 1);
    // A negative result from Add is passed on; any other result gives S_OK.
    return added < 0 ? added : S_OK;
}

VQRESULT LRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    const uint32_t count = m_contexts.GetCount();
    if (count == 0 || !(m_contexts.GetAt(count - 1) == context))
        VQ_THROW_DETAIL(std::runtime_error, "RenderFinish context does not match RenderStart context");
    m_clipInOrigin = false;
    RCPtr<LRenderContextInfo> top;
    m_contexts.RemoveLast(top);
    m_top = count == 1 ? &RCPtr<LRenderContextInfo>::Null : &m_contexts.GetAt(count - 2);
    return S_OK;
}

void LRenderer::PushTranslation(const PointT<double>& offset)
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    // Outside every saved state there would be nothing for the matching PopState to restore.
    if (!context || context->GetSavedStates().empty())
        return;
    PushState();
    PointT<double> rounded = offset;
    rounded.RoundInPlace();
    // Translate clears m_clipInOrigin for a nonzero offset, but the shift below moves the clip
    // with the origin, so the earlier value is put back. Example: offset (10, 5) and clip x = 0
    // give clip x = -10.
    const bool clipInOrigin = m_clipInOrigin;
    Translate(rounded);
    // The clip stays where it was on the target, expressed in the new origin.
    RectT<double>& clip = context->GetState().clip;
    clip.x -= rounded.x;
    clip.y -= rounded.y;
    m_clipInOrigin = clipInOrigin;
}

RectT<double> LRenderer::CutRelativeClip(const RectT<double>& bounds, const RectT<double>& clip,
                                         const RectT<double>& current)
{
    RectT<double> r = clip;
    RectT<double>::Intersect(r, r, bounds);
    if (!RectT<double>::Intersect(r, r, current)) {
        r.width = 0;
        r.height = 0;
    }
    r.Normalize();
    return r;
}

void LRenderer::PushClip(const RectT<double>& bounds, const RectT<double>& clip, const RCPtr<LStencil>& stencil,
                         bool relative)
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    if (!context)
        return;
    PointT<double> origin{bounds.x, bounds.y};
    // For an absolute push, the bounds are measured on the target, so the current offset is taken
    // off. Example: offset (10, 20) and bounds at (30, 50) give origin (20, 30), and the new
    // offset is (30, 50).
    if (!relative) {
        const PointT<double>& offset = context->GetState().offset;
        origin.x -= offset.x;
        origin.y -= offset.y;
    }
    origin.RoundInPlace();

    // The state is saved before the clip and offset change, so the matching PopState returns to
    // the state as it was before the push.
    PushState();

    RectT<double> r = clip;
    if (relative)
        r = CutRelativeClip(bounds, clip, context->GetState().clip);
    else
        r.Normalize();
    // SetClipRect sets m_clipInOrigin and Translate clears it when origin is nonzero. For a
    // relative push, the shift below keeps the clip on the target, so the flag is set again.
    SetClipRect(r);
    Translate(origin);
    if (relative) {
        RectT<double>& current = context->GetState().clip;
        current.x -= origin.x;
        current.y -= origin.y;
        m_clipInOrigin = true;
    }

    if (!stencil)
        return;
    // When an outer push has set a stencil already, this state is given a clone, not the object
    // the caller passed.
    if (context->GetState().stencilSet) {
        SetStencil(stencil->Clone());
    } else {
        SetStencil(stencil);
        context->GetState().stencilSet = true;
    }
}

void LRenderer::PushState()
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    if (!context)
        return;
    context->GetSavedStates().push_back(context->GetState());
}

void LRenderer::PopState()
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    if (!context || context->GetSavedStates().empty())
        return;
    std::vector<RenderState>& saved = context->GetSavedStates();
    const RenderState restored = std::move(saved.back());
    saved.pop_back();

    // Origin and clip go back through the hooks so that back ends follow.
    const PointT<double>& offset = context->GetState().offset;
    // Translate moves by the difference, so the offset becomes the restored one through the hook.
    // SetClipRect runs after it, so m_clipInOrigin ends true even when the offset moved.
    Translate({restored.offset.x - offset.x, restored.offset.y - offset.y});
    context->GetState().opacity = restored.opacity;
    SetClipRect(restored.clip);
    SetStencil(restored.stencil);
    context->GetState().stencilSet = restored.stencilSet;
}

void LRenderer::SetClipRect(const RectT<double>& clip)
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    if (!context)
        return;
    context->GetState().clip = clip;
    m_clipInOrigin = true;
}

void LRenderer::Translate(const PointT<double>& offset)
{
    LRenderContextInfo* const context = GetCurrentContext().Get();
    if (!context)
        return;
    PointT<double>& current = context->GetState().offset;
    current.x += offset.x;
    current.y += offset.y;
    if (offset.x != 0 || offset.y != 0)
        m_clipInOrigin = false;
}

CAutoClip::CAutoClip(const RCPtr<LRenderer>& renderer, const PushClipParams& params) : m_renderer(*renderer)
{
    switch (params.flavor) {
    case PushClipParams::PushStateFlavor:
        m_renderer.PushState();
        break;
    case PushClipParams::PushClipFlavor:
        m_renderer.PushClip(params.bounds, params.clip, params.stencil, params.relative);
        break;
    case PushClipParams::PushTranslationFlavor:
        m_renderer.PushTranslation(params.translation);
        break;
    default:
        VQ_THROW_DETAIL(std::runtime_error, "Unknown PushClip flavor");
    }
}

CAutoClip::~CAutoClip()
{
    m_renderer.PopState();
}

namespace {

// Whole numbers below 2^52 in magnitude: sums and differences of a few of them are exact, and
// normalising leaves them as they are.
bool IsExactWhole(double value)
{
    // The magnitude test runs first, so the cast to int64_t only sees values in its range, and
    // never NaN. Example: 3.0 passes, 2.5 and 2^52 do not.
    return std::fabs(value) < 4503599627370496.0 && static_cast<double>(static_cast<int64_t>(value)) == value;
}

bool HasExactWholeEdges(const RectT<double>& r)
{
    return IsExactWhole(r.x) && IsExactWhole(r.y) && IsExactWhole(r.width) && IsExactWhole(r.height);
}

bool Contains(const RectT<double>& outer, const RectT<double>& inner)
{
    // Edges count as inside, so a rectangle contains itself.
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

// Whether a relative push of the clip within the bounds would set the current clip again. When every
// edge is an exact whole number and both rectangles hold the current clip, the cut is exact and
// gives that clip unchanged; otherwise the cut is made.
bool CutGivesCurrentClip(const RectT<double>& bounds, const RectT<double>& clip, const RectT<double>& current)
{
    // This is the shortcut that skips the cut. When the current clip is not empty, every edge is
    // whole and both rectangles hold it, the cut is known to give it back unchanged.
    if (current.width > 0 && current.height > 0 && HasExactWholeEdges(current) && HasExactWholeEdges(clip) &&
        HasExactWholeEdges(bounds) && Contains(clip, current) && Contains(bounds, current))
        return true;
    return LRenderer::CutRelativeClip(bounds, clip, current) == current;
}

} // namespace

CAutoRelativeClip::CAutoRelativeClip(const RCPtr<LRenderer>& renderer, const RectT<double>& bounds,
                                     const RectT<double>& clip)
    : m_renderer(*renderer)
{
    LRenderContextInfo* const context = m_renderer.GetCurrentContext().Get();
    // Keeping the state needs the back end to hold the current clip already. After a context
    // change or an unmatched translation the flag is false, and the push below is made.
    if (context && m_renderer.IsClipInOrigin()) {
        PointT<double> origin{bounds.x, bounds.y};
        origin.RoundInPlace();
        const RenderState& state = context->GetState();
        // A nonzero rounded origin would move the offset, so only bounds at the origin can keep
        // the state.
        if (origin.x == 0 && origin.y == 0 && CutGivesCurrentClip(bounds, clip, state.clip)) {
            m_kept = context;
            m_state = state;
            return;
        }
    }
    m_renderer.PushClip(bounds, clip, RCPtr<LStencil>::Null, true);
}

CAutoRelativeClip::~CAutoRelativeClip()
{
    if (!m_kept) {
        m_renderer.PopState();
        return;
    }
    // When another context has come on top since construction, the kept state is not touched.
    if (m_renderer.GetCurrentContext().Get() != m_kept)
        return;
    const RenderState& state = m_kept->GetState();
    if (state.offset == m_state.offset && state.clip == m_state.clip && state.opacity == m_state.opacity &&
        state.stencilSet == m_state.stencilSet && state.stencil == m_state.stencil)
        return;
    // The copy taken at construction becomes a saved state, so PopState restores it through the
    // hooks just as it would after a real push.
    m_kept->GetSavedStates().push_back(std::move(m_state));
    m_renderer.PopState();
}

} // namespace VQ
