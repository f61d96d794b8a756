// The skin vocabulary: colorizers, parts, looks, look lists, skins and control descriptors.
#include "vqframework/controlbase/ControlFactory.h"

#include "vqframework/objectbase/Exception.h"
#include "vqframework/storage/ArrayUtils.h"
#include "vqframework/system/ProgramResources.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace VQ {

namespace {

using String = LControlFactory::String;
using AttributeMap = LControlFactory::AttributeMap;

// The skin writes colours as "0xAARRGGBB"; a text of another length leaves transparent black.
RGBAColor ColorFromText(const String& text)
{
    // The colour starts as RGBAColor's default and is then handed the text to read.
    RGBAColor color;
    std::string utf8;
    // SetHexString takes a C string, so the UTF-16 text is converted to UTF-8 first. The hex
    // digits and the "0x" prefix are ASCII, so their bytes pass through unchanged.
    text.ToUTF8(utf8);
    color.SetHexString(utf8.c_str());
    return color;
}

// "Parent" and "Screen" name the parent, "Client" and "Active Window" its client area. The text is
// the attribute's UTF-8, which spells these names byte for byte as their UTF-16 does.
bool ReadParentOrClient(const char* reference, int32_t& kind)
{
    // The comparison is exact and case-sensitive. "parent", or "Client " with a trailing blank,
    // matches none of the four names, and the caller then treats it as a control's name.
    if (std::strcmp(reference, "Parent") == 0 || std::strcmp(reference, "Screen") == 0)
        kind = ReferenceParent;
    else if (std::strcmp(reference, "Client") == 0 || std::strcmp(reference, "Active Window") == 0)
        kind = ReferenceClient;
    else
        return false;
    // kind is written only when a name matches. On false it is left as it was, and each caller
    // sets its own named kind instead.
    return true;
}

// Every attribute is optional. A missing one leaves that field of position as it was, so a
// SubControl may give, for example, only XPositionAbs.
void ReadPosition(const AttributeMap& attributes, std::u16string_view toControl, std::u16string_view anchor,
                  std::u16string_view rel, std::u16string_view abs, LayoutPosition& position)
{
    LControlFactory::GetAttribute(attributes, anchor, position.anchor);
    // The old name is cleared before the reference is read, so a Parent or Client reference never
    // keeps a name from an earlier value.
    if (const char* reference = attributes.Find(toControl)) {
        position.name.Clear();
        if (!ReadParentOrClient(reference, position.kind)) {
            // Any other text names a control, the empty text included. For example, "OkButton"
            // gives ReferencePositionNamed with the name "OkButton".
            position.kind = ReferencePositionNamed;
            position.name = String(reference);
        }
    }
    LControlFactory::GetAttribute(attributes, rel, position.rel);
    int32_t value = 0;
    // The absolute offset goes through GetDecimalAttribute rather than the int32_t GetAttribute,
    // so the "0x" hexadecimal branch is never used for it. value is copied into abs only when the
    // attribute was found.
    if (LControlFactory::GetDecimalAttribute(attributes, abs, value))
        position.abs = value;
}

// Works like ReadPosition but has no anchor, and it also accepts a "Self" reference.
void ReadSize(const AttributeMap& attributes, std::u16string_view toControl, std::u16string_view rel,
              std::u16string_view abs, LayoutSize& size)
{
    if (const char* reference = attributes.Find(toControl)) {
        size.name.Clear();
        // "Self" is tested before the parent and client names. Any other text becomes a named
        // size; for example, "List" gives ReferenceSizeNamed with the name "List".
        if (std::strcmp(reference, "Self") == 0) {
            size.kind = ReferenceSelf;
        } else if (!ReadParentOrClient(reference, size.kind)) {
            size.kind = ReferenceSizeNamed;
            size.name = String(reference);
        }
    }
    LControlFactory::GetAttribute(attributes, rel, size.rel);
    int32_t value = 0;
    if (LControlFactory::GetDecimalAttribute(attributes, abs, value))
        size.abs = value;
}

// A limit records only whether it names a control. "Self" sets named to false with an empty name.
// Every other text, "Parent" included, is stored as a control name.
void ReadLimit(const AttributeMap& attributes, std::u16string_view toControl, std::u16string_view rel,
               std::u16string_view abs, LayoutLimit& limit)
{
    if (const char* reference = attributes.Find(toControl)) {
        limit.named = std::strcmp(reference, "Self") != 0;
        limit.name = limit.named ? String(reference) : String();
    }
    LControlFactory::GetAttribute(attributes, rel, limit.rel);
    int32_t value = 0;
    if (LControlFactory::GetDecimalAttribute(attributes, abs, value))
        limit.abs = value;
}

// Deeper SubControls make the skin fail: the descriptor tree is released recursively.
constexpr int32_t MaxSubControlDepth = 256;

// Levels below the skin's root; stops counting past the limit.
int32_t Depth(const LControlDescriptor* descriptor)
{
    // Counts parent links upward; a root, which has no parent, counts 0, and so does a null
    // descriptor.
    int32_t depth = 0;
    // The loop stops once depth passes MaxSubControlDepth, so at most 257 is returned and a longer
    // chain is not walked to its end.
    for (; descriptor && descriptor->GetParent() && depth <= MaxSubControlDepth; descriptor = descriptor->GetParent())
        ++depth;
    return depth;
}

// Beyond this a look list is refused, as a negative count is.
constexpr int32_t MaxLookListCount = 256;

// The element handlers are parts of XMLStartElement; their errors name it.
constexpr const char* StartElementFunction = "void VQ::LControlFactory::XMLStartElement()";

// Shared by the Colorizer, Part, Look and LookList handlers.
template <class T>
void Enter(std::map<String, RCPtr<T>, std::less<>>& table, const String& name, const RCPtr<T>& value)
{
    // The first definition of a name is the one used.
    table.emplace(name, value);
}

// Returns an empty pointer for a name never entered. Callers test that pointer and skip the
// element.
template <class T> RCPtr<T> Lookup(const std::map<String, RCPtr<T>, std::less<>>& table, const String& name)
{
    const auto found = table.find(name);
    return found == table.end() ? RCPtr<T>() : found->second;
}

} // namespace

