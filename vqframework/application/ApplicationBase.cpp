#include "vqframework/application/ApplicationBase.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/drawing/UIFont.h"
#include "platform/folders/KnownFolders.h"
#include "platform/instance/SingleInstance.h"
#include "platform/locale/UserLanguage.h"
#include "platform/profile/ProfileStore.h"
#include "platform/resources/EmbeddedResources.h"
#include "platform/scope/ScopedValue.h"
#include "platform/window/Cursors.h"
#include "platform/window/Desktop.h"
#include "platform/window/EventLoop.h"
#include "vqframework/application/CursorIds.h"
#include "vqframework/control/Control.h"
#include "vqframework/application/Version.h"
#include "vqframework/notification/Notification.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/notification/NotificationQueue.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/services/ApplicationNotificationNames.h"
#include "vqframework/storage/VQFile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

namespace VQ {

namespace {

std::string ToUTF8(const StringT<char16_t, char>& text)
{
    std::string utf8;
    text.ToUTF8(utf8);
    return utf8;
}

// The names errors of these services carry, as the application class reports them.
constexpr const char* GetFolderFunction = "StringT VQ::MFCFrameworkApp<class LApplication>::GetFolder(int32_t)";
constexpr const char* CreateRootWindowFunction =
    "int32_t VQ::LApplicationBase<class LApplication>::CreateRootWindow(const RCPtr<LControl>&, bool, bool, bool, bool)";
constexpr const char* CreateMainWindowFunction =
    "VQRESULT VQ::LApplicationBase<class LApplication>::CreateMainWindow(int32_t)";

// The program's icon: one large size, which the window manager scales down as it needs. Not the
// largest: that one takes four times as long to decode and to hand to the window system at start-up.
constexpr const char* IconResourceType = "GDIPLUS";
constexpr const char* IconResourceName = "ICON128_PNG";

constexpr char16_t StartupErrorText[] = u"The application encountered problems during startup and will now close.";
constexpr char16_t StartupErrorCaption[] = u"Error";

// A layout's position or size in whole pixels, truncated towards zero as the window system takes it.
int32_t LayoutPixels(double value)
{
    if (!(value > -2147483648.0))
        return INT32_MIN;
    return value < 2147483647.0 ? int32_t(value) : INT32_MAX;
}

// The ids whose cursor is the system's shape of the same name, and the ids with no cursor at all
// (controls then show the arrow).
constexpr const char16_t* ShapeCursorIds[] = {
    CursorId::DropMove, CursorId::DropCopy, CursorId::Arrow,    CursorId::IBeam,       CursorId::Wait,
    CursorId::Cross,    CursorId::UpArrow,  CursorId::SizeAll,  CursorId::SizeNWSE,    CursorId::SizeNESW,
    CursorId::SizeWE,   CursorId::SizeNS,   CursorId::NoDrop,   CursorId::Hand,        CursorId::AppStarting,
    CursorId::Help};
constexpr const char16_t* NoCursorIds[] = {CursorId::SplitV, CursorId::SplitH,   CursorId::Rotate,
                                           CursorId::Mag,    CursorId::MagPlus, CursorId::MagMinus};

bool SameLimit(const LayoutLimit& a, const LayoutLimit& b)
{
    return a.named == b.named && a.abs == b.abs && a.rel == b.rel;
}

// Moves a span onto [start, start + extent): its start edge first, then its end edge, so a span
// longer than the area ends at the area's end.
int32_t WithinArea(int32_t position, int32_t length, int32_t start, int32_t extent)
{
    int64_t placed = position;
    if (placed < start)
        placed = start;
    if (placed + length > int64_t(start) + extent)
        placed = int64_t(start) + extent - length;
    return int32_t(placed);
}

} // namespace

LApplicationBaseCore::LApplicationBaseCore(const RCPtr<LControlFactory>& controlFactory,
                                           const RCPtr<LStringTable>& frameworkStringTable,
                                           const std::string& commandLine)
    : LFrameworkApp(controlFactory, frameworkStringTable, commandLine),
      m_language(int32_t(Platform::GetUserLanguageId() & 0xFFFF)), m_clock(&Platform::GetMonotonicMs),
      m_startMilliseconds(Platform::GetMonotonicMs()), m_settingsManager(LIniFileManager::Create())
{
    // Beside the program, by its bare name; without it every settings file fails to open.
    (void)m_settingsManager->Load(String());
}

LApplicationBaseCore::~LApplicationBaseCore()
{
    m_handOverListener.reset();
    // Nothing may reach the services while they go.
    if (GetApplicationServices() == this)
        SetApplicationServices(nullptr);
    if (m_settingsManager)
        (void)m_settingsManager->Unload();
    m_settingsManager.Release();
}

VQRESULT LApplicationBaseCore::Initialize()
{
    SetMainWindowClassName(String(Platform::Window::MainWindowClassName));
    if (Failed(RunApplicationStartup()))
        return E_FAIL;
    (void)Register(GetNotificationCenter(), AppExitRequestName, 0);
    if (const RCPtr<LGlobalHotKeyManager> hotKeys = GetHotKeyManager())
        (void)hotKeys->AddExitHotKey();
    return S_OK;
}

// Version block ----------------------------------------------------------------------------------

LApplicationBaseCore::String LApplicationBaseCore::GetCompanyName()
{
    return Version().GetCompanyName();
}

LApplicationBaseCore::String LApplicationBaseCore::GetProductName()
{
    return Version().GetProductName();
}

LApplicationBaseCore::String LApplicationBaseCore::GetProductVersion()
{
    return Version().GetProductVersion();
}

LApplicationBaseCore::String LApplicationBaseCore::GetApplicationName()
{
    return Version().GetProductName();
}

int32_t LApplicationBaseCore::GetLanguage()
{
    return m_language;
}

// Folders, settings and profile ------------------------------------------------------------------

LApplicationBaseCore::String LApplicationBaseCore::AppendCompanyFolders(const std::string& base)
{
    if (base.empty())
        return {};
    String path(base.c_str());
    (void)EnsureDirectory(path);
    for (const String& level : {GetCompanyName(), GetProductName()}) {
        path += String(u"/");
        path += MakeValidFileName(level);
        (void)EnsureDirectory(path);
    }
    return path;
}

LApplicationBaseCore::String LApplicationBaseCore::GetFolder(int32_t pathId)
{
    switch (pathId) {
    case FolderProgram:
        return String(Platform::GetProgramFolder().c_str());
    case FolderResources:
        return String(u"::");
    case FolderCommonData:
        return AppendCompanyFolders(Platform::GetCommonDataFolder());
    case FolderUserData:
        return AppendCompanyFolders(Platform::GetUserConfigFolder());
    case FolderDocuments:
    case FolderPresets:
    case FolderExport: {
        const std::string documents = Platform::GetDocumentsFolder();
        if (!documents.empty())
            (void)EnsureDirectory(String(documents.c_str()));
        return String(documents.c_str());
    }
    default:
        ThrowException<std::out_of_range>("Unknown Path ID.", GetFolderFunction, __FILE__, __LINE__);
    }
}

int32_t LApplicationBaseCore::OpenSettingsFile(int32_t id)
{
    int32_t* handle = id == SettingsFileUser ? &m_userSettingsHandle : id == SettingsFileShared ? &m_appSettingsHandle
                                                                                               : nullptr;
    if (!handle)
        return 0;
    if (*handle != 0 || !m_settingsManager)
        return *handle;
    const String folder = GetFolder(id == SettingsFileUser ? FolderUserData : FolderCommonData);
    // Without its folder the file would land in the root folder.
    if (folder.IsEmpty())
        return 0;
    const String path = folder + String(id == SettingsFileUser ? u"/UserSettings.ini" : u"/AppSettings.ini");
    int32_t opened = 0;
    if (Failed(m_settingsManager->OpenIniFile(path, GetSettingsVersion(), GetProductName(), opened)))
        opened = 0;
    *handle = opened;
    return opened;
}

std::string LApplicationBaseCore::GetProfilePath()
{
    const std::string base = Platform::GetUserConfigFolder();
    if (base.empty())
        return {};
    return base + "/" + ToUTF8(MakeValidFileName(GetCompanyName())) + "/" + ProfileName + ".ini";
}

VQRESULT LApplicationBaseCore::WriteProfileBinary(const String& section, const String& entry, const uint8_t* data,
                                                 uint32_t size)
{
    const std::string path = GetProfilePath();
    if (path.empty() || (!data && size != 0))
        return E_FAIL;
    return Platform::WriteProfileBinary(path, ToUTF8(section), ToUTF8(entry), data, size) ? S_OK : E_FAIL;
}

VQRESULT LApplicationBaseCore::ReadProfileBinary(const String& section, const String& entry,
                                                std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const std::string path = GetProfilePath();
    if (path.empty())
        return E_FAIL;
    return Platform::ReadProfileBinary(path, ToUTF8(section), ToUTF8(entry), bytes) ? S_OK : E_FAIL;
}

// Clocks -----------------------------------------------------------------------------------------

void LApplicationBaseCore::SetMillisecondClock(std::function<uint32_t()> clock)
{
    std::scoped_lock lock(m_clockLock);
    m_clock = std::move(clock);
    m_startMilliseconds = m_clock();
}

uint32_t LApplicationBaseCore::GetMilliseconds()
{
    std::scoped_lock lock(m_clockLock);
    return m_clock();
}

double LApplicationBaseCore::GetSecondsSinceStart()
{
    std::scoped_lock lock(m_clockLock);
    const uint32_t now = m_clock();
    // Signed: the difference stays right across the counter's wrap. In fractions too, or a clock read
    // every frame would never advance.
    m_secondsSinceStart += double(int32_t(now - m_startMilliseconds)) / 1000.0;
    m_startMilliseconds = now;
    return m_secondsSinceStart;
}

VQRESULT LApplicationBaseCore::GetSystemTime(Platform::SystemTime& time)
{
    time = Platform::GetSystemTimeUtc();
    return S_OK;
}

// Fonts, cursors, keys and the desktop -----------------------------------------------------------

VQRESULT LApplicationBaseCore::GetUIFontDescription(String& name, float& size, int32_t& style)
{
    Platform::UIFontDescription description;
    if (!Platform::GetUIFontDescription(description)) {
        name = String();
        size = 0;
        style = 0;
        return E_FAIL;
    }
    name = String(description.name.c_str());
    size = description.size;
    style = int32_t(description.style);
    return S_OK;
}

std::u16string_view LApplicationBaseCore::GetCursorShapeId(const char16_t* id)
{
    const std::u16string_view text(id ? id : u"");
    for (const char16_t* none : NoCursorIds)
        if (text == none)
            return {};
    for (const char16_t* shape : ShapeCursorIds)
        if (text == shape)
            return shape;
    return CursorId::Arrow;
}

const Platform::DecodedImage& LApplicationBaseCore::GetIcon()
{
    if (!m_iconLoaded) {
        m_iconLoaded = true;
        const std::span<const uint8_t> png = Platform::FindEmbeddedResource(IconResourceType, IconResourceName);
        // A broken image leaves the icon empty, as a missing one does.
        if (!png.empty())
            (void)Platform::DecodePng(png.data(), png.size(), m_icon);
    }
    return m_icon;
}

void LApplicationBaseCore::SetWindowIcon(OSWindow& window)
{
    const Platform::DecodedImage& icon = GetIcon();
    if (Platform::Window* native = window.GetWindowHandle(); native && !icon.pixels.empty())
        (void)native->SetIcon(icon.pixels.data(), icon.width, icon.height);
}

uintptr_t LApplicationBaseCore::GetCursor(const char16_t* id)
{
    const std::u16string_view shape = GetCursorShapeId(id);
    return shape.empty() ? 0 : Platform::GetCursorById(shape);
}

VQRESULT LApplicationBaseCore::GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled)
{
    (void)Platform::GetKeyState(virtualKey, pressed, toggled);
    return S_OK;
}

