/*
 * Turns a look descriptor into a look laid out at one size, draws it, and answers which colour
 * lies under a point. Initialize takes the client, text and image settings from the descriptor and
 * calls Layout. SetSize calls Layout again whenever the size changes, so m_descriptor must be set
 * before SetSize is called. Layout turns dock offsets into integer rectangles and places the text
 * block. Each drawing step gets its target rectangles through RectsToDraw, falling back to
 * GetRectsToDraw, and draws a part only where IsDrawable finds overlap. GetColorAtPoint reads the
 * same rectangles that Layout fills.
 */
#include "vqframework/controlbase/Look.h"

#include "vqframework/objectbase/Exception.h"
#include "vqframework/renderer/Renderer.h"

#include <algorithm>

namespace VQ {

namespace {

// value into low..high; a high below low gives low.
int64_t Limit(int64_t value, int64_t low, int64_t high)
{
    // min is applied before max, so low wins when the bounds cross: Limit(5, 3, 1) is max(3, 1) =
    // 3, and Limit(-4, 0, 10) is 0.
    return std::max(low, std::min(value, high));
}

// Whether a piece of a rectangle to draw is worth drawing: it has area and the renderer's clip
// lets some of it through.
bool IsDrawable(const RCPtr<LRenderer>& renderer, RectT<double>& piece, const RectT<double>& area,
                const RectT<double>& rect)
{
    // piece receives the overlap of the part's area and the target rectangle; with no overlap
    // there is nothing to draw.
    if (!RectT<double>::Intersect(piece, area, rect))
        return false;
    const LRenderContextInfo* context = renderer->GetCurrentContext().Get();
    // Without a current context no clip is known, so any overlap counts as drawable.
    if (!context)
        return true;
    RectT<double> visible;
    // visible is only tested; piece itself stays unclipped by the context clip.
    return RectT<double>::Intersect(visible, piece, context->GetState().clip);
}

// The rectangles a look draws into, in look coordinates. The usual case, one dirty rectangle and no
// look region, needs no list.
class RectsToDraw {
public:
    // False, leaving it empty, unless the case is that one.
    bool TakeSingle(const RCPtr<LRenderer>& renderer, const RectRegion& dirty, const RectRegion& lookRegion)
    {
        RectT<int32_t> single;
        // A clip region or a many-rectangle dirty region needs intersecting, which GetRectsToDraw
        // does.
        if (lookRegion.GetCount() != 0 || !dirty.GetSingleRect(single))
            return false;
        const LRenderContextInfo* context = renderer->GetCurrentContext().Get();
        const PointT<double> origin = context ? context->GetState().offset : PointT<double>{};
        const RectT<double> window = single.ToDouble();
        // The dirty rectangle is in window coordinates; subtracting the context offset gives look
        // coordinates, e.g. (110, 50) with offset (100, 40) becomes (10, 10).
        m_single = {window.x - origin.x, window.y - origin.y, window.width, window.height};
        // m_first points into this object, so a RectsToDraw is iterated where it was filled and
        // not copied.
        m_first = &m_single;
        m_count = 1;
        return true;
    }
    // The general case, filled by the caller.
    Array<RectT<double>>& List() { return m_many; }
    void UseList()
    {
        // Called only once the list is filled: a later change to m_many's count could move its
        // storage and leave m_first behind.
        m_first = m_many.GetData();
        m_count = m_many.GetCount();
    }

    // Before TakeSingle or UseList, both pointers are null and the count is 0, so a loop over the
    // object runs no times.
    const RectT<double>* begin() const { return m_first; }
    const RectT<double>* end() const { return m_first + m_count; }

private:
    RectT<double> m_single;
    Array<RectT<double>> m_many;
    const RectT<double>* m_first = nullptr;
    uint32_t m_count = 0;
};


} // namespace

// With a non-null descriptor, Initialize can only return S_OK, so its result is not checked.
RCPtr<LLook> LLook::Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    if (!descriptor)
        return nullptr;
    RCPtr<LLook> look(new LLook());
    look->Initialize(descriptor, wrap);
    return look;
}

