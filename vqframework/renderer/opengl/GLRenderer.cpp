/*
 * Implements a renderer back end on fixed-function OpenGL. The constructor creates one GL context,
 * either for a window or offscreen; if that fails it shows a localized message and throws. A frame
 * runs as follows. RenderStart makes the context current, binds the target's framebuffer, sets a
 * top-down viewport, pushes the modelview matrix and applies the scissor and translation. The
 * drawing calls then render into the bound target. RenderFinish pops the matrix, presents the
 * frame and either restores an enclosing frame or, once the depth reaches zero, purges caches and
 * releases the context. Shapes and colour-rect lists are compiled into display lists cached by
 * object address, and bitmaps become textures cached by bitmap handle.
 */
#include "vqframework/renderer/opengl/GLRenderer.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLEntryPoints.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/renderer/fontrenderer/FontRenderer.h"
#include "vqframework/renderer/opengl/GLPolygon.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace VQ {

using namespace Platform::GLEntryPoints;

namespace {

// Ids of localized strings; each is paired below with an English text that is used when the lookup
// gives nothing.
constexpr char16_t CaptionId[] = u"GL_ERROR_CAPTION";
constexpr char16_t HintId[] = u"GL_ERROR_UPDATE_DRIVER";
constexpr char16_t SetPixelFormatId[] = u"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT";
constexpr char16_t CreateContextId[] = u"GL_ERROR_MESSAGE_CREATE_CONTEXT";
constexpr char16_t ChoosePixelFormatId[] = u"GL_ERROR_MESSAGE_CHOOSE_PIXEL_FORMAT";
constexpr char16_t LoadLibrariesId[] = u"GL_ERROR_MESSAGE_LOAD_LIBRARIES";

// The English texts, for a string table without the ids.
constexpr char16_t CaptionText[] = u"OpenGL Error";
constexpr char16_t HintText[] =
    u"Updating your video card driver, with the latest driver from the manufacturer of your video card, may solve "
    u"this issue.";
constexpr char16_t SetPixelFormatText[] = u"SetPixelFormat failed.";
constexpr char16_t CreateContextText[] = u"wglCreateContext failed.";
constexpr char16_t ChoosePixelFormatText[] = u"ChoosePixelFormat failed.";
constexpr char16_t LoadLibrariesText[] = u"The OpenGL libraries could not be loaded:";

// Falls back to the English text in two cases: when there are no application services, or when the
// services return an empty string for the id.
StringT<char16_t, char> Localized(const char16_t* id, const char16_t* english)
{
    if (IApplicationServices* services = GetApplicationServices()) {
        StringT<char16_t, char> text = services->GetLocalizedString(id);
        if (!text.IsEmpty())
            return text;
    }
    return StringT<char16_t, char>(english);
}

// Empties GL's error queue, so a later glGetError reports only errors raised after this point.
void DrainErrors()
{
    // A lost context keeps answering its error; the count bounds the loop.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void SetColour(const RGBAColor& color)
{
    glColor4f(color.r, color.g, color.b, color.a);
}

// Values GL's fixed-point rasteriser can take; beyond them coordinates only overflow.
double ClampCoordinate(double value)
{
    constexpr double Limit = 1073741824.0;
    // NaN is mapped to 0 first, because std::clamp would pass NaN through unchanged; infinities
    // clamp to plus or minus the limit.
    return std::isnan(value) ? 0.0 : std::clamp(value, -Limit, Limit);
}

int64_t RoundHalfAway(double value)
{
    // Wide enough for an unbounded clip's sides and their sums.
    constexpr double Limit = 1e18;
    // The limit of 1e18 keeps the llround result inside int64_t. llround rounds halves away from
    // zero, so 2.5 gives 3 and -2.5 gives -3.
    return std::llround(std::isnan(value) ? 0.0 : std::clamp(value, -Limit, Limit));
}

// Two lists match only when their scales, rectangle counts, colour counts and every element are
// equal. A NaN coordinate never compares equal, so such a list is never reused from the cache.
bool SameContent(const ColorRectListT<float>& a, const ColorRectListT<float>& b)
{
    if (a.scaleX != b.scaleX || a.scaleY != b.scaleY || a.rects.GetCount() != b.rects.GetCount() ||
        a.colors.GetCount() != b.colors.GetCount())
        return false;
    for (uint32_t i = 0; i < a.rects.GetCount(); ++i) {
        const RectT<float>& x = a.rects.GetAt(i);
        const RectT<float>& y = b.rects.GetAt(i);
        if (x.x != y.x || x.y != y.y || x.width != y.width || x.height != y.height)
            return false;
    }
    for (uint32_t i = 0; i < a.colors.GetCount(); ++i)
        if (a.colors.GetAt(i) != b.colors.GetAt(i))
            return false;
    return true;
}

} // namespace

RCPtr<LGLRenderer> LGLRenderer::Create(const RCPtr<LFontRenderer>& fontRenderer, Platform::IPresentTarget* window)
{
    return RCPtr<LGLRenderer>(new LGLRenderer(fontRenderer, window));
}

// m_lastPurge starts at creation time, so the first cache purge is due one interval after
// construction.
LGLRenderer::LGLRenderer(const RCPtr<LFontRenderer>& fontRenderer, Platform::IPresentTarget* window)
    : m_fontRenderer(fontRenderer), m_lastPurge(GetApplicationTimeMs()),
      m_errorCaption(Localized(CaptionId, CaptionText)), m_errorHint(Localized(HintId, HintText))
{
    Platform::GLContextError error = Platform::GLContextError::None;
    std::unique_ptr<Platform::GLContext> made =
        window ? Platform::GLContext::CreateForWindow(window, error) : Platform::GLContext::CreateOffscreen(error);
    // Every reported failure shows its own message and then throws; no renderer is left half
    // built.
    switch (error) {
    case Platform::GLContextError::None:
        break;
    case Platform::GLContextError::LoadLibraries: {
        std::string reason;
        (void)Platform::LoadGLEntryPoints(&reason);
        ShowError(LoadLibrariesId, LoadLibrariesText, reason);
        VQ_THROW(std::runtime_error);
    }
    case Platform::GLContextError::ChoosePixelFormat:
        ShowError(ChoosePixelFormatId, ChoosePixelFormatText);
        VQ_THROW(std::runtime_error);
    case Platform::GLContextError::SetPixelFormat:
        ShowError(SetPixelFormatId, SetPixelFormatText);
        VQ_THROW(std::runtime_error);
    case Platform::GLContextError::CreateContext:
        ShowError(CreateContextId, CreateContextText);
        VQ_THROW(std::runtime_error);
    }
    // A null context with no error reported is treated as a context-creation failure.
    if (!made) {
        ShowError(CreateContextId, CreateContextText);
        VQ_THROW(std::runtime_error);
    }
    m_glContext = std::move(made);
    // These two flags decide in RenderFinish whether a frame is flushed, swapped, or copied from
    // back to front.
    m_doubleBuffered = m_glContext->IsDoubleBuffered();
    m_swapCopy = m_glContext->IsSwapCopy();
    // If the context cannot be made current here, PrepareContext does not run. m_initialStateSet
    // then stays false, and InitRenderContextInfo or RenderStart does the work later.
    const Platform::GLContext::ScopedCurrent current(*m_glContext);
    if (current.IsCurrent())
        PrepareContext();
}

LGLRenderer::~LGLRenderer()
{
    // The caches, the font renderer's glyph textures and the contexts' names are freed in their own
    // GL context; without it, in none.
    m_current.Release();
    if (!m_glContext)
        return;
    // The binding is placed before the font renderer is released. Its glyph textures are therefore
    // freed while this context is bound.
    m_destructionBinding.emplace(*m_glContext);
    m_fontRenderer.Release();
}

// Builds the message text: the localized message, then " detail." when a detail is given, then the
// hint appended directly. It is shown through the application services when they exist, otherwise
// through the platform dialog after UTF-8 conversion.
void LGLRenderer::ShowError(const char16_t* messageId, const char16_t* englishText, const std::string& detail)
{
    StringT<char16_t, char> text = Localized(messageId, englishText);
    if (!detail.empty()) {
        StringT<char16_t, char> converted;
        converted.AssignUTF8(detail.c_str(), int32_t(detail.size()));
        text += u' ';
        text += converted;
        text += u'.';
    }
    text += m_errorHint;
    if (IApplicationServices* services = GetApplicationServices()) {
        (void)services->ShowMessageBox(m_errorCaption, text, Platform::MessageBoxIconWarning);
        return;
    }
    std::string caption;
    std::string body;
    m_errorCaption.ToUTF8(caption);
    text.ToUTF8(body);
    (void)Platform::ShowMessageBox(caption, body, Platform::MessageBoxIconWarning);
}

VQRESULT LGLRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                                     int32_t& descent)
{
    // With no font renderer, the outputs are zeroed and the call fails, so callers never read
    // uninitialised metrics.
    if (!m_fontRenderer) {
        lineHeight = 0;
        ascent = 0;
        descent = 0;
        return E_FAIL;
    }
    return m_fontRenderer->GetFontMetrics(font, lineHeight, ascent, descent);
}