RectT<int32_t> LApplicationBaseCore::GetWorkArea()
{
    // Each read is a round trip to the window system.
    if (m_workAreaHolds > 0 && m_workAreaHeld)
        return m_heldWorkArea;
    const Platform::WindowRect area = Platform::GetWorkArea();
    const RectT<int32_t> workArea{area.x, area.y, area.width, area.height};
    if (m_workAreaHolds > 0) {
        m_heldWorkArea = workArea;
        m_workAreaHeld = true;
    }
    return workArea;
}

void LApplicationBaseCore::HoldWorkArea(bool hold)
{
    if (hold) {
        ++m_workAreaHolds;
        return;
    }
    if (m_workAreaHolds > 0 && --m_workAreaHolds == 0)
        m_workAreaHeld = false;
}

int32_t LApplicationBaseCore::ShowCursor(bool show)
{
    return Platform::ShowCursor(show);
}

VQRESULT LApplicationBaseCore::SetCursorPos(int32_t x, int32_t y)
{
    return Platform::SetCursorPos(x, y) ? S_OK : E_FAIL;
}

// Message boxes ----------------------------------------------------------------------------------

Platform::Window* LApplicationBaseCore::GetMessageBoxOwner()
{
    if (!m_mainWindow)
        return nullptr;
    LRootWindow* window = GetActiveRootWindow();
    if (!window)
        window = GetRootWindow(0);
    IWindowOSServices* services = window ? window->GetOSServices() : nullptr;
    return services ? services->GetWindowHandle() : nullptr;
}