VQRESULT LLook::Initialize(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    if (!descriptor)
        return E_INVALIDARG;
    m_descriptor = descriptor;
    const RCPtr<LVisualPartDescriptor>& foreground = descriptor->GetTextForegroundPart();
    m_textPart = foreground ? foreground->GetVisualPart() : nullptr;

    if (descriptor->HasText()) {
        // An existing block is kept, so text and font set earlier survive rebinding; only wrap and
        // alignment are set again.
        if (!m_textBlock)
            m_textBlock = LFontText::Create(String(), nullptr);
        const LookTextProperties& text = descriptor->GetTextProperties();
        m_textBlock->SetWrap(wrap);
        m_textBlock->SetHorizontalAlignment(text.TextHAlign);
        m_textBlock->SetVerticalAlignment(text.TextVAlign);
    } else {
        // Without a block, SetText and SetFont return true and DrawLabelText returns 1.
        m_textBlock = nullptr;
    }

    const RCPtr<LDockedPart>& client = descriptor->GetClientPart();
    m_clientPart = client ? client->GetVisualPart() : nullptr;

    // Laid out at once, whatever the size, so that nothing of a previous descriptor survives.
    Layout();
    return S_OK;
}

bool LLook::SetSize(int32_t width, int32_t height)
{
    // An unchanged size skips the layout; the result is true either way.
    if (width == m_width && height == m_height)
        return true;
    m_width = width;
    m_height = height;
    Layout();
    return true;
}

// The left and top offsets count from the look's left and top edges; the right and bottom offsets
// are added to the width and height. Example: width 100, OffsetLeft 10, OffsetRight -10 gives x 10
// and width Limit(80, 0, 90) = 80. An OffsetLeft of 150 clamps x to 100 and the width to 0. The
// sums are done in int64 before clamping, so int32 offsets cannot overflow.
RectT<int32_t> LLook::ClientRectAt(const LLookDescriptor& descriptor, int32_t width, int32_t height)
{
    using detail::NarrowCoordinate;
    const int64_t w = width;
    const int64_t h = height;
    // A look without a client part lays its client area over the whole look.
    const RCPtr<LDockedPart>& client = descriptor.GetClientPart();
    const DockRecord clientPlacement = client ? client->GetPlacement() : DockRecord();
    const int64_t x = Limit(clientPlacement.OffsetLeft, 0, w);
    const int64_t y = Limit(clientPlacement.OffsetTop, 0, h);
    return {NarrowCoordinate<int32_t>(x), NarrowCoordinate<int32_t>(y),
            NarrowCoordinate<int32_t>(Limit(w + clientPlacement.OffsetRight - x, 0, w - x)),
            NarrowCoordinate<int32_t>(Limit(h + clientPlacement.OffsetBottom - y, 0, h - y))};
}

