// The host of one control tree in one platform window: it keeps the window's geometry, collects the
// areas its controls invalidate into a dirty region, and owns the notification queue of the controls
// of its window. It reaches the platform window only through IWindowOSServices.
#pragma once

#include "platform/scope/ScopedValue.h"
#include "vqframework/control/GlobalHotKeyManager.h"
#include "vqframework/control/WindowOSServices.h"
#include "vqframework/graphics/RectRegion.h"
#include "vqframework/notification/NotificationDistributor.h"
#include "vqframework/notification/NotificationQueue.h"
#include "vqframework/objectbase/Mutex.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/renderer/Renderer.h"
#include "vqframework/storage/RectT.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace VQ {

class LControl;
class LKeyParam;

class LRootWindow : public LNotificationDistributor, public LNotificationQueue {
public:
    // Kinds of MouseButton.
    static constexpr int32_t ButtonPress = 0;
    static constexpr int32_t ButtonRelease = 1;
    static constexpr int32_t ButtonDoubleClick = 2;
    // Pointer indices 0 to PointerCount - 1 keep their held buttons.
    static constexpr int32_t PointerCount = 10;

    // The queue delivers through the window itself (one cyclic reference). The services are not
    // counted: the platform window outlives the root window or clears them first.
    static RCPtr<LRootWindow> Create(const RCPtr<LRenderer>& renderer, IWindowOSServices* services);

    // Drops the clients registered with the window, forgets the services, removes the root control
    // and shuts the queue down; S_OK when only the caller's reference remains.
    VQRESULT ReleaseCyclicReferences() override;

    IWindowOSServices* GetOSServices() const { return m_services.load(std::memory_order_acquire); }
    // Waits for an invalidation another thread is passing to the services, so that the platform
    // window may go once this returns.
    void ClearOSServices();
    const RCPtr<LRenderer>& GetRenderer() const { return m_renderer; }

    // Geometry ----------------------------------------------------------------------------------------

    // The screen position of the client origin and the client size, refreshed from the platform
    // window when there is one.
    RectT<int32_t> GetScreenRect();
    PointT<int32_t> GetClientSize();
    // Moves and sizes the window so that its client area covers the screen rectangle, and redraws the
    // root control; nothing without services or when the window already covers it.
    void SetWindowRect(const RectT<int32_t>& rect);
    // Fits a client size the user proposes to the root control's size limits; each dimension stays at
    // least 1. 1 when the size changed, else 0.
    int32_t ConstrainClientSize(PointT<int32_t>& size);
    // The platform window's client area took a new size: the root control lays itself out for it.
    void OnResize(int32_t width, int32_t height);

    // Invalidation and painting -------------------------------------------------------------------

