// The application object as the components below the shell see it, for tests: an "application"
// centre of its own, an engine slot, a record of the message boxes shown, a string table, a
// settings store, a measurement renderer and a clock the test sets, installed for the fake's lifetime.
#pragma once

#include "vqframework/control/Clipboard.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/WindowOSServices.h"
#include "vqframework/graphics/Font.h"
#include "vqframework/graphics/MeasurementRenderer.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/system/LIniFileManager.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace VQ::test {

class FakeApplicationServices : public IApplicationServices {
public:
    FakeApplicationServices() : center(LNotificationCenter::Create(u"application")) { SetApplicationServices(this); }
    FakeApplicationServices(const FakeApplicationServices&) = delete;
    FakeApplicationServices& operator=(const FakeApplicationServices&) = delete;
    ~FakeApplicationServices() { SetApplicationServices(nullptr); }

    RCPtr<LNotificationCenter> GetNotificationCenter() override { return center; }
    RCPtr<LRefCountedObject> GetRootModuleEngine() override { return engine; }
    RCPtr<LRefCountedObject> GetMidiManager() override { return midiManager; }
    int32_t ShowMessageBox(const StringT<char16_t, char>& caption, const StringT<char16_t, char>& text,
                           uint32_t style) override
    {
        std::string captionText, bodyText;
        caption.ToUTF8(captionText);
        text.ToUTF8(bodyText);
        messageBoxes.push_back({captionText, bodyText, style});
        return 1;
    }

    StringT<char16_t, char> GetLocalizedString(const char16_t* id) override
    {
        const auto found = strings.find(id);
        return found == strings.end() ? StringT<char16_t, char>() : StringT<char16_t, char>(found->second.c_str());
    }
    RCPtr<LIniFileManager> GetSettingsStore() override { return settingsStore; }
    int32_t GetSettingsFileHandle(int32_t kind) override { return kind == SettingsFileUser ? settingsFileHandle : 0; }
    // None: the clipboard lives in the control library, which not every test links; a test that
    // needs one overrides this.
    RCPtr<LClipboard> GetClipboard() override { return nullptr; }
    RCPtr<LMeasurementRenderer> GetMeasurementRenderer() override { return measurementRenderer; }
    uint32_t GetTimeMs() override { return timeMs; }
    double GetTimeSeconds() override { return timeSeconds; }
    LControlFactory* GetControlFactory() override { return controlFactory; }
    RCPtr<LFont> GetDefaultFont() override { return defaultFont; }
    RectT<int32_t> GetWorkArea() override
    {
        ++(workAreaHolds > 0 ? heldWorkAreaReads : workAreaReads);
        return workArea;
    }
    void HoldWorkArea(bool hold) override { workAreaHolds += hold ? 1 : -1; }
    bool WaitWithWindowsPainting(const std::function<bool()>& finished, uint32_t limitMs) override
    {
        return waitWithWindowsPainting ? waitWithWindowsPainting(finished, limitMs) : false;
    }
    void WakeWindowsWait() override
    {
        if (wakeWindowsWait)
            wakeWindowsWait();
    }
    LRootWindow* GetActiveRootWindow() override { return activeRootWindow; }
    LRootWindow* GetRootWindow(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < rootWindows.size() ? rootWindows[index] : nullptr;
    }
    int32_t IndexOfRootWindow(const LRootWindow* window) override
    {
        for (size_t i = rootWindows.size(); i-- > 0;)
            if (rootWindows[i] == window)
                return static_cast<int32_t>(i);
        return -1;
    }
    int32_t GetRootWindowCount() override { return static_cast<int32_t>(rootWindows.size()); }
    PointT<int32_t> GetScreenCursorPos() override
    {
        ++screenCursorReads;
        return screenCursorPos;
    }
    VQRESULT GetKeyState(uint32_t virtualKey, bool& pressed, bool& toggled) override
    {
        pressed = keysDown.count(virtualKey) != 0;
        toggled = false;
        return S_OK;
    }
    uint32_t GetMouseButtons() override { return mouseButtons; }
    uintptr_t GetCursorHandle(const char16_t* id) override
    {
        const auto found = cursors.find(id ? id : u"");
        return found == cursors.end() ? 0 : found->second;
    }
    // The one the test's function gives; none without one (the manager lives in the control library,
    // which not every test links, so the fake holds none itself).
    RCPtr<LGlobalHotKeyManager> GetHotKeyManager() override
    {
        if (hotKeyManager)
            return hotKeyManager();
        return nullptr;
    }

    // Root windows, idle processing and the platform windows' hand-overs ------------------------------