void LLook::Layout()
{
    using detail::NarrowCoordinate;
    const int64_t w = m_width;
    const int64_t h = m_height;
    m_clientRect = ClientRectAt(*m_descriptor, m_width, m_height);

    const RCPtrArray<LDockedPart>& parts = m_descriptor->GetNonClientParts();
    // Both arrays are resized to the descriptor's count at every layout, so index i always matches
    // part i.
    m_nonClientRects.SetCount(parts.GetCount());
    m_nonClientParts.SetCount(parts.GetCount());
    for (uint32_t i = 0; i < parts.GetCount(); ++i) {
        const RCPtr<LDockedPart>& part = parts.GetAt(i);
        // The descriptor refuses null parts; one that got in anyway lays out as nothing.
        if (!part) {
            m_nonClientRects.GetAt(i) = {};
            m_nonClientParts.GetAt(i) = nullptr;
            continue;
        }
        const DockRecord& dock = part->GetPlacement();
        // A width given in the dock record wins over the part's own size.
        const int64_t partWidth = dock.hasWidth ? dock.Width : part->GetPart()->GetWidth();
        const int64_t partHeight = dock.hasHeight ? dock.Height : part->GetPart()->GetHeight();
        const bool hasLeft = dock.offsetFlags & DockRecord::LeftGiven;
        const bool hasTop = dock.offsetFlags & DockRecord::TopGiven;
        const bool hasRight = dock.offsetFlags & DockRecord::RightGiven;
        const bool hasBottom = dock.offsetFlags & DockRecord::BottomGiven;

        // A missing right or bottom edge starts at the look's edge. Example with w 200 and part
        // width 20: only OffsetRight -5 given gives right 195, left 175; only OffsetLeft 8 gives
        // left 8, right 28; both given stretch the part and ignore its width.
        int64_t left = hasLeft ? dock.OffsetLeft : 0;
        int64_t top = hasTop ? dock.OffsetTop : 0;
        int64_t right = hasRight ? w + dock.OffsetRight : w;
        int64_t bottom = hasBottom ? h + dock.OffsetBottom : h;
        if (!hasLeft)
            left = right - partWidth;
        if (!hasTop)
            top = bottom - partHeight;
        if (!hasRight)
            right = left + partWidth;
        if (!hasBottom)
            bottom = top + partHeight;
        // Neither horizontal edge given centres the part: (200 - 20) / 2 = 90, replacing the
        // values set above.
        if (!hasLeft && !hasRight) {
            left = (w - partWidth) / 2;
            right = left + partWidth;
        }
        if (!hasTop && !hasBottom) {
            top = (h - partHeight) / 2;
            bottom = top + partHeight;
        }
        m_nonClientRects.GetAt(i) = {NarrowCoordinate<int32_t>(left), NarrowCoordinate<int32_t>(top),
                                     NarrowCoordinate<int32_t>(right - left), NarrowCoordinate<int32_t>(bottom - top)};
        // Looks are laid out at every resize: a part already held is kept without a round of counting.
        RCPtr<LVisualPart>& held = m_nonClientParts.GetAt(i);
        if (!part->GetPart()->IsCurrentVisualPart(held.Get()))
            held = part->GetVisualPart();
    }

    if (m_textBlock) {
        const LookTextProperties& text = m_descriptor->GetTextProperties();
        // Each text edge is an absolute offset plus a fraction of the look's size. Example: width
        // 100, left 4 + 0 * 100 = 4, right -4 + 1 * 100 = 96, so the block is 92 wide at x 4.
        const float left = float(text.TextLeftAbs) + text.TextLeftRel * float(m_width);
        const float right = float(text.TextRightAbs) + text.TextRightRel * float(m_width);
        const float top = float(text.TextTopAbs) + text.TextTopRel * float(m_height);
        const float bottom = float(text.TextBottomAbs) + text.TextBottomRel * float(m_height);
        m_textBlock->SetSize(ConvertCoordinate<int32_t>(right - left), ConvertCoordinate<int32_t>(bottom - top));
        m_textX = detail::TruncateCoordinate(left);
        m_textY = detail::TruncateCoordinate(top);
    }
}

bool LLook::SetText(const String& text)
{
    return m_textBlock ? m_textBlock->SetText(text) : true;
}

bool LLook::SetFont(const RCPtr<LFont>& font)
{
    return m_textBlock ? m_textBlock->SetFont(font) : true;
}

bool LLook::SetImage(const RCPtr<LBitmap>& bitmap, ResizeType resizeType, bool replace)
{
    if (!bitmap) {
        if (!m_imagePart)
            return true;
        m_imagePart = nullptr;
        return false;
    }
    // A new image part is built at every call, with no colorizer and full alpha; replace decides
    // whether DrawClientPart still draws the client part.
    m_imagePart = LVisualPart::CreateFromBitmap(String(), bitmap, resizeType, nullptr, 1.0f, nullptr);
    m_imageReplacesClientPart = replace;
    return false;
}

void LLook::SetClipRegion(const RectRegion& region)
{
    // The look's own region, passed back through GetClipRegion, would be cleared before it is read.
    if (&region == &m_clipRegion)
        return;
    m_clipRegion.Clear();
    m_clipRegion.Append(region);
}

