// The application object's services over the system: folders, the settings files, clocks, cursors,
// key state, message boxes, the work area, the profile and the root windows of dialogs. The program's
// application class derives from LApplicationBase over itself and adds the main window and its loop.
#pragma once

#include "platform/images/PngDecoder.h"
#include "vqframework/application/FrameworkApp.h"
#include "vqframework/control/OSWindow.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace VQ::Platform {
class HandOverListener;
}

namespace VQ {

class LControlDescriptor;

class LApplicationBaseCore : public LFrameworkApp {
public:
    // Path ids of GetFolder.
    static constexpr int32_t FolderProgram = 0;
    static constexpr int32_t FolderResources = 1;
    static constexpr int32_t FolderCommonData = 2;
    static constexpr int32_t FolderUserData = 3;
    static constexpr int32_t FolderDocuments = 4;
    static constexpr int32_t FolderPresets = 5;
    static constexpr int32_t FolderExport = 6;
    // Ids of OpenSettingsFile besides SettingsFileUser.
    static constexpr int32_t SettingsFileShared = 0;

    // The framework's start (RunApplicationStartup), the exit request and its Alt+F4 key. 0, or E_FAIL.
    virtual VQRESULT Initialize();
    // The main window of the root control's descriptor: the company name as its title, the layout's
    // position and size as its client area, fixed in size when the layout says so, a renderer of the
    // type, the hand-over listener of later starts, and the placement it had when it last closed.
    // E_FAIL when the window or its renderer cannot be made; throws a runtime error when the skin has
    // no descriptor of the root control's name.
    virtual VQRESULT CreateMainWindow(int32_t rendererType);
    // Applies the main window's stored placement (a record of another size is ignored); a minimised
    // one starts restored. Without one the window stays where CreateMainWindow put it.
    void RestoreWindowPlacement();
    // Paints the main window, delivers what start-up queued, runs the loop and delivers what its last
    // events queued; the final pass's result. An exception out of the loop shows the start-up error
    // and asks for the exit.
    virtual bool RunSequence();
    // The loop ended by an exception, which showed the start-up error.
    bool HasShownStartupError() const { return m_startupErrorShown; }
    virtual void OnBeforeMainLoop() {}
    // The event loop until the exit request's quit arrives. The system's request to end the program
    // posts the exit request, and from then on the main window takes no later start's command line.
    virtual void MainLoop();
    // One idle pass of the loop: none once the exit has begun, "NID_IDLE" only on the first pass of
    // an idle period, and at most three passes per period. True asks for another pass.
    bool OnIdle(int32_t idleCount);
    virtual bool CanExit() { return true; }
    // The user-interface language the entry chose, which GetLanguage answers from then on; until
    // then it answers the user's language.
    void SetLanguage(int32_t language) { m_language = language; }
    // Releases the factory, the hot keys and the clipboard, and stops listening for later starts.
    VQRESULT Shutdown() override;

    // The start-up error's text and caption: the framework table's "STARTUP_ERROR" and
    // "STARTUP_ERROR_CAPTION" where it has them, else the built-in English ones.
    static void GetStartupErrorTexts(const LStringTable* frameworkStrings, String& text, String& caption);
    // The framework table's text of the id where it has one, else the built-in one.
    static String GetFrameworkText(const LStringTable* frameworkStrings, std::u16string_view id, const char16_t* builtIn);
    // Start-up or the loop failed: the program is on its way out, and no later start finds its main
    // window from now on (its box of the failure may run the loop for a while).
    void StopTakingLaterStarts();
    int32_t OnPowerBroadcast(uintptr_t, intptr_t) { return 1; }

    // The main window once the application class made it; null before. Message boxes are owned by
    // the application's windows only while it exists.
    OSWindow* GetMainWindow() const { return m_mainWindow; }
    void SetMainWindow(OSWindow* window) { m_mainWindow = window; }

    // The window a message box belongs to: with a main window, the active root window's, else the
    // first's; none without a main window.
    Platform::Window* GetMessageBoxOwner();

    // A new root window for the control, placed where the control lies relative to the owner (modal)
    // or the active window, kept within the work area; modal windows belong to the owner's window and
    // never resize. The index in the root-window list, or E_FAIL.
    int32_t CreateRootWindow(const RCPtr<LControl>& control, bool modeless, bool withSystemMenu,
                             bool withMinimizeBox, bool withMaximizeBox);
    // A modeless root window for the control: its index, or E_FAIL.
    int32_t OpenRootWindow(const RCPtr<LControl>& control, bool withSystemMenu, bool withMinimizeBox,
                           bool withMaximizeBox);
    // The top-level control of that name in the current skin, outside any window; empty when the
    // skin has none.
    RCPtr<LControl> CreateTopLevelControl(const String& name) override;

    // The program's icon, decoded from its embedded image on the first call; empty when the program
    // embeds none (its windows then keep the system's icon).
    const Platform::DecodedImage& GetIcon();
    // Gives the window the program's icon, when there is one.
    void SetWindowIcon(OSWindow& window);

    int32_t ShowCursor(bool show);
    VQRESULT SetCursorPos(int32_t x, int32_t y);
    virtual int32_t GetRendererType() { return 1; }

    // The profile's bytes under an entry of a section (the main window's placement); E_FAIL when the
    // profile, section or entry is missing.
    VQRESULT ReadProfileBinary(const String& section, const String& entry, std::vector<uint8_t>& bytes);

