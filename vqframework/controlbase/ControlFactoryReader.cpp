// The XML machinery the skin and the string tables share: reading a document from a resource or a
// file, the Expat driver, and the attribute syntaxes.
#include "vqframework/controlbase/ControlFactory.h"

#include "platform/text/HexDigit.h"
#include "vqframework/storage/VQFile.h"
#include "vqframework/system/ProgramResources.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace VQ {

namespace {

constexpr const char* ResourceType = "VQXML";

// Decimal only, as strtod reads it in the "C" locale but without its hexadecimal, infinity and NaN
// forms: leading blanks, a sign, digits with a point and an exponent, up to the first other character.
// The text is UTF-8: bytes of other characters are never blanks, signs or digits.
float ParseFloat(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        number.push_back(text[i++]);
    const auto digitAt = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    bool digits = false;
    for (; digitAt(i); ++i, digits = true)
        number.push_back(text[i]);
    if (i < text.size() && text[i] == '.') {
        number.push_back('.');
        for (++i; digitAt(i); ++i, digits = true)
            number.push_back(text[i]);
    }
    if (!digits)
        return 0;
    // An exponent counts only with digits after its sign.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t k = i + 1;
        const bool sign = k < text.size() && (text[k] == '-' || text[k] == '+');
        if (digitAt(sign ? k + 1 : k)) {
            number.push_back('e');
            if (sign)
                number.push_back(text[k++]);
            for (; digitAt(k); ++k)
                number.push_back(text[k]);
        }
    }
    return float(detail::ParseDouble(number.c_str()));
}

// Whether the parser's UTF-8 name spells name. The names asked for are ASCII, compared byte by byte.
bool SameName(const char* utf8, std::u16string_view name)
{
    size_t i = 0;
    for (; i < name.size(); ++i) {
        if (name[i] >= 0x80)
            return LControlFactory::String(utf8).View() == name;
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == 0 || byte != name[i])
            return false;
    }
    return utf8[i] == '\0';
}

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

} // namespace

// Expat calls C functions: nothing may unwind through its frames, so a handler's exception is kept,
// the parser stopped, and ParseXML rethrows it once XML_Parse has returned.
struct ExpatCallbacks {
    template <class Handler> static void Guarded(void* userData, Handler&& handler)
    {
        auto* factory = static_cast<LControlFactory*>(userData);
        if (factory->m_handlerError)
            return;
        try {
            handler(*factory);
        } catch (...) {
            factory->m_handlerError = std::current_exception();
            XML_StopParser(factory->m_parser, XML_FALSE);
        }
    }

    static void OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        Guarded(userData, [&](LControlFactory& factory) {
            factory.XMLStartElement(factory.ElementName(name), LControlFactory::AttributeMap(attributes));
        });
    }

    static void OnEndElement(void* userData, const XML_Char* name)
    {
        Guarded(userData, [&](LControlFactory& factory) { factory.XMLEndElement(factory.ElementName(name)); });
    }

    static void OnCharacterData(void* userData, const XML_Char* text, int length)
    {
        Guarded(userData, [&](LControlFactory& factory) {
            // Most text is the indentation between elements, which neither reader keeps.
            const bool taken = factory.m_stringMode ? factory.m_collecting && factory.m_collectedText
                                                    : factory.m_inCreateParam;
            if (!taken)
                return;
            LControlFactory::String converted;
            converted.AssignUTF8(text, length);
            factory.XMLCharacterData(converted.View());
        });
    }
};

namespace {

// Name and value texts of pairs ended by a null name, in turn.
void CopyAttributePairs(const char* const* pairs, std::vector<std::string>& texts)
{
    for (const char* const* pair = pairs; pair && pair[0]; pair += 2) {
        texts.emplace_back(pair[0]);
        texts.emplace_back(pair[1]);
    }
}

} // namespace

LControlFactory::AttributeMap::AttributeMap(const AttributeMap& other)
{
    *this = other;
}

