/*
 * A device view control that connects the bank panel's buttons, the root window's menu requests
 * and the application centre's load and save hot keys to handlers. These handlers get or send a
 * device program, load or save a program file, exit, or open the About box. Initialize enables the
 * handlers, registers the button handlers and creates the file dialog, status view and preset
 * manager. RegisterRootWindowHandlers and UnregisterRootWindowHandlers add and remove the window
 * and centre handlers as the view joins or leaves a window. Loading and saving go through the file
 * dialog, then the preset manager, and report failures with localized error boxes.
 */
#include "editor/ui/DeviceView.h"

#include "editor/preset/ApplicationMessage.h"
#include "editor/preset/PresetManager.h"
#include "editor/ui/MainControl.h"
#include "editor/ui/PresetCommands.h"
#include "vqframework/control/ControlTreeNotificationNames.h"
#include "vqframework/control/Panel.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controls/Button.h"
#include "vqframework/controls/Dialog.h"
#include "vqframework/controls/MainMenu.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationNotificationNames.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/services/MessageBoxStyles.h"
#include "vqframework/system/FileDialog.h"

#include <stdexcept>
#include <string>

using namespace VQ;

namespace {

// This id is also the key HasHandler tests to judge whether the window's or the centre's handlers
// are already registered.
constexpr char16_t LoadPresetRequest[] = u"NID_MENU_FILE_LOAD_PRESET_FROM_FILE";
constexpr char16_t SavePresetRequest[] = u"NID_MENU_FILE_SAVE_PRESET_TO_FILE";

// Null when no child has that name or the child is not a T.
template <class T> RCPtr<T> ChildAs(const LControl& view, const char16_t* name)
{
    return RCPtr<T>(dynamic_cast<T*>(view.FindChild(LControl::String(name)).Get()));
}

} // namespace

LDeviceView::LDeviceView(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LDeviceView::~LDeviceView() = default;

// There is one instantiation per program number, so the static tables can bind a number without
// capturing it; program 0 serves sendToRam and the PRESET0 requests.
template <int32_t Program>
VQRESULT LDeviceView::OnGetPreset(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)GetPreset(Program);
    // Always 1, whatever GetPreset returned.
    return 1;
}

template <int32_t Program>
VQRESULT LDeviceView::OnSendPreset(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)SendPreset(Program);
    return 1;
}

VQRESULT LDeviceView::Initialize()
{
    const VQRESULT result = LControl::Initialize();
    if (Failed(result))
        return result;

    // Handlers are enabled first, because RegisterRootWindowHandlers registers nothing while they
    // are disabled.
    m_handlers.Enable();
    // The file dialog starts in the current folder.
    m_fileDialog = LFileDialog::Create(u".");

    // A skin without the bank panel gets no button handlers, but a skin with the panel must
    // provide every listed button.
    if (const RCPtr<LPanel> bank = ChildAs<LPanel>(*this, u"programBankPanel")) {
        struct BankButton {
            const char16_t* name;
            Handler handler;
        };
        // Static, so the table is built once and shared by every view.
        static const BankButton buttons[] = {
            {u"sendProgram1", &LDeviceView::OnSendPreset<1>}, {u"sendProgram2", &LDeviceView::OnSendPreset<2>},
            {u"sendProgram3", &LDeviceView::OnSendPreset<3>}, {u"sendProgram4", &LDeviceView::OnSendPreset<4>},
            {u"sendToRam", &LDeviceView::OnSendPreset<0>},    {u"getProgram1", &LDeviceView::OnGetPreset<1>},
            {u"getProgram2", &LDeviceView::OnGetPreset<2>},   {u"getProgram3", &LDeviceView::OnGetPreset<3>},
            {u"getProgram4", &LDeviceView::OnGetPreset<4>},
        };
        for (const BankButton& entry : buttons) {
            const RCPtr<LButton> button = ChildAs<LButton>(*bank, entry.name);
            // A missing button throws with its name, so Initialize ends before the menu is
            // attached and before the status view and preset manager exist.
            if (!button)
                VQ_THROW_DETAIL(std::runtime_error,
                                std::string("Null Pointer : cannot find child ") + String(entry.name).ToUTF8().GetString());
            // Each button's left clicks run its handler; a failed registration throws.
            VQ_CHECK_RESULT(m_handlers->RegisterHandler(entry.handler, button, LeftClickName, 0));
        }
    }

    // The preset manager is created last, and a failure in its Create throws out of Initialize.
    AttachMainMenu();
    m_statusView = LStatusView::Create();
    m_presetManager = LPresetManager::Create();
    return result;
}

