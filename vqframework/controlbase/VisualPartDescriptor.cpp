/*
 * Holds the settings of one skin part and builds, on demand, the visual part they describe.
 * GetVisualPart either cuts the image rectangle, with an optional mask, out of its file or has the
 * colorizer fill an area, then caches the part and binds it back to this descriptor. The cache and
 * the back reference form a cycle. DropVisualPart breaks it when the part asks, lowering the
 * cyclic count that the cache stood for.
 */
#include "vqframework/controlbase/VisualPartDescriptor.h"

#include "vqframework/controlbase/VisualPart.h"

#include <new>
#include <utility>

namespace VQ {

LVisualPartDescriptor::LVisualPartDescriptor(const String& name, const ImageRef& image, ResizeType resizeType,
                                             const RCPtr<LColorizer>& colorizer, int32_t width, int32_t height,
                                             float alphaModifier, const ImageRef& mask)
    : m_name(name), m_image(image), m_width(width), m_height(height), m_resizeType(resizeType),
      m_colorizer(colorizer), m_alphaModifier(alphaModifier), m_mask(mask)
{
}

RCPtr<LVisualPartDescriptor> LVisualPartDescriptor::CreateFromImage(const String& name, const ImageRef& image,
                                                                    ResizeType resizeType,
                                                                    const RCPtr<LColorizer>& colorizer,
                                                                    float alphaModifier, const ImageRef& mask)
{
    if (!image.HasImage())
        return nullptr;
    // The width and height are copied from the image rectangle, not given separately.
    return RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(name, image, resizeType, colorizer, image.width,
                                                                  image.height, alphaModifier, mask));
}

RCPtr<LVisualPartDescriptor> LVisualPartDescriptor::CreateFromColorizer(const String& name,
                                                                        const RCPtr<LColorizer>& colorizer,
                                                                        int32_t width, int32_t height,
                                                                        ResizeType resizeType, float alphaModifier,
                                                                        const ImageRef& mask)
{
    if (!colorizer)
        return nullptr;
    // The empty ImageRef makes GetVisualPart take the colorizer branch.
    return RCPtr<LVisualPartDescriptor>(
        new LVisualPartDescriptor(name, ImageRef(), resizeType, colorizer, width, height, alphaModifier, mask));
}

namespace {

// The rectangle of a skin image; null when the image cannot be loaded.
RCPtr<LBitmap> LoadImageRect(const ImageRef& image)
{
    const RCPtr<LBitmap> loaded = LBitmap::Load(image.file);
    if (!loaded)
        return nullptr;
    // The result is the sub-bitmap at image.x, image.y of image.width by image.height.
    return loaded->CreateSubBitmap(image.x, image.y, image.width, image.height);
}

} // namespace

RCPtr<LVisualPart> LVisualPartDescriptor::GetVisualPart()
{
    // A failed build caches nothing, so the next call tries again.
    if (m_visualPart)
        return m_visualPart;

    // A mask that cannot be loaded leaves the part unmasked.
    const RCPtr<LBitmap> mask = m_mask.HasImage() ? LoadImageRect(m_mask) : nullptr;
    RCPtr<LVisualPart> part;
    try {
        if (m_image.HasImage()) {
            const RCPtr<LBitmap> image = LoadImageRect(m_image);
            // An image that cannot be loaded gives no part at all, while a mask that fails only
            // leaves the part unmasked.
            if (!image)
                return nullptr;
            part = LVisualPart::CreateFromBitmap(m_name, image, m_resizeType, m_colorizer, m_alphaModifier, mask);
        } else {
            part = LVisualPart::CreateFromColorizer(m_name, m_colorizer, m_width, m_height, m_resizeType,
                                                    m_alphaModifier, mask);
        }
    } catch (const std::bad_alloc&) {
        // A skin's size past what a filled bitmap may hold: no part, as for an image that cannot be
        // loaded, rather than a failure of whatever is building the look.
        return nullptr;
    }
    if (!part)
        return nullptr;
    m_visualPart = part;
    // The part gets a counted reference back to this descriptor, completing the cycle that
    // DropVisualPart later breaks.
    part->BindDescriptor(RCPtr<LVisualPartDescriptor>(this));
    return part;
}

void LVisualPartDescriptor::DropVisualPart(const LVisualPart* part)
{
    // A part that is not the cached one, such as a repeated call after a drop, is ignored.
    if (!part || m_visualPart.Get() != part)
        return;
    // Moving out empties the cache before the count is lowered, so IsCurrentVisualPart is then
    // false and GetVisualPart builds anew; dropped keeps the part alive until the function
    // returns.
    RCPtr<LVisualPart> dropped = std::move(m_visualPart);
    dropped->AddCyclicReferences(-1);
}

} // namespace VQ