RectT<float> LGLRenderer::MeasureString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>& font)
{
    // Without a font renderer, text measures as an empty rectangle.
    if (!m_fontRenderer)
        return {};
    return m_fontRenderer->MeasureString(text, font);
}

VQRESULT LGLRenderer::InitRenderContextInfo(const RectT<int32_t>& rect, Platform::IPresentTarget* window,
                                            bool offscreen, RCPtr<LRenderContextInfo>& context)
{
    // Only a window context draws to a window; everything else draws into a framebuffer object.
    const bool framebufferBacked = offscreen || m_glContext->IsOffscreen() || window == nullptr;
    // A window context that cannot draw to this window is reported as a pixel-format failure, and
    // the call throws.
    if (!framebufferBacked && !Platform::GLContext::CanDrawTo(window)) {
        ShowError(SetPixelFormatId, SetPixelFormatText);
        VQ_THROW(std::runtime_error);
    }
    if (!m_initialStateSet) {
        // Set only where the context could not be made current when the renderer was made; within a
        // frame it is set already, so an open frame's matrices are never reset here.
        const Platform::GLContext::ScopedCurrent current(*m_glContext);
        // The caller gets a null context and E_FAIL, and can try again later.
        if (!current.IsCurrent()) {
            context.Release();
            return E_FAIL;
        }
        PrepareContext();
    }
    // Every context info shares this renderer's GL context and records the viewport limit read in
    // PrepareContext.
    context = LGLRenderContextInfo::Create(rect, window, offscreen, framebufferBacked, m_maximumSize, m_glContext);
    return S_OK;
}

