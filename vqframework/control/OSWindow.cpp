#include "vqframework/control/OSWindow.h"

#include "platform/window/Cursors.h"
#include "platform/window/EventLoop.h"
#include "vqframework/control/CommandLineHandOver.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/ControlDump.h"
#include "vqframework/control/DialogControl.h"
#include "vqframework/control/EventParams.h"
#include "vqframework/control/KeyCode.h"
#include "vqframework/control/WindowPlacement.h"
#include "vqframework/notification/NotificationCenter.h"
#include "vqframework/services/ApplicationNotificationNames.h"
#include "vqframework/services/ApplicationServices.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace VQ {

namespace {

// Virtual keys of the system key states the window reads.
constexpr uint32_t KeyShift = 0x10;
constexpr uint32_t KeyControl = 0x11;
constexpr uint32_t KeyMenu = 0x12;
constexpr uint32_t KeyLeftWin = 0x5B;
constexpr uint32_t KeyRightWin = 0x5C;
constexpr uint32_t KeyLeftShift = 0xA0;
constexpr uint32_t KeyRightShift = 0xA1;
constexpr uint32_t KeyLeftControl = 0xA2;
constexpr uint32_t KeyRightControl = 0xA3;
constexpr uint32_t KeyLeftMenu = 0xA4;
constexpr uint32_t KeyRightMenu = 0xA5;

// Key-data flags of a key message.
constexpr uint16_t AltContextFlag = 0x2000;
constexpr uint16_t PreviousStateFlag = 0x4000;

constexpr uint32_t AllButtons = 1 | 2 | 4;
constexpr int32_t WheelNotch = 120;
// A client size limit no screen reaches: no limit.
constexpr int32_t UnlimitedClientSize = 1 << 15;

// The client size a layout fixes, its minimum and maximum absolute and equal on both axes; none else.
std::optional<PointT<int32_t>> FixedClientSize(const LLayoutDescriptor* layout)
{
    const auto fixed = [](const LayoutLimit& minimum, const LayoutLimit& maximum) {
        return !minimum.named && !maximum.named && minimum.rel == 0 && maximum.rel == 0 && minimum.abs >= 1 &&
               minimum.abs == maximum.abs;
    };
    if (!layout || !fixed(layout->XMinSize, layout->XMaxSize) || !fixed(layout->YMinSize, layout->YMaxSize))
        return std::nullopt;
    return PointT<int32_t>{std::min(ConvertCoordinate<int32_t>(layout->XMinSize.abs), UnlimitedClientSize),
                           std::min(ConvertCoordinate<int32_t>(layout->YMinSize.abs), UnlimitedClientSize)};
}

// Pointer messages carry Ctrl and Shift; Alt comes from the key state. No sides.
uint32_t MouseModifiers(const Platform::InputState& state)
{
    uint32_t modifiers = 0;
    if (state.IsPressed(KeyControl))
        modifiers |= KeyCode::ModifierCtrl;
    if (state.IsPressed(KeyShift))
        modifiers |= KeyCode::ModifierShift;
    if (state.IsPressed(KeyMenu))
        modifiers |= KeyCode::ModifierAlt;
    return modifiers;
}

uint32_t KeyModifiers(const Platform::InputState& state, uint16_t flags)
{
    uint32_t modifiers = 0;
    if (state.IsPressed(KeyShift)) {
        modifiers |= KeyCode::ModifierShift;
        if (state.IsPressed(KeyLeftShift))
            modifiers |= KeyCode::ModifierLeftShift;
        if (state.IsPressed(KeyRightShift))
            modifiers |= KeyCode::ModifierRightShift;
    }
    if (state.IsPressed(KeyControl)) {
        modifiers |= KeyCode::ModifierCtrl;
        if (state.IsPressed(KeyLeftControl))
            modifiers |= KeyCode::ModifierLeftCtrl;
        if (state.IsPressed(KeyRightControl))
            modifiers |= KeyCode::ModifierRightCtrl;
    }
    if (state.IsPressed(KeyLeftWin))
        modifiers |= KeyCode::ModifierWin | KeyCode::ModifierLeftWin;
    if (state.IsPressed(KeyRightWin))
        modifiers |= KeyCode::ModifierWin | KeyCode::ModifierRightWin;
    // Alt counts only as the message's context says (not with Ctrl, which makes no system key).
    if (flags & AltContextFlag) {
        modifiers |= KeyCode::ModifierAlt;
        if (state.IsPressed(KeyLeftMenu))
            modifiers |= KeyCode::ModifierLeftAlt;
        if (state.IsPressed(KeyRightMenu))
            modifiers |= KeyCode::ModifierRightAlt;
    }
    return modifiers;
}

// The start of a span of that length within the work area's span: unchanged when it fits, else moved
// in, to the area's start when it is longer than the area.
int64_t WithinSpan(int64_t start, int64_t length, int64_t areaStart, int64_t areaLength)
{
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

RCPtr<OSWindow> OSWindow::Create(const Platform::WindowOptions& options, std::string* error)
{
    Platform::Window* window = Platform::Window::Create(options, nullptr, error);
    if (!window)
        return nullptr;
    // Video runs now, so posts from other threads can wake the loop that drains the queues.
    LNotificationQueue::SetWakeHook(&Platform::WakeLoop);
    RCPtr<OSWindow> made(new OSWindow(window));
    made->m_alive = made;
    window->SetEventHandler(made.Get());
    return made;
}

OSWindow::OSWindow(Platform::Window* window) : m_window(window) {}

OSWindow::~OSWindow()
{
    // Destroyed only through DestroyWindow, which leaves nothing behind; this is for an object
    // whose creation stopped halfway.
    delete m_window.exchange(nullptr);
}

bool OSWindow::IsMainWindow() const
{
    IApplicationServices* application = GetApplicationServices();
    return m_rootWindow && application && application->GetRootWindow(0) == m_rootWindow.Get();
}

bool OSWindow::IsInsideClient(int32_t x, int32_t y) const
{
    Platform::Window* window = Native();
    if (!window)
        return false;
    const Platform::WindowRect client = window->GetClientRect();
    return x >= 0 && y >= 0 && x < client.width && y < client.height;
}

// Creation and destruction -----------------------------------------------------------------------------

VQRESULT OSWindow::CreateRenderer(int32_t rendererType)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    RectT<int32_t> client;
    if (Failed(GetClientRect(client)))
        return E_FAIL;
    const RCPtr<LRenderer> renderer = LRenderer::Create(rendererType, client, window);
    if (!renderer)
        return E_FAIL;
    return AttachRenderer(renderer);
}

VQRESULT OSWindow::AttachRenderer(const RCPtr<LRenderer>& renderer)
{
    Platform::Window* window = Native();
    RectT<int32_t> client;
    if (!window || !renderer || Failed(GetClientRect(client)))
        return E_FAIL;
    // The context this replaces may be having its memory readied.
    window->FinishPreparingSurface();
    RCPtr<LRenderContextInfo> context;
    const VQRESULT made = renderer->InitRenderContextInfo(client, window, false, context);
    // A window without its context would fail at its first paint; it fails here instead.
    if (Failed(made) || !context)
        return Failed(made) ? made : E_FAIL;
    m_renderer = renderer;
    m_context = context;
    m_rootWindow = LRootWindow::Create(renderer, this);
    if (IApplicationServices* application = GetApplicationServices())
        application->AddRootWindow(m_rootWindow);
    return S_OK;
}

void OSWindow::PrepareFirstFrame()
{
    if (Platform::Window* window = Native())
        window->PrepareSurface(m_context ? m_context->GetDrawingMemory() : std::span<uint8_t>{});
}

void OSWindow::ShowOrHide(bool show)
{
    Show(show ? ShowNormal : ShowHide);
}

OSWindow::Placement OSWindow::GetPlacement() const
{
    WindowPlacement placement;
    Platform::Window* window = Native();
    Platform::WindowRect client;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (window) {
        placement.showState = window->IsMinimized() ? 2 : window->IsMaximized() ? 3 : 1;
        // The rectangle the window returns to, not the one it has while minimised or maximised.
        client = window->GetRestoredClientRect();
        window->GetBorders(left, top, right, bottom);
    }
    placement.left = client.x - left;
    placement.top = client.y - top;
    placement.right = client.x + client.width + right;
    placement.bottom = client.y + client.height + bottom;
    return placement.Encode();
}

VQRESULT OSWindow::ApplyPlacement(const uint8_t* record, size_t size)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    WindowPlacement placement;
    if (!WindowPlacement::Decode(record, size, placement))
        return E_INVALIDARG;
    const int32_t showState = placement.showState;
    int64_t left = placement.left;
    int64_t top = placement.top;
    int32_t borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
    window->GetBorders(borderLeft, borderTop, borderRight, borderBottom);
    const int64_t storedWidth = int64_t(placement.right) - left - borderLeft - borderRight;
    const int64_t storedHeight = int64_t(placement.bottom) - top - borderTop - borderBottom;
    if (storedWidth <= 0 || storedHeight <= 0 || storedWidth > INT32_MAX || storedHeight > INT32_MAX)
        return E_INVALIDARG;
    IApplicationServices* application = GetApplicationServices();
    const RectT<int32_t> work = application ? application->GetWorkArea() : RectT<int32_t>{};
    const bool knownWorkArea = work.width > 0 && work.height > 0;
    // The record may come from another layout: the place is its own, the size the window's rules.
    PointT<int32_t> client{int32_t(storedWidth), int32_t(storedHeight)};
    if (!window->IsResizable()) {
        const Platform::WindowRect fixed = window->GetRestoredClientRect();
        client = {fixed.width, fixed.height};
    } else {
        if (knownWorkArea) {
            const int64_t roomX = std::max<int64_t>(int64_t(work.width) - borderLeft - borderRight, 1);
            const int64_t roomY = std::max<int64_t>(int64_t(work.height) - borderTop - borderBottom, 1);
            client.x = int32_t(std::min<int64_t>(client.x, roomX));
            client.y = int32_t(std::min<int64_t>(client.y, roomY));
        }
        if (const RCPtr<LRootWindow> root = m_rootWindow)
            (void)root->ConstrainClientSize(client);
    }
    const int64_t width = int64_t(client.x) + borderLeft + borderRight;
    const int64_t height = int64_t(client.y) + borderTop + borderBottom;
    if (knownWorkArea) {
        left = WithinSpan(left, width, work.x, work.width);
        top = WithinSpan(top, height, work.y, work.height);
    }
    const int64_t clientX = left + borderLeft;
    const int64_t clientY = top + borderTop;
    if (clientX < INT32_MIN || clientX > INT32_MAX || clientY < INT32_MIN || clientY > INT32_MAX)
        return E_INVALIDARG;
    // The rectangle is the restored one: it is set while the window is restored.
    if (window->IsMinimized() || window->IsMaximized())
        (void)Show(ShowRestore);
    window->SetClientRect({int32_t(clientX), int32_t(clientY), client.x, client.y});
    (void)Show(showState == ShowMinimized || showState == ShowMaximized ? showState : ShowNormal);
    return S_OK;
}