// Lookups see only what the document has entered so far. A Part must therefore follow its
// Colorizer, and a look list's Look must follow the look's definition.
RCPtr<LColorizer> LControlFactory::FindColorizer(const String& name) const { return Lookup(m_colorizers, name); }
RCPtr<LVisualPartDescriptor> LControlFactory::FindPart(const String& name) const { return Lookup(m_parts, name); }
RCPtr<LLookDescriptor> LControlFactory::FindLook(const String& name) const { return Lookup(m_looks, name); }
RCPtr<LookList> LControlFactory::FindLookList(const String& name) const { return Lookup(m_lookLists, name); }

// Handles one start tag of a skin document. Each element either enters a named object into a
// table, or adds to the look, look list or descriptor being read. An element missing a required
// attribute is skipped without a word. Only SubControl throws; the parser callbacks keep the
// exception and stop the parse.
void LControlFactory::SkinStartElement(const String& name, const AttributeMap& attributes)
{
    // Compared as a view: its length tells most element names apart at once.
    const std::u16string_view element = name.View();
    // With the descriptor released, LookList elements that follow attach their lists to no skin,
    // and the next Skin starts a new root.
    if (element == u"LookLists") {
        m_currentDescriptor.Release();
    } else if (element == u"Looks") {
        // m_inLooks decides what a Look means: inside Looks it defines a look, elsewhere it fills
        // a slot of the current look list.
        m_inLooks = true;
    } else if (element == u"Colorizer") {
        String colorizerName;
        String typeText;
        String colorText;
        // Name, ColorType and Color are all required; without any one of them no colorizer is
        // made.
        if (!GetAttribute(attributes, u"Name", colorizerName) || !GetAttribute(attributes, u"ColorType", typeText) ||
            !GetAttribute(attributes, u"Color", colorText))
            return;
        // Any ColorType text besides the two gradient names, a misspelt one included, gives a
        // solid fill.
        LColorizer::ColorType type = LColorizer::SolidFill;
        if (typeText == u"LinearGradient")
            type = LColorizer::LinearGradient;
        else if (typeText == u"RadialGradient")
            type = LColorizer::RadialGradient;
        RGBAColor endColor;
        float startX = 0;
        float startY = 0;
        float endX = 0;
        float endY = 0;
        if (type != LColorizer::SolidFill) {
            String endText;
            // A gradient without all of its end colour and points falls back to a solid fill.
            if (GetAttribute(attributes, u"GradientEndColor", endText) &&
                GetAttribute(attributes, u"GradientStartX", startX) &&
                GetAttribute(attributes, u"GradientStartY", startY) &&
                GetAttribute(attributes, u"GradientEndX", endX) && GetAttribute(attributes, u"GradientEndY", endY)) {
                endColor = ColorFromText(endText);
            } else {
                // The points are zeroed so that a solid fill carries no partial gradient values
                // that were read before a missing attribute.
                type = LColorizer::SolidFill;
                startX = startY = endX = endY = 0;
            }
        }
        Enter(m_colorizers, colorizerName,
              LColorizer::Create(colorizerName, type, ColorFromText(colorText), endColor, startX, startY, endX, endY));
    } else if (element == u"Part") {
        String partName;
        int32_t width = 0;
        int32_t height = 0;
        String resizeText;
        // Width and Height use the hex-capable reader, which takes at most four digits after "0x".
        // "0x20" gives 32, and "0x12345" gives 0x1234, which is 4660.
        if (!GetAttribute(attributes, u"Name", partName) || !GetAttribute(attributes, u"Width", width) ||
            !GetAttribute(attributes, u"Height", height) || !GetAttribute(attributes, u"ResizeType", resizeText))
            return;
        // Any other ResizeType text, "Stretch" or an empty one, stretches.
        ResizeType resizeType = ResizeStretch;
        if (resizeText == u"Tile")
            resizeType = ResizeTile;
        else if (resizeText == u"Center")
            resizeType = ResizeCenter;

        ImageRef image;
        String imageFile;
        int32_t x = 0;
        int32_t y = 0;
        // An image needs a non-empty file and both locations. x and y are reused below for the
        // mask.
        if (GetAttribute(attributes, u"ImageFile", imageFile) && !imageFile.IsEmpty() &&
            GetAttribute(attributes, u"ImageLocX", x) && GetAttribute(attributes, u"ImageLocY", y)) {
            // Resource names are lower-cased to match the bitmap cache's keys; a folder's files are
            // named as written, as the file system may tell case apart.
            image = {m_resourcePrefix + (IsResourcePath(m_resourcePrefix) ? imageFile.ToLower() : imageFile), x,
                     y, width, height};
        }
        RCPtr<LColorizer> colorizer;
        String colorizerName;
        if (GetAttribute(attributes, u"ColorizerName", colorizerName))
            colorizer = FindColorizer(colorizerName);
        // An unknown ColorizerName gives an empty pointer. A part that has neither an image nor a
        // known colorizer is not entered.
        if (!image.HasImage() && !colorizer)
            return;

        // The alpha modifier is 1 when the attribute is absent.
        float alphaModifier = 1;
        GetAttribute(attributes, u"ColorizerAlphaMod", alphaModifier);
        ImageRef mask;
        String maskFile;
        // The mask takes the part's width and height. Its path is not lower-cased the way the
        // image's is.
        if (GetAttribute(attributes, u"ColorizerMaskFile", maskFile) && GetAttribute(attributes, u"MaskLocX", x) &&
            GetAttribute(attributes, u"MaskLocY", y))
            mask = {m_resourcePrefix + maskFile, x, y, width, height};

        // When both an image and a colorizer are given, the image form is used and the colorizer
        // goes along with it.
        Enter(m_parts, partName,
              image.HasImage() ? LVisualPartDescriptor::CreateFromImage(partName, image, resizeType, colorizer,
                                                                         alphaModifier, mask)
                               : LVisualPartDescriptor::CreateFromColorizer(partName, colorizer, width, height,
                                                                            resizeType, alphaModifier, mask));
    } else if (element == u"Look") {
        String lookName;
        if (!GetAttribute(attributes, u"Name", lookName))
            return;
        if (m_inLooks) {
            // A repeated name is not entered, but its look still takes the parts that follow it.
            m_currentLook = LLookDescriptor::Create(lookName);
            Enter(m_looks, lookName, m_currentLook);
            return;
        }
        // Outside Looks, a Look needs an Index and an open look list.
        int32_t index = 0;
        if (!GetDecimalAttribute(attributes, u"Index", index) || !m_currentLookList)
            return;
        RCPtr<LLookDescriptor> look = FindLook(lookName);
        // Out-of-range indexes and unknown looks change nothing. With NumLooks="3", indexes 0 to 2
        // fill slots, while 3 or -1 are ignored.
        if (look && index >= 0 && uint32_t(index) < m_currentLookList->GetCount())
            m_currentLookList->GetAt(uint32_t(index)) = look;
    } else if (element == u"ClientPart") {
        String partName;
        DockRecord placement;
        // A client part needs all four offsets and a current look. A part name that is not found
        // is skipped.
        if (!GetAttribute(attributes, u"Name", partName) ||
            !GetAttribute(attributes, u"OffsetLeft", placement.OffsetLeft) ||
            !GetAttribute(attributes, u"OffsetTop", placement.OffsetTop) ||
            !GetAttribute(attributes, u"OffsetRight", placement.OffsetRight) ||
            !GetAttribute(attributes, u"OffsetBottom", placement.OffsetBottom) || !m_currentLook)
            return;
        placement.offsetFlags = DockRecord::AllGiven;
        if (RCPtr<LVisualPartDescriptor> part = FindPart(partName))
            m_currentLook->SetClientPart(LDockedPart::Create(part, placement));
    } else if (element == u"NonClientPart") {
        String partName;
        if (!GetAttribute(attributes, u"Name", partName) || !m_currentLook)
            return;
        RCPtr<LVisualPartDescriptor> part = FindPart(partName);
        if (!part)
            return;
        // Each offset of a non-client part is optional and sets only its own flag. Giving just
        // OffsetLeft and OffsetTop yields LeftGiven|TopGiven.
        DockRecord placement;
        if (GetAttribute(attributes, u"OffsetLeft", placement.OffsetLeft))
            placement.offsetFlags |= DockRecord::LeftGiven;
        if (GetAttribute(attributes, u"OffsetTop", placement.OffsetTop))
            placement.offsetFlags |= DockRecord::TopGiven;
        if (GetAttribute(attributes, u"OffsetRight", placement.OffsetRight))
            placement.offsetFlags |= DockRecord::RightGiven;
        if (GetAttribute(attributes, u"OffsetBottom", placement.OffsetBottom))
            placement.offsetFlags |= DockRecord::BottomGiven;
        GetAttribute(attributes, u"Width", placement.Width);
        GetAttribute(attributes, u"Height", placement.Height);
        // A width or height of 0 or less counts as not given.
        placement.hasWidth = placement.Width > 0 ? 1 : 0;
        placement.hasHeight = placement.Height > 0 ? 1 : 0;
        m_currentLook->AddNonClientPart(LDockedPart::Create(part, placement));
    } else if (element == u"TextProperties") {
        LookTextProperties text;
        String partName;
        // All ten text placement values and the foreground part are required. A part name that is
        // not found leaves the look without text properties.
        if (!GetAttribute(attributes, u"TextLeftRel", text.TextLeftRel) ||
            !GetAttribute(attributes, u"TextLeftAbs", text.TextLeftAbs) ||
            !GetAttribute(attributes, u"TextRightRel", text.TextRightRel) ||
            !GetAttribute(attributes, u"TextRightAbs", text.TextRightAbs) ||
            !GetAttribute(attributes, u"TextHAlign", text.TextHAlign) ||
            !GetAttribute(attributes, u"TextTopRel", text.TextTopRel) ||
            !GetAttribute(attributes, u"TextTopAbs", text.TextTopAbs) ||
            !GetAttribute(attributes, u"TextBottomRel", text.TextBottomRel) ||
            !GetAttribute(attributes, u"TextBottomAbs", text.TextBottomAbs) ||
            !GetAttribute(attributes, u"TextVAlign", text.TextVAlign) ||
            !GetAttribute(attributes, u"TextForegroundPart", partName) || !m_currentLook)
            return;
        if (RCPtr<LVisualPartDescriptor> part = FindPart(partName))
            m_currentLook->SetTextProperties(text, part);
    } else if (element == u"LookList") {
        String listName;
        int32_t count = 0;
        if (!GetAttribute(attributes, u"Name", listName) || !GetAttribute(attributes, u"NumLooks", count))
            return;
        // The Look entries of a list that is not made go nowhere, rather than into the list before it.
        m_currentLookList.Release();
        // A repeated list name attaches the first list to the current skin. m_currentLookList
        // stays released, so the Look entries inside the repeat change nothing.
        if (RCPtr<LookList> existing = FindLookList(listName)) {
            if (m_currentDescriptor && m_currentDescriptor->GetSkin())
                m_currentDescriptor->GetSkin()->lookList = existing;
            return;
        }
        // Counts from 0 to 256 are accepted. NumLooks="300" makes no list, and its Look entries go
        // nowhere.
        if (count < 0 || count > MaxLookListCount)
            return;
        m_currentLookList = CreateLookList(uint32_t(count));
        Enter(m_lookLists, listName, m_currentLookList);
        if (m_currentDescriptor && m_currentDescriptor->GetSkin())
            m_currentDescriptor->GetSkin()->lookList = m_currentLookList;
    } else if (element == u"Skin") {
        // A Skin without Name gets an empty one; nothing looks skins up by name.
        String skinName;
        GetAttribute(attributes, u"Name", skinName);
        RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(skinName);
        // With no descriptor open, a Skin starts a new root, added to m_skins, and reads its font
        // from its own attributes. A third root sets m_currentSkinIndex to 2.
        if (!m_currentDescriptor) {
            RCPtr<LControlDescriptor> root = LControlDescriptor::CreateRoot(m_applicationName);
            m_skins.Add(root);
            m_currentSkinIndex = int32_t(m_skins.GetCount()) - 1;
            m_currentDescriptor = root;
            GetAttribute(attributes, u"FontName", skin->fontName);
            GetAttribute(attributes, u"FontSize", skin->fontSize);
            GetAttribute(attributes, u"FontStyle", skin->fontStyle);
            // The translations start over for each root, so FontXLat entries of an earlier root
            // never rename fonts in this one.
            m_fontTranslations.clear();
        } else {
            // A nested Skin takes the font stored by the start tag of its SubControl. It is
            // translated only through the FontXLat entries read so far.
            skin->fontName = TranslateFontName(m_pendingFont.name);
            skin->fontSize = m_pendingFont.size;
            skin->fontStyle = m_pendingFont.style;
            skin->FontInheritsFromParent = m_pendingFont.inheritsFromParent;
            skin->FontSizeIsRelative = m_pendingFont.sizeIsRelative;
            String listName;
            // An unknown LookList name leaves the skin with an empty list pointer.
            if (GetAttribute(attributes, u"LookList", listName))
                skin->lookList = FindLookList(listName);
        }
        // The skin goes to the open descriptor: the root, or else the innermost SubControl.
        m_currentDescriptor->SetSkin(skin);
    } else if (element == u"FontLocale") {
        // m_fontLocale is read with the hex-capable reader and is not reset by a new root, so it
        // holds for every FontXLat that follows it.
        GetAttribute(attributes, u"LCID", m_fontLocale);
    } else if (element == u"FontXLat") {
        String fontName;
        String replacement;
        if (!GetAttribute(attributes, u"Name", fontName) || !GetAttribute(attributes, u"XLat", replacement))
            return;
        // Translations belong to the skin being read; a top-level Skin empties them again.
        if (!m_currentDescriptor || !m_currentDescriptor->GetSkin() || m_fontLocale != m_language)
            return;
        m_fontTranslations.emplace(fontName, replacement);
        LSkinDescriptor& skin = *m_currentDescriptor->GetSkin();
        // The open skin was made before this translation was read, so its font name is rewritten
        // here directly.
        if (skin.fontName == fontName)
            skin.fontName = replacement;
    } else if (element == u"SubControl") {
        String className;
        String controlName;
        // A SubControl needs an open descriptor, a Class and a Name. Otherwise the exception stops
        // the whole parse, and ParseXML reports its text.
        if (!m_currentDescriptor || !GetAttribute(attributes, u"Class", className) ||
            !GetAttribute(attributes, u"Name", controlName))
            ThrowException<std::runtime_error>("Bad Subcontrol Element", StartElementFunction, __FILE__, __LINE__);
        // The root has depth 0, so at most 256 SubControls can nest inside one another.
        if (Depth(m_currentDescriptor.Get()) >= MaxSubControlDepth)
            ThrowException<std::runtime_error>("Bad Subcontrol Element: nested more than 256 deep",
                                               StartElementFunction, __FILE__, __LINE__);
        LControlDescriptor* parent = m_currentDescriptor.Get();
        // The child joins its parent before its attributes are read, and stays the open descriptor
        // until its end tag.
        RCPtr<LControlDescriptor> descriptor = LControlDescriptor::Create(className, controlName, parent);
        parent->AddChild(descriptor);
        RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
        descriptor->SetLayout(layout);
        m_currentDescriptor = descriptor;

        LLayoutDescriptor& l = *layout;
        GetAttribute(attributes, u"ClipToParent", l.ClipToParent);
        // Z_Order is decimal only; the hex-capable reader is not used here.
        GetDecimalAttribute(attributes, u"Z_Order", l.Z_Order);
        GetAttribute(attributes, u"LayoutOrder", l.LayoutOrder);
        // Top-level controls take neither: they are shown when created and never tabbed between.
        if (!(parent->GetClassName() == u"Application")) {
            GetDecimalAttribute(attributes, u"TabStop", l.TabStop);
            GetAttribute(attributes, u"IsVisible", l.IsVisible);
        }
        GetAttribute(attributes, u"XIsDocked", l.XIsDocked);
        GetAttribute(attributes, u"YIsDocked", l.YIsDocked);
        ReadPosition(attributes, u"XPositionToControl", u"XPlacementAnchor", u"XPositionRel", u"XPositionAbs",
                     l.XPosition);
        ReadPosition(attributes, u"YPositionToControl", u"YPlacementAnchor", u"YPositionRel", u"YPositionAbs",
                     l.YPosition);
        ReadSize(attributes, u"XSizeToControl", u"XSizeRel", u"XSizeAbs", l.XSize);
        ReadSize(attributes, u"YSizeToControl", u"YSizeRel", u"YSizeAbs", l.YSize);
        ReadLimit(attributes, u"XMinSizeToControl", u"XMinSizeRel", u"XMinSizeAbs", l.XMinSize);
        ReadLimit(attributes, u"YMinSizeToControl", u"YMinSizeRel", u"YMinSizeAbs", l.YMinSize);
        ReadLimit(attributes, u"XMaxSizeToControl", u"XMaxSizeRel", u"XMaxSizeAbs", l.XMaxSize);
        ReadLimit(attributes, u"YMaxSizeToControl", u"YMaxSizeRel", u"YMaxSizeAbs", l.YMaxSize);
        GetAttribute(attributes, u"TextDecoration", l.TextDecoration);
        String overflow;
        // An unknown overflow text leaves the field as it was. Y has no Wrap, so "Wrap" there
        // changes nothing.
        if (GetAttribute(attributes, u"TextOverflowXType", overflow)) {
            if (overflow == u"Clip")
                l.TextOverflowXType = 0;
            else if (overflow == u"Expand")
                l.TextOverflowXType = 1;
            else if (overflow == u"Wrap")
                l.TextOverflowXType = 2;
        }
        if (GetAttribute(attributes, u"TextOverflowYType", overflow)) {
            if (overflow == u"Clip")
                l.TextOverflowYType = 0;
            else if (overflow == u"Expand")
                l.TextOverflowYType = 1;
        }

        // The font goes to the Skin element inside this SubControl.
        m_pendingFont = PendingFont();
        GetAttribute(attributes, u"FontInheritsFromParent", m_pendingFont.inheritsFromParent);
        GetAttribute(attributes, u"FontSizeIsRelative", m_pendingFont.sizeIsRelative);
        GetAttribute(attributes, u"FontName", m_pendingFont.name);
        // Without a FontSize, relative sizing is turned off, even when FontSizeIsRelative is
        // "True".
        if (!GetAttribute(attributes, u"FontSize", m_pendingFont.size))
            m_pendingFont.sizeIsRelative = false;
        GetAttribute(attributes, u"FontStyle", m_pendingFont.style);
    } else if (element == u"CreateParamList") {
        // Each list gets a new table, handed to the descriptor at the list's end tag.
        m_currentCreateParams = LStringTable::Create();
    } else if (element == u"CreateParam") {
        // Without an ID, collecting never starts, so the element's text is dropped by the
        // character-data filter.
        if (!GetAttribute(attributes, u"ID", m_currentId))
            return;
        m_inCreateParam = true;
        // Clears text left from before, so it cannot prefix this value.
        m_pendingText.clear();
    }
}

