// The string tables: reading them in the user's language with its fallbacks, and handing out copies.
#include "vqframework/controlbase/ControlFactory.h"

#include "vqframework/objectbase/Exception.h"
#include "vqframework/storage/VQFile.h"
#include "vqframework/system/ProgramResources.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace VQ {

namespace {

// Chinese locales whose neutral form is the traditional-Chinese language rather than the low byte.
int32_t NeutralLanguage(int32_t language)
{
    if (language == 0x0404 || language == 0x0C04 || language == 0x1404)
        return LControlFactory::LanguageChineseTraditional;
    return language & 0xFF;
}

} // namespace

VQRESULT LControlFactory::LoadResources(const String& folder, int32_t language)
{
    const VQRESULT result = LoadStringResources(folder, language);
    if (Failed(result))
        return result;
    return LoadSkins(SkinsPath());
}

VQRESULT LControlFactory::LoadStringResources(const String& folder, int32_t language)
{
    String applicationStrings;
    String frameworkStrings;
    if (folder == u"::") {
        m_resourcePrefix = String(u"::");
        applicationStrings = String(u"::APP_STRINGS");
        frameworkStrings = String(u"::FRAMEWORK_STRINGS");
    } else {
        m_resourcePrefix = folder + String(u"/");
        applicationStrings = m_resourcePrefix + String(u"StringTables.xml");
        frameworkStrings = m_resourcePrefix + String(u"FrameworkStrings.xml");
    }
    return LoadStringTables(applicationStrings, frameworkStrings, language);
}

LControlFactory::String LControlFactory::SkinsPath() const
{
    return m_resourcePrefix == u"::" ? String(u"::APP_SKINS") : m_resourcePrefix + String(u"Skins.xml");
}

VQRESULT LControlFactory::LoadStringTables(const String& applicationPath, const String& frameworkPath,
                                           int32_t language)
{
    // Reads one document; an empty span skips it. An empty path names none, a missing resource is no
    // error, an unreadable file is.
    const auto read = [this](const String& path, std::vector<char>& storage, std::span<const char>& bytes) {
        bytes = {};
        if (path.IsEmpty())
            return S_OK;
        const VQRESULT result = ReadDocument(path, storage, bytes);
        if (result == E_OUTOFMEMORY || Succeeded(result) || IsResourcePath(path))
            return result;
        // An empty file holds no strings, like an empty resource.
        File file(path, String(), File::OpenRead);
        if (file.IsOpen() && file.GetLength() == 0)
            return S_OK;
        VQ_THROW_DETAIL(std::runtime_error,
                        std::string("Cannot read the string tables ") + path.ToUTF8().GetString());
    };

    // The framework document is read only once the application's is parsed: an unreadable one leaves
    // the application's strings in place.
    std::vector<char> storage;
    std::span<const char> document;
    if (read(applicationPath, storage, document) == E_OUTOFMEMORY)
        return E_OUTOFMEMORY;
    ParseApplicationStrings(document, language);
    storage = {};
    if (read(frameworkPath, storage, document) == E_OUTOFMEMORY)
        return E_OUTOFMEMORY;
    ParseFrameworkStrings(document);
    return S_OK;
}

void LControlFactory::ParseStringTables(std::span<const char> application, std::span<const char> framework,
                                        int32_t language)
{
    ParseApplicationStrings(application, language);
    ParseFrameworkStrings(framework);
}

void LControlFactory::ParseApplicationStrings(std::span<const char> document, int32_t language)
{
    // Without an application document the framework's is still read in the user's language first.
    m_language = language;
    if (document.empty())
        return;
    // A language already in the list would take nothing again.
    int32_t languages[3] = {language};
    size_t count = 1;
    for (const int32_t fallback : {NeutralLanguage(language), LanguageEnglish})
        if (fallback != languages[count - 1])
            languages[count++] = fallback;
    bool taken = false;
    m_language = ParseStringsWithFallbacks(document, std::span<const int32_t>(languages, count), taken);
}

void LControlFactory::ParseFrameworkStrings(std::span<const char> document)
{
    if (document.empty())
        return;
    const int32_t languages[2] = {m_language, LanguageEnglish};
    bool taken = false;
    m_language = ParseStringsWithFallbacks(
        document, std::span<const int32_t>(languages, m_language == LanguageEnglish ? 1 : 2), taken);
}

