// Turns skins into controls: reads the skin and string-table documents into descriptors and tables,
// keeps the create function of every control class, and creates controls by descriptor or by name.
#pragma once

#include "vqframework/controlbase/ControlDescriptor.h"
#include "vqframework/controlbase/LookDescriptor.h"
#include "vqframework/controlbase/SkinDescriptor.h"
#include "vqframework/controlbase/StringTable.h"
#include "vqframework/controlbase/VisualPartDescriptor.h"
#include "vqframework/graphics/Colorizer.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/RefCountedObject.h"
#include "vqframework/storage/RCPtrArray.h"
#include "vqframework/storage/StringT.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct XML_ParserStruct;

namespace VQ {

class LControl;
class LRootWindow;

class LControlFactory : public virtual LRefCountedObject {
public:
    using String = StringT<char16_t, char>;
    // Attributes of one element: the parser's UTF-8 name and value pairs, looked up by name and
    // converted only when read, since most elements read few of theirs. The pairs the parser hands
    // over are borrowed for the length of the callback; copies and emplace keep texts of their own.
    class AttributeMap {
    public:
        AttributeMap() = default;
        // Name and value pointers in turn, ended by a null name; they must outlive the map.
        explicit AttributeMap(const char* const* pairs)
            : m_pairs(pairs)
        {
        }
        AttributeMap(const AttributeMap& other);
        AttributeMap& operator=(const AttributeMap& other);

        // The first value given for a name is the one kept.
        void emplace(const String& name, const String& value);
        // The value's UTF-8 text, or null when the element lacks the attribute.
        const char* Find(std::u16string_view name) const;

    private:
        void PointAtOwned();
        // One bit per name present, keyed on its length and end bytes, made at the first look-up.
        static uint64_t NameBit(size_t length, unsigned char first, unsigned char last);
        uint64_t NameMask() const;

        const char* const* m_pairs = nullptr;
        std::vector<std::string> m_owned;
        std::vector<const char*> m_ownedPairs;
        // Most names asked for are absent; the mask tells nearly all of them at once.
        mutable uint64_t m_nameMask = 0;
        mutable bool m_nameMaskMade = false;
    };

    // Ids of the languages the string tables fall back to.
    static constexpr int32_t LanguageEnglish = 0x0009;
    static constexpr int32_t LanguageChineseTraditional = 0x7C04;

    explicit LControlFactory(const String& applicationName);
    ~LControlFactory() override;

    // The application's loading call. "::" reads the program's resources APP_STRINGS,
    // FRAMEWORK_STRINGS and APP_SKINS; any other folder the files StringTables.xml,
    // FrameworkStrings.xml and Skins.xml in it. Returns the first negative result, else LoadSkins'.
    VQRESULT LoadResources(const String& folder, int32_t language);
    // LoadResources in two steps, for a start that reads the skins while it does other work: the
    // folder's string tables now (its result as LoadResources gives it for them), the skins with
    // BeginLoadingSkins and FinishLoadingSkins.
    VQRESULT LoadStringResources(const String& folder, int32_t language);
    // Starts reading the skins of the folder LoadStringResources named on a thread of their own, into
    // a factory of their own: nothing of this one is touched until FinishLoadingSkins. A factory that
    // holds skin state already (a document may refer to it) or cannot start a thread leaves the
    // reading to FinishLoadingSkins.
    void BeginLoadingSkins();
    // Waits for the skins BeginLoadingSkins began and takes them as LoadSkins would have read them here,
    // with LoadSkins' result; S_OK when none were begun.
    VQRESULT FinishLoadingSkins();

    // Skins ------------------------------------------------------------------------------------------

    // Reads a skin document from "::" + a resource name or from a file and selects skin 0. 0 after a
    // good parse; E_FAIL for a missing or empty resource, an unreadable or empty file or a failed
    // parse (what was read before the error stays); E_OUTOFMEMORY when the file does not fit.
    VQRESULT LoadSkins(const String& path);
    // Parses a whole document of length bytes; 0 or E_FAIL. The parse error text and line are kept.
    VQRESULT ParseXML(const char* buffer, int32_t length);
    // ParseXML gives the parser this much at a time: a whole document given at once is first copied
    // whole into the parser's own buffer.
    static constexpr int32_t XmlPieceBytes = 64 * 1024;

    // Element handlers of both documents; they run inside ParseXML.
    void XMLStartElement(const String& name, const AttributeMap& attributes);
    void XMLEndElement(const String& name);
    void XMLCharacterData(std::u16string_view text);

    // Each form returns whether the attribute is present and writes value only then.
    static bool GetAttribute(const AttributeMap& attributes, std::u16string_view name, String& value);
    // True exactly for "True".
    static bool GetAttribute(const AttributeMap& attributes, std::u16string_view name, bool& value);
    // Leading blanks, a sign, digits with a point and an exponent; no number gives 0.
    static bool GetAttribute(const AttributeMap& attributes, std::u16string_view name, float& value);
    // "0x" (lower-case x) and up to four hexadecimal digits, else a decimal integer.
    static bool GetAttribute(const AttributeMap& attributes, std::u16string_view name, int32_t& value);
    // A decimal integer only ("0x10" gives 0).
    static bool GetDecimalAttribute(const AttributeMap& attributes, std::u16string_view name, int32_t& value);

