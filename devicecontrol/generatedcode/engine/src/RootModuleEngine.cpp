/*
 * Runs the parameter engine: it holds the root module over a parameter cache and a
 * device-communication object, relays the model's value changes to the application's notification
 * centre and takes change requests back from it. It also manages the connection to one current
 * device. A worker thread running Run rechecks that device's availability, completes a pending
 * connection and, while polling is on, searches for remote devices and posts the list. m_lock
 * guards the current device, the remote list and state transitions, while m_state, m_polling and
 * m_pending are read with load(). Initialize must come first. StartWorker adds a cyclic reference
 * that Run drops when the loop ends.
 */
#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"

#include "devicecontrol/communication/DeviceControlClock.h"
#include "devicecontrol/generatedcode/engine/src/EngineNotificationNames.h"
#include "platform/threads/ThreadScheduling.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationServices.h"

#include <chrono>

namespace VQ {

namespace {

// Waiting searches before one full refresh of the remote devices.
constexpr uint32_t SearchesPerRefresh = 8;
// Passed as the last argument of each waiting search in Run.
constexpr uint32_t SearchTimeoutMs = 1500;
// Total length of one Pause.
constexpr uint32_t PauseMs = 1500;
// The pause is taken in slices so that a stop does not wait for all of it.
constexpr uint32_t PauseSliceMs = 50;
// Longest time StopWorker waits for the loop to end.
constexpr uint32_t StopWaitMs = 10000;
// Priority handed to Trigger for the loop.
constexpr int32_t NormalPriority = 0;

// Null when no application services exist. Posts are then dropped instead of failing.
RCPtr<LNotificationCenter> GetApplicationCenter()
{
    IApplicationServices* services = GetApplicationServices();
    return services ? services->GetNotificationCenter() : RCPtr<LNotificationCenter>();
}

void PostToApplication(const char16_t* name, const RCPtr<LRefCountedObject>& payload)
{
    if (RCPtr<LNotificationCenter> center = GetApplicationCenter())
        center->Post(name, payload);
}

} // namespace

RCPtr<LRootModuleEngine> LRootModuleEngine::Create()
{
    return RCPtr<LRootModuleEngine>(new LRootModuleEngine());
}

// Null without services, or when the services' root module engine is not an LRootModuleEngine.
RCPtr<LRootModuleEngine> LRootModuleEngine::GetInstance()
{
    IApplicationServices* services = GetApplicationServices();
    if (!services)
        return RCPtr<LRootModuleEngine>();
    return RCPtrDynamicCast<LRootModuleEngine>(services->GetRootModuleEngine());
}

LRootModuleEngine::LRootModuleEngine()
    : m_worker(StringT<char16_t, char>(u"LRootModuleEngine")), m_workerDone(LEvent::Create())
{
}

LRootModuleEngine::~LRootModuleEngine()
{
    // Values the library still reports must not reach a model that is going.
    if (m_root)
        m_root->Shutdown();
    // Stops the loop only after the model is shut down, with the default timeout.
    m_worker.Stop(DefaultStopTimeout);
}

VQRESULT LRootModuleEngine::Initialize(int32_t firstParamId)
{
    // A second call returns S_FALSE and changes nothing.
    if (m_initialized)
        return S_FALSE;
    m_handlers = LNotificationHandler<LRootModuleEngine>::Create(this);
    if (!m_handlers)
        return E_FAIL;
    VQ_CHECK_RESULT(m_handlers->RegisterHandler(&LRootModuleEngine::OnParamChangeRequest, GetApplicationCenter(),
                                                ParamModuleChangeRequestName, 0));

    m_deviceCommunication = LDeviceCommunicationInterface::Create();
    m_cache = LParamCache::Create(ParamCount);

    Array<Variant> devices;
    // A failed communication start is remembered and handed to the root module. In that case no
    // devices are searched and no connection is tried.
    if (m_deviceCommunication->Initialize() >= 0) {
        const Array<Guid> anyType;
        m_deviceCommunication->FindDevices(anyType, devices);
    } else {
        m_deviceCommunicationFailed = true;
    }

    m_root = LRootModule::Create(m_deviceCommunicationFailed);
    m_root->Initialize(&LRootModuleEngine::OnValuesChanged, this, m_cache, m_deviceCommunication, firstParamId);
    m_initialized = true;

    ParamDescriptor descriptors[ParamCount];
    for (int32_t i = 0; i < ParamCount; ++i)
        descriptors[i].id = static_cast<int32_t>(static_cast<uint32_t>(firstParamId) + static_cast<uint32_t>(i));
    // Posts the model's starting values before any device connects, so listeners know them from
    // the start.
    PostCurrentValues(descriptors, ParamCount);

    if (!m_deviceCommunicationFailed && devices.GetCount() > 0)
        ConnectDevice(devices.GetAt(0), false);
    return S_OK;
}

int32_t LRootModuleEngine::GetFirstParamID() const
{
    return m_root ? m_root->GetFirstParamID() : 0;
}

int32_t LRootModuleEngine::SetParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    // Refuses unless a device is connected. Only a negative result from the model triggers a
    // recheck of the connection state.
    if (m_state.load() != Connected || !m_root)
        return E_FAIL;
    if (!FitsModel(descriptor, value))
        return E_INVALIDARG;
    const int32_t result = m_root->SetParamValue(descriptor, value);
    // Outside the store lock: the engine lock is never taken under it.
    if (result < 0)
        UpdateConnectionState();
    return result;
}