void LLook::GetRectsToDraw(const RCPtr<LRenderer>& renderer, const RectRegion& dirty,
                           Array<RectT<double>>& rects) const
{
    const LRenderContextInfo* context = renderer->GetCurrentContext().Get();
    const PointT<double> origin = context ? context->GetState().offset : PointT<double>{};

    // Kept from call to call, so a look drawn on every paint allocates nothing here: nothing this
    // function calls comes back into it.
    thread_local Array<RectT<int32_t>> window;
    // Without a clip region, the dirty rectangles are used as they are.
    if (m_clipRegion.GetCount() == 0) {
        dirty.GetRects(window);
    } else {
        RectRegion clip;
        clip.Append(m_clipRegion);
        // The clip region is in look coordinates; shifting it by the rounded offset brings it into
        // window coordinates to meet the dirty region. The loop below subtracts the exact offset
        // again.
        const PointT<int32_t> shift = origin.Round();
        clip.Offset(shift.x, shift.y);
        clip.Intersect(dirty);
        clip.Normalize();
        clip.GetRects(window);
    }

    // rects is resized to the window count, so no earlier contents survive.
    rects.SetCount(window.GetCount());
    for (uint32_t i = 0; i < window.GetCount(); ++i) {
        const RectT<double> r = window.GetAt(i).ToDouble();
        rects.GetAt(i) = {r.x - origin.x, r.y - origin.y, r.width, r.height};
    }
}

VQRESULT LLook::DrawNonClientParts(const RCPtr<LRenderer>& renderer, const RectRegion& dirty)
{
    bool anyPart = false;
    // The scan stops at the first held part; with none, no rectangles are computed.
    for (uint32_t i = 0; i < m_nonClientParts.GetCount() && !anyPart; ++i)
        anyPart = bool(m_nonClientParts.GetAt(i));
    if (!anyPart)
        return S_OK;
    RectsToDraw rects;
    if (!rects.TakeSingle(renderer, dirty, m_clipRegion)) {
        GetRectsToDraw(renderer, dirty, rects.List());
        rects.UseList();
    }
    for (uint32_t i = 0; i < m_nonClientParts.GetCount(); ++i) {
        const RCPtr<LVisualPart>& part = m_nonClientParts.GetAt(i);
        if (!part)
            continue;
        const RectT<double> bounds = m_nonClientRects.GetAt(i).ToDouble();
        for (const RectT<double>& rect : rects) {
            RectT<double> piece;
            if (!IsDrawable(renderer, piece, bounds, rect))
                continue;
            // A part is drawn once for each target rectangle it overlaps, each time clipped to
            // that piece, so two dirty rectangles over one part draw it twice.
            const CAutoRelativeClip clip(renderer, bounds, piece);
            part->Draw(renderer, float(bounds.width), float(bounds.height));
        }
    }
    return S_OK;
}

VQRESULT LLook::DrawClientPart(const RCPtr<LRenderer>& renderer, const RectRegion& dirty)
{
    // An image with replace set hides the client part; otherwise the image is drawn over the
    // client part, both at the client rectangle's size.
    const bool drawClient = m_clientPart && !(m_imagePart && m_imageReplacesClientPart);
    if (!drawClient && !m_imagePart)
        return S_OK;
    RectsToDraw rects;
    if (!rects.TakeSingle(renderer, dirty, m_clipRegion)) {
        GetRectsToDraw(renderer, dirty, rects.List());
        rects.UseList();
    }
    const RectT<double> bounds = m_clientRect.ToDouble();
    for (const RectT<double>& rect : rects) {
        RectT<double> piece;
        if (!IsDrawable(renderer, piece, bounds, rect))
            continue;
        const CAutoRelativeClip clip(renderer, bounds, piece);
        if (drawClient)
            m_clientPart->Draw(renderer, float(bounds.width), float(bounds.height));
        if (m_imagePart)
            m_imagePart->Draw(renderer, float(bounds.width), float(bounds.height));
    }
    return S_OK;
}