    // The replacement font name for the factory's language, or the name itself.
    String TranslateFontName(const String& name) const;

    const String& GetParseErrorText() const { return m_parseErrorText; }
    int32_t GetParseErrorLine() const { return m_parseErrorLine; }

    // String tables ----------------------------------------------------------------------------------

    // Reads the application document in the language, then its neutral form, then English, and the
    // framework document in the language that settled, then English. 0, or E_OUTOFMEMORY.
    VQRESULT LoadStringTables(const String& applicationPath, const String& frameworkPath, int32_t language);
    // The same from documents in memory; an empty one is skipped.
    void ParseStringTables(std::span<const char> application, std::span<const char> framework, int32_t language);
    // Copies of the table "|" + application name and of "Framework"; null when absent.
    RCPtr<LStringTable> GetApplicationStringTable() const;
    RCPtr<LStringTable> GetFrameworkStringTable() const;
    // A copy of the table "<parent's descriptor class>|<name>", the application name standing in for a
    // missing parent; null when absent.
    RCPtr<LStringTable> GetStringTable(const RCPtr<LControl>& parent, const String& name) const;
    RCPtr<LStringTable> GetStringTable(const String& tableName) const;

    // Controls ---------------------------------------------------------------------------------------
    // The members that create, attach or read controls (CreateControl, CreateTopLevelControl,
    // RebuildControl and GetStringTable of a parent) are built with the control core, vqcontrol.

    // 0; the first function registered for a class stays.
    VQRESULT RegisterControlCreateFunction(const String& className, ControlCreateFunction function);
    // 0 and the function; throws a runtime error for a class that is not registered.
    VQRESULT GetControlCreateFunction(const String& className, ControlCreateFunction& function) const;
    // The top-level descriptor of that name in the current skin (the last of several), or a shared
    // null pointer.
    const RCPtr<LControlDescriptor>& GetControlDescriptor(const String& name) const;
    // Throws as GetControlCreateFunction does for a class that is not registered.
    RCPtr<LControl>& CreateControl(RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor,
                                   const RCPtr<LControl>& parent);
    // Null when the current skin has no such descriptor.
    RCPtr<LControl>& CreateTopLevelControl(RCPtr<LControl>& control, const String& name,
                                           LRootWindow* rootWindow);
    // The window CreateTopLevelControl is building a control of that descriptor for, until the control
    // is attached to it; null otherwise.
    LRootWindow* GetWindowBeingFilled(const LControlDescriptor* descriptor) const
    {
        return descriptor && descriptor == m_windowBeingFilled.descriptor ? m_windowBeingFilled.window : nullptr;
    }
    RCPtr<LControlDescriptor>& CloneControlDescriptor(RCPtr<LControlDescriptor>& clone,
                                                      const RCPtr<LControlDescriptor>& source,
                                                      const RCPtr<LLayoutDescriptor>& layout,
                                                      const String& newName);
    // Reports the current skin's font settings that are set; 0 when it reported one, else 1.
    VQRESULT GetSkinFont(String& fontName, float& fontSize, int32_t& fontStyle) const;
    // E_FAIL for a null control or a name the current skin lacks, else CreateFromDescriptor's result.
    VQRESULT RebuildControl(const RCPtr<LControl>& control);

    // State ------------------------------------------------------------------------------------------

    const String& GetApplicationName() const { return m_applicationName; }
    int32_t GetLanguage() const { return m_language; }
    const String& GetResourcePrefix() const { return m_resourcePrefix; }
    void SetResourcePrefix(const String& prefix) { m_resourcePrefix = prefix; }
    const RCPtrArray<LControlDescriptor>& GetSkins() const { return m_skins; }
    int32_t GetCurrentSkinIndex() const { return m_currentSkinIndex; }
    void SetCurrentSkinIndex(int32_t index) { m_currentSkinIndex = index; }

    // The named colorizers, parts, looks and look lists; null when absent.
    RCPtr<LColorizer> FindColorizer(const String& name) const;
    RCPtr<LVisualPartDescriptor> FindPart(const String& name) const;
    RCPtr<LLookDescriptor> FindLook(const String& name) const;
    RCPtr<LookList> FindLookList(const String& name) const;

private:
    template <class T> using NameTable = std::map<String, RCPtr<T>, std::less<>>;
    using StringMap = LStringTable::Map;

    // The bytes of a document: a resource in place, or a file read into storage. E_FAIL for a missing
    // or empty document or an unreadable file, E_OUTOFMEMORY when the file does not fit.
    VQRESULT ReadDocument(const String& path, std::vector<char>& storage, std::span<const char>& bytes);

    // The skins document of the folder LoadStringResources named.
    String SkinsPath() const;
    // Leaves what reading the reader's document here would have left; E_OUTOFMEMORY when the skins do
    // not fit.
    VQRESULT TakeSkinsOf(LControlFactory& reader);

