// The application object as the framework knows it: the control factory, the root windows, the
// string tables, the global hot keys, the clipboard and the UI font; it starts the framework, drains
// the notification queues at idle, switches skins and begins the exit. The services that need the
// system come from LApplicationBase, the program's own answers from its application class.
#pragma once

#include "platform/time/Clock.h"
#include "vqframework/control/Clipboard.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/StringTable.h"
#include "vqframework/graphics/Font.h"
#include "vqframework/notification/NotificationClient.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/system/LIniFileManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VQ {

class LControl;

class LFrameworkApp : public LNotificationClient, public IApplicationServices {
public:
    using String = StringT<char16_t, char>;

    // The application object alive now; null before its construction and after its destruction.
    static LFrameworkApp* GetInstance();
    // The "application" centre of the process-wide centre manager, made on first use.
    static RCPtr<LNotificationCenter> GetApplicationCenter();

    // The framework part of Initialize: pooling, the framework's control classes, the global hot
    // keys, the clipboard and the saved skin. 0, or E_FAIL for anything that failed (the later steps
    // are then skipped).
    VQRESULT RunApplicationStartup();
    // The skin index saved in the user's settings, kept within the factory's skins; 0 without settings.
    virtual int32_t GetSavedSkinIndex();
    // Selects the skin, takes its UI font and rebuilds every root window from it, then saves the
    // index. Throws a failed result when the system gives no UI font. E_INVALIDARG for an index the
    // factory has no skin for. Asked while a switch runs (from a notification its busy cursor
    // drains), the switch is put off until the running one has finished; the last request wins.
    virtual VQRESULT SetSkin(int32_t index);

    bool IsExiting() const { return m_isExiting; }
    const RCPtr<LControlFactory>& GetFactory() const { return m_controlFactory; }
    const std::string& GetCommandLine() const { return m_commandLine; }
    const RCPtr<LStringTable>& GetFrameworkStringTable() const { return m_frameworkStringTable; }
    const RCPtr<LStringTable>& GetApplicationStringTable() const { return m_applicationStringTable; }

    // The point of the pointer in screen pixels.
    PointT<int32_t> GetMousePosition();
    // The application keeps no status bar: always empty, and the status text calls fail.
    RCPtr<LControl> GetStatusBar() const { return nullptr; }
    VQRESULT SetStatusText(const String& text, bool immediate);
    VQRESULT RefreshStatusText(bool immediate);

    // Releases the factory, the hot keys and the clipboard, and drops this object's registrations
    // (which hold it). 0.
    virtual VQRESULT Shutdown();

    // Command-line hooks of the application class; each returns 0 here.
    virtual int32_t PreprocessCommandLine(const String& commandLine);
    virtual int32_t ProcessCommandLine(const String& commandLine);
    virtual int32_t ProcessRemoteCommandLine(const String& commandLine);

    // Services the application class answers --------------------------------------------------------

    virtual String GetCompanyName() = 0;
    virtual String GetProductName() = 0;
    virtual String GetProductVersion() = 0;
    virtual String GetSettingsVersion() = 0;
    virtual String GetApplicationName() = 0;
    virtual String GetRootControlName() = 0;
    // The cursor of an id; 0 for the ids that have no cursor.
    virtual uintptr_t GetCursor(const char16_t* id) = 0;
    virtual int32_t GetLanguage() = 0;
    // name: family; size: points; style: 1 bold, 2 italic, 4 underline, 8 strike-out. E_FAIL, with
    // an empty name and zeros, when the system names none.
    virtual VQRESULT GetUIFontDescription(String& name, float& size, int32_t& style) = 0;
    virtual String GetFolder(int32_t pathId) = 0;
    virtual double GetSecondsSinceStart() = 0;
    virtual uint32_t GetMilliseconds() = 0;
    virtual VQRESULT GetSystemTime(Platform::SystemTime& time) = 0;
    virtual int32_t MessageBox(const String& text, const String& caption, uint32_t style) = 0;
    virtual RCPtr<LIniFileManager> GetIniFileManager() = 0;
    RCPtr<LIniFileManager> GetSettings() { return GetIniFileManager(); }
    // The store's handle of a settings file (1 "UserSettings.ini", 0 the shared one); 0 when it
    // cannot be opened.
    virtual int32_t OpenSettingsFile(int32_t id) = 0;