    void AddRootWindow(const RCPtr<LRootWindow>& window) override
    {
        if (window && IndexOfRootWindow(window.Get()) < 0)
            rootWindows.push_back(window.Get());
    }
    int32_t RemoveRootWindow(const LRootWindow* window) override
    {
        const int32_t index = IndexOfRootWindow(window);
        if (index >= 0)
            rootWindows.erase(rootWindows.begin() + index);
        return index;
    }
    // The "application" centre alone, unless the test gives the pass (root windows need the control
    // library, which not every test links).
    bool ProcessNotifications(bool sendIdle) override
    {
        idlePasses.push_back(sendIdle);
        if (processNotifications)
            return processNotifications(sendIdle);
        return center && center->ProcessNotifications(sendIdle);
    }
    StringT<char16_t, char> GetMainWindowClassName() override { return mainWindowClassName; }
    VQRESULT WriteProfileBinary(const StringT<char16_t, char>& section, const StringT<char16_t, char>& entry,
                                const uint8_t* data, uint32_t size) override
    {
        profileWrites.push_back({section, entry, std::vector<uint8_t>(data, data + size)});
        return S_OK;
    }
    int32_t ReceiveCommandLine(const StringT<char16_t, char>& commandLine) override
    {
        commandLines.push_back(commandLine);
        return 0;
    }
    // The window openModalRootWindow made for the control runs its platform window's modal loop
    // (FakeWindowOSServices runs its modalStep until EndModal); closeModalRootWindow then takes it
    // down, however the loop ended. E_FAIL when no window was made.
    int32_t RunModalRootWindow(const RCPtr<LControl>& control, bool withSystemMenu) override
    {
        modalRuns.push_back(withSystemMenu);
        IWindowOSServices* window = openModalRootWindow ? openModalRootWindow(control) : nullptr;
        if (!window)
            return E_FAIL;
        struct Close {
            FakeApplicationServices& app;
            IWindowOSServices* window;
            ~Close()
            {
                if (app.closeModalRootWindow)
                    app.closeModalRootWindow(window);
            }
        } close{*this, window};
        return window->RunModalLoop();
    }

    // Made by the function the test gives (the control core is not linked by every test); empty
    // without one.
    RCPtr<LControl> CreateTopLevelControl(const StringT<char16_t, char>& name) override
    {
        createdTopLevelControls.push_back(name);
        return createTopLevelControl ? createTopLevelControl(name) : RCPtr<LControl>();
    }

    struct ProfileWrite {
        StringT<char16_t, char> section;
        StringT<char16_t, char> entry;
        std::vector<uint8_t> bytes;
    };

    struct MessageBox {
        std::string caption;
        std::string text;
        uint32_t style;
    };

    RCPtr<LNotificationCenter> center;
    RCPtr<LRefCountedObject> engine;
    RCPtr<LRefCountedObject> midiManager;
    std::function<RCPtr<LGlobalHotKeyManager>()> hotKeyManager;
    std::vector<MessageBox> messageBoxes;
    std::map<std::u16string, std::u16string> strings;
    RCPtr<LIniFileManager> settingsStore;
    int32_t settingsFileHandle = 0;
    RCPtr<LMeasurementRenderer> measurementRenderer;
    uint32_t timeMs = 0;
    double timeSeconds = 0;
    // Not held: the test keeps the factory and the root windows alive while they are installed.
    LControlFactory* controlFactory = nullptr;
    RCPtr<LFont> defaultFont;
    RectT<int32_t> workArea{0, 0, 1920, 1080};
    // The HoldWorkArea nesting, and the GetWorkArea calls made outside and inside a hold.
    int32_t workAreaHolds = 0;
    int32_t workAreaReads = 0;
    int32_t heldWorkAreaReads = 0;
    LRootWindow* activeRootWindow = nullptr;
    std::vector<LRootWindow*> rootWindows;
    PointT<int32_t> screenCursorPos;
    // Each asks the display where the pointer is.
    int32_t screenCursorReads = 0;
    std::map<std::u16string, uintptr_t> cursors;
    // Virtual keys GetKeyState reports as held.
    std::set<uint32_t> keysDown;
    uint32_t mouseButtons = 0;
    // The sendIdle argument of every idle pass, in order.
    std::vector<bool> idlePasses;
    std::function<bool(bool sendIdle)> processNotifications;
    StringT<char16_t, char> mainWindowClassName{u"RKT4EditorMainWindowClass"};
    std::vector<ProfileWrite> profileWrites;
    std::vector<StringT<char16_t, char>> commandLines;
    // The withSystemMenu argument of every RunModalRootWindow, in order.
    std::vector<bool> modalRuns;
    // Makes the modal root window of a control, installs the control in it and gives its platform
    // window; null when none can be made. The window stays until closeModalRootWindow. Functions, as
    // root windows live in the control core, which not every test links.
    std::function<IWindowOSServices*(const RCPtr<LControl>& control)> openModalRootWindow;
    std::function<void(IWindowOSServices* window)> closeModalRootWindow;
    // The name of every CreateTopLevelControl request, in order, and what answers it.
    std::vector<StringT<char16_t, char>> createdTopLevelControls;
    std::function<RCPtr<LControl>(const StringT<char16_t, char>& name)> createTopLevelControl;
    // Stands in for the windows' loop while a wait of the UI thread keeps them painting; unset, there
    // are no windows and the wait blocks.
    std::function<bool(const std::function<bool()>& finished, uint32_t limitMs)> waitWithWindowsPainting;
    // Called on the thread that wakes, which is not the test's.
    std::function<void()> wakeWindowsWait;
};

} // namespace VQ::test