int32_t LControlFactory::ParseStringsWithFallbacks(std::span<const char> document,
                                                   std::span<const int32_t> languages, bool& taken)
{
    taken = false;
    if (languages.empty())
        return m_language;
    m_fallbackCount = std::min(languages.size() - 1, MaxFallbackLanguages);
    for (size_t i = 0; i < m_fallbackCount; ++i) {
        m_fallbackLanguages[i] = languages[i + 1];
        m_fallbackTables[i].clear();
        m_fallbackTaken[i] = 0;
    }
    const int32_t first = ParseStrings(document, languages[0]);
    const size_t fallbacks = std::exchange(m_fallbackCount, 0);
    int32_t chosen = languages[0];
    if (first != 0) {
        taken = true;
    } else {
        for (size_t i = 0; i < fallbacks; ++i) {
            chosen = languages[i + 1];
            if (m_fallbackTaken[i] == 0)
                continue;
            taken = true;
            // Appended as that language's own parse would have appended them.
            for (auto& [tableName, table] : m_fallbackTables[i]) {
                StringMap& target = m_stringTables[tableName];
                for (auto& [id, text] : table)
                    target[id] += text;
            }
            break;
        }
    }
    for (size_t i = 0; i < fallbacks; ++i)
        m_fallbackTables[i].clear();
    return chosen;
}

int32_t LControlFactory::ParseStrings(std::span<const char> document, int32_t language)
{
    // The reader's pointers lead into the tables; none may outlive the parse that set it, and an id of
    // another parse must not name the first strings of this one.
    const auto reset = [this] {
        m_currentTable = nullptr;
        m_currentTableName.Clear();
        m_collectedText = nullptr;
        m_collecting = false;
        m_currentId.Clear();
    };
    reset();
    m_wantedLanguage = language;
    m_stringsTaken = 0;
    m_stringMode = true;
    ParseXML(document.data(), int32_t(document.size()));
    m_stringMode = false;
    reset();
    return m_stringsTaken;
}

void LControlFactory::StringStartElement(const String& name, const AttributeMap& attributes)
{
    if (name.View() == u"StringTable") {
        String tableName;
        GetAttribute(attributes, u"ID", tableName);
        m_currentTable = &m_stringTables[tableName];
        m_currentTableName = tableName;
        return;
    }
    // Strings and texts outside a table have nowhere to go.
    if (!m_currentTable)
        return;
    if (name.View() == u"String") {
        String id;
        if (GetAttribute(attributes, u"ID", id))
            m_currentId = id;
        return;
    }
    if (name.View() == u"Locale") {
        int32_t language = 0;
        if (!GetAttribute(attributes, u"LCID", language))
            return;
        String* collected = nullptr;
        if (language == m_wantedLanguage) {
            ++m_stringsTaken;
            // A text already present is kept and what follows is appended to it.
            collected = &(*m_currentTable)[m_currentId];
        } else {
            for (size_t i = 0; i < m_fallbackCount && !collected; ++i) {
                if (language != m_fallbackLanguages[i])
                    continue;
                ++m_fallbackTaken[i];
                collected = &m_fallbackTables[i][m_currentTableName][m_currentId];
            }
            if (!collected)
                return;
        }
        WriteLocaleText();
        m_collectedText = collected;
        m_collecting = true;
    }
}

void LControlFactory::StringEndElement(const String& name)
{
    WriteLocaleText();
    m_collecting = false;
    m_collectedText = nullptr;
    if (name.View() == u"StringTable")
        m_currentTable = nullptr;
}

void LControlFactory::StringCharacterData(std::u16string_view text)
{
    // The parser hands over text around references in pieces; they are joined before writing.
    if (m_collecting && m_collectedText)
        m_pendingText.append(text);
}

void LControlFactory::WriteLocaleText()
{
    if (!m_pendingText.empty() && m_collecting && m_collectedText) {
        String text;
        text.Assign(m_pendingText.data(), int32_t(m_pendingText.size()));
        *m_collectedText += text;
    }
    m_pendingText.clear();
}

RCPtr<LStringTable> LControlFactory::GetApplicationStringTable() const
{
    return GetStringTable(String(u"|") + m_applicationName);
}

RCPtr<LStringTable> LControlFactory::GetFrameworkStringTable() const
{
    return GetStringTable(String(u"Framework"));
}

RCPtr<LStringTable> LControlFactory::GetStringTable(const String& tableName) const
{
    return FindStringTable(tableName.View());
}

RCPtr<LStringTable> LControlFactory::FindStringTable(std::u16string_view tableName) const
{
    const auto found = m_stringTables.find(tableName);
    if (found == m_stringTables.end())
        return nullptr;
    return LStringTable::Create(found->second);
}

} // namespace VQ
