// What the components below the application shell need of the one application object: its
// "application" notification centre and the services it holds. The application object implements
// the interface and installs itself for its lifetime; tests install a fake.
#pragma once

#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/RefCountedObject.h"
#include "vqframework/objectbase/Result.h"
#include "vqframework/storage/RectT.h"
#include "vqframework/storage/StringT.h"

#include <cstdint>
#include <functional>

namespace VQ {

class LControl;
class LControlFactory;
class LFont;
class LGlobalHotKeyManager;
class LIniFileManager;
class LMeasurementRenderer;
class LRootWindow;

class IApplicationServices {
public:
    // The centre named "application"; empty once it is gone.
    virtual RCPtr<LNotificationCenter> GetNotificationCenter() = 0;
    // The device parameter engine the application holds; empty when it holds none.
    virtual RCPtr<LRefCountedObject> GetRootModuleEngine() = 0;
    // The program's link to its MIDI controller; empty when it holds none.
    virtual RCPtr<LRefCountedObject> GetMidiManager() = 0;
    // A message box owned by the application (style: MessageBoxStyle::IconError and its peers);
    // the answer, or 0 when none could be shown.
    virtual int32_t ShowMessageBox(const StringT<char16_t, char>& caption, const StringT<char16_t, char>& text,
                                   uint32_t style) = 0;
    // Keeps the windows repainting and following the pointer's moves while finished() is false, for
    // up to limitMs, dropping their clicks, keys and close requests (those still queued when it ends
    // too), for a wait of the UI thread that shows no box of its own. The wait sleeps until an event
    // or the limit and asks finished() after every event, so another thread that makes it true calls
    // WakeWindowsWait. True when finished() or the limit ended it; false at once where no loop can
    // run (another thread, no windows), and when a quit cut the wait short.
    virtual bool WaitWithWindowsPainting(const std::function<bool()>& finished, uint32_t limitMs)
    {
        (void)finished;
        (void)limitMs;
        return false;
    }
    // Ends the sleep of a WaitWithWindowsPainting so that it asks finished() again; any thread, and
    // harmless when no wait runs.
    virtual void WakeWindowsWait() {}
    // The text of the id in the application's string table; empty when the table has no such id.
    virtual StringT<char16_t, char> GetLocalizedString(const char16_t* id) = 0;
    // The settings store the application loaded; empty when it holds none.
    virtual RCPtr<LIniFileManager> GetSettingsStore() = 0;
    // The store's handle of a settings file (SettingsFileUser), opened on the first ask and kept; 0
    // when it cannot be opened (asked again, it tries again).
    virtual int32_t GetSettingsFileHandle(int32_t kind) = 0;
    // The application's clipboard service; empty when it holds none.
    virtual RCPtr<class LClipboard> GetClipboard() = 0;

    // The renderer fonts and text layout measure with (the first window's); empty while there is
    // no window.
    virtual RCPtr<LMeasurementRenderer> GetMeasurementRenderer() = 0;

    // The application's millisecond clock (wrapping at 2^32), which cache purges are timed by.
    virtual uint32_t GetTimeMs() = 0;
    // The application's running time in seconds, which animations step by.
    virtual double GetTimeSeconds() = 0;