LControlFactory::AttributeMap& LControlFactory::AttributeMap::operator=(const AttributeMap& other)
{
    if (this == &other)
        return *this;
    // A copy may outlive the parser's callback, so it keeps the text of borrowed pairs too.
    std::vector<std::string> owned;
    CopyAttributePairs(other.m_pairs, owned);
    m_owned = std::move(owned);
    m_pairs = nullptr;
    m_nameMaskMade = false;
    m_ownedPairs.clear();
    if (!m_owned.empty())
        PointAtOwned();
    return *this;
}

void LControlFactory::AttributeMap::emplace(const String& name, const String& value)
{
    std::string utf8Name;
    name.ToUTF8(utf8Name);
    if (Find(name.View()))
        return;
    // Borrowed pairs become copies before one is added.
    if (m_owned.empty())
        CopyAttributePairs(m_pairs, m_owned);
    m_owned.push_back(std::move(utf8Name));
    m_owned.emplace_back();
    value.ToUTF8(m_owned.back());
    PointAtOwned();
}

void LControlFactory::AttributeMap::PointAtOwned()
{
    m_nameMaskMade = false;
    m_ownedPairs.clear();
    m_ownedPairs.reserve(m_owned.size() + 1);
    for (const std::string& text : m_owned)
        m_ownedPairs.push_back(text.c_str());
    m_ownedPairs.push_back(nullptr);
    m_pairs = m_ownedPairs.data();
}

uint64_t LControlFactory::AttributeMap::NameBit(size_t length, unsigned char first, unsigned char last)
{
    return uint64_t(1) << ((length * 7 + first * 3 + last) & 63);
}

uint64_t LControlFactory::AttributeMap::NameMask() const
{
    if (!m_nameMaskMade) {
        uint64_t mask = 0;
        for (const char* const* pair = m_pairs; pair[0]; pair += 2) {
            const size_t length = std::strlen(pair[0]);
            if (length > 0)
                mask |= NameBit(length, static_cast<unsigned char>(pair[0][0]),
                                static_cast<unsigned char>(pair[0][length - 1]));
        }
        m_nameMask = mask;
        m_nameMaskMade = true;
    }
    return m_nameMask;
}

const char* LControlFactory::AttributeMap::Find(std::u16string_view name) const
{
    if (!m_pairs)
        return nullptr;
    // The skin reader asks for several absent names per element: an ASCII name is told apart from
    // most others by its length and end bytes, and then by its first byte, without the general
    // comparison. Its UTF-8 is its UTF-16 byte for byte, so a name present has the same bit.
    const bool ascii = !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
    if (ascii && (NameMask() & NameBit(name.size(), static_cast<unsigned char>(name.front()),
                                       static_cast<unsigned char>(name.back()))) == 0)
        return nullptr;
    if (!ascii) {
        for (const char* const* pair = m_pairs; pair[0]; pair += 2) {
            if (SameName(pair[0], name))
                return pair[1];
        }
        return nullptr;
    }
    const auto first = static_cast<unsigned char>(name[0]);
    for (const char* const* pair = m_pairs; pair[0]; pair += 2) {
        const char* const text = pair[0];
        if (static_cast<unsigned char>(text[0]) != first)
            continue;
        size_t i = 1;
        while (i < name.size() && text[i] != '\0' && static_cast<unsigned char>(text[i]) == name[i])
            ++i;
        if (i == name.size() && text[i] == '\0')
            return pair[1];
    }
    return nullptr;
}

const LControlFactory::String& LControlFactory::ElementName(const char* name)
{
    const std::string_view text(name);
    auto found = m_elementNames.find(text);
    if (found == m_elementNames.end())
        found = m_elementNames.emplace(std::string(text), String(name)).first;
    return found->second;
}

