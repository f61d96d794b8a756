/*
 * Loads the device-control client library from the first of a list of candidate paths and resolves
 * all fourteen of its entry points into function-pointer members. A library that lacks any of them
 * is unloaded at once, so after Load the pointers are either all set or all null. Each public
 * operation forwards its arguments through its pointer and answers -1 when the pointer is null, so
 * callers behave the same with no library. Destruction calls UVDI_ReleaseAll before Unload, so the
 * library's callbacks end before its module goes.
 */
#include "devicecontrol/communication/DeviceControlClientInterface.h"

#include "platform/library/SharedLibrary.h"
#include "vqframework/storage/ParamValue.h"

namespace VQ {

namespace {

// Looks a symbol up by name and casts it to the pointer type F. The bool drives the && chain in
// Load: the first missing name stops the lookups, and the later members are never assigned.
template <class F> bool Resolve(void* module, const char* name, F& function)
{
    function = reinterpret_cast<F>(Platform::FindLibrarySymbol(module, name));
    return function != nullptr;
}

} // namespace

// Delegates to the path constructor with the candidate locations of LibraryFileName.
DeviceControlClientInterface::DeviceControlClientInterface()
    : DeviceControlClientInterface(Platform::GetProgramLibraryPaths(DeviceControlClientApi::LibraryFileName))
{
}

DeviceControlClientInterface::DeviceControlClientInterface(const std::vector<std::string>& paths)
{
    // Tries the paths in order and stops at the first that loads completely. Load leaves the
    // module null on any failure, so IsLoaded alone decides whether to go on. With an empty list,
    // or no usable path, the object stays unloaded and every operation answers -1.
    for (const std::string& path : paths) {
        Load(path);
        if (IsLoaded())
            break;
    }
}

DeviceControlClientInterface::~DeviceControlClientInterface()
{
    // m_releaseAll is null when no library is loaded, so an unloaded object skips the call. It
    // runs before Unload so that the library stops calling back while its code is still present.
    if (m_releaseAll)
        m_releaseAll();
    Unload();
}

void DeviceControlClientInterface::Load(const std::string& path)
{
    // Empty paths and paths longer than the platform maximum are skipped without an attempt to
    // load, which leaves the module null.
    if (path.empty() || path.size() > Platform::GetMaxPathLength())
        return;
    m_module = Platform::LoadSharedLibrary(path);
    if (!m_module)
        return;
    // A library that lacks an entry point is of another make or version: none of it is used.
    const bool complete = Resolve(m_module, "UVDI_FindDevices", m_findDevices) &&
                          Resolve(m_module, "UVDI_FindRemoteDevices", m_findRemoteDevices) &&
                          Resolve(m_module, "UVDI_ConnectDevice", m_connectDevice) &&
                          Resolve(m_module, "UVDI_RequestParamRanges", m_requestParamRanges) &&
                          Resolve(m_module, "UVDI_RequestParamValues", m_requestParamValues) &&
                          Resolve(m_module, "UVDI_GetParamRanges", m_getParamRanges) &&
                          Resolve(m_module, "UVDI_GetParamValues", m_getParamValues) &&
                          Resolve(m_module, "UVDI_GetParamValue", m_getParamValue) &&
                          Resolve(m_module, "UVDI_SetParamValue", m_setParamValue) &&
                          Resolve(m_module, "UVDI_SetParamValues", m_setParamValues) &&
                          Resolve(m_module, "UVDI_DisconnectDevice", m_disconnectDevice) &&
                          Resolve(m_module, "UVDI_IsDeviceConnected", m_isDeviceConnected) &&
                          Resolve(m_module, "UVDI_GetDeviceInfo", m_getDeviceInfo) &&
                          Resolve(m_module, "UVDI_ReleaseAll", m_releaseAll);
    // Unload releases the module and clears every pointer, including those the chain resolved
    // before the missing one, so a partial library leaves nothing callable.
    if (!complete)
        Unload();
}

// Returns the object to the unloaded state. It is reached from the destructor and from an
// incomplete Load.
void DeviceControlClientInterface::Unload()
{
    Platform::UnloadSharedLibrary(m_module);
    m_module = nullptr;
    m_findDevices = nullptr;
    m_findRemoteDevices = nullptr;
    m_connectDevice = nullptr;
    m_requestParamRanges = nullptr;
    m_requestParamValues = nullptr;
    m_getParamRanges = nullptr;
    m_getParamValues = nullptr;
    m_getParamValue = nullptr;
    m_setParamValue = nullptr;
    m_setParamValues = nullptr;
    m_disconnectDevice = nullptr;
    m_isDeviceConnected = nullptr;
    m_getDeviceInfo = nullptr;
    m_releaseAll = nullptr;
}

int32_t DeviceControlClientInterface::FindDevices(int32_t first, int32_t second, int32_t third)
{
    // The three arguments pass through unchanged. -1 follows the library's own rule that a
    // negative result means failure.
    return m_findDevices ? m_findDevices(first, second, third) : -1;
}

int32_t DeviceControlClientInterface::FindRemoteDevices(const Guid* types, int32_t typeCount, Variant* devices,
                                                        int32_t refresh)
{
    return m_findRemoteDevices ? m_findRemoteDevices(types, typeCount, devices, refresh) : -1;
}

int32_t DeviceControlClientInterface::ConnectDevice(const Variant* device, DeviceValuesCallback callback,
                                                    void* context)
{
    return m_connectDevice ? m_connectDevice(device, callback, context) : -1;
}

int32_t DeviceControlClientInterface::RequestParamRanges(const Variant* device, const ParamRanges* ranges)
{
    return m_requestParamRanges ? m_requestParamRanges(device, ranges) : -1;
}

int32_t DeviceControlClientInterface::RequestParamValues(const Variant* device, const ParamDescriptors* descriptors)
{
    return m_requestParamValues ? m_requestParamValues(device, descriptors) : -1;
}

int32_t DeviceControlClientInterface::RequestParamValues(const Variant* device, const ParamDescriptor& descriptor)
{
    // The pointer is checked first so that no list is built when there is no library.
    if (!m_requestParamValues)
        return -1;
    // The one-element list is a local, so it is valid only for the duration of the library call.
    ParamDescriptors descriptors;
    descriptors.Set(&descriptor, 1);
    return m_requestParamValues(device, &descriptors);
}

int32_t DeviceControlClientInterface::GetParamRanges(const Variant* device, int32_t first, int32_t second)
{
    return m_getParamRanges ? m_getParamRanges(device, first, second) : -1;
}

int32_t DeviceControlClientInterface::GetParamValues(const Variant* device, int32_t first, int32_t second)
{
    return m_getParamValues ? m_getParamValues(device, first, second) : -1;
}

int32_t DeviceControlClientInterface::GetParamValue(const Variant* device, const ParamDescriptor* descriptor,
                                                    Variant* value)
{
    return m_getParamValue ? m_getParamValue(device, descriptor, value) : -1;
}

int32_t DeviceControlClientInterface::SetParamValue(const Variant* device, const ParamDescriptor* descriptor,
                                                    const Variant* value)
{
    return m_setParamValue ? m_setParamValue(device, descriptor, value) : -1;
}

int32_t DeviceControlClientInterface::SetParamValues(const Variant* device, const ParamValues* values)
{
    return m_setParamValues ? m_setParamValues(device, values) : -1;
}

bool DeviceControlClientInterface::IsDeviceConnected(int32_t argument)
{
    // The && keeps a null pointer from being called.
    return m_isDeviceConnected && m_isDeviceConnected(argument) == 0;
}

int32_t DeviceControlClientInterface::DisconnectDevice(const Variant* device)
{
    return m_disconnectDevice ? m_disconnectDevice(device) : -1;
}

int32_t DeviceControlClientInterface::GetDeviceInfo(const Variant* device, DeviceInfoRecord* record)
{
    return m_getDeviceInfo ? m_getDeviceInfo(device, record) : -1;
}

} // namespace VQ