int32_t LApplicationBaseCore::MessageBox(const String& text, const String& caption, uint32_t style)
{
    return Platform::ShowMessageBox(ToUTF8(caption), ToUTF8(text), style, GetMessageBoxOwner());
}

bool LApplicationBaseCore::WaitWithWindowsPainting(const std::function<bool()>& finished, uint32_t limitMs)
{
    if (!m_mainWindow || !Platform::IsLoopThread())
        return false;
    // Every window waits: nothing may act before the wait's outcome is known.
    const Platform::DialogLoopEnd end =
        Platform::RunDialogLoop(nullptr, finished, Platform::DialogInput::PointerMoves,
                                int32_t(std::min<uint32_t>(limitMs, INT32_MAX)));
    return end == Platform::DialogLoopEnd::Finished || end == Platform::DialogLoopEnd::LimitReached;
}

void LApplicationBaseCore::WakeWindowsWait()
{
    Platform::WakeLoop();
}

// Root windows of dialogs ------------------------------------------------------------------------

bool LApplicationBaseCore::IsResizable(const LControlDescriptor& descriptor)
{
    const LLayoutDescriptor* layout = descriptor.GetLayout().Get();
    if (!layout)
        return true;
    const bool minimumSet = layout->XMinSize.abs != 0 || layout->XMinSize.rel != 0 || layout->YMinSize.abs != 0 ||
                            layout->YMinSize.rel != 0;
    const bool minimumIsMaximum =
        SameLimit(layout->XMinSize, layout->XMaxSize) && SameLimit(layout->YMinSize, layout->YMaxSize);
    const bool allNamed =
        layout->XMinSize.named && layout->YMinSize.named && layout->XMaxSize.named && layout->YMaxSize.named;
    return !((minimumSet && minimumIsMaximum) || allNamed);
}