VQRESULT OSWindow::DestroyWindow()
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    // Whatever releases the last reference below, this call finishes on a live object.
    const RCPtr<OSWindow> self(this);
    IApplicationServices* application = GetApplicationServices();
    if (application && IsMainWindow() && !window->GetOwner()) {
        const Placement placement = GetPlacement();
        (void)application->WriteProfileBinary(application->GetMainWindowClassName(), StringT<char16_t, char>(u"WP"),
                                              placement.data(), PlacementSize);
    }
    window->SetEventHandler(nullptr);
    if (const RCPtr<LRootWindow> root = std::move(m_rootWindow)) {
        if (application)
            (void)application->RemoveRootWindow(root.Get());
        root->ReleaseCyclicReferences();
    }
    // The context's memory may be being readied.
    window->FinishPreparingSurface();
    m_context.Release();
    m_renderer.Release();
    delete m_window.exchange(nullptr);
    m_alive.Release();
    return S_OK;
}

// Window services --------------------------------------------------------------------------------------

VQRESULT OSWindow::SetCaption(const String& text)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    std::string utf8;
    text.ToUTF8(utf8);
    window->SetTitle(utf8);
    return S_OK;
}

VQRESULT OSWindow::InvalidateAll()
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    window->InvalidateAll();
    return S_OK;
}

