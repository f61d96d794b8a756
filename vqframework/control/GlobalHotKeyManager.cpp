#include "vqframework/control/GlobalHotKeyManager.h"

#include "platform/window/Window.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/control/WindowOSServices.h"
#include "vqframework/notification/NotificationClient.h"
#include "vqframework/services/ApplicationNotificationNames.h"
#include "vqframework/services/ApplicationServices.h"

namespace VQ {

namespace {

constexpr char16_t ExitKeyText[] = u"Alt+VKEY_F4";

// The exit key typed in a window other than the main one closes that window as its frame's close
// does (a dialog as cancelled), where the window system would have taken the key: the exit is the
// main window's close alone. False when the key belongs to the main window or to no window with a
// frame.
bool CloseWindowOfKey(const LKeyParam& param)
{
    if (param.path.GetCount() == 0)
        return false;
    const RCPtr<LRootWindow> window = param.path.GetAt(0)->GetRootWindow();
    IApplicationServices* application = GetApplicationServices();
    if (!window || !application || application->GetRootWindow(0) == window.Get())
        return false;
    IWindowOSServices* services = window->GetOSServices();
    Platform::Window* native = services ? services->GetWindowHandle() : nullptr;
    Platform::IWindowEvents* frame = native ? native->GetEventHandler() : nullptr;
    if (!frame)
        return false;
    frame->OnCloseRequest();
    return true;
}

} // namespace

LGlobalHotKeyManager::LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& receiver) : m_receiver(receiver) {}

LGlobalHotKeyManager::~LGlobalHotKeyManager() = default;

RCPtr<LGlobalHotKeyManager> LGlobalHotKeyManager::Create(const RCPtr<LNotificationReceiver>& receiver)
{
    return new LGlobalHotKeyManager(receiver);
}

VQRESULT LGlobalHotKeyManager::HandleKey(const RCPtr<LKeyParam>& keyParam)
{
    if (!keyParam)
        return S_FALSE;
    const String command = m_hotKeys.GetCommand(keyParam->key);
    if (command.IsEmpty())
        return S_FALSE;
    if (command == AppExitRequestName && keyParam->key == KeyCode::Parse(ExitKeyText) && CloseWindowOfKey(*keyParam))
        return S_OK;
    if (m_receiver)
        (void)PostNotification(m_receiver, command.GetString(), keyParam);
    return S_OK;
}

bool LGlobalHotKeyManager::AddExitHotKey()
{
    // Add refuses a key that is already bound.
    return m_hotKeys.Add(KeyCode::Parse(ExitKeyText), AppExitRequestName) == S_OK;
}

} // namespace VQ