int32_t LApplicationBaseCore::CreateRootWindow(const RCPtr<LControl>& control, bool modeless, bool, bool, bool)
{
    if (!control)
        return E_FAIL;
    const int32_t index = GetRootWindowCount();
    bool resizable = false;
    if (modeless) {
        const RCPtr<LControlDescriptor>& descriptor = control->GetControlDescriptor();
        if (!descriptor)
            ThrowException<std::runtime_error>("Null Pointer : Control descriptor is null", CreateRootWindowFunction,
                                               __FILE__, __LINE__);
        resizable = IsResizable(*descriptor);
    }

    // The owner of a dialog, and the window its position is relative to: the active root window, else
    // the first. The first stands in too when none is active, so the dialog has a renderer to share.
    LRootWindow* owner = GetActiveRootWindow();
    if (!owner)
        owner = GetRootWindow(0);
    IWindowOSServices* ownerServices = owner ? owner->GetOSServices() : nullptr;
    if (!ownerServices || !owner->GetRenderer())
        return E_FAIL;

    const RectT<double>& rect = control->GetRect();
    PointT<int32_t> origin;
    if (Failed(ownerServices->ClientToScreen(origin, {int32_t(std::lround(rect.x)), int32_t(std::lround(rect.y))})))
        return E_FAIL;
    const int32_t width = int32_t(std::lround(rect.width));
    const int32_t height = int32_t(std::lround(rect.height));
    // The frame's extents are not known before the window exists: the client area is placed.
    const RectT<int32_t> work = GetWorkArea();
    if (work.width > 0 && work.height > 0) {
        origin.x = WithinArea(origin.x, width, work.x, work.width);
        origin.y = WithinArea(origin.y, height, work.y, work.height);
    }

    Platform::WindowOptions options;
    options.title = ToUTF8(control->GetText());
    options.className = Platform::Window::DefaultClassName;
    options.rect = {origin.x, origin.y, width, height};
    options.resizable = resizable;
    options.owner = modeless ? nullptr : ownerServices->GetWindowHandle();
    const RCPtr<OSWindow> window = OSWindow::Create(options);
    if (!window)
        return E_FAIL;
    SetWindowIcon(*window);
    if (Failed(window->AttachRenderer(owner->GetRenderer())) || GetRootWindowCount() != index + 1 ||
        GetRootWindow(index) != window->GetRootWindow().Get()) {
        (void)window->DestroyWindow();
        return E_FAIL;
    }
    (void)window->GetRootWindow()->SetRootControl(control);
    return index;
}