void LDeviceView::AttachMainMenu()
{
    const auto* mainControl = dynamic_cast<LMainControl*>(LControl::GetParent().Get());
    // Only a view whose parent is the main control can reach the menu; any other parent leaves the
    // menu untouched.
    if (!mainControl)
        return;
    if (const RCPtr<LMainMenu> menu = ChildAs<LMainMenu>(*mainControl, u"mainMenu"))
        (void)menu->SetMenuItemUpdater(GetMenuItemUpdater());
}

std::span<const LDeviceView::MenuRequest> LDeviceView::RootWindowRequests()
{
    // The load request comes first in the table, and RegisterRootWindowHandlers checks only that
    // id to judge whether the whole table is registered.
    static const MenuRequest requests[] = {
        {LoadPresetRequest, &LDeviceView::OnLoadPresetRequest},
        {SavePresetRequest, &LDeviceView::OnSavePresetRequest},
        {u"NID_MENU_FILE_EXIT_REQ", &LDeviceView::OnExitRequest},
        {u"NID_MENU_HELP_ABOUT_REQ", &LDeviceView::OnAboutRequest},
        {u"NID_MENU_FILE_GET_PRESET0_TO_DEVICE", &LDeviceView::OnGetPreset<0>},
        {u"NID_MENU_FILE_GET_PRESET1_TO_DEVICE", &LDeviceView::OnGetPreset<1>},
        {u"NID_MENU_FILE_GET_PRESET2_TO_DEVICE", &LDeviceView::OnGetPreset<2>},
        {u"NID_MENU_FILE_GET_PRESET3_TO_DEVICE", &LDeviceView::OnGetPreset<3>},
        {u"NID_MENU_FILE_GET_PRESET4_TO_DEVICE", &LDeviceView::OnGetPreset<4>},
        {u"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", &LDeviceView::OnSendPreset<0>},
        {u"NID_MENU_FILE_SEND_PRESET1_TO_DEVICE", &LDeviceView::OnSendPreset<1>},
        {u"NID_MENU_FILE_SEND_PRESET2_TO_DEVICE", &LDeviceView::OnSendPreset<2>},
        {u"NID_MENU_FILE_SEND_PRESET3_TO_DEVICE", &LDeviceView::OnSendPreset<3>},
        {u"NID_MENU_FILE_SEND_PRESET4_TO_DEVICE", &LDeviceView::OnSendPreset<4>},
    };
    return requests;
}

void LDeviceView::RegisterRootWindowHandlers()
{
    // Registered once per distributor, so that attaching the view again runs no request twice.
    const RCPtr<LRootWindow>& window = GetRootWindow();
    if (m_handlers.IsEnabled() && window && !m_handlers.HasHandler(window, LoadPresetRequest)) {
        // Registration results are ignored, so one failure does not stop the remaining requests.
        for (const MenuRequest& request : RootWindowRequests())
            (void)m_handlers->RegisterHandler(request.handler, window, request.id, 0);
    }
    // The hot keys Ctrl+O and Ctrl+S post these to the application's centre.
    IApplicationServices* services = GetApplicationServices();
    const RCPtr<LNotificationCenter> center = services ? services->GetNotificationCenter() : nullptr;
    // Only load and save are registered with the centre; the other requests reach the view only
    // from the window.
    if (m_handlers.IsEnabled() && center && !m_handlers.HasHandler(center, LoadPresetRequest)) {
        (void)m_handlers->RegisterHandler(&LDeviceView::OnLoadPresetRequest, center, LoadPresetRequest, 0);
        (void)m_handlers->RegisterHandler(&LDeviceView::OnSavePresetRequest, center, SavePresetRequest, 0);
    }
    // The base class registers its own handlers after these.
    LControl::RegisterRootWindowHandlers();
}