VQRESULT OSWindow::InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    window->Invalidate({x, y, width, height});
    return S_OK;
}

VQRESULT OSWindow::GetClientRect(RectT<int32_t>& rect)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    const Platform::WindowRect client = window->GetClientRect();
    // A size the system cannot tell is a failure, not a success without an answer.
    if (client.width < 0 || client.height < 0)
        return E_FAIL;
    rect = {0, 0, client.width, client.height};
    return S_OK;
}

VQRESULT OSWindow::ScreenToClient(PointT<int32_t>& result, const PointT<int32_t>& point)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    const Platform::WindowRect client = window->GetClientRect();
    result = {point.x - client.x, point.y - client.y};
    return S_OK;
}

VQRESULT OSWindow::ClientToScreen(PointT<int32_t>& result, const PointT<int32_t>& point)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    const Platform::WindowRect client = window->GetClientRect();
    result = {point.x + client.x, point.y + client.y};
    return S_OK;
}

VQRESULT OSWindow::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    // The window system places client areas itself, so no frame arithmetic is needed.
    window->SetClientRect({x, y, width, height});
    return S_OK;
}

bool OSWindow::Show(int32_t showCommand)
{
    Platform::Window* window = Native();
    if (!window)
        return false;
    using Command = Platform::Window::ShowCommand;
    switch (showCommand) {
    case ShowHide: return window->Show(Command::Hide);
    case ShowMinimized:
    case ShowMinimize:
    case ShowMinNoActive: return window->Show(Command::Minimize);
    case ShowMaximized: return window->Show(Command::Maximize);
    case ShowNormal:
    case ShowRestore: return window->Show(Command::Restore);
    default: return window->Show(Command::Show);
    }
}