int32_t LApplicationBaseCore::OpenRootWindow(const RCPtr<LControl>& control, bool withSystemMenu,
                                             bool withMinimizeBox, bool withMaximizeBox)
{
    const int32_t index = CreateRootWindow(control, true, withSystemMenu, withMinimizeBox, withMaximizeBox);
    return index < 0 ? E_FAIL : index;
}

int32_t LApplicationBaseCore::RunModalRootWindow(const RCPtr<LControl>& control, bool withSystemMenu)
{
    const int32_t index = CreateRootWindow(control, false, withSystemMenu, false, false);
    if (index < 0)
        return E_FAIL;
    LRootWindow* window = GetRootWindow(index);
    IWindowOSServices* services = window ? window->GetOSServices() : nullptr;
    return services ? services->RunModalLoop() : E_FAIL;
}

RCPtr<LControl> LApplicationBaseCore::CreateTopLevelControl(const String& name)
{
    RCPtr<LControl> control;
    if (LControlFactory* factory = GetControlFactory())
        factory->CreateTopLevelControl(control, name, nullptr);
    return control;
}

// Main window, loop and exit ----------------------------------------------------------------------

VQRESULT LApplicationBaseCore::CreateMainWindow(int32_t rendererType)
{
    LControlFactory* factory = GetControlFactory();
    const RCPtr<LControlDescriptor> descriptor =
        factory ? factory->GetControlDescriptor(GetRootControlName()) : RCPtr<LControlDescriptor>();
    if (!descriptor)
        ThrowException<std::runtime_error>("Null Pointer : Invalid Control Name", CreateMainWindowFunction, __FILE__,
                                           __LINE__);
    Platform::WindowOptions options;
    // The root control puts its own text there once it is attached.
    options.title = ToUTF8(GetCompanyName());
    options.className = ToUTF8(GetMainWindowClassName());
    if (options.className.empty())
        options.className = Platform::Window::MainWindowClassName;
    if (const LLayoutDescriptor* layout = descriptor->GetLayout().Get())
        options.rect = {LayoutPixels(layout->XPosition.abs), LayoutPixels(layout->YPosition.abs),
                        LayoutPixels(layout->XSize.abs), LayoutPixels(layout->YSize.abs)};
    options.resizable = IsResizable(*descriptor);
    const RCPtr<OSWindow> window = OSWindow::Create(options);
    if (!window)
        return E_FAIL;
    m_mainWindow = window.Get();
    SetWindowIcon(*window);
    const VQRESULT result = window->CreateRenderer(rendererType);
    if (Failed(result)) {
        (void)window->DestroyWindow();
        m_mainWindow = nullptr;
        return result;
    }
    if (Platform::Window* native = window->GetWindowHandle()) {
        m_handOverListener = std::make_unique<Platform::HandOverListener>(*native, [this] { return IsEnding(); });
    }
    RestoreWindowPlacement();
    return result;
}