// Reads the largest viewport GL allows, sets the fixed state and discards any errors raised by
// setup. Only then is the state marked as done.
void LGLRenderer::PrepareContext()
{
    // Zero-initialised, so a failed query leaves the limits at 0; DrawnSize then treats each as 1.
    GLint dimensions[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dimensions);
    m_maximumSize = {dimensions[0], dimensions[1]};
    SetInitialState();
    DrainErrors();
    m_initialStateSet = true;
}

// Clamps the context's size to the range 0 up to the viewport limit (at least 1). With a limit of
// 16384, a width of 20000 gives 16384, a width of -3 gives 0, and a limit of 0 allows a width of
// 1.
PointT<int32_t> LGLRenderer::DrawnSize() const
{
    const RectT<int32_t>& rect = m_current->GetRect();
    const PointT<int32_t> maximum = m_current->GetMaximumSize();
    return {std::clamp(rect.width, 0, std::max(maximum.x, 1)), std::clamp(rect.height, 0, std::max(maximum.y, 1))};
}

void LGLRenderer::SetInitialState()
{
    glClearColor(0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // Pixel rows of any width upload without row padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_ALPHA_TEST);
    // Fragments at or below this small alpha are discarded, so fully transparent texels write
    // nothing.
    glAlphaFunc(GL_GREATER, 0.003921569f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The scissor test stays on for every frame; ApplyScissor keeps its box equal to the current
    // clip.
    glEnable(GL_SCISSOR_TEST);
}

VQRESULT LGLRenderer::SetViewport(const RectT<int32_t>& rect)
{
    const VQRESULT result = LRenderer::SetViewport(rect);
    if (!m_current)
        return result;
    // Contexts draw from their target's corner: their rectangle places them, not their pixels. The
    // size is the framebuffer object's, which GL's limits clamp.
    const PointT<int32_t> size = DrawnSize();
    glViewport(0, 0, size.x, size.y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The top and bottom are swapped, so y grows downward and (0,0) is the target's top-left
    // corner.
    glOrtho(0, size.x, size.y, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    return result;
}

VQRESULT LGLRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    // The base class records the frame first; a context info that is not a GL one then draws
    // nothing.
    LRenderer::RenderStart(context);
    m_current = RCPtrDynamicCast<LGLRenderContextInfo>(context);
    if (!m_current)
        return S_OK;
    // The window's context is current for the frame, drawing to that window.
    Platform::IPresentTarget* target = m_current->IsFramebufferBacked() ? nullptr : m_current->GetWindow();
    // For a window target, MakeCurrent is called even when the context is already current, so that
    // drawing goes to this frame's window. A framebuffer-backed target only needs the context to
    // be current.
    if ((!m_glContext->IsCurrent() || target != nullptr) && !m_glContext->MakeCurrent(target)) {
        m_current.Release();
        return S_OK;
    }
    // Covers a context that could not be made current in the constructor.
    if (!m_initialStateSet)
        PrepareContext();
    // Like a context that cannot be made current: the frame draws nothing, and pushes nothing to pop.
    if (!m_current->BindFramebuffer()) {
        m_current.Release();
        return S_OK;
    }
    // The viewport is set before the push, so the pushed matrix is the one that RenderFinish or
    // AbandonFrame pops.
    SetViewport(m_current->GetRect());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ApplyState();
    return S_OK;
}

VQRESULT LGLRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    const RCPtr<LGLRenderContextInfo> finished = RCPtrDynamicCast<LGLRenderContextInfo>(context);
    // Only the frame that is current is popped and presented. Finishing any other context just
    // passes through to the base class.
    if (finished && finished == m_current) {
        DrainErrors();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // There are three ways to present. Framebuffer targets and single-buffered windows only
        // flush. Swap-copy contexts swap. Other double-buffered windows copy the back buffer to
        // the front.
        if (finished->IsFramebufferBacked() || !m_doubleBuffered) {
            glFlush();
        } else if (m_swapCopy) {
            (void)m_glContext->SwapBuffers(finished->GetWindow());
        } else {
            // The back buffer keeps the frame for the next partial repaint; the front gets a copy.
            glFlush();
            const RectT<int32_t>& rect = finished->GetRect();
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_ALPHA_TEST);
            // While a logic op is enabled GL skips blending, so the COPY op writes the back-buffer
            // pixels unchanged. Scissor, texturing and alpha test are off for the same reason.
            glEnable(GL_COLOR_LOGIC_OP);
            glLogicOp(GL_COPY);
            glReadBuffer(GL_BACK);
            glDrawBuffer(GL_FRONT);
            // Puts the raster position at the window's corner, whatever the current matrices are.
            glWindowPos2i(0, 0);
            glCopyPixels(0, 0, std::max(rect.width, 0), std::max(rect.height, 0), GL_COLOR);
            glDrawBuffer(GL_BACK);
            glDisable(GL_COLOR_LOGIC_OP);
            glEnable(GL_ALPHA_TEST);
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_SCISSOR_TEST);
            glFlush();
        }
        DrainErrors();
    }

    // After the base class unwinds the frame, m_current becomes the enclosing frame's context, or
    // null if no frame is open.
    m_current.Release();
    const VQRESULT result = LRenderer::RenderFinish(context);
    m_current = RCPtrDynamicCast<LGLRenderContextInfo>(GetCurrentContext());
    if (GetContextDepth() == 0) {
        // Purged while the context is still current, so that the names are freed in it.
        if (m_glContext->IsCurrent()) {
            PurgeWhenDue();
            m_glContext->Release();
        }
        return result;
    }
    // Rebinds the enclosing frame's target and state. Its own push is still on the stack, so
    // nothing is pushed again.
    if (m_current) {
        Platform::IPresentTarget* target = m_current->IsFramebufferBacked() ? nullptr : m_current->GetWindow();
        if (target != nullptr && !m_glContext->MakeCurrent(target)) {
            m_current.Release();
            return result;
        }
        if (!m_current->BindFramebuffer()) {
            // The enclosing frame can no longer draw, so its matrix push is popped here instead of
            // in its finish.
            AbandonFrame();
            return result;
        }
        SetViewport(m_current->GetRect());
        ApplyState();
    }
    return result;
}