    // Adds a rectangle in client pixels, clipped to the client area, to the dirty region and asks the
    // platform window to repaint it. Callable from any thread.
    void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height);
    // Invalidates the whole client area and repaints at once.
    void Redraw();
    // The platform window moved or resized: the next TakeDirtyRegion covers the whole client area.
    void SetFullRedraw() { m_fullRedraw = true; }
    // Moves the dirty region into region, leaving it empty.
    void TakeDirtyRegion(RectRegion& region);
    // Draws the tree into the region (client pixels) with the window's renderer.
    void Paint(const RectRegion& region);
    // Draws a control and its clipped descendants, then the non-clipping ones in an unclipped pass.
    void RenderTree(const RCPtr<LControl>& control, const RectRegion& region, bool unclippedPass);

    // Root control ----------------------------------------------------------------------------------

    // The control tree the window shows; none removes it. The "GHK" keys of its string table replace
    // the hot keys of the previous tree. Returns 0.
    VQRESULT SetRootControl(const RCPtr<LControl>& control);
    // Creates the top-level control of that descriptor name through the application's factory and
    // installs it; an empty name, or a control that cannot be made, installs none. Returns 0.
    VQRESULT LoadRootControl(const StringT<char16_t, char>& name);
    const RCPtr<LControl>& GetRootControl() const { return m_rootControl; }
    // Posts the commands of the window's hot keys to the window's own queue.
    const RCPtr<LGlobalHotKeyManager>& GetHotKeyManager() const { return m_hotKeyManager; }

    // Input from the platform window (points in client pixels) -----------------------------------------

    // kind: ButtonPress, ButtonRelease or ButtonDoubleClick (sent in place of the second press);
    // button 1 left, 2 middle, 4 right; modifiers 1 Ctrl, 8 Shift, 0x40 Alt.
    void MouseButton(int32_t kind, int32_t button, uint32_t modifiers, const PointT<int32_t>& point,
                     int32_t pointerIndex);
    void MouseMove(const PointT<int32_t>& point, uint32_t modifiers, int32_t pointerIndex);
    // direction: 0 and 1 vertical, 2 and 3 horizontal.
    void MouseWheel(const PointT<int32_t>& point, uint32_t modifiers, int32_t direction);
    // Goes to the focus control; dropped without one.
    void KeyInput(const RCPtr<LKeyParam>& param);

    // The deepest control under a client point and the point in its coordinates; none when no
    // control lies there. With updateHover the control found becomes the hover control.
    virtual RCPtr<LControl> ControlAtPoint(const PointT<int32_t>& point, PointT<int32_t>& localPoint,
                                           bool updateHover);

    // Focus, hover and capture ----------------------------------------------------------------------

    void SetFocusControl(const RCPtr<LControl>& control);
    // The focus control becomes the previous focus, and no control has the focus.
    void ClearFocusControl();
    // The platform window got the keyboard focus back.
    void RestoreFocus();
    // The platform window lost the keyboard focus.
    void OnDeactivate();
    // Tab left the first or last control of the window: the focus goes round this window, or to the
    // next (with Shift the previous) root window of the application.
    void FocusNextWindow(const RCPtr<LKeyParam>& param);
    // Set for the guard's scope while Tab or Shift+Tab moves the focus, so that the control taking it
    // knows the user came by keyboard.
    Platform::ScopedValue<bool> MarkKeyboardFocusMove() { return {m_keyboardFocusMove, true}; }
    bool IsKeyboardFocusMove() const { return m_keyboardFocusMove; }
    // E_INVALIDARG for none; a previous capture control is released first.
    VQRESULT SetCaptureControl(const RCPtr<LControl>& control);
    VQRESULT ClearCaptureControl();
    // The platform window lost the system's pointer capture.
    void OnCaptureLost();
    void SetHoverControl(const RCPtr<LControl>& control);
    const RCPtr<LControl>& GetHoverControl() const { return m_hoverControl; }
    const RCPtr<LControl>& GetCaptureControl() const { return m_captureControl; }
    const RCPtr<LControl>& GetFocusControl() const { return m_focusControl; }
    const RCPtr<LControl>& GetPreviousFocusControl() const { return m_previousFocusControl; }
    const RCPtr<LControl>& GetTooltipOwner() const { return m_tooltipOwner; }

    // Queries and services -------------------------------------------------------------------------

    // The pointer in client pixels.
    PointT<int32_t> GetCursorPos();
    // The buttons held: 1 left, 2 middle, 4 right.
    uint32_t GetMouseButtons();
    // The buttons the window saw go down and not yet up for a pointer; 0 outside 0 to PointerCount - 1.
    uint32_t GetPointerButtons(int32_t pointerIndex) const
    {
        return pointerIndex >= 0 && pointerIndex < PointerCount ? m_buttonsHeld[pointerIndex] : 0;
    }
    // 1 Ctrl, 8 Shift, 0x40 Alt, from the application's key state.
    uint32_t GetKeyModifiers();
    // 0 applies the application's arrow cursor; returns the previous cursor (0 without services).
    IWindowOSServices::CursorHandle SetCursor(IWindowOSServices::CursorHandle cursor);
    // Text input starts for the control (active) or ends. Only the control it started for ends it
    // (none ends it whatever started it), so a control that never took text cannot end another's.
    void SetTextInputFocus(bool active, const RCPtr<LControl>& control, const StringT<char16_t, char>& value);
    // Ends the window with the result at the next ProcessNotifications; E_FAIL without services.
    VQRESULT Close(int32_t result);
    // Drains the window's queue ("NID_IDLE" after it when asked), then carries out a pending close.
    // True when notifications are still queued.
    bool ProcessNotifications(bool sendIdle);

protected:
    ~LRootWindow() override;

private:
    LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* services);

    RCPtr<LRenderer> m_renderer;
    // Atomic: Invalidate reads it from any thread.
    std::atomic<IWindowOSServices*> m_services;
    // Held by another thread's Invalidate while it calls the services, and by ClearOSServices.
    Mutex m_servicesLock;
    // The thread that made the window, the one that may ask the platform window for its geometry.
    const std::thread::id m_uiThread = std::this_thread::get_id();
    // Until the platform window answers. UI thread only.
    RectT<int32_t> m_windowRect{0, 0, 1024, 768};
    RCPtr<LControl> m_rootControl;
    RectRegion m_dirtyRegion;
    // The client size Invalidate clips to off the UI thread; refreshed on the UI thread.
    PointT<int32_t> m_clipSize{1024, 768};
    // Guards m_dirtyRegion and m_clipSize, the things other threads reach.
    Mutex m_regionLock;
    bool m_fullRedraw = false;
    // Buttons (1 left, 2 middle, 4 right) whose press came as a double click, until their release.
    uint32_t m_doubleClickButtons = 0;
    // Holds the queue's posting receiver, which lets go of the queue at shutdown.
    RCPtr<LGlobalHotKeyManager> m_hotKeyManager;
    RCPtr<LControl> m_focusControl;
    RCPtr<LControl> m_previousFocusControl;
    bool m_keyboardFocusMove = false;
    // The control text input is on for; compared, never followed.
    const LControl* m_textInputControl = nullptr;
    RCPtr<LControl> m_hoverControl;
    RCPtr<LControl> m_tooltipOwner;
    RCPtr<LControl> m_captureControl;
    // Holds the loop's tick while set.
    bool m_closePending = false;
    int32_t m_closeResult = 0;
    uint32_t m_buttonsHeld[PointerCount] = {};
};

} // namespace VQ
