#include "vqframework/application/FrameworkApp.h"

#include "platform/window/Window.h"
#include "vqframework/application/CursorIds.h"
#include "vqframework/control/Control.h"
#include "vqframework/controls/FrameworkControls.h"
#include "vqframework/notification/Notification.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationNotificationNames.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <utility>

namespace VQ {

namespace {

LFrameworkApp* g_instance = nullptr;

constexpr char16_t SkinIndexKey[] = u"CurrentSkinIndex";

} // namespace

class LFrameworkApp::BusyCursor {
public:
    BusyCursor(LFrameworkApp& app, const String& text) : m_app(app)
    {
        m_window = app.GetActiveRootWindow();
        if (!m_window)
            m_window = app.GetRootWindow(0);
        if (m_window)
            m_previous = m_window->SetCursor(app.GetCursor(CursorId::Wait));
        (void)app.SetStatusText(text, true);
        (void)app.ProcessNotifications(true);
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor()
    {
        if (m_window)
            (void)m_window->SetCursor(m_previous);
        (void)m_app.RefreshStatusText(true);
    }

private:
    LFrameworkApp& m_app;
    // Held: the window may leave the list while the cursor is shown.
    RCPtr<LRootWindow> m_window;
    IWindowOSServices::CursorHandle m_previous = 0;
};

LFrameworkApp* LFrameworkApp::GetInstance()
{
    return g_instance;
}

RCPtr<LNotificationCenter> LFrameworkApp::GetApplicationCenter()
{
    return LNotificationCenterManager::GetInstance()->GetCenter(String(LNotificationCenterManager::DefaultCenterName));
}

LFrameworkApp::LFrameworkApp(const RCPtr<LControlFactory>& controlFactory,
                             const RCPtr<LStringTable>& frameworkStringTable, const std::string& commandLine)
    : m_controlFactory(controlFactory), m_commandLine(commandLine), m_frameworkStringTable(frameworkStringTable),
      m_applicationStringTable(controlFactory ? controlFactory->GetApplicationStringTable() : nullptr),
      m_hotKeyManager(LGlobalHotKeyManager::Create(GetApplicationCenter()->GetPostingReceiver())),
      m_clipboard(LClipboard::Create())
{
    g_instance = this;
    SetApplicationServices(this);
}

LFrameworkApp::~LFrameworkApp()
{
    (void)UnregisterAll();
    // Its centres go once nobody holds them, handing their queued notifications back to the pool
    // while there is one; the next application starts with fresh centres.
    LNotificationCenterManager::ReleaseInstance();
    LNotification::SetPoolingEnabled(false);
    if (g_instance == this)
        g_instance = nullptr;
    if (GetApplicationServices() == this)
        SetApplicationServices(nullptr);
    for (size_t i = m_rootWindows.size(); i-- > 0;)
        m_rootWindows[i].Release();
}

// Start-up and skins --------------------------------------------------------------------------------

VQRESULT LFrameworkApp::RunApplicationStartup()
{
    try {
        LNotification::SetPoolingEnabled(true);
        if (!m_controlFactory)
            VQ_CHECK_RESULT(E_FAIL);
        VQ_CHECK_RESULT(RegisterFrameworkControls(*m_controlFactory));
        (void)m_clipboard->Initialize();
        // Asked first while the skins may still be read beside: the first asks are the slow ones.
        String fontName;
        float fontSize = 0;
        int32_t fontStyle = 0;
        (void)GetUIFontDescription(fontName, fontSize, fontStyle);
        (void)OpenSettingsFile(SettingsFileUser);
        VQ_CHECK_RESULT(m_controlFactory->FinishLoadingSkins());
        // The skins document may name the application, and with it its table.
        m_applicationStringTable = m_controlFactory->GetApplicationStringTable();
        (void)m_hotKeyManager->GetHotKeyMap().Load(m_applicationStringTable.Get(), String(u"GHK"));
        const int32_t skinCount = int32_t(m_controlFactory->GetSkins().GetCount());
        // Nothing could be shown without a skin.
        if (skinCount <= 0)
            VQ_CHECK_RESULT(E_FAIL);
        (void)SetSkin(std::clamp(GetSavedSkinIndex(), 0, skinCount - 1));
        return S_OK;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

int32_t LFrameworkApp::GetSavedSkinIndex()
{
    const int32_t handle = OpenSettingsFile(SettingsFileUser);
    const RCPtr<LIniFileManager> settings = GetSettings();
    int32_t index = 0;
    if (handle == 0 || !settings || Failed(settings->GetIniValueInt(handle, String(SkinIndexKey), 0, index)))
        index = 0;
    // A hand-edited file may hold anything; the program only writes indexes of its skins.
    const int32_t skinCount = m_controlFactory ? int32_t(m_controlFactory->GetSkins().GetCount()) : 0;
    return std::clamp(index, 0, std::max(skinCount - 1, 0));
}

VQRESULT LFrameworkApp::SetSkin(int32_t index)
{
    String fontName;
    float fontSize = 0;
    int32_t fontStyle = 0;
    VQ_CHECK_RESULT(GetUIFontDescription(fontName, fontSize, fontStyle));
    if (!IsSkinIndex(index))
        return E_INVALIDARG;
    if (m_isSwitchingSkin) {
        // Switching now would leave the running switch to rebuild the rest with this skin and save
        // its own index.
        m_deferredSkinIndex = index;
        return S_OK;
    }

    m_isSwitchingSkin = true;
    struct SwitchEnd {
        LFrameworkApp& app;
        ~SwitchEnd()
        {
            app.m_isSwitchingSkin = false;
            app.m_deferredSkinIndex = -1;
        }
    } switchEnd{*this};
    SwitchSkin(index);
    for (int32_t next; (next = std::exchange(m_deferredSkinIndex, -1)) >= 0;) {
        // The factory may have gone during the drains; the skin shown already is not built again.
        if (next != index && IsSkinIndex(next))
            SwitchSkin(index = next);
    }
    return S_OK;
}

bool LFrameworkApp::IsSkinIndex(int32_t index) const
{
    return m_controlFactory && index >= 0 && index < int32_t(m_controlFactory->GetSkins().GetCount());
}

void LFrameworkApp::SwitchSkin(int32_t index)
{
    String fontName;
    float fontSize = 0;
    int32_t fontStyle = 0;
    VQ_CHECK_RESULT(GetUIFontDescription(fontName, fontSize, fontStyle));
    m_controlFactory->SetCurrentSkinIndex(index);
    (void)m_controlFactory->GetSkinFont(fontName, fontSize, fontStyle);
    m_uiFont = LFont::GetFont(fontName, fontSize, fontStyle);

    // A copy: a window may close while the busy cursor drains the queues.
    const std::vector<RCPtr<LRootWindow>> windows = m_rootWindows;
    for (const RCPtr<LRootWindow>& window : windows) {
        BusyCursor busy(*this, String(u"Loading Skin..."));
        IWindowOSServices* services = window->GetOSServices();
        const bool wasActive = services && services->IsActive();
        if (wasActive)
            window->OnDeactivate();
        // Held: the factory may be released while the busy cursor drains the queues.
        if (const RCPtr<LControlFactory> factory = m_controlFactory)
            (void)factory->RebuildControl(window->GetRootControl());
        // Only a window that still has its platform window reports a new rectangle.
        const RectT<int32_t> rect = window->GetScreenRect();
        window->Invalidate(0, 0, rect.width, rect.height);
        if (wasActive)
            window->RestoreFocus();
    }

    if (const int32_t handle = OpenSettingsFile(SettingsFileUser))
        if (const RCPtr<LIniFileManager> settings = GetIniFileManager())
            (void)settings->SetIniValueInt(handle, String(SkinIndexKey), index);
}

// Idle processing and the exit --------------------------------------------------------------------

bool LFrameworkApp::ProcessNotifications(bool sendIdle)
{
    struct IdleRound {
        const bool counted;
        explicit IdleRound(bool sendIdle) : counted(sendIdle)
        {
            if (counted)
                LNotificationQueue::BeginIdleRound();
        }
        ~IdleRound()
        {
            if (counted)
                LNotificationQueue::EndIdleRound();
        }
    } round(sendIdle);
    bool pending = LNotificationCenterManager::GetInstance()->ProcessNotifications(sendIdle);
    // A copy: a window that closes during its drain leaves the list.
    const std::vector<RCPtr<LRootWindow>> windows = m_rootWindows;
    for (size_t i = windows.size(); i-- > 0;) {
        if (windows[i]->ProcessNotifications(sendIdle))
            pending = true;
    }
    return pending;
}

void LFrameworkApp::Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    if (!notification || !notification->GetID() || std::u16string_view(notification->GetID()) != AppExitRequestName)
        return;
    m_isExiting = true;
    // The main window stays; the loop's end takes it down.
    const std::vector<RCPtr<LRootWindow>> windows = m_rootWindows;
    for (size_t i = windows.size(); i-- > 1;)
        (void)windows[i]->Close(0);
    OnExitRequested();
}

VQRESULT LFrameworkApp::Shutdown()
{
    (void)UnregisterAll();
    m_controlFactory.Release();
    m_hotKeyManager.Release();
    if (const RCPtr<LClipboard> clipboard = std::move(m_clipboard))
        (void)clipboard->UnregisterAll();
    return S_OK;
}

int32_t LFrameworkApp::PreprocessCommandLine(const String&)
{
    return 0;
}

int32_t LFrameworkApp::ProcessCommandLine(const String&)
{
    return 0;
}

int32_t LFrameworkApp::ProcessRemoteCommandLine(const String&)
{
    return 0;
}

// Root windows ------------------------------------------------------------------------------------

LRootWindow* LFrameworkApp::GetActiveRootWindow()
{
    for (size_t i = m_rootWindows.size(); i-- > 0;) {
        IWindowOSServices* services = m_rootWindows[i]->GetOSServices();
        if (services && services->IsActive())
            return m_rootWindows[i].Get();
    }
    return nullptr;
}

LRootWindow* LFrameworkApp::GetRootWindow(int32_t index)
{
    return index >= 0 && size_t(index) < m_rootWindows.size() ? m_rootWindows[size_t(index)].Get() : nullptr;
}

int32_t LFrameworkApp::IndexOfRootWindow(const LRootWindow* window)
{
    for (size_t i = m_rootWindows.size(); i-- > 0;)
        if (m_rootWindows[i].Get() == window)
            return int32_t(i);
    return -1;
}

void LFrameworkApp::AddRootWindow(const RCPtr<LRootWindow>& window)
{
    if (window && IndexOfRootWindow(window.Get()) < 0)
        m_rootWindows.push_back(window);
}

int32_t LFrameworkApp::RemoveRootWindow(const LRootWindow* window)
{
    const int32_t index = IndexOfRootWindow(window);
    if (index >= 0) {
        // Released after it left the list: its release may come back here.
        const RCPtr<LRootWindow> held = std::move(m_rootWindows[size_t(index)]);
        m_rootWindows.erase(m_rootWindows.begin() + index);
    }
    return index;
}

RCPtr<LMeasurementRenderer> LFrameworkApp::GetMeasurementRenderer()
{
    if (m_rootWindows.empty())
        return nullptr;
    return RCPtr<LMeasurementRenderer>(m_rootWindows.front()->GetRenderer().Get());
}

// Pointer, status text and strings ----------------------------------------------------------------

PointT<int32_t> LFrameworkApp::GetMousePosition()
{
    if (LRootWindow* window = GetActiveRootWindow()) {
        PointT<int32_t> screen;
        IWindowOSServices* services = window->GetOSServices();
        if (services && services->ClientToScreen(screen, window->GetCursorPos()) >= 0)
            return screen;
    }
    const Platform::PointerState pointer = Platform::GetPointerState();
    return {pointer.x, pointer.y};
}

uint32_t LFrameworkApp::GetMouseButtons()
{
    if (LRootWindow* window = GetActiveRootWindow())
        return window->GetMouseButtons();
    // Virtual keys of the left, right and middle buttons and the bits they report.
    static constexpr struct {
        uint32_t virtualKey;
        uint32_t bit;
    } Buttons[] = {{1, 1}, {4, 2}, {2, 4}};
    uint32_t held = 0;
    for (const auto& button : Buttons) {
        bool pressed = false;
        bool toggled = false;
        if (GetKeyState(button.virtualKey, pressed, toggled) >= 0 && pressed)
            held |= button.bit;
    }
    return held;
}

VQRESULT LFrameworkApp::SetStatusText(const String&, bool)
{
    return E_FAIL;
}

VQRESULT LFrameworkApp::RefreshStatusText(bool)
{
    return E_FAIL;
}

LFrameworkApp::String LFrameworkApp::GetLocalizedString(const char16_t* id)
{
    String text;
    if (!m_applicationStringTable || !id || !m_applicationStringTable->GetString(id, text))
        return {};
    return text;
}

} // namespace VQ