void LGLRenderer::AbandonFrame()
{
    // Its push at the start is popped now, since its finish no longer sees it as the frame.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    m_current.Release();
}

// Purges the six caches at most once per PurgeIntervalMs. Unsigned subtraction survives a clock
// wrap: with a last purge at 0xFFFFFFF0 and now equal to 5, the difference is 21.
void LGLRenderer::PurgeWhenDue()
{
    const uint32_t now = GetApplicationTimeMs();
    if (now - m_lastPurge <= PurgeIntervalMs)
        return;
    m_lastPurge = now;
    m_textureCache.PurgeStale();
    m_fillCache.PurgeStale();
    m_outlineCache.PurgeStale();
    m_segmentCache.PurgeStale();
    m_polylineCache.PurgeStale();
    m_rectListCache.PurgeStale();
}

// Turns a top-down clip into GL's bottom-up scissor box. With a viewport height of 100, the clip
// {10,20,30,40} gives {10,40,30,40}. Parts to the left or below are cut off: x -5 with width 30
// becomes x 0 with width 25. Each value is capped at INT32_MAX.
RectT<int32_t> LGLRenderer::ComputeScissor(const RectT<double>& clip, int32_t viewportWidth, int32_t viewportHeight)
{
    int64_t x = RoundHalfAway(clip.x);
    int64_t y = int64_t(viewportHeight) - RoundHalfAway(clip.y + clip.height);
    int64_t width = RoundHalfAway(clip.width);
    int64_t height = RoundHalfAway(clip.height);
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // A box outside the viewport: nothing passes.
    if (width < 1 || height < 1)
        return {viewportWidth, 0, 1, 1};
    constexpr int64_t Largest = std::numeric_limits<int32_t>::max();
    return {int32_t(std::min(x, Largest)), int32_t(std::min(y, Largest)), int32_t(std::min(width, Largest)),
            int32_t(std::min(height, Largest))};
}

void LGLRenderer::ApplyScissor()
{
    if (!m_current)
        return;
    const PointT<int32_t> size = DrawnSize();
    // The target clip is already in target coordinates, so the current translation does not enter
    // into this box.
    const RectT<int32_t> box = ComputeScissor(m_current->GetTargetClip(), size.x, size.y);
    glScissor(box.x, box.y, box.width, box.height);
}

// Restores the scissor and the modelview matrix from the frame's state. Called after a frame is
// bound or rebound, and after a string is drawn.
void LGLRenderer::ApplyState()
{
    if (!m_current)
        return;
    ApplyScissor();
    // Set whole, not added up, so that a frame's many translations leave no rounding behind.
    const PointT<double>& offset = m_current->GetState().offset;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(ClampCoordinate(offset.x), ClampCoordinate(offset.y), 0);
}

void LGLRenderer::SetClipRect(const RectT<double>& clip)
{
    LRenderer::SetClipRect(clip);
    if (!m_current)
        return;
    const PointT<double>& offset = m_current->GetState().offset;
    // The clip is stored in target coordinates. With an offset of (5,7), the clip {0,0,10,10} is
    // stored as {5,7,10,10}.
    m_current->SetTargetClip({clip.x + offset.x, clip.y + offset.y, clip.width, clip.height});
    ApplyScissor();
}

void LGLRenderer::Translate(const PointT<double>& offset)
{
    LRenderer::Translate(offset);
    // A zero move leaves the matrix as it is; otherwise the total offset held in the state is
    // loaded whole.
    if (!m_current || (offset.x == 0 && offset.y == 0))
        return;
    const PointT<double>& total = m_current->GetState().offset;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(ClampCoordinate(total.x), ClampCoordinate(total.y), 0);
}