VQRESULT OSWindow::Redraw()
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    window->InvalidateAll();
    window->PaintNow();
    return S_OK;
}

VQRESULT OSWindow::BringToTop()
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    window->Raise();
    return S_OK;
}

VQRESULT OSWindow::SetTopMost(bool topMost)
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    window->SetAlwaysOnTop(topMost);
    return S_OK;
}

VQRESULT OSWindow::EndModal(int32_t result)
{
    if (m_modal) {
        m_modalResult = result;
        m_continueModal = false;
        m_modal = false;
        return S_OK;
    }
    // Called by the root window while it drains; it holds itself, and this call holds the window.
    const RCPtr<OSWindow> self(this);
    (void)DestroyWindow();
    return S_OK;
}

bool OSWindow::KickIdle(int32_t idleCount)
{
    IApplicationServices* application = GetApplicationServices();
    if (!application)
        return false;
    const bool pending = application->ProcessNotifications(idleCount == 0);
    return pending && idleCount < 2;
}

int32_t OSWindow::RunModalLoop()
{
    Platform::Window* window = Native();
    if (!window)
        return -1;
    const RCPtr<OSWindow> self(this);
    m_modal = true;
    m_continueModal = true;
    m_modalResult = -1;
    Platform::Window* owner = window->GetOwner();
    const uint32_t ownerId = owner ? owner->GetId() : 0;
    const bool disabledOwner = owner && owner->IsEnabled();
    // A click on the owner raises the innermost box open over it; the one before comes back after.
    Platform::Window* previousDialog = owner ? owner->GetModalDialog() : nullptr;
    const uint32_t previousDialogId = previousDialog ? previousDialog->GetId() : 0;
    window->SetEnabled(true);
    bool hidden = !window->IsVisible();

    Platform::LoopClient client;
    client.idle = [this, &hidden](int32_t idleCount) {
        if (hidden) {
            hidden = false;
            if (Platform::Window* shown = Native())
                shown->Show(Platform::Window::ShowCommand::Show);
        }
        return KickIdle(idleCount);
    };
    client.done = [this] { return !m_continueModal || !Native(); };
    // Without idle clients and queued notifications the loop sleeps until an event or a post.
    client.ticking = [] { return LNotificationQueue::NeedsIdleTicks(); };
    client.idleDue = [] { return LNotificationQueue::GetIdleDueMs(GetApplicationTimeMs()); };
    client.exitRequested = [] {
        if (IApplicationServices* application = GetApplicationServices())
            if (const RCPtr<LNotificationCenter> center = application->GetNotificationCenter())
                (void)center->Post(AppExitRequestName, nullptr);
    };
    // However the loop ends, a handler's exception included, the owner is usable again and the
    // dialog is gone.
    struct Leave {
        OSWindow& window;
        uint32_t ownerId;
        uint32_t previousDialogId;
        bool disabledOwner;
        ~Leave()
        {
            window.m_modal = false;
            window.m_continueModal = false;
            Platform::Window* native = window.Native();
            const bool wasActive = native && native->HasInputFocus();
            // The owner may have gone while the loop ran.
            if (Platform::Window* owner = ownerId ? Platform::Window::FromId(ownerId) : nullptr) {
                if (disabledOwner)
                    owner->SetEnabled(true);
                // A box opened over the same owner meanwhile (the owner's handler may open one when it
                // is disabled) restored this one's link as it ended. This window, destroyed before the
                // loop ended, cleared the link as it went: the box before it gets it back all the same.
                const Platform::Window* link = owner->GetModalDialog();
                if (native ? link == native : link == nullptr)
                    owner->SetModalDialog(previousDialogId ? Platform::Window::FromId(previousDialogId) : nullptr);
                if (wasActive)
                    owner->SetInputFocus();
            }
            (void)window.DestroyWindow();
        }
    } leave{*this, ownerId, previousDialogId, disabledOwner};
    // After the guard: the owner's handler hears it was disabled, and may throw, destroy either window
    // or open a box of its own.
    if (owner) {
        owner->SetModalDialog(window);
        if (disabledOwner)
            owner->SetEnabled(false);
    }
    int32_t quitCode = 0;
    if (Platform::RunEventLoop(client, &quitCode)) {
        // The quit belongs to the loop that runs on after this one.
        Platform::PostQuit(quitCode);
        return -1;
    }
    return m_modalResult;
}

