/*
 * Connects program files to the engine. Saving reads the engine's first ParamCount values, packs
 * them as records with ids 0 onward and writes them through PresetFile::Write. Loading reads the
 * whole file, lets PresetFile::Read check it, and only after that sets each record's value on the
 * engine. LoadPresetFile wraps the read in pre-load and post-load notifications sent from the
 * manager itself, with the result as the post-load payload. The manager also answers the
 * application centre's load request, which Create registers, and shows a localized error box for
 * each load failure.
 */
#include "editor/preset/PresetManager.h"

#include "devicecontrol/generatedcode/engine/src/RootModuleEngine.h"
#include "editor/preset/ApplicationMessage.h"
#include "editor/preset/PresetFile.h"
#include "vqframework/system/LIniFileManager.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/services/MessageBoxStyles.h"
#include "vqframework/storage/ParamValue.h"
#include "vqframework/storage/VQFile.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace VQ {

namespace {

// Posted to the application's centre with a text path as its payload; Create registers
// OnLoadControlPanelSettings for it.
constexpr const char16_t* LoadControlPanelSettingsID = u"NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS";
constexpr const char16_t* PreLoadID = u"NID_PRESETFILE_PRE_LOAD";
constexpr const char16_t* PostLoadID = u"NID_PRESETFILE_POST_LOAD";

// The whole file, or false when it cannot be opened or read, or gives fewer bytes than it had when
// opened; error is then the system's error number, 0 when the system reported none. Of a file too big
// to be a program file one byte more than a program file may hold is read: enough for its header to
// be judged.
bool ReadWholeFile(const StringT<char16_t, char>& path, std::vector<uint8_t>& bytes, int& error)
{
    error = 0;
    try {
        File file(path, StringT<char16_t, char>(), File::OpenRead);
        // Reading at most MaxFileSize + 1 bytes means an oversized file still arrives larger than
        // the limit, so PresetFile::Read refuses it without the whole file being read.
        const bool read = file.IsOpen() && ReadFileBytes(file, PresetFile::MaxFileSize + 1, bytes);
        // A failed open or read reports the file's error; a successful read always reports 0.
        error = read ? 0 : file.GetError();
        return read;
    } catch (const std::exception&) {
        // A throw from File leaves error at 0, so LDeviceView::LoadPreset shows the corrupt-file
        // box rather than the unreadable-file one.
        return false;
    }
}

} // namespace

RCPtr<LPresetManager> LPresetManager::Create()
{
    RCPtr<LPresetManager> manager(new LPresetManager());
    // Without a handler object nothing is registered, and the manager can still save and load.
    if (manager->m_handlers) {
        IApplicationServices* services = GetApplicationServices();
        const RCPtr<LNotificationCenter> center = services ? services->GetNotificationCenter() : nullptr;
        // center is null when there are no application services, and it is passed on as it is; a
        // failed registration throws through VQ_CHECK_RESULT.
        VQ_CHECK_RESULT(manager->m_handlers->RegisterHandler(&LPresetManager::OnLoadControlPanelSettings, center,
                                                             LoadControlPanelSettingsID, 0));
    }
    return manager;
}

// The handler set is bound to this manager, so each handler registered on it runs as a member
// function of it.
LPresetManager::LPresetManager() : m_handlers(LNotificationHandler<LPresetManager>::Create(this)) {}

VQRESULT LPresetManager::SavePresetFile(const String& path)
{
    // The values come first, so that a missing program never costs the file that is there.
    const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance();
    if (!engine)
        return E_FAIL;
    Array<ParamValue> values;
    // The program is the ParamCount parameters starting at the engine's first id. Any shorter
    // answer is refused, so a file never holds part of a program.
    const ParamRange range{engine->GetFirstParamID(), PresetFile::ParamCount};
    if (Failed(engine->GetParamValues(range, values, -1)) || values.GetCount() != PresetFile::ParamCount)
        return E_FAIL;

    std::vector<PresetFile::Record> records(PresetFile::ParamCount);
    for (int32_t i = 0; i < PresetFile::ParamCount; ++i) {
        // File ids are the positions 0 to ParamCount - 1 within that range, which are the ids
        // PresetFile::ModelValueLength checks.
        records[static_cast<size_t>(i)].id = i;
        records[static_cast<size_t>(i)].value = values.GetAt(static_cast<uint32_t>(i)).value;
    }
    std::vector<uint8_t> bytes;
    if (!PresetFile::Write(records, bytes))
        return E_FAIL;
    // Every failure of the replacing write becomes E_FAIL; success becomes S_OK.
    return Failed(WriteFileReplacing(path, bytes.data(), static_cast<uint32_t>(bytes.size()))) ? E_FAIL : S_OK;
}

