// A top-level window of the desktop in the framework's own terms: geometry in client pixels and screen
// coordinates, visibility, focus, an enabled flag, a pending update rectangle any thread may add to,
// and input delivered to one handler as the framework's windows expect it. Everything except
// Invalidate and the cached geometry runs on the UI thread.
#pragma once

#include "platform/drawing/PresentTarget.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

struct SDL_Window;

namespace VQ::Platform {

struct WindowRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const WindowRect&) const = default;
};

// The system key states at the time of an input event: which modifier keys and mouse buttons are held.
struct InputState {
    static constexpr uint32_t LeftShift = 0x01;
    static constexpr uint32_t RightShift = 0x02;
    static constexpr uint32_t LeftControl = 0x04;
    static constexpr uint32_t RightControl = 0x08;
    static constexpr uint32_t LeftMenu = 0x10;
    static constexpr uint32_t RightMenu = 0x20;
    static constexpr uint32_t LeftWin = 0x40;
    static constexpr uint32_t RightWin = 0x80;

    uint32_t keys = 0;
    // 1 left, 2 middle, 4 right.
    uint32_t buttons = 0;

    // The generic and sided Shift, Control, Menu and Windows keys (virtual-key codes) and the three
    // mouse buttons; false for any other key.
    bool IsPressed(uint32_t virtualKey) const;
};

struct KeyInput {
    // A system key message: Alt held without Ctrl, or F10.
    bool system = false;
    bool down = false;
    // 0 for a key without a virtual key.
    uint32_t virtualKey = 0;
    // The high word of the key data (AltContextFlag 0x2000, PreviousStateFlag 0x4000 ...).
    uint16_t flags = 0;
    InputState state;
};

struct CharacterInput {
    // One UTF-16 unit.
    char16_t character = 0;
    uint16_t flags = 0;
    InputState state;
};

struct ButtonInput {
    // 1 left, 2 middle, 4 right.
    uint32_t button = 0;
    bool down = false;
    // The second press of a pair, sent in place of the press.
    bool doubleClick = false;
    // Client pixels.
    int32_t x = 0;
    int32_t y = 0;
    InputState state;
};

struct PointerMoveInput {
    // Client pixels; outside the client area when the pointer left the window.
    int32_t x = 0;
    int32_t y = 0;
    InputState state;
};

struct WheelInput {
    // 0 vertical, 1 horizontal.
    int32_t axis = 0;
    // Units of 120 a notch: up and right positive.
    int32_t delta = 0;
    // Client pixels.
    int32_t x = 0;
    int32_t y = 0;
    InputState state;
};

enum class SizeKind { Restored, Minimized, Maximized };

// What a window tells its owner. Handlers run on the UI thread, one event at a time; a handler may
// destroy the window (the loop looks the window up again for every event).
class IWindowEvents {
public:
    // The update rectangle (client pixels) was validated already; it may be empty.
    virtual void OnPaint(const WindowRect& update) = 0;
    // What OnPaint presented (Present) went to the window system, and its server has it (a frame drawn
    // with OpenGL was only handed to the driver); not after a paint that threw or destroyed the window.
    virtual void OnPresented() = 0;
    virtual void OnKey(const KeyInput& input) = 0;
    virtual void OnCharacter(const CharacterInput& input) = 0;
    virtual void OnButton(const ButtonInput& input) = 0;
    virtual void OnPointerMove(const PointerMoveInput& input) = 0;
    virtual void OnWheel(const WheelInput& input) = 0;
    virtual void OnFocusGained() = 0;
    virtual void OnFocusLost() = 0;
    // The window stopped taking input (a box of the program is up): a press in progress ends here, as
    // on focus loss, or it would go on acting behind the box (a repeat, a drag) until its release.
    virtual void OnDisabled() = 0;
    virtual void OnSize(SizeKind kind, int32_t width, int32_t height) = 0;
    virtual void OnMove() = 0;
    // The user asked to close the window (its close button, the window manager's close key).
    virtual void OnCloseRequest() = 0;
    // A close posted with Window::PostClose arrived.
    virtual void OnClosePosted() = 0;
    virtual void OnDisplayChange() = 0;
    // Bytes handed over by another instance of the program under a data id.
    virtual void OnCopyData(uint32_t dataId, const void* data, size_t size) = 0;

protected:
    ~IWindowEvents() = default;
};