void LDeviceView::UnregisterRootWindowHandlers()
{
    // The application's centre outlives every window and would keep the view, and its hot keys, alive.
    IApplicationServices* services = GetApplicationServices();
    // Only ids that HasHandler finds are unregistered, so a second call, or a call before
    // registration, does nothing.
    if (const RCPtr<LNotificationCenter> center = services ? services->GetNotificationCenter() : nullptr) {
        for (const char16_t* id : {LoadPresetRequest, SavePresetRequest})
            if (m_handlers.HasHandler(center, id))
                (void)Unregister(center, LNotification::InternID(id));
    }
    if (const RCPtr<LRootWindow> window = GetRootWindow()) {
        for (const MenuRequest& request : RootWindowRequests())
            if (m_handlers.HasHandler(window, request.id))
                (void)Unregister(window, LNotification::InternID(request.id));
    }
    LControl::UnregisterRootWindowHandlers();
}

// The item info is left unchanged, and S_OK is returned for every item.
VQRESULT LDeviceView::GetMenuItemState(const RCPtr<LMenuDescriptor>&, int32_t, const String&, LMenuItemInfo&)
{
    return S_OK;
}

void LDeviceView::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    // A view whose tree has left its window answers no request meant for that window.
    if (GetRootWindow() && m_handlers.Dispatch(sender, notification))
        return;
    // Notifications that no handler takes, or that arrive while the view has no window, go to the
    // base class.
    LControl::Receive(sender, notification);
}

VQRESULT LDeviceView::Unregister(const RCPtr<LNotificationDistributor>& distributor, const char16_t* id)
{
    // Removal goes through the handler set alone; the base class is not called.
    return m_handlers.Unregister(distributor, id);
}

VQRESULT LDeviceView::OnLoadPresetRequest(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)LoadPreset();
    return 1;
}

VQRESULT LDeviceView::OnSavePresetRequest(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)SavePreset();
    return 1;
}

VQRESULT LDeviceView::OnExitRequest(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    IApplicationServices* services = GetApplicationServices();
    // Exit is requested by posting to the centre rather than performed here; with no centre,
    // nothing happens.
    if (const RCPtr<LNotificationCenter> center = services ? services->GetNotificationCenter() : nullptr)
        (void)center->Post(AppExitRequestName, nullptr);
    return 1;
}

VQRESULT LDeviceView::OnAboutRequest(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    IApplicationServices* services = GetApplicationServices();
    if (!services)
        return 1;
    // A skin without the dialog, or with a class that is no dialog, has no About box to show.
    const RCPtr<LControl> dialog = services->CreateTopLevelControl(String(u"dialogAbout"));
    if (dynamic_cast<LDialog*>(dialog.Get()))
        (void)services->RunModalRootWindow(dialog, true);
    return 1;
}

RCPtr<LStatusView> LDeviceView::GetStatusView()
{
    return m_statusView;
}

LDeviceView::String LDeviceView::GetPresetFileExtension()
{
    // The extension is kept without a dot; the filter and the default extension are both built
    // from it.
    return String(u"rkt4");
}

// The argument is unused, so open and save get the same filter: with segments A and B it reads A +
// "rkt4)|*.rkt4" + B.
LDeviceView::String LDeviceView::GetPresetFileFilter(int32_t)
{
    const String extension = GetPresetFileExtension();
    String filter = GetLocalizedString(u"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_1");
    filter += extension;
    filter += String(u")|*.");
    filter += extension;
    filter += GetLocalizedString(u"CONTROL_PANEL_SETTINGS_FILTER_SEGMENT_2");
    return filter;
}

LDeviceView::String LDeviceView::GetPresetFileDefaultExtension()
{
    // For example "*.rkt4".
    return String(u"*.") + GetPresetFileExtension();
}