    // LNotificationClient ----------------------------------------------------------------------------

    // "NID_APP_EXIT_REQ": the exit begins; other notifications are ignored.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;

    // IApplicationServices ---------------------------------------------------------------------------

    RCPtr<LNotificationCenter> GetNotificationCenter() override { return GetApplicationCenter(); }
    RCPtr<LRefCountedObject> GetRootModuleEngine() override { return nullptr; }
    RCPtr<LRefCountedObject> GetMidiManager() override { return nullptr; }
    int32_t ShowMessageBox(const String& caption, const String& text, uint32_t style) override
    {
        return MessageBox(text, caption, style);
    }
    String GetLocalizedString(const char16_t* id) override;
    RCPtr<LIniFileManager> GetSettingsStore() override { return GetIniFileManager(); }
    int32_t GetSettingsFileHandle(int32_t kind) override { return OpenSettingsFile(kind); }
    RCPtr<LClipboard> GetClipboard() override { return m_clipboard; }
    RCPtr<LMeasurementRenderer> GetMeasurementRenderer() override;
    uint32_t GetTimeMs() override { return GetMilliseconds(); }
    double GetTimeSeconds() override { return GetSecondsSinceStart(); }
    LControlFactory* GetControlFactory() override { return m_controlFactory.Get(); }
    RCPtr<LFont> GetDefaultFont() override { return m_uiFont; }
    LRootWindow* GetActiveRootWindow() override;
    LRootWindow* GetRootWindow(int32_t index) override;
    int32_t IndexOfRootWindow(const LRootWindow* window) override;
    int32_t GetRootWindowCount() override { return int32_t(m_rootWindows.size()); }
    PointT<int32_t> GetScreenCursorPos() override { return GetMousePosition(); }
    uint32_t GetMouseButtons() override;
    uintptr_t GetCursorHandle(const char16_t* id) override { return GetCursor(id); }
    RCPtr<LGlobalHotKeyManager> GetHotKeyManager() override { return m_hotKeyManager; }
    void AddRootWindow(const RCPtr<LRootWindow>& window) override;
    int32_t RemoveRootWindow(const LRootWindow* window) override;
    bool ProcessNotifications(bool sendIdle) override;
    StringT<char16_t, char> GetMainWindowClassName() override { return m_mainWindowClassName; }
    int32_t ReceiveCommandLine(const String& commandLine) override { return ProcessRemoteCommandLine(commandLine); }

protected:
    // Installs the object as the application for its lifetime.
    LFrameworkApp(const RCPtr<LControlFactory>& controlFactory, const RCPtr<LStringTable>& frameworkStringTable,
                  const std::string& commandLine);
    // Releases the process-wide centre manager and uninstalls the object, if LApplicationBaseCore
    // has not: a derived class has released what other threads call through it by now.
    ~LFrameworkApp() override;

    // The part of the exit request that ends the running loop; the root windows are closing already.
    virtual void OnExitRequested() {}

    void SetMainWindowClassName(const String& name) { m_mainWindowClassName = name; }

private:
    // The wait cursor on the active (else the first) root window while the object lives.
    class BusyCursor;

    // One switch of SetSkin: the skin, its UI font, every root window rebuilt, the index saved.
    void SwitchSkin(int32_t index);
    bool IsSkinIndex(int32_t index) const;

    RCPtr<LControlFactory> m_controlFactory;
    std::string m_commandLine;
    // The main window's root window first; held until their platform windows are gone.
    std::vector<RCPtr<LRootWindow>> m_rootWindows;
    RCPtr<LStringTable> m_frameworkStringTable;
    RCPtr<LStringTable> m_applicationStringTable;
    bool m_isExiting = false;
    RCPtr<LFont> m_uiFont;
    RCPtr<LGlobalHotKeyManager> m_hotKeyManager;
    RCPtr<LClipboard> m_clipboard;
    String m_mainWindowClassName;
    bool m_isSwitchingSkin = false;
    // The skin asked for while a switch ran; -1 for none.
    int32_t m_deferredSkinIndex = -1;
};

} // namespace VQ
