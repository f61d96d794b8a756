/*
 * Forwards the settings store's calls to a shared library found and loaded at run time, converting
 * UTF-16 texts to UTF-8 going in and back to UTF-16 coming out. Load keeps the first candidate
 * file whose every entry point resolves. Unload and a failed load clear all the pointers through
 * Forget, so each operation answers E_FAIL when it finds its pointer null. Text reads go through
 * ReadText, which tries a fixed buffer and retries once with the size the library reports.
 */
#include "vqframework/system/IniFileManagerProxy.h"

#include "platform/library/SharedLibrary.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

using VQ::E_FAIL;
using VQ::S_FALSE;
using VQ::S_OK;
using VQ::VQRESULT;
using String = VQ::IIniFileManager::String;

// The out values go to the library as they are.
static_assert(std::is_same_v<int32_t, int>);

namespace {

template <class F> bool Resolve(const CIniFileManagerProxy::Loader& loader, void* library, const char* name,
                                F& function)
{
    // The loader's symbol address is cast to the entry point's own pointer type; a missing symbol
    // leaves the member null, which is what each operation of the proxy tests.
    function = reinterpret_cast<F>(loader.find(library, name));
    return function != nullptr;
}

std::string ToUTF8(const String& text)
{
    std::string out;
    text.ToUTF8(out);
    return out;
}

// The text before the buffer's first zero, or the whole buffer when the library left none; an
// ill-formed text leaves the out text as it was.
VQRESULT TakeText(const char* buffer, int32_t size, String& text)
{
    // The search is bounded by size, so a buffer the library filled to its end without a zero
    // still yields its whole length: a size of 4 with no zero gives 4 bytes.
    const void* nul = std::memchr(buffer, 0, size_t(size));
    const int32_t length = nul ? int32_t(static_cast<const char*>(nul) - buffer) : size;
    String converted;
    if (converted.AssignFromUTF8(buffer, length) != S_OK)
        return E_FAIL;
    text = std::move(converted);
    return S_OK;
}

// read(buffer, bufferSize, &size) is one of the library's text reads with its other arguments bound.
template <class Read> VQRESULT ReadText(Read read, String& text)
{
    char first[CIniFileManagerProxy::FirstReadSize];
    // A read that reports success without writing anything then gives an empty text rather than
    // whatever the stack held.
    first[0] = 0;
    int size = 0;
    const int result = read(first, CIniFileManagerProxy::FirstReadSize, &size);
    if (result == IniFileManagerApi::ResultOk)
        return TakeText(first, CIniFileManagerProxy::FirstReadSize, text);
    if (result != IniFileManagerApi::ResultBufferTooSmall)
        return result;
    // A size the first buffer would have held, or one beyond reason, is no answer to allocate by.
    if (size <= CIniFileManagerProxy::FirstReadSize || size > CIniFileManagerProxy::MaxReadSize)
        return E_FAIL;
    // Exactly the reported size: a first buffer that is too small and a reported 300 give a
    // 300-byte second buffer, provided 300 does not exceed MaxReadSize.
    std::vector<char> second(static_cast<size_t>(size));
    int secondSize = 0;
    // The retry happens only once: a second BufferTooSmall is returned as it is rather than
    // retried.
    const int retried = read(second.data(), size, &secondSize);
    // The value may have changed in between: whatever a failed retry left in the buffer is not it.
    if (retried != IniFileManagerApi::ResultOk)
        return retried;
    return TakeText(second.data(), size, text);
}

} // namespace

// The default loader uses the platform's shared library functions; the other constructor takes a
// loader, so other load, find and unload functions can be supplied.
CIniFileManagerProxy::CIniFileManagerProxy()
    : CIniFileManagerProxy(
          Loader{&VQ::Platform::LoadSharedLibrary, &VQ::Platform::FindLibrarySymbol, &VQ::Platform::UnloadSharedLibrary})
{
}

CIniFileManagerProxy::CIniFileManagerProxy(const Loader& loader) : m_loader(loader) {}

CIniFileManagerProxy::~CIniFileManagerProxy()
{
    // Only a loaded library is let go of; a failed Load or an Unload has already set m_library to
    // null.
    if (m_library)
        m_loader.unload(m_library);
}