bool OSWindow::IsActive()
{
    Platform::Window* window = Native();
    return window && window->HasInputFocus();
}

bool OSWindow::HasFocus()
{
    return IsActive();
}

VQRESULT OSWindow::SetFocus()
{
    Platform::Window* window = Native();
    if (!window)
        return E_FAIL;
    window->SetInputFocus();
    return S_OK;
}

IWindowOSServices::CursorHandle OSWindow::SetCursor(CursorHandle cursor)
{
    return Platform::SetCurrentCursor(cursor);
}

VQRESULT OSWindow::GetCursorPos(PointT<int32_t>& point)
{
    if (!m_captured) {
        const Platform::PointerState pointer = Platform::GetPointerState();
        PointT<int32_t> client;
        if (Failed(ScreenToClient(client, {pointer.x, pointer.y})))
            return E_FAIL;
        m_lastPosition = client;
    }
    point = m_lastPosition;
    return S_OK;
}

uint32_t OSWindow::GetMouseButtons()
{
    if (!m_captured)
        m_buttonsDown = Platform::GetPointerState().buttons & AllButtons;
    return m_buttonsDown;
}

void OSWindow::EndCapture()
{
    // Letting go of the capture tells the window it lost it, as the system's capture change does:
    // the next press takes the capture again, and the control holding the pointer lets go of it.
    m_pressCount = 0;
    m_captured = false;
    if (const RCPtr<LRootWindow> root = m_rootWindow)
        root->OnCaptureLost();
}

// Window events ----------------------------------------------------------------------------------------