void LGLRenderer::DrawString(const StringT<char16_t, char>& text, const ConstRCPtr<LFont>& font,
                             const PointT<int32_t>& origin, const RGBAColor& color)
{
    // Nothing is drawn, and the offset is left untouched, when there is no frame, no font renderer
    // or no text.
    if (!m_current || !m_fontRenderer || text.IsEmpty())
        return;
    SetColour(color);
    // The offset comes back exactly, not by subtraction, and also when the text throws.
    class LOffsetRestore {
    public:
        explicit LOffsetRestore(LGLRenderer& renderer)
            : m_renderer(renderer), m_saved(renderer.m_current->GetState().offset)
        {
        }
        ~LOffsetRestore()
        {
            // If the frame was abandoned during drawing there is no state to restore.
            if (!m_renderer.m_current)
                return;
            m_renderer.m_current->GetState().offset = m_saved;
            m_renderer.ApplyState();
        }
        LOffsetRestore(const LOffsetRestore&) = delete;
        LOffsetRestore& operator=(const LOffsetRestore&) = delete;

    private:
        LGLRenderer& m_renderer;
        const PointT<double> m_saved;
    };
    const LOffsetRestore restore(*this);
    // Moves the origin to the text position, so the font renderer draws at (0,0) in local
    // coordinates.
    Translate({double(origin.x), double(origin.y)});
    (void)m_fontRenderer->RenderString(text, font, m_fontRenderer->GetDrawingSink(), 0, 0,
                                       LGlyphProcessor::DrawFlags);
}

void LGLRenderer::FrameRect(const RectT<int32_t>& rect, const RGBAColor& color, float lineWidth)
{
    // A non-finite pen width draws nothing.
    if (!m_current || !std::isfinite(lineWidth))
        return;
    RectT<double> r{double(rect.x), double(rect.y), double(rect.width), double(rect.height)};
    r.Normalize();
    // The pen is centred on the pixel centres of the outline's columns and rows. Its area is filled
    // as four bands: smoothed line ends would leave the corners half covered.
    const double half = std::fabs(lineWidth) / 2.0;
    const double left = ClampCoordinate(r.x) + 0.5;
    const double top = ClampCoordinate(r.y) + 0.5;
    const double right = ClampCoordinate(r.x + r.width) + 0.5;
    const double bottom = ClampCoordinate(r.y + r.height) + 0.5;
    glLineWidth(lineWidth);
    SetColour(color);
    glDisable(GL_TEXTURE_2D);
    const auto band = [](double x0, double y0, double x1, double y1) {
        // Empty or inverted bands are skipped, so thick pens on small rectangles never emit
        // inverted quads.
        if (x1 <= x0 || y1 <= y0)
            return;
        glVertex2d(x0, y0);
        glVertex2d(x1, y0);
        glVertex2d(x1, y1);
        glVertex2d(x0, y1);
    };
    glBegin(GL_QUADS);
    band(left - half, top - half, right + half, std::min(top + half, bottom - half));
    if (bottom - half > top + half) {
        band(left - half, bottom - half, right + half, bottom + half);
        band(left - half, top + half, std::min(left + half, right - half), bottom - half);
        if (right - half > left + half)
            band(right - half, top + half, right + half, bottom - half);
    } else {
        // Too flat for a hole: the pen covers it all.
        band(left - half, top + half, right + half, bottom + half);
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void LGLRenderer::FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend)
{
    if (!m_current)
        return;
    if (blend) {
        SetColour(color);
        glDisable(GL_TEXTURE_2D);
        // The edges are computed in double before clamping, so x plus width cannot overflow
        // int32_t.
        const double left = ClampCoordinate(rect.x);
        const double top = ClampCoordinate(rect.y);
        const double right = ClampCoordinate(double(rect.x) + rect.width);
        const double bottom = ClampCoordinate(double(rect.y) + rect.height);
        glBegin(GL_QUADS);
        glVertex2d(left, top);
        glVertex2d(right, top);
        glVertex2d(right, bottom);
        glVertex2d(left, bottom);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        return;
    }
    // Replaced through a clear, which neither blends nor tests alpha; the clear colour is the fill's.
    const PointT<double>& offset = m_current->GetState().offset;
    const PointT<int32_t> size = DrawnSize();
    // glClear ignores the modelview matrix, so the box is built from the rectangle plus the
    // current offset, in target coordinates.
    const RectT<int32_t> box =
        ComputeScissor({rect.x + offset.x, rect.y + offset.y, double(rect.width), double(rect.height)}, size.x, size.y);
    glScissor(box.x, box.y, box.width, box.height);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour and the scissor box are put back, so later clears and draws see the frame's
    // normal state.
    glClearColor(0, 0, 0, 0);
    ApplyScissor();
}

void LGLRenderer::DrawColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset)
{
    if (!m_current || !std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    RCPtr<LColorRectDisplayList> cached;
    {
        // The entry is keyed by the list's address. A stored list is reused only if it has GL
        // names and identical content; otherwise the entry is dropped.
        RCPtr<LColorRectDisplayList>& entry = m_rectListCache.AcquireEntry(&list, false);
        const bool same = entry && entry->list && entry->list->HasNames() && SameContent(entry->content, list);
        if (!same)
            entry.Release();
        cached = entry;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(ClampCoordinate(offset.x), ClampCoordinate(offset.y), 0);
    glDisable(GL_TEXTURE_2D);
    if (cached) {
        glCallList(cached->list->GetFirstName());
    } else {
        RCPtr<LColorRectDisplayList> built(new LColorRectDisplayList());
        built->list = LGLDisplayList::Create(1);
        built->content = list;
        // Without a display-list name the rectangles are drawn immediately and nothing is cached.
        if (built->list->HasNames())
            glNewList(built->list->GetFirstName(), GL_COMPILE_AND_EXECUTE);
        // Only indices that have both a rectangle and a colour are drawn.
        const uint32_t count = std::min(list.rects.GetCount(), list.colors.GetCount());
        glBegin(GL_QUADS);
        // Drawn from last to first, so the first rectangle ends up on top.
        for (uint32_t i = count; i-- > 0;) {
            const RectT<float>& rect = list.rects.GetAt(i);
            const double x = ConvertCoordinate<int32_t>(rect.x * list.scaleX);
            const double y = ConvertCoordinate<int32_t>(rect.y * list.scaleY);
            const double width = ConvertCoordinate<int32_t>(rect.width * list.scaleX);
            const double height = ConvertCoordinate<int32_t>(rect.height * list.scaleY);
            // Rectangles with no positive width or height after scaling are skipped.
            if (width <= 0 || height <= 0)
                continue;
            RGBAColor color;
            color.SetARGB(list.colors.GetAt(i));
            SetColour(color);
            glVertex2d(x, y);
            glVertex2d(x + width, y);
            glVertex2d(x + width, y + height);
            glVertex2d(x, y + height);
        }
        glEnd();
        if (built->list->HasNames()) {
            glEndList();
            ++m_displayListBuilds;
            // Only a list that was actually recorded is stored for reuse.
            m_rectListCache.AcquireEntry(&list, false) = built;
        }
    }
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
}

void LGLRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                           float lineWidth)
{
    if (!m_current)
        return;
    glLineWidth(lineWidth);
    SetColour(color);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    glVertex2d(ClampCoordinate(from.x) + 0.5, ClampCoordinate(from.y) + 0.5);
    glVertex2d(ClampCoordinate(to.x) + 0.5, ClampCoordinate(to.y) + 0.5);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void LGLRenderer::DrawLineSegments(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                                   const PointT<float>& scale, bool keepCached)
{
    DrawShape(polyline, color, offset, scale, keepCached, ShapeKind::Segments);
}

void LGLRenderer::DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                               const PointT<float>& scale, bool keepCached)
{
    DrawShape(polyline, color, offset, scale, keepCached, ShapeKind::Polyline);
}

void LGLRenderer::DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    DrawShape(polyline, color, offset, scale, keepCached, ShapeKind::Polygon);
}

