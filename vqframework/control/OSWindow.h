// The platform window of a root window: it owns the window's renderer, render context and root window,
// turns the window's events into root-window input, paints the dirty region, saves the main window's
// placement and runs modal loops. It keeps itself alive while its platform window exists.
#pragma once

#include "platform/window/Window.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/control/WindowOSServices.h"
#include "vqframework/control/WindowPlacement.h"
#include "vqframework/objectbase/RCPtr.h"
#include "vqframework/objectbase/RefCountedObject.h"
#include "vqframework/renderer/Renderer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace VQ {

class OSWindow : public LRefCountedObject, public IWindowOSServices, public Platform::IWindowEvents {
public:
    // Show commands of Show.
    static constexpr int32_t ShowHide = 0;
    static constexpr int32_t ShowNormal = 1;
    static constexpr int32_t ShowMinimized = 2;
    static constexpr int32_t ShowMaximized = 3;
    static constexpr int32_t ShowNoActivate = 4;
    static constexpr int32_t ShowShow = 5;
    static constexpr int32_t ShowMinimize = 6;
    static constexpr int32_t ShowMinNoActive = 7;
    static constexpr int32_t ShowNA = 8;
    static constexpr int32_t ShowRestore = 9;

    // The data id of a second instance's command line.
    static constexpr uint32_t CommandLineDataId = 1125;
    // The window placement record the profile keeps for the main window.
    static constexpr uint32_t PlacementSize = WindowPlacement::RecordSize;
    using Placement = WindowPlacement::Record;

    // Makes the platform window (options.className: the application's main window class name for the
    // main window); empty, with the reason in error, when it cannot be made.
    static RCPtr<OSWindow> Create(const Platform::WindowOptions& options, std::string* error = nullptr);

    // A renderer of that type for the window (LRenderer::Create), then AttachRenderer.
    VQRESULT CreateRenderer(int32_t rendererType);
    // Keeps the renderer (a dialog shares its owner's), makes the window's render context and the root
    // window, and adds it to the application's root windows; the render context's failure otherwise.
    VQRESULT AttachRenderer(const RCPtr<LRenderer>& renderer);
    void ShowOrHide(bool show);
    // Writes the main window's placement, releases the root window, renderer and context, destroys the
    // platform window and lets go of the object's hold on itself. E_FAIL when already destroyed.
    VQRESULT DestroyWindow();

    const RCPtr<LRootWindow>& GetRootWindow() const { return m_rootWindow; }
    const RCPtr<LRenderContextInfo>& GetRenderContext() const { return m_context; }
    // One idle pass of the application as the window's idle kick: "NID_IDLE" when the count is 0;
    // true (idle again) only while notifications remain and the count is below 2.
    static bool KickIdle(int32_t idleCount);
    // The 44-byte placement record of the window as it stands now: length, flags, show state, minimised
    // and maximised positions (-1), and the outer rectangle of the restored window.
    Placement GetPlacement() const;
    // Places the window as a placement record says (the application shell calls it at start-up with
    // the record the main window wrote when it closed): its restored position, moved within the work
    // area, then its show state. The size stays the window's own: a fixed window keeps its size, a
    // resizable one takes the record's, capped at the work area and fitted to the root control's limits.
    // E_INVALIDARG, changing nothing, for a record of another size or length field, or with an empty
    // rectangle.
    VQRESULT ApplyPlacement(const uint8_t* record, size_t size);
    uint32_t GetPressCount() const { return uint32_t(m_pressCount); }
    bool IsCaptured() const { return m_captured; }
    int32_t GetWheelSum(int32_t axis) const { return m_wheelSum[axis & 1]; }

    // IWindowOSServices ------------------------------------------------------------------------------
    VQRESULT SetCaption(const String& text) override;
    VQRESULT InvalidateAll() override;
    VQRESULT InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    VQRESULT GetClientRect(RectT<int32_t>& rect) override;
    VQRESULT ScreenToClient(PointT<int32_t>& result, const PointT<int32_t>& point) override;
    VQRESULT ClientToScreen(PointT<int32_t>& result, const PointT<int32_t>& point) override;
    VQRESULT SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Show(int32_t showCommand) override;
    VQRESULT Redraw() override;
    VQRESULT BringToTop() override;
    VQRESULT SetTopMost(bool topMost) override;
    VQRESULT EndModal(int32_t result) override;
    int32_t RunModalLoop() override;
    bool IsModal() override { return m_modal; }
    bool IsActive() override;
    bool HasFocus() override;
    VQRESULT SetFocus() override;
    CursorHandle SetCursor(CursorHandle cursor) override;
    VQRESULT GetCursorPos(PointT<int32_t>& point) override;
    uint32_t GetMouseButtons() override;
    Platform::Window* GetWindowHandle() override { return Native(); }
    VQRESULT SetTextInputFocus(bool, const String&) override { return S_OK; }
    void PrepareFirstFrame() override;

    // Platform::IWindowEvents --------------------------------------------------------------------------
    void OnPaint(const Platform::WindowRect& update) override;
    // Writes the control dump: whoever reads it may then read the window's pixels too.
    void OnPresented() override;
    void OnKey(const Platform::KeyInput& input) override;
    void OnCharacter(const Platform::CharacterInput& input) override;
    void OnButton(const Platform::ButtonInput& input) override;
    void OnPointerMove(const Platform::PointerMoveInput& input) override;
    void OnWheel(const Platform::WheelInput& input) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    void OnDisabled() override;
    void OnSize(Platform::SizeKind kind, int32_t width, int32_t height) override;
    void OnMove() override;
    void OnCloseRequest() override;
    void OnClosePosted() override;
    void OnDisplayChange() override;
    void OnCopyData(uint32_t dataId, const void* data, size_t size) override;

protected:
    ~OSWindow() override;

private:
    explicit OSWindow(Platform::Window* window);

    Platform::Window* Native() const { return m_window.load(std::memory_order_acquire); }
    // The root window is the application's first: the main window.
    bool IsMainWindow() const;
    bool IsInsideClient(int32_t x, int32_t y) const;
    // Fits a size the user gave a resizable window to the root control's limits (the window system
    // offers no hook while the user drags, so it is corrected afterwards), and sets a window whose
    // limits fix its size back to that size, unless the window system keeps reporting the same other
    // size (the window manager refuses it); true when it changed.
    bool ConstrainSizing(PointT<int32_t>& size);
    // Ends the window's hold on the pointer: press count 0, not captured, the capture-lost handling.
    void EndCapture();

    RCPtr<LRootWindow> m_rootWindow;
    RCPtr<LRenderer> m_renderer;
    RCPtr<LRenderContextInfo> m_context;
    // Atomic: InvalidateRect reads it from any thread.
    std::atomic<Platform::Window*> m_window;
    // The object's hold on itself while its platform window exists.
    RCPtr<OSWindow> m_alive;
    PointT<int32_t> m_lastPosition;
    // Set by a paint that drew a frame and finished it, for OnPresented.
    bool m_frameFinished = false;
    uint32_t m_buttonsDown = 0;
    int32_t m_pressCount = 0;
    int32_t m_wheelSum[2] = {0, 0};
    bool m_captured = false;
    bool m_modal = false;
    bool m_beyondWorkArea = false;
    bool m_continueModal = false;
    int32_t m_modalResult = -1;
    // The last size other than its fixed one the window system reported for a window of fixed
    // size: reported twice in a row, it is a window manager that refuses the fixed size.
    std::optional<PointT<int32_t>> m_refusedSize;
};

} // namespace VQ