VQRESULT CIniFileManagerProxy::Load(const String& folder)
{
    // A second Load keeps the library and entry points already in use.
    if (m_library)
        return S_FALSE;
    std::vector<std::string> paths;
    if (folder.IsEmpty()) {
        // Every candidate the platform lists is tried in that order until one is complete.
        paths = VQ::Platform::GetProgramLibraryPaths(IniFileManagerApi::LibraryFileName);
    } else {
        std::string path = ToUTF8(folder);
        // The folder may be given with or without its trailing slash: "/opt/x" and "/opt/x/" both
        // become "/opt/x/" followed by the file name.
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += IniFileManagerApi::LibraryFileName;
        paths.push_back(std::move(path));
    }
    // The first complete library: one lacking an entry point is of another make or version, and none
    // of it is kept, so the store reads as not loaded and a later Load tries again.
    for (const std::string& path : paths) {
        m_library = m_loader.load(path);
        if (!m_library)
            continue;
        if (ResolveEntryPoints())
            return S_OK;
        // Forget must follow the unload, because ResolveEntryPoints leaves set the entry points
        // found before the missing one, and they would point into the unloaded library.
        m_loader.unload(m_library);
        Forget();
    }
    return E_FAIL;
}

bool CIniFileManagerProxy::ResolveEntryPoints()
{
    // The && chain stops at the first missing name, so when this returns false some members may
    // already hold pointers; Load clears them.
    return Resolve(m_loader, m_library, "OpenIniFile", m_openIniFile) &&
           Resolve(m_loader, m_library, "WriteIniFile", m_writeIniFile) &&
           Resolve(m_loader, m_library, "CloseIniFile", m_closeIniFile) &&
           Resolve(m_loader, m_library, "DoesNodeExist", m_doesNodeExist) &&
           Resolve(m_loader, m_library, "GetIniValueInt", m_getIniValueInt) &&
           Resolve(m_loader, m_library, "SetIniValueInt", m_setIniValueInt) &&
           Resolve(m_loader, m_library, "GetIniValueStr", m_getIniValueStr) &&
           Resolve(m_loader, m_library, "SetIniValueStr", m_setIniValueStr) &&
           Resolve(m_loader, m_library, "GetKeyCount", m_getKeyCount) &&
           Resolve(m_loader, m_library, "GetKeyNameAt", m_getKeyNameAt) &&
           Resolve(m_loader, m_library, "GetArrayCount", m_getArrayCount) &&
           Resolve(m_loader, m_library, "SetArrayCount", m_setArrayCount) &&
           Resolve(m_loader, m_library, "GetArrayItemAt", m_getArrayItemAt) &&
           Resolve(m_loader, m_library, "SetArrayItemAt", m_setArrayItemAt) &&
           Resolve(m_loader, m_library, "RemoveArrayItemAt", m_removeArrayItemAt);
}

VQRESULT CIniFileManagerProxy::Unload()
{
    if (!m_library)
        return S_FALSE;
    const bool released = m_loader.unload(m_library);
    // The pointers are cleared even when the unload fails, so the store reads as not loaded either
    // way and a later Load may try again.
    Forget();
    return released ? S_OK : E_FAIL;
}

void CIniFileManagerProxy::Forget()
{
    m_library = nullptr;
    m_openIniFile = nullptr;
    m_writeIniFile = nullptr;
    m_closeIniFile = nullptr;
    m_doesNodeExist = nullptr;
    m_getIniValueInt = nullptr;
    m_setIniValueInt = nullptr;
    m_getIniValueStr = nullptr;
    m_setIniValueStr = nullptr;
    m_getKeyCount = nullptr;
    m_getKeyNameAt = nullptr;
    m_getArrayCount = nullptr;
    m_setArrayCount = nullptr;
    m_getArrayItemAt = nullptr;
    m_setArrayItemAt = nullptr;
    m_removeArrayItemAt = nullptr;
}

VQRESULT CIniFileManagerProxy::OpenIniFile(const String& path, const String& version, const String& name,
                                           int32_t& handle)
{
    const std::string path8 = ToUTF8(path);
    const std::string version8 = ToUTF8(version);
    const std::string name8 = ToUTF8(name);
    // The handle is set to 0 before the loaded check, so every failure reported here leaves it 0
    // unless the library writes another value.
    handle = 0;
    if (!m_openIniFile)
        return E_FAIL;
    return m_openIniFile(path8.c_str(), version8.c_str(), name8.c_str(), &handle);
}

VQRESULT CIniFileManagerProxy::WriteIniFile(int32_t handle)
{
    return m_writeIniFile ? m_writeIniFile(handle) : E_FAIL;
}

bool CIniFileManagerProxy::DoesNodeExist(int32_t handle, const String& node)
{
    // The converted node is a temporary that lives until the end of this full expression, so its
    // pointer stays valid through the library call.
    return m_doesNodeExist && m_doesNodeExist(handle, ToUTF8(node).c_str());
}