int32_t LRootModuleEngine::GetParamValues(const ParamRange& range, IArray<ParamValue>& out, int32_t startIndex)
{
    if (range.count < 0)
        return E_INVALIDARG;
    // A negative startIndex empties out and writes from index 0.
    if (startIndex < 0) {
        out.SetCount(0);
        startIndex = 0;
    }
    // The sum is taken in 64 bits so that it cannot overflow before the INT32_MAX check. For
    // example, startIndex 2 and count 3 need 5 elements.
    const uint64_t needed = static_cast<uint64_t>(startIndex) + static_cast<uint64_t>(range.count);
    if (needed > static_cast<uint64_t>(INT32_MAX))
        return E_INVALIDARG;
    // The array only grows. Elements outside [startIndex, startIndex + count) are kept as they
    // were, so an array of 1 grown to 5 keeps element 0 and leaves element 1 default.
    if (out.GetCount() < needed && out.SetCount(static_cast<uint32_t>(needed)) < 0)
        return E_OUTOFMEMORY;
    for (int32_t k = 0; k < range.count; ++k) {
        ParamValue& element = out.GetAt(static_cast<uint32_t>(startIndex + k));
        // Ids wrap as the 32-bit ids of the model do.
        element.id = static_cast<int32_t>(static_cast<uint32_t>(range.first) + static_cast<uint32_t>(k));
        element.key.Clear();
        element.value.Clear();
        if (m_root)
            m_root->GetParamValue(ParamDescriptor(element.id), element.value);
    }
    return S_OK;
}

int32_t LRootModuleEngine::EnableDevicePolling(bool enable)
{
    if (!m_initialized)
        return E_FAIL;
    if (enable == m_polling.load())
        return S_OK;
    m_polling = enable;
    if (!enable) {
        StopWorkerIfIdle();
        return S_OK;
    }
    // The first search runs once per engine, and its stored result decides every later enable. A
    // negative result keeps polling off and is returned each time.
    if (!m_firstDiscoveryDone) {
        const Array<Guid> anyType;
        Array<Variant> found;
        m_firstDiscoveryResult = m_deviceCommunication->FindRemoteDevices(anyType, found, 0);
        m_firstDiscoveryDone = true;
    }
    const int32_t result = m_firstDiscoveryResult.load();
    if (result < 0)
        m_polling = false;
    else
        StartWorker();
    return result;
}