void OSWindow::OnPaint(const Platform::WindowRect& update)
{
    m_frameFinished = false;
    // Without a root window the update was validated already, which is all there is to do.
    if (!m_rootWindow || !m_context || !m_renderer)
        return;
    const RCPtr<OSWindow> self(this);
    const RCPtr<LRootWindow> root = m_rootWindow;
    const RCPtr<LRenderer> renderer = m_renderer;
    const RCPtr<LRenderContextInfo> context = m_context;

    RectRegion local;
    root->TakeDirtyRegion(local);
    RectRegion& region = context->GetRegion();
    region.Clear();
    region.Append(local);
    if (!update.IsEmpty())
        region.AddRect(update.x, update.y, int32_t(int64_t(update.x) + update.width),
                       int32_t(int64_t(update.y) + update.height));
    region.Normalize();

    if (Failed(renderer->RenderStart(context)))
        return;
    const RectT<int32_t>& whole = context->GetRect();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    const bool full = region.GetCount() == 1 && region.GetBounds(left, top, right, bottom) && left == whole.x &&
                      top == whole.y && int64_t(right) - left == whole.width && int64_t(bottom) - top == whole.height;
    // The update rectangle alone is only copied again from the offscreen surface by RenderFinish.
    try {
        root->Paint(full ? region : local);
    } catch (...) {
        // A frame left open would refuse every later paint of the window.
        (void)renderer->RenderFinish(context);
        throw;
    }
    m_frameFinished = Succeeded(renderer->RenderFinish(context));
    local.Clear();
}

void OSWindow::OnPresented()
{
    // A paint that drew nothing (no root window or renderer, a frame that could not start) put nothing
    // new on screen.
    if (!std::exchange(m_frameFinished, false))
        return;
    if (const RCPtr<LRootWindow> root = m_rootWindow)
        ControlDump::AfterPaint(*root);
}

void OSWindow::OnKey(const Platform::KeyInput& input)
{
    if (!m_rootWindow)
        return;
    const RCPtr<OSWindow> self(this);
    const uint32_t modifiers = KeyModifiers(input.state, input.flags);
    KeyCode code;
    if (input.virtualKey != 0) {
        const bool previousState = input.down ? (input.flags & PreviousStateFlag) != 0 : true;
        code = KeyCode::FromVirtualKey(input.virtualKey, input.down, previousState, modifiers);
    } else {
        const bool chord = (modifiers & KeyCode::ModifierCtrl) && (modifiers & KeyCode::ModifierAlt);
        if (!input.system && !chord)
            return;
        code = KeyCode::FromCharacter(0, modifiers);
    }
    const RCPtr<LRootWindow> root = m_rootWindow;
    root->KeyInput(LKeyParam::Create(code, 1));
}

void OSWindow::OnCharacter(const Platform::CharacterInput& input)
{
    if (!m_rootWindow || input.state.IsPressed(KeyLeftWin) || input.state.IsPressed(KeyRightWin))
        return;
    const RCPtr<OSWindow> self(this);
    uint32_t modifiers = 0;
    if (input.state.IsPressed(KeyShift))
        modifiers |= KeyCode::ModifierShift;
    if (input.state.IsPressed(KeyControl))
        modifiers |= KeyCode::ModifierCtrl;
    if (input.flags & AltContextFlag)
        modifiers |= KeyCode::ModifierAlt;
    const RCPtr<LRootWindow> root = m_rootWindow;
    root->KeyInput(LKeyParam::Create(KeyCode::FromCharacter(input.character, modifiers), 1));
}

void OSWindow::OnButton(const Platform::ButtonInput& input)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    const RCPtr<OSWindow> self(this);
    const PointT<int32_t> position{input.x, input.y};
    const uint32_t modifiers = MouseModifiers(input.state);
    const int32_t button = int32_t(input.button);
    m_lastPosition = position;
    if (input.down) {
        if (!root->GetFocusControl())
            (void)SetFocus();
        m_buttonsDown |= input.button;
        if (m_pressCount++ == 0 && !m_captured)
            m_captured = true;
        root->MouseButton(input.doubleClick ? LRootWindow::ButtonDoubleClick : LRootWindow::ButtonPress, button,
                          modifiers, position, 0);
        return;
    }
    m_buttonsDown &= ~input.button;
    // The last button let go outside the window ends the capture after the release is delivered.
    if (!IsInsideClient(input.x, input.y) && (input.state.buttons & AllButtons) == 0 && m_pressCount != 0) {
        m_pressCount = 0;
        m_captured = false;
        root->MouseButton(LRootWindow::ButtonRelease, button, modifiers, position, 0);
        EndCapture();
        return;
    }
    root->MouseButton(LRootWindow::ButtonRelease, button, modifiers, position, 0);
}