void LGLRenderer::FillPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    DrawShape(polyline, color, offset, scale, keepCached, ShapeKind::Filled);
}

LGLRenderer::DisplayListCache& LGLRenderer::CacheOf(ShapeKind kind)
{
    switch (kind) {
    case ShapeKind::Segments:
        return m_segmentCache;
    case ShapeKind::Polyline:
        return m_polylineCache;
    case ShapeKind::Polygon:
        return m_outlineCache;
    case ShapeKind::Filled:
        break;
    }
    // Filled shapes, and any other kind, use the fill cache.
    return m_fillCache;
}

void LGLRenderer::DrawShape(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached, ShapeKind kind)
{
    if (!m_current)
        return;
    DisplayListCache& cache = CacheOf(kind);
    const PolylineKey key = &polyline;
    RCPtr<LGLDisplayList> cached;
    if (keepCached) {
        const bool changed = polyline.changed;
        // The change flag is consumed here, so a shape counts as changed for one draw only.
        polyline.changed = false;
        if (changed && (kind == ShapeKind::Polygon || kind == ShapeKind::Filled)) {
            // Outline and fill share the flag: the other's list is stale too.
            (void)(kind == ShapeKind::Polygon ? m_fillCache : m_outlineCache).ResetEntry(key);
        }
        cached = cache.AcquireEntry(key, changed);
    } else {
        (void)cache.ResetEntry(key);
    }

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Pixel centres lie at integer coordinates, as for the other back end's pens and fills.
    glTranslated(ClampCoordinate(offset.x) + 0.5, ClampCoordinate(offset.y) + 0.5, 0);
    glScalef(scale.x, scale.y, 1.0f);
    glDisable(GL_TEXTURE_2D);
    SetColour(color);
    glLineWidth(polyline.lineWidth);
    if (cached && cached->HasNames()) {
        glCallList(cached->GetFirstName());
    } else {
        RCPtr<LGLDisplayList> built;
        if (keepCached) {
            built = LGLDisplayList::Create(1);
            if (built->HasNames())
                glNewList(built->GetFirstName(), GL_COMPILE_AND_EXECUTE);
        }
        const uint32_t count = polyline.points.GetCount();
        if (kind == ShapeKind::Filled) {
            CGLPolygon::Fill(polyline.points.GetData(), count);
        } else if (count > 0) {
            // The points are copied into a flat float array, two values per vertex, for
            // glVertexPointer.
            std::vector<GLfloat> vertices(size_t(count) * 2);
            for (uint32_t i = 0; i < count; ++i) {
                vertices[size_t(i) * 2] = polyline.points.GetAt(i).x;
                vertices[size_t(i) * 2 + 1] = polyline.points.GetAt(i).y;
            }
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(2, GL_FLOAT, 0, vertices.data());
            // With GL_LINES the points pair up as segments, and GL ignores an odd last point.
            glDrawArrays(kind == ShapeKind::Segments ? GL_LINES : GL_LINE_STRIP, 0, GLsizei(count));
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        if (built && built->HasNames()) {
            glEndList();
            ++m_displayListBuilds;
            // The list is stored under the shape's address only after it was fully recorded.
            cache.AcquireEntry(key, false) = built;
        }
    }
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
}

// Reuses the texture cached for the bitmap's handle while it still holds a GL texture. Otherwise
// it uploads the bitmap's pixels; on failure it returns null and caches nothing.
RCPtr<LGLTexture> LGLRenderer::TextureOf(const ConstRCPtr<LBitmap>& bitmap)
{
    const uintptr_t handle = LBitmap::GetHandle(bitmap);
    RCPtr<LGLTexture> texture = m_textureCache.AcquireEntry(handle, false);
    if (texture && texture->HasTexture())
        return texture;
    texture = LGLTexture::Create();
    const RCPtr<LBitmapData> data = bitmap->GetData();
    const uint32_t* pixels = data ? data->GetPixel(0, 0) : nullptr;
    // The pitch is in bytes and the pixels are 32-bit, so pitch / 4 is the row length in pixels.
    if (pixels == nullptr ||
        texture->LoadImage(pixels, data->GetWidth(), data->GetHeight(), data->GetPitch() / 4, GL_BGRA, GL_RGBA8, 0,
                           1.0f) < 0)
        return nullptr;
    // Held so that the image, whose identity is the key, lives as long as the entry.
    texture->SetBitmap(RCPtr<LBitmap>(const_cast<LBitmap*>(bitmap.Get())));
    ++m_textureBuilds;
    m_textureCache.AcquireEntry(handle, false) = texture;
    return texture;
}

void LGLRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& destination,
                             ResizeType resizeType)
{
    // A missing bitmap or a zero handle is reported through VQ_CHECK_RESULT even when no frame is
    // open.
    if (!bitmap || LBitmap::GetHandle(bitmap) == 0)
        VQ_CHECK_RESULT(E_INVALIDARG);
    if (!m_current)
        return;
    const RCPtr<LGLTexture> texture = TextureOf(bitmap);
    // White, so the texture's MODULATE mode leaves the texels unchanged.
    glColor4f(1, 1, 1, 1);
    const int32_t width = bitmap->GetWidth();
    const int32_t height = bitmap->GetHeight();
    // When the sizes already match, every mode draws the same thing, so the plain quad path is
    // used.
    if (width == destination.width && height == destination.height)
        resizeType = ResizeStretch;
    const RectT<float> source{float(bitmap->GetX()), float(bitmap->GetY()), float(width), float(height)};
    switch (resizeType) {
    case ResizeStretch:
        if (texture)
            texture->DrawQuad(source, {float(destination.x), float(destination.y), float(destination.width),
                                       float(destination.height)});
        return;
    case ResizeTile:
        if (!texture || width <= 0 || height <= 0)
            return;
        DrawTiles(*texture, source, destination);
        return;
    case ResizeCenter:
        // Example: a 40x20 bitmap in destination {0,0,100,50} is placed at (30,15). A bitmap
        // larger than the destination gets a negative offset and overhangs on both sides.
        if (texture)
            texture->DrawQuad(source, {float(destination.x + (destination.width - width) / 2),
                                       float(destination.y + (destination.height - height) / 2), float(width),
                                       float(height)});
        return;
    }
    // Only a resize type outside the three cases reaches this throw.
    VQ_THROW_DETAIL(std::logic_error, "Invalid ResizeType passed to DrawBitmap!");
}