int32_t LRootModuleEngine::GetRemoteDevices(IArray<Variant>& out)
{
    if (!m_initialized)
        return E_FAIL;
    // While polling, answers from the list the loop maintains.
    if (m_polling) {
        MutexLock lock(m_lock);
        out.Assign(m_remoteDevices);
        return S_OK;
    }
    {
        MutexLock lock(m_lock);
        // The list is cleared before the search, so a failed search leaves it empty.
        m_remoteDevices.SetCount(0);
    }
    const Array<Guid> anyType;
    Array<Variant> found;
    const int32_t result = m_deviceCommunication->FindRemoteDevices(anyType, found, 0);
    if (result < 0)
        return result;
    MutexLock lock(m_lock);
    m_remoteDevices = found;
    out.Assign(m_remoteDevices);
    return S_OK;
}

void LRootModuleEngine::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (m_handlers)
        m_handlers->Dispatch(sender, notification);
}

VQRESULT LRootModuleEngine::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    if (m_handlers && distributor && id)
        m_handlers->RemoveHandler(distributor, id);
    return LNotificationClient::Unregister(distributor, id);
}

VQRESULT LRootModuleEngine::ReleaseCyclicReferences()
{
    // Only the last outside reference going may stop the worker.
    if (GetRefCount() != GetCyclicCount() + 1)
        return E_FAIL;
    StopWorker();
    return LNotificationClient::ReleaseCyclicReferences();
}

VQRESULT LRootModuleEngine::OnParamChangeRequest(const RCPtr<LNotificationDistributor>&,
                                                 const RCPtr<LNotification>& notification)
{
    const RCPtr<ParamChangePair> request = RCPtrDynamicCast<ParamChangePair>(notification->GetPayload());
    // Acts only when the payload is a ParamChangePair, a device is connected and the value fits
    // the model. Every path answers S_FALSE.
    if (request && m_state.load() == Connected && m_root && FitsModel(request->key, request->value)) {
        if (m_root->SetParamValue(request->key, request->value) < 0)
            UpdateConnectionState();
    }
    return S_FALSE;
}

// Both callers check m_root before calling it.
bool LRootModuleEngine::FitsModel(const ParamDescriptor& descriptor, const Variant& value)
{
    // Ids the model does not hold are the root module's and the device's to judge.
    const RCPtr<LParameterizedModule> module = m_root->GetModule(descriptor.id);
    if (!module)
        return true;
    // The model's values are plain bytes of one length each: anything else could neither go to the
    // controller nor be saved to a program file that loads again.
    return descriptor.key.GetType() == Variant::TypeEmpty && value.GetType() == Variant::TypeBytes &&
           value.GetLength() == module->GetParamValueDefault(descriptor.id).GetLength();
}

// Static trampoline given to the root module, with the engine passed as the context.
void LRootModuleEngine::OnValuesChanged(void* engine, const IArray<ParamValue>& values)
{
    static_cast<LRootModuleEngine*>(engine)->PostParamChanges(values);
}

void LRootModuleEngine::PostParamChanges(const IArray<ParamValue>& values)
{
    const uint32_t count = values.GetCount();
    // More than two changes go out as one list notification, and one or two go out as one pair
    // each. For example, three changes post one notification and two changes post two.
    if (count > 2) {
        RCPtr<ParamValuesWrapper> list = ParamValuesWrapper::Create();
        list->Set(values.GetData(), count);
        PostToApplication(ParamModuleStateChangeName, list);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const ParamValue& changed = values.GetAt(i);
        PostToApplication(ParamModuleStateChangeName, ParamChangePair::Create(changed, changed.value));
    }
}

// Reads each descriptor's current value from the model, so m_root must exist.
void LRootModuleEngine::PostCurrentValues(const ParamDescriptor* descriptors, uint32_t count)
{
    Array<ParamValue> values;
    values.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        ParamValue& element = values.GetAt(i);
        element.id = descriptors[i].id;
        element.key = descriptors[i].key;
        m_root->GetParamValue(descriptors[i], element.value);
    }
    PostParamChanges(values);
}

bool LRootModuleEngine::IsDeviceAvailable(const Variant& device)
{
    // An empty device counts as unavailable without asking the library.
    if (device.GetType() == Variant::TypeEmpty)
        return false;
    // Zeroed so that bytes the call leaves untouched read as not available.
    DeviceInfoRecord record{};
    return m_deviceCommunication->GetDeviceInfo(device, &record) >= 0 && record.IsAvailable();
}