VQRESULT LControlFactory::ReadDocument(const String& path, std::vector<char>& storage, std::span<const char>& bytes)
{
    bytes = {};
    if (IsResourcePath(path)) {
        // Resources are parsed in place.
        const std::span<const uint8_t> resource = FindProgramResource(path, ResourceType);
        if (resource.empty())
            return E_FAIL;
        bytes = {reinterpret_cast<const char*>(resource.data()), resource.size()};
        return S_OK;
    }
    try {
        File file(path, String(), File::OpenRead);
        if (!file.IsOpen())
            return E_FAIL;
        const int32_t length = file.GetLength();
        if (length <= 0)
            return E_FAIL;
        try {
            storage.resize(size_t(length));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        int32_t done = 0;
        while (done < length) {
            const int32_t read = file.Read(storage.data() + done, uint32_t(length - done), -1);
            if (read <= 0)
                return E_FAIL;
            done += read;
        }
    } catch (...) {
        return E_FAIL;
    }
    bytes = storage;
    return S_OK;
}

VQRESULT LControlFactory::LoadSkins(const String& path)
{
    std::vector<char> storage;
    std::span<const char> document;
    VQRESULT result = ReadDocument(path, storage, document);
    if (Succeeded(result)) {
        m_stringMode = false;
        m_inCreateParam = false;
        m_inLooks = false;
        m_currentDescriptor.Release();
        result = ParseXML(document.data(), int32_t(document.size()));
    }
    m_currentSkinIndex = 0;
    return result;
}

void LControlFactory::BeginLoadingSkins()
{
    if (m_skinsPending)
        return;
    m_skinsPending = true;
    // A document read beside could not refer to what this factory holds; without a folder named there
    // is no document to read beside.
    if (m_skins.GetCount() != 0 || !m_colorizers.empty() || !m_parts.empty() || !m_looks.empty() ||
        !m_lookLists.empty() || m_resourcePrefix.IsEmpty())
        return;
    try {
        RCPtr<LControlFactory> reader(new LControlFactory(m_applicationName));
        reader->m_language = m_language;
        reader->m_resourcePrefix = m_resourcePrefix;
        m_skinReader = std::thread([reader, path = SkinsPath()] {
            try {
                reader->m_skinReadResult = reader->LoadSkins(path);
            } catch (const std::bad_alloc&) {
                reader->m_skinReadResult = E_OUTOFMEMORY;
            } catch (...) {
                reader->m_skinReadResult = E_FAIL;
            }
        });
        m_skinReaderFactory = std::move(reader);
    } catch (const std::exception&) {
        // No thread or no memory for one: FinishLoadingSkins reads them here.
    }
}

VQRESULT LControlFactory::FinishLoadingSkins()
{
    if (!std::exchange(m_skinsPending, false))
        return S_OK;
    if (!m_skinReader.joinable())
        return LoadSkins(SkinsPath());
    m_skinReader.join();
    const RCPtr<LControlFactory> reader = std::move(m_skinReaderFactory);
    const VQRESULT taken = TakeSkinsOf(*reader);
    return Failed(taken) ? taken : reader->m_skinReadResult;
}

VQRESULT LControlFactory::TakeSkinsOf(LControlFactory& reader)
{
    // This factory held no skins when the reading began.
    if (m_skins.Append(reader.m_skins) < 0)
        return E_OUTOFMEMORY;
    // The document may name the application, as it would have here.
    m_applicationName = reader.m_applicationName;
    m_currentSkinIndex = reader.m_currentSkinIndex;
    m_colorizers = std::move(reader.m_colorizers);
    m_parts = std::move(reader.m_parts);
    m_looks = std::move(reader.m_looks);
    m_lookLists = std::move(reader.m_lookLists);
    m_fontTranslations = std::move(reader.m_fontTranslations);
    m_fontLocale = reader.m_fontLocale;
    // A good parse leaves the last error as it was.
    if (!reader.m_parseErrorText.IsEmpty()) {
        m_parseErrorText = reader.m_parseErrorText;
        m_parseErrorLine = reader.m_parseErrorLine;
    }
    return S_OK;
}

VQRESULT LControlFactory::ParseXML(const char* buffer, int32_t length)
{
    if (length < 0 || !buffer)
        return E_FAIL;
    // Callers with text of their own may pass it zero-terminated; documents read from resources and
    // files always come with their length, as they have no terminator.
    if (length == 0)
        length = int32_t(std::min<size_t>(std::strlen(buffer), INT32_MAX));
    m_skipFirst = true;
    m_handlerError = nullptr;

    // No encoding given: the document's byte-order mark or declaration decides.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return E_FAIL;
    m_parser = parser.get();
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), &ExpatCallbacks::OnStartElement, &ExpatCallbacks::OnEndElement);
    XML_SetCharacterDataHandler(parser.get(), &ExpatCallbacks::OnCharacterData);

    XML_Status status = XML_STATUS_OK;
    for (int32_t at = 0; status == XML_STATUS_OK;) {
        const int32_t piece = std::min(XmlPieceBytes, length - at);
        const bool last = piece == length - at;
        status = XML_Parse(parser.get(), buffer + at, piece, last ? XML_TRUE : XML_FALSE);
        at += piece;
        if (last)
            break;
    }
    m_parser = nullptr;
    m_elementNames.clear();
    // A parse that stopped inside an element keeps the text read so far; the element is over.
    try {
        if (m_stringMode)
            WriteLocaleText();
        else
            WriteCreateParamText();
    } catch (...) {
        m_pendingText.clear();
    }
    m_inCreateParam = false;
    // A long text's storage is not kept for the next one.
    m_pendingText.shrink_to_fit();
    if (status == XML_STATUS_OK && !m_handlerError)
        return S_OK;

    m_parseErrorLine = int32_t(XML_GetCurrentLineNumber(parser.get()));
    if (m_handlerError) {
        try {
            std::rethrow_exception(std::exchange(m_handlerError, nullptr));
        } catch (const std::exception& error) {
            m_parseErrorText = String(error.what());
        } catch (...) {
            m_parseErrorText = String("unknown error");
        }
    } else {
        m_parseErrorText = String(XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    return E_FAIL;
}

void LControlFactory::XMLStartElement(const String& name, const AttributeMap& attributes)
{
    if (m_skipFirst) {
        m_skipFirst = false;
        return;
    }
    if (name.View() == u"Application") {
        // An Application without Name empties the name.
        String applicationName;
        GetAttribute(attributes, u"Name", applicationName);
        m_applicationName = applicationName;
        return;
    }
    if (m_stringMode)
        StringStartElement(name, attributes);
    else
        SkinStartElement(name, attributes);
}

void LControlFactory::XMLEndElement(const String& name)
{
    if (m_stringMode)
        StringEndElement(name);
    else
        SkinEndElement(name);
}

void LControlFactory::XMLCharacterData(std::u16string_view text)
{
    if (m_stringMode)
        StringCharacterData(text);
    else
        SkinCharacterData(text);
}

bool LControlFactory::GetAttribute(const AttributeMap& attributes, std::u16string_view name, String& value)
{
    const char* const found = attributes.Find(name);
    if (!found)
        return false;
    value = String(found);
    return true;
}

bool LControlFactory::GetAttribute(const AttributeMap& attributes, std::u16string_view name, bool& value)
{
    const char* const found = attributes.Find(name);
    if (!found)
        return false;
    value = std::strcmp(found, "True") == 0;
    return true;
}

bool LControlFactory::GetAttribute(const AttributeMap& attributes, std::u16string_view name, float& value)
{
    const char* const found = attributes.Find(name);
    if (!found)
        return false;
    value = ParseFloat(found);
    return true;
}

bool LControlFactory::GetAttribute(const AttributeMap& attributes, std::u16string_view name, int32_t& value)
{
    const char* const found = attributes.Find(name);
    if (!found)
        return false;
    const std::string_view text = found;
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        int32_t number = 0;
        for (size_t i = 2; i < text.size() && i < 6; ++i) {
            const int digit = Platform::HexDigitValue(text[i]);
            if (digit < 0)
                break;
            number = number * 16 + digit;
        }
        value = number;
    } else {
        value = detail::ParseInt(found);
    }
    return true;
}

bool LControlFactory::GetDecimalAttribute(const AttributeMap& attributes, std::u16string_view name, int32_t& value)
{
    const char* const found = attributes.Find(name);
    if (!found)
        return false;
    value = detail::ParseInt(found);
    return true;
}

LControlFactory::String LControlFactory::TranslateFontName(const String& name) const
{
    const auto found = m_fontTranslations.find(name);
    return found == m_fontTranslations.end() ? name : found->second;
}

} // namespace VQ