void OSWindow::OnPointerMove(const Platform::PointerMoveInput& input)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    const RCPtr<OSWindow> self(this);
    const bool inside = IsInsideClient(input.x, input.y);
    if (m_captured) {
        if ((input.state.buttons & AllButtons) == 0 && !inside)
            EndCapture();
    } else if (inside && IsActive()) {
        // Held while the pointer is over the client area, so that the window sees it leave.
        m_captured = true;
    }
    m_lastPosition = {input.x, input.y};
    root->MouseMove(m_lastPosition, MouseModifiers(input.state), 0);
}

void OSWindow::OnWheel(const Platform::WheelInput& input)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    const int32_t axis = input.axis == 0 ? 0 : 1;
    int32_t& sum = m_wheelSum[axis];
    // The delta is a signed 16-bit quantity, as the system's message carries it.
    sum += int16_t(std::clamp(input.delta, int32_t(INT16_MIN), int32_t(INT16_MAX)));
    int32_t direction = -1;
    if (sum >= WheelNotch) {
        while (sum >= WheelNotch)
            sum -= WheelNotch;
        direction = axis == 0 ? 1 : 3;
    } else if (sum <= -WheelNotch) {
        while (sum <= -WheelNotch)
            sum += WheelNotch;
        direction = axis == 0 ? 0 : 2;
    }
    if (direction < 0)
        return;
    const RCPtr<OSWindow> self(this);
    // One event however many notches: the framework's windows step once a message.
    m_lastPosition = {input.x, input.y};
    root->MouseWheel(m_lastPosition, MouseModifiers(input.state), direction);
}

void OSWindow::OnFocusGained()
{
    if (const RCPtr<LRootWindow> root = m_rootWindow) {
        const RCPtr<OSWindow> self(this);
        root->RestoreFocus();
    }
}

void OSWindow::OnFocusLost()
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    const RCPtr<OSWindow> self(this);
    // The capture ends with the focus, as another window now takes the pointer.
    if (m_captured)
        EndCapture();
    root->OnDeactivate();
}

void OSWindow::OnDisabled()
{
    // The capture's control lets go, as on focus loss: an auto-repeat stops, and a drag ends where the
    // pointer last was.
    const RCPtr<OSWindow> self(this);
    if (m_captured)
        EndCapture();
}

void OSWindow::OnSize(Platform::SizeKind kind, int32_t width, int32_t height)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    const RCPtr<OSWindow> self(this);
    if (kind == Platform::SizeKind::Restored) {
        PointT<int32_t> size{width, height};
        if (ConstrainSizing(size)) {
            width = size.x;
            height = size.y;
        }
    }
    if (kind != Platform::SizeKind::Minimized) {
        root->OnResize(width, height);
        root->SetFullRedraw();
    }
    if (m_context)
        m_context->SetRect({0, 0, width, height});
}