void LRootModuleEngine::UpdateConnectionState()
{
    // Connected takes precedence over pending. The compare and the post happen under m_lock, so
    // two callers cannot post the same transition twice.
    MutexLock lock(m_lock);
    const DeviceConnectionState state = m_deviceCommunication->IsDeviceConnected() ? Connected
                                        : m_pending.load()                       ? ConnectionPending
                                                                                 : NoDevice;
    if (state == m_state.load())
        return;
    m_state = state;
    PostToApplication(DeviceConnectionStateChangeName, ConnectionStateHolder::Create(state));
}

int32_t LRootModuleEngine::ConnectDevice(const Variant& device, bool remember)
{
    // m_connecting stops the inner DisconnectDevice from updating state or checking idleness
    // partway through the switch. The checks are done once at the end.
    m_connecting = true;
    DisconnectDevice();
    int32_t result;
    bool startWorker = false;
    {
        MutexLock lock(m_lock);
        result = m_root->ConnectDevice(device);
        if (result >= 0) {
            m_currentDevice = device;
            // After a success, the loop runs only while the device reports itself available.
            startWorker = IsDeviceAvailable(device);
        } else if (remember) {
            // On failure with remember set and the device available, the device becomes pending so
            // that the loop can retry it. Without remember, the current device is cleared.
            if (IsDeviceAvailable(device)) {
                m_pending = true;
                m_currentDevice = device;
                startWorker = true;
            }
        } else {
            m_currentDevice.Clear();
        }
    }
    // Outside the lock: a start may first have to wait for a stopping loop, which takes the lock.
    if (startWorker)
        StartWorker();
    m_connecting = false;
    UpdateConnectionState();
    StopWorkerIfIdle();
    return result;
}

int32_t LRootModuleEngine::DisconnectDevice()
{
    int32_t result;
    {
        MutexLock lock(m_lock);
        m_pending = false;
        m_currentDevice.Clear();
        result = m_deviceCommunication->DisconnectDevice();
    }
    // When ConnectDevice is the caller, it does the state update and idle check itself.
    if (!m_connecting) {
        UpdateConnectionState();
        StopWorkerIfIdle();
    }
    return result;
}

bool LRootModuleEngine::IsWorkerRunning() const
{
    return m_worker.IsBusy() && !m_worker.HasExited();
}

int32_t LRootModuleEngine::StartWorker()
{
    // A loop that is already told to stop is waited out before a new one is triggered. If it is
    // still running after the wait, E_FAIL is returned.
    if (IsWorkerRunning()) {
        if (!m_stop)
            return S_FALSE;
        StopWorker();
        if (IsWorkerRunning())
            return E_FAIL;
    }
    m_stop = false;
    // The loop's hold is counted as one of the engine's own cycles from the trigger on, not from
    // the loop's start, so that a release in between still finds it one. The reference is taken
    // first: a cyclic count above the references would let any release pass for the last one.
    RCPtr<LThreadWorker> self(this);
    AddCyclicReferences(1);
    const VQRESULT result = m_worker.Trigger(self, nullptr, m_workerDone, NormalPriority);
    // On a failed trigger, the cycle is taken back and m_stop is set, so the counts return to what
    // they were.
    if (result < 0) {
        AddCyclicReferences(-1);
        m_stop = true;
        return result;
    }
    return S_OK;
}

bool LRootModuleEngine::StopWorker()
{
    // Returns true once no loop runs.
    if (!IsWorkerRunning())
        return true;
    m_stop = true;
    // The loop itself may drop the engine's last reference; it cannot wait for its own end.
    if (m_workerThreadId.load() == Platform::GetCurrentThreadId())
        return false;
    // One deadline spans all the waits, so repeated wakes cannot stretch the wait past StopWaitMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopWaitMs);
    while (IsWorkerRunning()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        m_workerDone->Wait(static_cast<uint32_t>(left.count()));
    }
    // The event wakes one waiter; pass it on to any other stop waiting too.
    m_workerDone->Set();
    return !IsWorkerRunning();
}