int32_t LPresetManager::LoadPresetFile(const String& path, int* readError)
{
    // Pre-load goes out before any file access and post-load after it, on every return, so
    // listeners always see a matched pair.
    Send(LNotification::Create(PreLoadID));
    const int32_t result = ReadPresetFile(path, readError);
    Send(LNotification::Create(PostLoadID, LPresetFileLoadNotificationData::Create(result)));
    return result;
}

int32_t LPresetManager::ReadPresetFile(const String& path, int* readError)
{
    std::vector<uint8_t> bytes;
    int error = 0;
    const bool read = ReadWholeFile(path, bytes, error);
    // The error is handed out before success is judged, so a caller sees 0 after a good read.
    if (readError)
        *readError = error;
    if (!read)
        return PresetFile::ReadCorruptFile;
    std::vector<PresetFile::Record> records;
    const int32_t result = PresetFile::Read(bytes.data(), bytes.size(), records);
    if (result != PresetFile::ReadOk)
        return result;

    const RCPtr<LRootModuleEngine> engine = LRootModuleEngine::GetInstance();
    if (!engine)
        return PresetFile::ReadCorruptFile;
    for (const PresetFile::Record& record : records) {
        bool excluded = false;
        // A record is skipped when its id appears in m_excluded; the search is linear.
        for (uint32_t i = 0; i < m_excluded.GetCount() && !excluded; ++i)
            excluded = m_excluded.GetAt(i) == record.id;
        // The engine refuses ids it does not know; the rest of the file still applies.
        if (!excluded)
            (void)engine->SetParamValue(ParamDescriptor(record.id), record.value);
    }
    // ReadOk is returned even if the engine refused some values, because those results are
    // ignored.
    return PresetFile::ReadOk;
}

void LPresetManager::SaveLastFolderPath(const RCPtr<LFileDialog>& dialog)
{
    IApplicationServices* services = GetApplicationServices();
    // Without a dialog, services or a settings store, nothing is saved and no error is reported.
    if (!dialog || !services)
        return;
    const RCPtr<LIniFileManager> store = services->GetSettingsStore();
    if (!store)
        return;
    (void)store->SetIniValueStr(services->GetSettingsFileHandle(IApplicationServices::SettingsFileUser),
                                u"PresetLastFolderPath", dialog->GetFolderPath());
}

void LPresetManager::ShowOlderFileMessage()
{
    ShowLoadMessage(u"SETTINGS_FILE_LOAD_OLDER_MESSAGE");
}

void LPresetManager::ShowNewerFileMessage()
{
    ShowLoadMessage(u"SETTINGS_FILE_LOAD_NEWER_MESSAGE");
}

void LPresetManager::ShowCorruptFileMessage()
{
    ShowLoadMessage(u"SETTINGS_FILE_LOAD_CORRUPT_MESSAGE");
}

void LPresetManager::ShowWrongDeviceMessage()
{
    ShowLoadMessage(u"SETTINGS_FILE_LOAD_WRONG_DEVICE_MESSAGE");
}

void LPresetManager::ShowTranslationFailureMessage()
{
    ShowLoadMessage(u"SETTINGS_FILE_TRANSLATION_FAILURE_MESSAGE");
}

// The path and the system's text for readError fill the message's conversions in that order.
void LPresetManager::ShowUnreadableFileMessage(const String& path, int readError)
{
    (void)ShowApplicationMessage(u"SETTINGS_FILE_LOAD_CAPTION", u"SETTINGS_FILE_LOAD_UNREADABLE_MESSAGE",
                                 MessageBoxStyle::IconError, {path, GetSystemErrorText(readError)});
}

// Every load error box shares this caption and the error icon.
void LPresetManager::ShowLoadMessage(const char16_t* textId)
{
    (void)ShowApplicationMessage(u"SETTINGS_FILE_LOAD_CAPTION", textId, MessageBoxStyle::IconError);
}

void LPresetManager::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // A notification is handled only by the registered handler that matches its sender and id.
    if (m_handlers)
        m_handlers->Dispatch(sender, notification);
}

VQRESULT LPresetManager::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    // The handler entry is dropped before the base class unregisters the client itself.
    if (m_handlers && distributor && id)
        m_handlers->RemoveHandler(distributor, id);
    return LNotificationClient::Unregister(distributor, id);
}

VQRESULT LPresetManager::OnLoadControlPanelSettings(const RCPtr<LNotificationDistributor>&,
                                                    const RCPtr<LNotification>& notification)
{
    // Any wrapper of a text will do, whatever counted base it was given.
    const auto* path = dynamic_cast<const StringT<char16_t, char>*>(notification->GetPayload().Get());
    // A payload that is not a text is ignored.
    if (path)
        (void)LoadPresetFile(*path);
    // S_FALSE is returned whether or not a load ran, and no error box is shown on this path.
    return S_FALSE;
}

} // namespace VQ