void LApplicationBaseCore::RestoreWindowPlacement()
{
    if (!m_mainWindow)
        return;
    std::vector<uint8_t> record;
    if (Failed(ReadProfileBinary(GetMainWindowClassName(), String(u"WP"), record)))
        return;
    WindowPlacement placement;
    if (!WindowPlacement::Decode(record.data(), record.size(), placement))
        return;
    // A window that closed minimised opens restored.
    if (placement.showState == OSWindow::ShowMinimized || placement.showState == OSWindow::ShowMinimize ||
        placement.showState == OSWindow::ShowMinNoActive)
        placement.showState = OSWindow::ShowNormal;
    const WindowPlacement::Record restored = placement.Encode();
    (void)m_mainWindow->ApplyPlacement(restored.data(), restored.size());
}

bool LApplicationBaseCore::RunSequence()
{
    if (LRootWindow* first = GetRootWindow(0))
        first->Redraw();
    OnBeforeMainLoop();
    (void)ProcessNotifications(true);
    try {
        MainLoop();
    } catch (const std::exception&) {
        m_startupErrorShown = true;
        // The box runs the loop: a later start must not hand its command line to a program that ends.
        StopTakingLaterStarts();
        String text;
        String caption;
        GetStartupErrorTexts(GetFrameworkStringTable().Get(), text, caption);
        (void)MessageBox(text, caption, Platform::MessageBoxIconError);
        (void)GetNotificationCenter()->Post(AppExitRequestName, nullptr);
    }
    // However the loop ended, the program is on its way out.
    m_handOverListener.reset();
    return ProcessNotifications(true);
}

void LApplicationBaseCore::MainLoop()
{
    Platform::LoopClient client;
    client.idle = [this](int32_t idleCount) { return OnIdle(idleCount); };
    client.ticking = [] { return LNotificationQueue::NeedsIdleTicks(); };
    client.idleDue = [this] { return LNotificationQueue::GetIdleDueMs(GetMilliseconds()); };
    // Queued, the request keeps later starts away at once (IsEnding), not when it is handled: a later
    // start that came between would be told its command line was taken by a program that is ending.
    client.exitRequested = [this] { (void)GetNotificationCenter()->Post(AppExitRequestName, nullptr); };
    (void)Platform::RunEventLoop(client);
}

bool LApplicationBaseCore::OnIdle(int32_t idleCount)
{
    if (IsExiting())
        return false;
    return OSWindow::KickIdle(idleCount);
}