VQRESULT LDeviceView::LoadPreset()
{
    String path;
    const VQRESULT chosen = ShowOpenPresetDialog(path);
    if (Failed(chosen))
        return chosen;
    // A chosen path with no preset manager fails without any message box.
    if (!m_presetManager)
        return E_FAIL;

    int readError = 0;
    // readError lets case -3 tell a file the system would not give apart from a corrupt one.
    const int32_t result = m_presetManager->LoadPresetFile(path, &readError);
    // These are PresetFile's read results: -1 older format, -2 newer format, -3 corrupt or
    // unreadable, -4 another device's file; 0 shows no box.
    switch (result) {
    case -1:
        m_presetManager->ShowOlderFileMessage();
        break;
    case -2:
        m_presetManager->ShowNewerFileMessage();
        break;
    case -3:
        // A file the system would not give is no file of another version: the box says why.
        if (readError != 0)
            m_presetManager->ShowUnreadableFileMessage(path, readError);
        else
            m_presetManager->ShowCorruptFileMessage();
        break;
    case -4:
        m_presetManager->ShowWrongDeviceMessage();
        break;
    default:
        break;
    }
    // The load result itself is returned, 0 when the file was loaded.
    return result;
}

VQRESULT LDeviceView::SavePreset()
{
    String path;
    const VQRESULT chosen = ShowSavePresetDialog(path);
    if (Failed(chosen))
        return chosen;

    // A cancelled or failed dialog has already returned, so only a real save attempt reaches this
    // point.
    const VQRESULT result = m_presetManager ? m_presetManager->SavePresetFile(path) : E_FAIL;
    // The folder the user chose is remembered whether or not the file could be written there.
    if (m_presetManager)
        m_presetManager->SaveLastFolderPath(m_fileDialog);
    // A save that failed must not look like one that worked.
    if (Failed(result))
        (void)ShowApplicationMessage(u"SETTINGS_FILE_SAVE_CAPTION", u"SETTINGS_FILE_SAVE_FAILED_MESSAGE",
                                     MessageBoxStyle::IconError);
    return result;
}

VQRESULT LDeviceView::ShowSavePresetDialog(String& path)
{
    if (!m_fileDialog)
        return E_FAIL;
    // Filter 0 is used for save and 1 for open, though GetPresetFileFilter returns the same text
    // for both.
    const VQRESULT result = m_fileDialog->ShowSaveDialog(
        GetPresetFileFilter(0), GetPresetFileDefaultExtension(), GetLocalizedString(u"SAVE_PRESET_DIALOG_TITLE"), -1);
    // The path is set only on success, so a cancelled dialog leaves the caller's path as it was.
    if (Succeeded(result))
        path = m_fileDialog->GetFileName();
    return result;
}

VQRESULT LDeviceView::ShowOpenPresetDialog(String& path)
{
    if (!m_fileDialog)
        return E_FAIL;
    const VQRESULT result = m_fileDialog->ShowOpenDialog(
        GetPresetFileFilter(1), GetPresetFileDefaultExtension(), GetLocalizedString(u"LOAD_PRESET_DIALOG_TITLE"), false);
    if (Succeeded(result))
        path = m_fileDialog->GetFileName();
    return result;
}

RCPtr<IMidiChannel> LDeviceView::GetMidiChannel()
{
    // Null when the child is missing or does not implement the interface.
    return ChildAs<IMidiChannel>(*this, u"midiChannel");
}

RCPtr<IPadBank> LDeviceView::GetPadBank()
{
    return ChildAs<IPadBank>(*this, u"padBank1");
}

RCPtr<IKnobBank> LDeviceView::GetKnobBank()
{
    return ChildAs<IKnobBank>(*this, u"knobBank1");
}

VQRESULT LDeviceView::ReleaseCyclicReferences()
{
    // The preset manager's registration with the application's centre would keep it for as long as
    // the centre lives.
    if (m_presetManager)
        (void)m_presetManager->UnregisterAll();
    // The base class then releases its own cyclic references.
    return LControl::ReleaseCyclicReferences();
}