    // The cursor id whose shape stands for the id: the id itself when it has a shape, empty for the ids
    // that show no cursor of their own (controls then show the arrow), the arrow for any other text.
    static std::u16string_view GetCursorShapeId(const char16_t* id);

    // Whether a window for a control of this descriptor lets the user resize it: not when its
    // minimum size is set and equals its maximum, nor when all its limits name controls.
    static bool IsResizable(const LControlDescriptor& descriptor);

    // LFrameworkApp -----------------------------------------------------------------------------------

    String GetCompanyName() override;
    String GetProductName() override;
    String GetProductVersion() override;
    String GetSettingsVersion() override { return String(u"1_0_0"); }
    String GetApplicationName() override;
    String GetRootControlName() override { return String(u"mainControl"); }
    uintptr_t GetCursor(const char16_t* id) override;
    int32_t GetLanguage() override;
    VQRESULT GetUIFontDescription(String& name, float& size, int32_t& style) override;
    String GetFolder(int32_t pathId) override;
    double GetSecondsSinceStart() override;
    uint32_t GetMilliseconds() override;
    VQRESULT GetSystemTime(Platform::SystemTime& time) override;
    int32_t MessageBox(const String& text, const String& caption, uint32_t style) override;
    RCPtr<LIniFileManager> GetIniFileManager() override { return m_settingsManager; }
    int32_t OpenSettingsFile(int32_t id) override;

    // IApplicationServices ---------------------------------------------------------------------------

    RectT<int32_t> GetWorkArea() override;
    void HoldWorkArea(bool hold) override;
    bool WaitWithWindowsPainting(const std::function<bool()>& finished, uint32_t limitMs) override;
    void WakeWindowsWait() override;
    VQRESULT GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled) override;
    VQRESULT WriteProfileBinary(const String& section, const String& entry, const uint8_t* data,
                                uint32_t size) override;
    int32_t RunModalRootWindow(const RCPtr<LControl>& control, bool withSystemMenu) override;
    // The main window's root window leaving ends the main window and its hand-over listener.
    int32_t RemoveRootWindow(const LRootWindow* window) override;

    // LNotificationClient ----------------------------------------------------------------------------

    // An exit request that CanExit refuses is dropped, and the main window takes later starts' command
    // lines again; none while CanExit decides. An accepted one first has the main window's focused
    // control take what the user typed into it.
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;

protected:
    // Loads the settings library and starts the seconds clock.
    LApplicationBaseCore(const RCPtr<LControlFactory>& controlFactory, const RCPtr<LStringTable>& frameworkStringTable,
                         const std::string& commandLine);
    ~LApplicationBaseCore() override;

    // Replaces the millisecond clock (tests step it across its wrap); the seconds clock counts on
    // from the new clock's present value.
    void SetMillisecondClock(std::function<uint32_t()> clock);

    // Closes the main window and ends the loop, once.
    void OnExitRequested() override;

private:
    // The profile's name is fixed rather than the executable's, so that renaming the program keeps
    // the window where the user left it.
    static constexpr const char* ProfileName = "RKT4Editor";
    // The profile's file: "<user config>/<company>/RKT4Editor.ini"; empty without a config folder.
    std::string GetProfilePath();
    // The base folder with the company and product folders under it, each created.
    String AppendCompanyFolders(const std::string& base);
    // UI thread. The program is on its way out, or deciding whether to go, or asked to go and the loop
    // has yet to hear of it: the main window takes no later start's command line.
    bool IsEnding();

    OSWindow* m_mainWindow = nullptr;
    int32_t m_language = 0;
    // UI thread only, like the layouts that ask for the work area.
    int32_t m_workAreaHolds = 0;
    bool m_workAreaHeld = false;
    RectT<int32_t> m_heldWorkArea;
    Platform::DecodedImage m_icon;
    bool m_iconLoaded = false;
    // Later starts hand their command line to the main window until an exit is asked for.
    std::unique_ptr<Platform::HandOverListener> m_handOverListener;
    bool m_quitPosted = false;
    // While an exit request is handled, from CanExit on.
    bool m_exitDeciding = false;
    bool m_startupErrorShown = false;
    // Guards the clock, the start point and the seconds: any thread may read the clocks.
    std::mutex m_clockLock;
    std::function<uint32_t()> m_clock;
    uint32_t m_startMilliseconds = 0;
    double m_secondsSinceStart = 0;
    RCPtr<LIniFileManager> m_settingsManager;
    int32_t m_appSettingsHandle = 0;
    int32_t m_userSettingsHandle = 0;
};

// The services base over the program's application class, which reaches its own instance through it.
template <class TApp> class LApplicationBase : public LApplicationBaseCore {
public:
    // The application object as the program's class; null while there is none of that class.
    static TApp* GetApplication() { return dynamic_cast<TApp*>(LFrameworkApp::GetInstance()); }

protected:
    using LApplicationBaseCore::LApplicationBaseCore;
};

// The application's message box, the caption first as the services' and the platform's boxes take
// it; 0 without an application.
int32_t ShowMessageBox(const StringT<char16_t, char>& caption, const StringT<char16_t, char>& text, uint32_t style);
// The application's cursor of the id; 0 without an application.
uintptr_t GetCursorHandle(const char16_t* id);

} // namespace VQ