VQRESULT LLook::DrawLabelText(const RCPtr<LRenderer>& renderer, const RectRegion& dirty, double offsetX,
                              double offsetY)
{
    // 1 tells the caller that the look has no text block, where every other result is S_OK.
    if (!m_textBlock)
        return 1;
    RectsToDraw rects;
    if (!rects.TakeSingle(renderer, dirty, m_clipRegion)) {
        GetRectsToDraw(renderer, dirty, rects.List());
        rects.UseList();
    }
    const RectT<double> textRect =
        RectT<int32_t>{m_textX, m_textY, m_textBlock->GetWidth(), m_textBlock->GetHeight()}.ToDouble();
    const RectT<double> look = RectT<int32_t>{0, 0, m_width, m_height}.ToDouble();
    // An empty text has one empty line, which no back end draws.
    const int32_t lines = m_textBlock->GetText().IsEmpty() ? 0 : m_textBlock->GetLineCount();
    for (const RectT<double>& rect : rects) {
        RectT<double> piece;
        if (!IsDrawable(renderer, piece, textRect, rect))
            continue;
        // A look without a text part draws no text, even where the text rectangle is dirty.
        if (!m_textPart)
            continue;
        if (m_textPart->GetBitmap())
            VQ_THROW_DETAIL(std::domain_error, "Bitmap fill for text foreground part not yet implemented.");
        const RCPtr<LColorizer>& colorizer = m_textPart->GetColorizer();
        if (!colorizer)
            continue;
        // Not reached today: a gradient part is made into a bitmap (and making one fails, so the look
        // is never bound). Kept for a part that would carry a gradient without a bitmap.
        if (colorizer->GetColorType() != LColorizer::SolidFill)
            VQ_THROW_DETAIL(std::domain_error, "Gradient fill for text foreground part not yet implemented.");
        // With nothing to draw, the clips are not pushed.
        if (lines <= 0)
            continue;
        const CAutoRelativeClip clip(renderer, look, piece);

        // The colour a pixel of the part reads, whatever the part's size.
        RGBAColor tint = colorizer->GetColor();
        // The part's alpha modifier scales the colour's alpha, e.g. alpha 1.0 with modifier 0.5
        // draws at half opacity.
        tint.a *= m_textPart->GetAlphaModifier();
        RGBAColor color;
        color.SetARGB(tint.ToARGB());

        // The inner clip keeps every line inside the text rectangle while the outer clip keeps it
        // inside the dirty piece of the look.
        const CAutoRelativeClip text(renderer, textRect, textRect);
        for (int32_t line = 0; line < lines; ++line) {
            const RectT<float> lineRect = m_textBlock->GetLineRect(line);
            // offsetX and offsetY come from the caller and are subtracted from each line's place;
            // the result is rounded to whole pixels.
            const PointT<double> position{double(lineRect.x) - offsetX, double(lineRect.y) - offsetY};
            renderer->DrawString(m_textBlock->GetLine(line), m_textBlock->GetFont(), position.Round(), color);
        }
    }
    return S_OK;
}

uint32_t LLook::GetColorAtPoint(int32_t x, int32_t y) const
{
    // Non-client parts are tried in their descriptor order. Each gets the point relative to its
    // own rectangle, subtracted in int64 so the int32 values cannot overflow.
    for (uint32_t i = 0; i < m_nonClientParts.GetCount(); ++i) {
        const RCPtr<LVisualPart>& part = m_nonClientParts.GetAt(i);
        if (!part)
            continue;
        const RectT<int32_t>& rect = m_nonClientRects.GetAt(i);
        const uint32_t color = part->GetColorAtPoint(float(int64_t{x} - rect.x), float(int64_t{y} - rect.y),
                                                     float(rect.width), float(rect.height));
        // The top byte of 0xAARRGGBB is alpha; any non-zero alpha ends the search.
        if (color >> 24 != 0)
            return color;
    }
    const float clientX = float(int64_t{x} - m_clientRect.x);
    const float clientY = float(int64_t{y} - m_clientRect.y);
    // The image part is tried before the client part whether or not it replaces it.
    if (m_imagePart) {
        const uint32_t color =
            m_imagePart->GetColorAtPoint(clientX, clientY, float(m_clientRect.width), float(m_clientRect.height));
        if (color >> 24 != 0)
            return color;
    }
    // Without a client part, a point that no other part covers gives NoColor.
    if (!m_clientPart)
        return LVisualPart::NoColor;
    return m_clientPart->GetColorAtPoint(clientX, clientY, float(m_clientRect.width), float(m_clientRect.height));
}

} // namespace VQ