void LApplicationBaseCore::Receive(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification)
{
    if (notification && notification->GetID() && std::u16string_view(notification->GetID()) == AppExitRequestName) {
        // Whatever CanExit asks the user, and until the exit has run, no later start's command line goes
        // to a program that may end.
        const Platform::ScopedValue deciding(m_exitDeciding, true);
        if (!CanExit())
            return;
        // What the user typed into the main window's focused field is taken, as Enter takes it, before
        // the window goes; a field that refuses its text, or whose listeners fail on it, keeps nothing
        // and does not hold the exit up.
        LRootWindow* main = m_mainWindow && !IsExiting() ? GetRootWindow(0) : nullptr;
        if (const RCPtr<LControl> focus = main ? main->GetFocusControl() : RCPtr<LControl>()) {
            try {
                (void)focus->CanLoseFocus();
            } catch (const std::exception&) {
            }
        }
        LFrameworkApp::Receive(sender, notification);
        return;
    }
    LFrameworkApp::Receive(sender, notification);
}

void LApplicationBaseCore::OnExitRequested()
{
    // A second request while the first is under way would leave a quit for nobody.
    if (m_quitPosted)
        return;
    m_quitPosted = true;
    // A start from now on would hand its command line to a program that is ending: it runs on its own.
    m_handOverListener.reset();
    if (m_mainWindow)
        if (Platform::Window* window = m_mainWindow->GetWindowHandle())
            window->PostClose();
    Platform::PostQuit(0);
}

void LApplicationBaseCore::StopTakingLaterStarts()
{
    m_handOverListener.reset();
}

bool LApplicationBaseCore::IsEnding()
{
    if (m_exitDeciding || IsExiting())
        return true;
    // An exit posted (the close box, the menu, the system's request) but not yet received.
    const RCPtr<LNotificationCenter> center = GetNotificationCenter();
    if (center && center->IsQueued(AppExitRequestName))
        return true;
    // A quit, the system's request to end or a click on the close box, still in the loop's queue.
    const Platform::Window* window = m_mainWindow ? m_mainWindow->GetWindowHandle() : nullptr;
    return Platform::EndRequestWaiting(window ? window->GetId() : 0);
}

VQRESULT LApplicationBaseCore::Shutdown()
{
    m_handOverListener.reset();
    return LFrameworkApp::Shutdown();
}

int32_t LApplicationBaseCore::RemoveRootWindow(const LRootWindow* window)
{
    const int32_t index = LFrameworkApp::RemoveRootWindow(window);
    if (index == 0 && m_mainWindow) {
        // No later start may find a window that is going.
        m_handOverListener.reset();
        m_mainWindow = nullptr;
    }
    return index;
}

void LApplicationBaseCore::GetStartupErrorTexts(const LStringTable* frameworkStrings, String& text, String& caption)
{
    text = GetFrameworkText(frameworkStrings, u"STARTUP_ERROR", StartupErrorText);
    caption = GetFrameworkText(frameworkStrings, u"STARTUP_ERROR_CAPTION", StartupErrorCaption);
}

LApplicationBaseCore::String LApplicationBaseCore::GetFrameworkText(const LStringTable* frameworkStrings,
                                                                    std::u16string_view id, const char16_t* builtIn)
{
    String found;
    if (frameworkStrings && frameworkStrings->GetString(id, found))
        return found;
    return String(builtIn);
}

// Free functions over the instance ---------------------------------------------------------------

int32_t ShowMessageBox(const StringT<char16_t, char>& caption, const StringT<char16_t, char>& text, uint32_t style)
{
    LFrameworkApp* app = LFrameworkApp::GetInstance();
    return app ? app->MessageBox(text, caption, style) : 0;
}

uintptr_t GetCursorHandle(const char16_t* id)
{
    LFrameworkApp* app = LFrameworkApp::GetInstance();
    return app ? app->GetCursor(id) : 0;
}

} // namespace VQ