void LGLRenderer::DrawTiles(const LGLTexture& texture, const RectT<float>& source, const RectT<int32_t>& destination)
{
    // Only the tiles meeting the scissor box and the viewport are drawn: a huge destination would
    // otherwise take forever. They keep their places on the grid that starts at the left and top.
    const int64_t width = int64_t(source.width);
    const int64_t height = int64_t(source.height);
    const PointT<double>& offset = m_current->GetState().offset;
    const RectT<double>& clip = m_current->GetTargetClip();
    const PointT<int32_t> size = DrawnSize();
    // The visible bounds, in target coordinates, are shifted back by the offset into the
    // destination's local coordinates.
    const double visibleLeft = ClampCoordinate(std::max(clip.x, 0.0) - offset.x);
    const double visibleTop = ClampCoordinate(std::max(clip.y, 0.0) - offset.y);
    const double visibleRight = ClampCoordinate(std::min(clip.x + clip.width, double(size.x)) - offset.x);
    const double visibleBottom = ClampCoordinate(std::min(clip.y + clip.height, double(size.y)) - offset.y);
    const int64_t left = destination.x;
    const int64_t top = destination.y;
    const int64_t right = std::min<int64_t>(left + destination.width, int64_t(std::ceil(visibleRight)));
    const int64_t bottom = std::min<int64_t>(top + destination.height, int64_t(std::ceil(visibleBottom)));
    // The first tile on the grid that reaches the visible side.
    const auto first = [](int64_t start, double visible, int64_t step) {
        if (visible <= double(start))
            return start;
        // Snaps down to the grid. With a tile width of 32, a left edge of 0 and a visible left of
        // 100, the first tile starts at 96.
        return start + int64_t(std::floor((visible - double(start)) / double(step))) * step;
    };
    const int64_t firstX = first(left, visibleLeft, width);
    const int64_t firstY = first(top, visibleTop, height);
    for (int64_t x = firstX; x < right; x += width)
        for (int64_t y = firstY; y < bottom; y += height)
            texture.DrawQuad(source, {float(x), float(y), float(width), float(height)});
}