    // The root descriptor at the current skin index; null when the index is out of range.
    const RCPtr<LControlDescriptor>& GetCurrentRoot() const;
    // A copy of the table of that name; null when absent. The key may be a view of a caller's buffer.
    RCPtr<LStringTable> FindStringTable(std::u16string_view tableName) const;

    void SkinStartElement(const String& name, const AttributeMap& attributes);
    void SkinEndElement(const String& name);
    void SkinCharacterData(std::u16string_view text);
    void StringStartElement(const String& name, const AttributeMap& attributes);
    void StringEndElement(const String& name);
    void StringCharacterData(std::u16string_view text);

    // The application document in the language or its fallbacks, which settles the factory's language;
    // the framework document in that language, else English. An empty document is skipped.
    void ParseApplicationStrings(std::span<const char> document, int32_t language);
    void ParseFrameworkStrings(std::span<const char> document);
    // Runs one string-mode parse of a document in the wanted language; returns the strings taken.
    int32_t ParseStrings(std::span<const char> document, int32_t language);
    // One parse for a language and its fallbacks, in order: the strings of the first that has any are
    // taken, as a parse for each in turn until one took strings would. Returns that language, else the
    // last; taken tells whether any string was.
    int32_t ParseStringsWithFallbacks(std::span<const char> document, std::span<const int32_t> languages,
                                      bool& taken);

    // Writes the text gathered since the last write where it belongs: a CreateParam's value, or the
    // end of a Locale's string. Text is written once per element rather than per piece, since the
    // parser may hand over a long text in very many pieces.
    void WriteCreateParamText();
    void WriteLocaleText();

    String m_applicationName;
    int32_t m_language = 0;
    String m_resourcePrefix;
    RCPtrArray<LControlDescriptor> m_skins;
    int32_t m_currentSkinIndex = 0;
    std::map<String, ControlCreateFunction, std::less<>> m_createFunctions;
    std::map<String, StringMap, std::less<>> m_stringTables;
    // A top-level control measures itself against the window it is made for while it is built, so that
    // its children are placed once against its real size instead of again when it is attached.
    struct WindowBeingFilled {
        const LControlDescriptor* descriptor = nullptr;
        LRootWindow* window = nullptr;
    };
    WindowBeingFilled m_windowBeingFilled;

    // Reader state, kept between the callbacks of one parse and from one load to the next.
    bool m_skipFirst = false;
    bool m_stringMode = false;
    bool m_inCreateParam = false;
    // Text of the current CreateParam or Locale not yet written.
    std::u16string m_pendingText;
    String m_currentId;
    RCPtr<LControlDescriptor> m_currentDescriptor;
    RCPtr<LLookDescriptor> m_currentLook;
    RCPtr<LookList> m_currentLookList;
    RCPtr<LStringTable> m_currentCreateParams;
    bool m_inLooks = false;
    NameTable<LColorizer> m_colorizers;
    NameTable<LVisualPartDescriptor> m_parts;
    NameTable<LLookDescriptor> m_looks;
    NameTable<LookList> m_lookLists;

    struct PendingFont {
        String name;
        float size = 0;
        int32_t style = -1;
        bool inheritsFromParent = false;
        bool sizeIsRelative = false;
    };
    PendingFont m_pendingFont;
    std::map<String, String, std::less<>> m_fontTranslations;
    int32_t m_fontLocale = 0;

    // String mode: the wanted language, the current table, the text being collected.
    int32_t m_wantedLanguage = 0;
    // Fallback languages read in the same parse, each into tables of its own until it is chosen.
    static constexpr size_t MaxFallbackLanguages = 2;
    int32_t m_fallbackLanguages[MaxFallbackLanguages] = {};
    size_t m_fallbackCount = 0;
    std::map<String, StringMap, std::less<>> m_fallbackTables[MaxFallbackLanguages];
    int32_t m_fallbackTaken[MaxFallbackLanguages] = {};
    String m_currentTableName;
    StringMap* m_currentTable = nullptr;
    String* m_collectedText = nullptr;
    bool m_collecting = false;
    int32_t m_stringsTaken = 0;

    // Skins being read beside (BeginLoadingSkins): the thread and the factory it reads into, which
    // holds the reading's result.
    bool m_skinsPending = false;
    std::thread m_skinReader;
    RCPtr<LControlFactory> m_skinReaderFactory;
    VQRESULT m_skinReadResult = S_OK;

    String m_parseErrorText;
    int32_t m_parseErrorLine = 0;
    // An exception a handler raised; the parse stops and ParseXML reports it as E_FAIL.
    std::exception_ptr m_handlerError;
    // The parser of the parse under way, which a failing handler stops.
    XML_ParserStruct* m_parser = nullptr;
    // Element names converted during the parse under way: a document repeats a few names many times.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, String, NameHash, std::equal_to<>> m_elementNames;
    const String& ElementName(const char* name);

    friend struct ExpatCallbacks;
};

} // namespace VQ