struct WindowOptions {
    // UTF-8.
    std::string title;
    // The window system's class of the window, kept for look-ups by another instance.
    std::string className;
    // Client area in screen pixels.
    WindowRect rect{0, 0, 640, 480};
    bool visible = false;
    bool resizable = false;
    // Modal to this window (X11 window managers keep it above its owner).
    class Window* owner = nullptr;
};

// What the window manager's frame offers a window: the function and decoration words of the Motif hints
// that X11 window managers read.
struct FrameHints {
    static constexpr uint32_t ResizeFunction = 0x02;
    static constexpr uint32_t MoveFunction = 0x04;
    static constexpr uint32_t MinimizeFunction = 0x08;
    static constexpr uint32_t MaximizeFunction = 0x10;
    static constexpr uint32_t CloseFunction = 0x20;
    static constexpr uint32_t BorderDecoration = 0x02;
    static constexpr uint32_t ResizeHandleDecoration = 0x04;
    static constexpr uint32_t TitleDecoration = 0x08;
    static constexpr uint32_t MenuDecoration = 0x10;
    static constexpr uint32_t MinimizeDecoration = 0x20;
    static constexpr uint32_t MaximizeDecoration = 0x40;

    uint32_t functions = 0;
    uint32_t decorations = 0;
    bool operator==(const FrameHints&) const = default;
};

// Every window has a caption and a close box; a resizable one a sizing frame. A window without an owner
// also has a minimise box, and a maximise box when it is resizable; a dialog (with an owner) is never
// minimised or maximised apart from its owner.
FrameHints FrameHintsFor(const WindowOptions& options);

class Window final : public IPresentTarget {
public:
    static constexpr const char* MainWindowClassName = "RKT4EditorMainWindowClass";
    static constexpr const char* DefaultClassName = "VQFrameworkWindow";

    // Starts the video system when needed; null (with the reason in error) when no window can be made.
    static Window* Create(const WindowOptions& options, IWindowEvents* events, std::string* error = nullptr);
    // Destroys the native window; its pending paint and posted events are dropped.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& GetClassName() const { return m_className; }
    // The handler gets nothing more after null.
    void SetEventHandler(IWindowEvents* events) { m_events = events; }
    IWindowEvents* GetEventHandler() const { return m_events; }
    Window* GetOwner() const { return m_owner; }

    // Geometry (screen pixels) ------------------------------------------------------------------------