void LRootModuleEngine::StopWorkerIfIdle()
{
    // Does nothing while polling, while connecting or while a stop is already requested.
    if (!IsWorkerRunning() || m_stop || m_polling || m_connecting)
        return;
    const DeviceConnectionState state = m_state.load();
    // With no device, the loop stops. When connected, it stops only if the current device is no
    // longer available. A pending connection keeps it running.
    if (state == NoDevice) {
        m_stop = true;
        return;
    }
    if (state == Connected) {
        Variant device;
        {
            MutexLock lock(m_lock);
            device = m_currentDevice;
        }
        if (!IsDeviceAvailable(device))
            m_stop = true;
    }
}

void LRootModuleEngine::Pause()
{
    // Sleeps PauseMs in slices of PauseSliceMs, which is 30 slices of 50 ms, and ends within one
    // slice of a stop request.
    for (uint32_t slept = 0; slept < PauseMs && !m_stop; slept += PauseSliceMs)
        DeviceControlClock::Sleep(PauseSliceMs);
}

VQRESULT LRootModuleEngine::Run(const RCPtr<LRefCountedObject>&)
{
    // Recorded first, so that StopWorker called on this thread knows not to wait for itself.
    m_workerThreadId = Platform::GetCurrentThreadId();
    // The hold counted by StartWorker goes with the loop, whichever way it ends.
    struct CyclicHold {
        LRootModuleEngine& engine;
        ~CyclicHold() { engine.AddCyclicReferences(-1); }
    } hold{*this};

    // Without a centre there is nowhere to post, so the loop ends at once. The hold still drops
    // the cycle.
    if (!GetApplicationCenter())
        return S_OK;

    const Array<Guid> anyType;
    uint32_t passes = 0;
    bool refreshAgain = false;
    Array<Variant> devices;
    while (!m_stop) {
        bool available;
        {
            MutexLock lock(m_lock);
            available = IsDeviceAvailable(m_currentDevice);
        }
        // A pending connection whose device is available is retried under the lock. A success
        // posts Connected directly.
        if (available) {
            UpdateConnectionState();
            MutexLock lock(m_lock);
            if (m_state.load() == ConnectionPending && m_root->ConnectDevice(m_currentDevice) >= 0) {
                m_pending = false;
                m_state = Connected;
                PostToApplication(DeviceConnectionStateChangeName, ConnectionStateHolder::Create(Connected));
            }
        }

        // Without polling, the loop only watches the current device.
        if (!m_polling) {
            Pause();
            continue;
        }
        // Runs up to SearchesPerRefresh (8) waiting searches, each seeded with the current list,
        // then one full refresh. A refresh answering 1 skips the searches and refreshes again on
        // the next pass.
        if (!refreshAgain && passes < SearchesPerRefresh) {
            ++passes;
            {
                MutexLock lock(m_lock);
                devices = m_remoteDevices;
            }
            const int32_t result = m_deviceCommunication->FindRemoteDevices(anyType, devices, SearchTimeoutMs);
            // A search that ends after a stop request is discarded. A search answering 0 posts the
            // count even when the list is unchanged.
            if (!m_stop && result == 0) {
                MutexLock lock(m_lock);
                m_remoteDevices = devices;
                PostToApplication(RemoteDeviceListChangeName, LHolder<uint32_t>::Create(m_remoteDevices.GetCount()));
            }
            continue;
        }
        passes = 0;
        devices.SetCount(0);
        const int32_t result = m_deviceCommunication->RefreshRemoteDevices(anyType, devices);
        // After a stop request the results are dropped and no pause is taken, so the loop exits at
        // once. The refresh posts only when the list differs.
        if (!m_stop) {
            if (result >= 0) {
                refreshAgain = result == 1;
                MutexLock lock(m_lock);
                if (!devices.IsEqual(m_remoteDevices)) {
                    m_remoteDevices = devices;
                    PostToApplication(RemoteDeviceListChangeName,
                                      LHolder<uint32_t>::Create(m_remoteDevices.GetCount()));
                }
            }
            Pause();
        }
    }
    return S_OK;
}

} // namespace VQ