void LControlFactory::SkinEndElement(const String& name)
{
    const std::u16string_view element = name.View();
    if (element == u"SubControl") {
        if (!m_currentDescriptor)
            return;
        // The children are sorted by ascending LayoutOrder when their parent's end tag arrives,
        // with a child without a layout counting as 0. Orders 2, 0, 1 become 0, 1, 2.
        RCPtrArray<LControlDescriptor>& children = m_currentDescriptor->GetChildren();
        ArrayUtils::Sort(children, 0, children.GetCount(),
                         [](const RCPtr<LControlDescriptor>& a, const RCPtr<LControlDescriptor>& b) {
                             const int32_t orderA = a->GetLayout() ? a->GetLayout()->LayoutOrder : 0;
                             const int32_t orderB = b->GetLayout() ? b->GetLayout()->LayoutOrder : 0;
                             return orderA < orderB;
                         });
        // A top-level SubControl hands the open position back to the root.
        m_currentDescriptor = m_currentDescriptor->GetParent();
    } else if (element == u"Skin") {
        // Only the end of a root's Skin closes the descriptor. A nested Skin end leaves it open,
        // since the SubControl end tag moves up.
        if (m_currentDescriptor && m_currentDescriptor == GetCurrentRoot())
            m_currentDescriptor.Release();
    } else if (element == u"CreateParamList") {
        // The table goes to the SubControl that encloses the list.
        if (m_currentDescriptor)
            m_currentDescriptor->SetCreateParams(m_currentCreateParams);
    } else if (element == u"CreateParam") {
        // The end tag writes the collected text and stops collecting. ParseXML does the same when
        // a parse ends inside the element.
        WriteCreateParamText();
        m_inCreateParam = false;
    } else if (element == u"Looks") {
        m_inLooks = false;
    }
}

// Text outside a CreateParam has already been filtered out by the parser callback. This check
// covers callers that pass text directly.
void LControlFactory::SkinCharacterData(std::u16string_view text)
{
    // The parser hands over text around references in pieces; they make one value.
    if (m_inCreateParam)
        m_pendingText.append(text);
}

void LControlFactory::WriteCreateParamText()
{
    // An empty CreateParam adds no entry to the table.
    if (m_pendingText.empty())
        return;
    if (m_currentCreateParams) {
        String text;
        text.Assign(m_pendingText.data(), int32_t(m_pendingText.size()));
        m_currentCreateParams->Add(m_currentId, text);
    }
    // The text is cleared even when there is no table, so it never spills into the next
    // CreateParam.
    m_pendingText.clear();
}

} // namespace VQ