    // UTF-8.
    void SetTitle(const std::string& title);
    // The window's icon from rows of 0xAARRGGBB words, width words each; the window manager scales
    // it to the sizes it shows, so one large image serves them all. False when the pixels are empty
    // or the video system refuses them.
    bool SetIcon(const uint32_t* pixels, int32_t width, int32_t height);
    // The client area: its screen origin and size, as last seen on the UI thread. Any thread.
    WindowRect GetClientRect() const;
    // The client area the window had when it was last neither minimised nor maximised. Any thread.
    WindowRect GetRestoredClientRect() const;
    // Moves and sizes the client area.
    void SetClientRect(const WindowRect& rect);
    // The frame around the client area (left, top, right, bottom); zeros without a window manager.
    void GetBorders(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // Limits the user's sizing of a resizable window (client pixels).
    void SetMinimumClientSize(int32_t width, int32_t height);
    void SetMaximumClientSize(int32_t width, int32_t height);
    bool IsResizable() const;

    // Visibility, stacking, focus ------------------------------------------------------------------

    enum class ShowCommand { Hide, Show, Minimize, Maximize, Restore };
    // True when the window was visible before.
    bool Show(ShowCommand command);
    bool IsVisible() const;
    bool IsMinimized() const;
    bool IsMaximized() const;
    void Raise();
    void SetAlwaysOnTop(bool onTop);
    // Raises the window and asks for the keyboard focus.
    void SetInputFocus();
    // Brings the window to the top, restored when minimised, and then the dialog it waits on (and the
    // one that dialog waits on in turn) the same way, and last another process's box that blocks the
    // last of them (or every window); the last of them takes the keyboard focus.
    void BringForward();
    // A press in the window. Without a window manager nobody else gives the keyboard to the window the
    // user clicks, so it takes it; under one, which may start or end at any time and is asked about at
    // every press, that is the manager's to do, and this does nothing. X11 only.
    void TakeFocusOnPress();
    // The window holds the keyboard focus (it is the active window).
    bool HasInputFocus() const { return m_hasFocus; }
    // Input and close requests to a disabled window are dropped.
    // Disabling an enabled window tells its handler, which may destroy the window.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // The dialog a click on this (disabled) window raises; null for none.
    void SetModalDialog(Window* dialog) { m_modalDialog = dialog; }
    Window* GetModalDialog() const { return m_modalDialog; }

    // Painting -------------------------------------------------------------------------------------

    // Adds client pixels to the pending update and wakes the loop. Any thread.
    void Invalidate(const WindowRect& rect);
    void InvalidateAll();
    // Takes and clears the pending update; false when none was pending. UI thread.
    bool TakePendingUpdate(WindowRect& update);
    // Validates the pending update and paints now; deferred to the loop's next paint when this
    // window is painting already.
    void PaintNow();
    bool Present(const PixelView& source, int32_t x, int32_t y, int32_t width, int32_t height) override;
    // Before a large window's first paint: makes its pixel memory, and the memory its frames are drawn
    // into when given, ready on another thread while the caller goes on building what it will show, so
    // the first frame does not stop at every page the system has yet to supply. A paint waits for the
    // drawing memory, Present and the destructor for all; whoever frees the drawing memory waits first.
    void PrepareSurface(std::span<uint8_t> drawingMemory = {});
    // Waits until the memory PrepareSurface readies is ready; at once when none is being readied.
    void FinishPreparingSurface();

    // Posting --------------------------------------------------------------------------------------

    // The window gets OnClosePosted from the loop. Any thread.
    void PostClose();

    // The window of that id while it exists; null after its destruction.
    static Window* FromId(uint32_t id);
    // The window holding the keyboard focus; null when none of the process's windows does.
    static Window* GetActive();

    // Loop side: the window's identity in the video system and its focus as the events report it.
    uint32_t GetId() const { return m_id; }
    SDL_Window* GetNativeWindow() const { return m_window; }
    // The window's id on the X server, which other programs' windows are made transient for; 0 on
    // any other video driver.
    uint64_t GetSystemWindowId() const;
    // Hands the video system, through this window, the releases of the buttons it holds that the
    // pointer no longer holds: another program's window under the pointer took them (a box that took
    // the focus while a button was held). The video system would otherwise take each such button's
    // next press for part of the held one and drop it. X11 only; elsewhere it does nothing.
    void ReleaseButtonsHeldNoMore();
    void SetHasFocus(bool focus) { m_hasFocus = focus; }
    bool IsPainting() const { return m_painting; }

private:
    // The event loop's access to what it keeps about the window for its dispatch.
    friend class WindowDispatch;

    // What the event loop keeps about the window between events.
    struct DispatchState {
        // The handler was last told the window is minimised: it hears the size again when the window
        // shows.
        bool reportedMinimized = false;
    };

    Window(SDL_Window* window, const WindowOptions& options, IWindowEvents* events);
    // Takes the client area from the video system, after it moved or changed size.
    void RefreshGeometry();
    void FlushPresented();

    SDL_Window* m_window;
    uint32_t m_id;
    std::string m_className;
    IWindowEvents* m_events;
    Window* m_owner;
    Window* m_modalDialog = nullptr;
    bool m_enabled = true;
    bool m_hasFocus = false;
    bool m_painting = false;
    DispatchState m_dispatch;
    // Rectangles presented during the current paint, shown together at its end.
    std::vector<WindowRect> m_presented;
    // Touches the pages of the drawing memory given, then of the window surface; joined before anything
    // may free either or use the surface.
    std::thread m_surfacePreparer;
    // Set once the drawing memory is ready, which is all a paint needs to begin.
    std::atomic<bool> m_drawingMemoryReady{true};

    // Guards m_clientRect and m_restoredRect, which other threads read.
    mutable std::mutex m_geometryLock;
    WindowRect m_clientRect;
    WindowRect m_restoredRect;

    // Guards m_pending and m_hasPending, which any thread adds to.
    std::mutex m_pendingLock;
    WindowRect m_pending;
    bool m_hasPending = false;
};

// The pointer in screen pixels and the buttons held (1 left, 2 middle, 4 right), wherever it is.
struct PointerState {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
};
PointerState GetPointerState();

} // namespace VQ::Platform