VQRESULT CIniFileManagerProxy::CloseIniFile(int32_t handle, int32_t flag)
{
    return m_closeIniFile ? m_closeIniFile(handle, flag) : E_FAIL;
}

VQRESULT CIniFileManagerProxy::GetIniValueInt(int32_t handle, const String& key, int32_t defaultValue,
                                              int32_t& value)
{
    const std::string key8 = ToUTF8(key);
    // The default is written first, so a caller sees it when the library is not loaded.
    value = defaultValue;
    if (!m_getIniValueInt)
        return E_FAIL;
    return m_getIniValueInt(handle, key8.c_str(), defaultValue, &value);
}

VQRESULT CIniFileManagerProxy::SetIniValueInt(int32_t handle, const String& key, int32_t value)
{
    return m_setIniValueInt ? m_setIniValueInt(handle, ToUTF8(key).c_str(), value) : E_FAIL;
}

VQRESULT CIniFileManagerProxy::GetIniValueStr(int32_t handle, const String& key, const String& defaultText,
                                              String& text)
{
    const std::string key8 = ToUTF8(key);
    const std::string default8 = ToUTF8(defaultText);
    // The text starts as the default, so a returned text that is not UTF-8 leaves the default in
    // place.
    text = defaultText;
    if (!m_getIniValueStr)
        return E_FAIL;
    // key8 and default8 are locals the lambda refers to, so both reads that ReadText may make use
    // the same converted key and default.
    return ReadText(
        [&](char* buffer, int size, int* needed) {
            return m_getIniValueStr(handle, key8.c_str(), default8.c_str(), buffer, size, needed);
        },
        text);
}

VQRESULT CIniFileManagerProxy::SetIniValueStr(int32_t handle, const String& key, const String& text)
{
    if (!m_setIniValueStr)
        return E_FAIL;
    return m_setIniValueStr(handle, ToUTF8(key).c_str(), ToUTF8(text).c_str());
}

VQRESULT CIniFileManagerProxy::GetKeyCount(int32_t handle, const String& node, int32_t& count)
{
    const std::string node8 = ToUTF8(node);
    count = 0;
    if (!m_getKeyCount)
        return E_FAIL;
    return m_getKeyCount(handle, node8.c_str(), &count);
}

VQRESULT CIniFileManagerProxy::GetKeyNameAt(int32_t handle, const String& node, int32_t index, String& name)
{
    const std::string node8 = ToUTF8(node);
    // The name is emptied first, so a failed read leaves no earlier name behind.
    name.Clear();
    if (!m_getKeyNameAt)
        return E_FAIL;
    return ReadText(
        [&](char* buffer, int size, int* needed) {
            return m_getKeyNameAt(handle, node8.c_str(), index, buffer, size, needed);
        },
        name);
}

VQRESULT CIniFileManagerProxy::GetArrayCount(int32_t handle, const String& node, int32_t& count)
{
    const std::string node8 = ToUTF8(node);
    count = 0;
    if (!m_getArrayCount)
        return E_FAIL;
    return m_getArrayCount(handle, node8.c_str(), &count);
}

VQRESULT CIniFileManagerProxy::SetArrayCount(int32_t handle, const String& node, int32_t count)
{
    return m_setArrayCount ? m_setArrayCount(handle, ToUTF8(node).c_str(), count) : E_FAIL;
}

VQRESULT CIniFileManagerProxy::GetArrayItemAt(int32_t handle, const String& node, int32_t index, String& item)
{
    const std::string node8 = ToUTF8(node);
    // As with key names, the item is emptied first, so a failed or ill-formed read gives an empty
    // item.
    item.Clear();
    if (!m_getArrayItemAt)
        return E_FAIL;
    return ReadText(
        [&](char* buffer, int size, int* needed) {
            return m_getArrayItemAt(handle, node8.c_str(), index, buffer, size, needed);
        },
        item);
}

VQRESULT CIniFileManagerProxy::SetArrayItemAt(int32_t handle, const String& node, int32_t index, const String& item)
{
    if (!m_setArrayItemAt)
        return E_FAIL;
    return m_setArrayItemAt(handle, ToUTF8(node).c_str(), index, ToUTF8(item).c_str());
}

VQRESULT CIniFileManagerProxy::RemoveArrayItemAt(int32_t handle, const String& node, int32_t index)
{
    return m_removeArrayItemAt ? m_removeArrayItemAt(handle, ToUTF8(node).c_str(), index) : E_FAIL;
}