    // The control factory the application created and holds; null before start-up and after
    // shutdown.
    virtual LControlFactory* GetControlFactory() = 0;
    // The font of the selected skin, which controls start from when their font does not come from
    // their parent; empty before a skin is selected.
    virtual RCPtr<LFont> GetDefaultFont() = 0;
    // The desktop work area in screen pixels.
    virtual RectT<int32_t> GetWorkArea() = 0;
    // While held (holds nest), GetWorkArea answers what it read first instead of asking the window
    // system again: a control tree built in one go lays out many times against the same desktop.
    virtual void HoldWorkArea(bool hold) { (void)hold; }
    // The root window of the active window; null when none of the application's is active. The
    // application holds its root windows until their platform windows are gone.
    virtual LRootWindow* GetActiveRootWindow() = 0;
    // The application's root windows in the order they were added, the main window first; null
    // beyond the last.
    virtual LRootWindow* GetRootWindow(int32_t index) = 0;
    // The index of the root window in that list, searching from the end; -1 when absent.
    virtual int32_t IndexOfRootWindow(const LRootWindow* window) = 0;
    virtual int32_t GetRootWindowCount() = 0;
    // The pointer position in screen pixels.
    virtual PointT<int32_t> GetScreenCursorPos() = 0;
    // The system's state of a virtual key: pressed while held, toggled for a lock key that is on.
    // Returns 0.
    virtual VQRESULT GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled) = 0;
    // The buttons held, wherever the pointer is: 1 left, 2 middle, 4 right.
    virtual uint32_t GetMouseButtons() = 0;
    // The cursor of an id such as "UI_CURSOR_ARROW", compared by text; the arrow for an unknown id, 0
    // for the ids that have no cursor of their own ("UI_CURSOR_SPLIT_H" and its peers), where a window
    // shows the arrow.
    virtual uintptr_t GetCursorHandle(const char16_t* id) = 0;
    // The application's hot-key manager; empty when it holds none.
    virtual RCPtr<LGlobalHotKeyManager> GetHotKeyManager() = 0;

    // Root windows, idle processing and the platform windows' hand-overs ------------------------------

    // Appends the root window unless it is listed already, and holds it until RemoveRootWindow.
    virtual void AddRootWindow(const RCPtr<LRootWindow>& window) = 0;
    // The index it had; negative when it was not listed.
    virtual int32_t RemoveRootWindow(const LRootWindow* window) = 0;
    // One idle pass: the notification centres, then every root window from the last to the first,
    // each sending "NID_IDLE" after its drain when sendIdle is set. The windows are walked over a
    // held copy of the list, since a window that closes during its drain leaves the list. True
    // when any of them still holds notifications.
    virtual bool ProcessNotifications(bool sendIdle) = 0;
    // The window class of the main window, which also names its section of the profile.
    virtual StringT<char16_t, char> GetMainWindowClassName() = 0;
    // Stores bytes under an entry of a section of the application's profile; 0, or E_FAIL.
    virtual VQRESULT WriteProfileBinary(const StringT<char16_t, char>& section, const StringT<char16_t, char>& entry,
                                        const uint8_t* data, uint32_t size) = 0;
    // The command line a second instance of the program handed over; returns 0.
    virtual int32_t ReceiveCommandLine(const StringT<char16_t, char>& commandLine) = 0;
    // Shows the control (a dialog) as the root control of a new modal root window owned by the active
    // window (else the first), with a close box when withSystemMenu is set, and runs that window's
    // modal loop. The result the window was closed with; E_FAIL when no window could be made.
    virtual int32_t RunModalRootWindow(const RCPtr<LControl>& control, bool withSystemMenu) = 0;
    // The top-level control of that name in the current skin, outside any window (a dialog about to
    // run); empty when the skin has none or its class is not registered.
    virtual RCPtr<LControl> CreateTopLevelControl(const StringT<char16_t, char>& name) = 0;

    // The user's settings file, "UserSettings.ini".
    static constexpr int32_t SettingsFileUser = 1;

protected:
    ~IApplicationServices() = default;
};

// The installed application; null while none is installed. Read from any thread.
IApplicationServices* GetApplicationServices();

// Null uninstalls. The caller keeps the object alive while it is installed, and uninstalls only
// after releasing what it holds (the engine's threads call through it until they have stopped).
void SetApplicationServices(IApplicationServices* services);

// The installed application's clock; the system's monotonic milliseconds while none is installed.
uint32_t GetApplicationTimeMs();
// The installed application's seconds; the system's monotonic seconds while none is installed.
double GetApplicationTimeSeconds();

} // namespace VQ