bool OSWindow::ConstrainSizing(PointT<int32_t>& size)
{
    Platform::Window* window = Native();
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!window || !root)
        return false;
    const RCPtr<LControl> control = root->GetRootControl();
    if (!window->IsResizable()) {
        // The window manager holds a window of fixed size; without one a tool can still size it, and it
        // goes back to the size its limits fix.
        const std::optional<PointT<int32_t>> fixed = FixedClientSize(control ? control->GetLayout().Get() : nullptr);
        if (!fixed || *fixed == size) {
            m_refusedSize.reset();
            return false;
        }
        // The same other size again after setting it back: a window manager refuses the fixed size,
        // and setting it again would only fight it.
        if (m_refusedSize == size)
            return false;
        m_refusedSize = size;
        size = *fixed;
    } else {
        // Absolute limits also go to the window system, so that the user cannot drag past them.
        if (control && control->GetLayout()) {
            const LLayoutDescriptor& layout = *control->GetLayout();
            // A minimum that grows with the text is no fixed limit.
            const auto minimum = [](const LayoutLimit& limit, bool textGrows) {
                return !limit.named && !textGrows && limit.abs >= 1
                           ? std::min(ConvertCoordinate<int32_t>(limit.abs), UnlimitedClientSize)
                           : 1;
            };
            const auto maximum = [](const LayoutLimit& limit) {
                return !limit.named && limit.abs > 0
                           ? std::clamp(ConvertCoordinate<int32_t>(limit.abs), 1, UnlimitedClientSize)
                           : UnlimitedClientSize;
            };
            const int32_t minWidth = minimum(layout.XMinSize, layout.TextOverflowXType == 1);
            const int32_t minHeight = minimum(layout.YMinSize, layout.TextOverflowYType == 1);
            window->SetMinimumClientSize(minWidth, minHeight);
            const int32_t maxWidth = maximum(layout.XMaxSize);
            const int32_t maxHeight = maximum(layout.YMaxSize);
            if (maxWidth != UnlimitedClientSize || maxHeight != UnlimitedClientSize)
                window->SetMaximumClientSize(std::max(maxWidth, minWidth), std::max(maxHeight, minHeight));
        }
        if (root->ConstrainClientSize(size) == 0)
            return false;
    }
    // The left and top edges stay where the user left them.
    const Platform::WindowRect client = window->GetClientRect();
    window->SetClientRect({client.x, client.y, size.x, size.y});
    return true;
}

void OSWindow::OnMove()
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    Platform::Window* window = Native();
    if (!root || !window)
        return;
    if (m_beyondWorkArea) {
        root->SetFullRedraw();
        m_beyondWorkArea = false;
    }
    IApplicationServices* application = GetApplicationServices();
    if (!application)
        return;
    const RectT<int32_t> work = application->GetWorkArea();
    const Platform::WindowRect client = window->GetClientRect();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    window->GetBorders(left, top, right, bottom);
    const int64_t outerLeft = int64_t(client.x) - left;
    const int64_t outerTop = int64_t(client.y) - top;
    const int64_t outerRight = int64_t(client.x) + client.width + right;
    const int64_t outerBottom = int64_t(client.y) + client.height + bottom;
    m_beyondWorkArea = outerLeft < work.x || outerTop < work.y || outerRight > int64_t(work.x) + work.width ||
                       outerBottom > int64_t(work.y) + work.height;
}

void OSWindow::OnCloseRequest()
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    const RCPtr<OSWindow> self(this);
    if (IsMainWindow()) {
        // The application decides whether and how it ends.
        if (const RCPtr<LNotificationCenter> center = GetApplicationServices()->GetNotificationCenter())
            (void)center->Post(AppExitRequestName, nullptr);
        return;
    }
    if (auto* dialog = dynamic_cast<IDialogControl*>(root->GetRootControl().Get())) {
        (void)dialog->Close(2);
        return;
    }
    if (root->GetOSServices())
        (void)root->Close(0);
}

void OSWindow::OnClosePosted()
{
    const RCPtr<OSWindow> self(this);
    (void)DestroyWindow();
}

void OSWindow::OnDisplayChange()
{
    if (const RCPtr<LRootWindow> root = m_rootWindow) {
        const PointT<int32_t> size = root->GetClientSize();
        root->Invalidate(0, 0, size.x, size.y);
    }
}

void OSWindow::OnCopyData(uint32_t dataId, const void* data, size_t size)
{
    Platform::Window* window = Native();
    if (dataId != CommandLineDataId || !window || !window->IsEnabled())
        return;
    StringT<char16_t, char> commandLine;
    if (!ReadCommandLineHandOver(data, size, commandLine))
        return;
    if (IApplicationServices* application = GetApplicationServices())
        (void)application->ReceiveCommandLine(commandLine);
}

} // namespace VQ