VQRESULT LGLRenderer::DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& destination,
                                        const RectT<int32_t>& sourceRect)
{
    const RCPtr<LGLRenderContextInfo> from = RCPtrDynamicCast<LGLRenderContextInfo>(source);
    // Only offscreen, framebuffer-backed GL contexts have a texture to draw from.
    if (!from || !from->IsOffscreen() || !from->IsFramebufferBacked())
        return E_INVALIDARG;
    // A texture cannot be drawn onto itself; nor can a context that has no frame yet be drawn.
    if (!m_current || from == m_current || from->GetTexture() == 0)
        return E_FAIL;
    const double textureWidth = from->GetTextureWidth();
    const double textureHeight = from->GetTextureHeight();
    const double left = sourceRect.x / textureWidth;
    const double right = (double(sourceRect.x) + sourceRect.width) / textureWidth;
    // The texture's rows run from the bottom.
    const double top = 1.0 - sourceRect.y / textureHeight;
    const double bottom = 1.0 - (double(sourceRect.y) + sourceRect.height) / textureHeight;
    const double x = destination.x;
    const double y = destination.y;
    // White, so the texture's MODULATE mode leaves the source pixels unchanged.
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, from->GetTexture());
    glBegin(GL_QUADS);
    glTexCoord2d(left, top);
    glVertex2d(x, y);
    glTexCoord2d(right, top);
    glVertex2d(x + sourceRect.width, y);
    glTexCoord2d(right, bottom);
    glVertex2d(x + sourceRect.width, y + sourceRect.height);
    glTexCoord2d(left, bottom);
    glVertex2d(x, y + sourceRect.height);
    glEnd();
    return S_OK;
}

// Moves an offscreen context's content by the offset. The content is copied into a temporary
// texture, the target is cleared, and the copy is drawn back shifted. It works whether or not a
// frame is open.
VQRESULT LGLRenderer::ScrollRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int32_t>& offset)
{
    const RCPtr<LGLRenderContextInfo> scrolled = RCPtrDynamicCast<LGLRenderContextInfo>(context);
    if (!scrolled || !scrolled->IsOffscreen() || !scrolled->IsFramebufferBacked())
        return E_INVALIDARG;
    const Platform::GLContext::ScopedCurrent current(*m_glContext);
    if (!current.IsCurrent())
        return E_FAIL;
    VQRESULT result = S_OK;
    GLuint copy = 0;
    // If the target cannot be bound, no copy is made and the call fails without touching the
    // content.
    if (scrolled->BindFramebuffer()) {
        // Drawing a texture onto itself is undefined: the content goes through a copy.
        DrainErrors();
        glGenTextures(1, &copy);
        glBindTexture(GL_TEXTURE_2D, copy);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Copies the full texture area, not just the context's rectangle.
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, scrolled->GetTextureWidth(), scrolled->GetTextureHeight(),
                         0);
        // Without the copy the content would be cleared and not put back.
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &copy);
            copy = 0;
            DrainErrors();
        }
    }
    if (copy == 0) {
        result = E_FAIL;
    } else {
        const int32_t width = scrolled->GetTextureWidth();
        const int32_t height = scrolled->GetTextureHeight();
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        // The projection and modelview are pushed so that an open frame's matrices come back
        // unchanged after the scroll.
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_SCISSOR_TEST);
        // What the move uncovers is transparent, as on a fresh target.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Blending is set to replace and the alpha test is off, so copied pixels, transparent ones
        // included, overwrite the target exactly.
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        const double x = offset.x;
        const double y = offset.y;
        glBegin(GL_QUADS);
        // The texture coordinates run from the bottom, so the image stays upright. An offset of
        // (0,-10) moves the content up 10 pixels.
        glTexCoord2d(0, 1);
        glVertex2d(x, y);
        glTexCoord2d(1, 1);
        glVertex2d(x + width, y);
        glTexCoord2d(1, 0);
        glVertex2d(x + width, y + height);
        glTexCoord2d(0, 0);
        glVertex2d(x, y + height);
        glEnd();
        glEnable(GL_ALPHA_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_SCISSOR_TEST);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glDeleteTextures(1, &copy);
        glFlush();
        if (glGetError() != GL_NO_ERROR)
            result = E_FAIL;
        DrainErrors();
    }
    // The frame in progress, if any, draws to its own target again.
    if (m_current) {
        if (!m_current->BindFramebuffer()) {
            AbandonFrame();
            return result;
        }
        SetViewport(m_current->GetRect());
        ApplyState();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return result;
}

} // namespace VQ
