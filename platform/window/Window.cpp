#include "platform/window/Window.h"

#include "platform/window/EventLoop.h"
#include "platform/window/ForeignBoxes.h"
#include "platform/window/WindowRegistry.h"
#include "platform/window/XcbQueries.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace VQ::Platform {

namespace {

WindowRect Union(const WindowRect& a, const WindowRect& b)
{
    const int64_t left = std::min(a.x, b.x);
    const int64_t top = std::min(a.y, b.y);
    const int64_t right = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return {int32_t(left), int32_t(top), int32_t(std::min<int64_t>(right - left, INT32_MAX)),
            int32_t(std::min<int64_t>(bottom - top, INT32_MAX))};
}

void PushWindowEvent(uint32_t type, uint32_t windowId)
{
    SDL_Event event{};
    event.type = type;
    event.user.windowID = windowId;
    (void)PushToLoop(event);
}

// Below this a first copy costs less than starting a thread.
constexpr size_t PreparedSurfaceMinimumBytes = 256 * 1024;

// Makes every page of the memory present and writable without changing a byte: one call maps them
// all, or where the kernel refuses it a write to each.
void SupplyPages(std::span<uint8_t> memory)
{
    if (memory.empty())
        return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(memory.data());
    const uintptr_t end = begin + memory.size();
    const uintptr_t firstPage = begin & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    // Older kernels refuse it; the writes below do it all then.
    if (madvise(reinterpret_cast<void*>(firstPage), end - firstPage, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    for (uintptr_t at = begin; at < end; at = (at & ~(page - 1)) + page) {
        volatile uint8_t* byte = reinterpret_cast<volatile uint8_t*>(at);
        *byte = *byte;
    }
}

// The window's X server connection and id; false on any other video driver.
bool X11WindowOf(SDL_Window* window, Display*& display, ::Window& id)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

// Replaces the hints SDL gives every window, which leave the window manager's whole frame on it.
void SetFrameHints(SDL_Window* window, const FrameHints& hints)
{
    Display* display = nullptr;
    ::Window id = 0;
    if (!X11WindowOf(window, display, id))
        return;
    constexpr unsigned long FunctionsFlag = 1;
    constexpr unsigned long DecorationsFlag = 2;
    // Flags, functions, decorations, input mode, status: Xlib takes 32-bit items as longs.
    const unsigned long words[5] = {FunctionsFlag | DecorationsFlag, hints.functions, hints.decorations, 0, 0};
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, id, atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(words), 5);
}

// Whether the window and all it lies in are mapped: the X server gives the focus to no other window.
bool IsOnScreen(SDL_Window* window)
{
    Display* display = nullptr;
    ::Window id = 0;
    if (!X11WindowOf(window, display, id))
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The window manager's presence on one X server, asked on a connection of the program's own: a check
// window the manager made may be gone by the time it is read, and that error comes back as data there
// rather than through Xlib's process-wide handler, which would end the program. UI thread; made on
// first use for the video system's display and never destroyed.
class ManagerWatch {
public:
    explicit ManagerWatch(const char* displayName)
    {
        m_connection = ConnectXcb(displayName, m_root);
        if (!m_connection)
            return;
        const char* const names[] = {"_NET_SUPPORTING_WM_CHECK"};
        uint32_t* const atoms[] = {&m_checkAtom};
        InternAtoms(m_connection, names, atoms);
    }

    // True also when the server cannot be asked: the focus is then left alone, as under a manager.
    bool ManagerRuns() { return WindowManagerRuns(m_connection, m_root, m_checkAtom).value_or(true); }

private:
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_checkAtom = XCB_ATOM_NONE;
};

bool WindowManagerRuns(Display* display)
{
    // The video system keeps its one display for the process's life.
    static ManagerWatch* watch = new ManagerWatch(DisplayString(display));
    return watch->ManagerRuns();
}

} // namespace

FrameHints FrameHintsFor(const WindowOptions& options)
{
    FrameHints hints{FrameHints::MoveFunction | FrameHints::CloseFunction,
                     FrameHints::BorderDecoration | FrameHints::TitleDecoration | FrameHints::MenuDecoration};
    if (options.resizable) {
        hints.functions |= FrameHints::ResizeFunction;
        hints.decorations |= FrameHints::ResizeHandleDecoration;
    }
    if (!options.owner) {
        hints.functions |= FrameHints::MinimizeFunction;
        hints.decorations |= FrameHints::MinimizeDecoration;
        if (options.resizable) {
            hints.functions |= FrameHints::MaximizeFunction;
            hints.decorations |= FrameHints::MaximizeDecoration;
        }
    }
    return hints;
}

bool InputState::IsPressed(uint32_t virtualKey) const
{
    switch (virtualKey) {
    case 0x01: return (buttons & 1) != 0;
    case 0x04: return (buttons & 2) != 0;
    case 0x02: return (buttons & 4) != 0;
    case 0x10: return (keys & (LeftShift | RightShift)) != 0;
    case 0x11: return (keys & (LeftControl | RightControl)) != 0;
    case 0x12: return (keys & (LeftMenu | RightMenu)) != 0;
    case 0xA0: return (keys & LeftShift) != 0;
    case 0xA1: return (keys & RightShift) != 0;
    case 0xA2: return (keys & LeftControl) != 0;
    case 0xA3: return (keys & RightControl) != 0;
    case 0xA4: return (keys & LeftMenu) != 0;
    case 0xA5: return (keys & RightMenu) != 0;
    case 0x5B: return (keys & LeftWin) != 0;
    case 0x5C: return (keys & RightWin) != 0;
    default: return false;
    }
}

Window* Window::Create(const WindowOptions& options, IWindowEvents* events, std::string* error)
{
    if (!StartVideo(error))
        return nullptr;
    // Hidden until the owner is set, so the window manager sees a dialog from its first map.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    const WindowRect& rect = options.rect;
    SDL_Window* native = SDL_CreateWindow(options.title.c_str(), rect.x, rect.y, std::max(rect.width, 1),
                                          std::max(rect.height, 1), flags);
    if (!native) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    // Before the first map, when window managers read them.
    SetFrameHints(native, FrameHintsFor(options));
    Window* window = new Window(native, options, events);
    if (options.owner)
        (void)SDL_SetWindowModalFor(native, options.owner->m_window);
    if (options.visible)
        window->Show(ShowCommand::Show);
    return window;
}

Window::Window(SDL_Window* window, const WindowOptions& options, IWindowEvents* events)
    : m_window(window),
      m_id(SDL_GetWindowID(window)),
      m_className(options.className.empty() ? DefaultClassName : options.className),
      m_events(events),
      m_owner(options.owner)
{
    RegisterWindow(this);
    RefreshGeometry();
}

Window::~Window()
{
    UnregisterWindow(this);
    for (Window* other : AllWindows())
        if (other->m_modalDialog == this)
            other->m_modalDialog = nullptr;
    FinishPreparingSurface();
    SDL_DestroyWindow(m_window);
}

void Window::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(m_window, title.c_str());
}

bool Window::SetIcon(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!pixels || width <= 0 || height <= 0 || width > INT32_MAX / 4)
        return false;
    // The surface only borrows the pixels, and the video system copies them before this returns.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return false;
    SDL_SetWindowIcon(m_window, icon);
    SDL_FreeSurface(icon);
    return true;
}

WindowRect Window::GetClientRect() const
{
    std::scoped_lock lock(m_geometryLock);
    return m_clientRect;
}

WindowRect Window::GetRestoredClientRect() const
{
    std::scoped_lock lock(m_geometryLock);
    return m_restoredRect;
}

void Window::RefreshGeometry()
{
    WindowRect rect;
    SDL_GetWindowPosition(m_window, &rect.x, &rect.y);
    SDL_GetWindowSize(m_window, &rect.width, &rect.height);
    const bool restored = (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) == 0;
    std::scoped_lock lock(m_geometryLock);
    m_clientRect = rect;
    if (restored)
        m_restoredRect = rect;
}

void Window::SetClientRect(const WindowRect& rect)
{
    const WindowRect target{rect.x, rect.y, std::max(rect.width, 1), std::max(rect.height, 1)};
    // A window not shown yet that has the rectangle already is left alone: each move and each resize
    // waits for the window system's answer, and start-up applies the stored place to a window made there.
    constexpr uint32_t notPlain = SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED;
    if ((SDL_GetWindowFlags(m_window) & notPlain) == 0) {
        WindowRect current;
        SDL_GetWindowPosition(m_window, &current.x, &current.y);
        SDL_GetWindowSize(m_window, &current.width, &current.height);
        if (current == target) {
            // The window system may have changed the size itself (a minimum set meanwhile).
            RefreshGeometry();
            return;
        }
    }
    SDL_SetWindowPosition(m_window, target.x, target.y);
    SDL_SetWindowSize(m_window, target.width, target.height);
    RefreshGeometry();
}

void Window::GetBorders(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

void Window::SetMinimumClientSize(int32_t width, int32_t height)
{
    SDL_SetWindowMinimumSize(m_window, std::max(width, 1), std::max(height, 1));
}

void Window::SetMaximumClientSize(int32_t width, int32_t height)
{
    SDL_SetWindowMaximumSize(m_window, std::max(width, 1), std::max(height, 1));
}

bool Window::IsResizable() const
{
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_RESIZABLE) != 0;
}

void Window::SetEnabled(bool enabled)
{
    const bool disabling = m_enabled && !enabled;
    m_enabled = enabled;
    if (disabling && m_events)
        m_events->OnDisabled();
}

bool Window::IsVisible() const
{
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0;
}

bool Window::IsMinimized() const
{
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::IsMaximized() const
{
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool Window::Show(ShowCommand command)
{
    const bool wasVisible = IsVisible();
    switch (command) {
    case ShowCommand::Hide:
        SDL_HideWindow(m_window);
        break;
    case ShowCommand::Show:
        SDL_ShowWindow(m_window);
        break;
    case ShowCommand::Minimize:
        SDL_ShowWindow(m_window);
        SDL_MinimizeWindow(m_window);
        break;
    case ShowCommand::Maximize:
        SDL_ShowWindow(m_window);
        SDL_MaximizeWindow(m_window);
        break;
    case ShowCommand::Restore:
        SDL_ShowWindow(m_window);
        SDL_RestoreWindow(m_window);
        break;
    }
    RefreshGeometry();
    return wasVisible;
}

void Window::Raise()
{
    SDL_RaiseWindow(m_window);
}

void Window::SetAlwaysOnTop(bool onTop)
{
    SDL_SetWindowAlwaysOnTop(m_window, onTop ? SDL_TRUE : SDL_FALSE);
}

void Window::SetInputFocus()
{
    SDL_RaiseWindow(m_window);
    // Fails on a window not mapped yet; the raise then gives the focus when it is.
    (void)SDL_SetWindowInputFocus(m_window);
}

void Window::TakeFocusOnPress()
{
    Display* display = nullptr;
    ::Window id = 0;
    if (X11WindowOf(m_window, display, id) && !WindowManagerRuns(display))
        (void)SDL_SetWindowInputFocus(m_window);
}

void Window::BringForward()
{
    std::vector<Window*> chain{this};
    for (Window* dialog = m_modalDialog; dialog && std::find(chain.begin(), chain.end(), dialog) == chain.end();
         dialog = dialog->m_modalDialog)
        chain.push_back(dialog);
    for (Window* window : chain) {
        // A window manager minimises a window's dialogs with it and shows them again only after it: one
        // not shown again yet would take no activation, and the focus would stay with the window it blocks.
        if (window->IsMinimized())
            (void)window->Show(ShowCommand::Restore);
        window->Raise();
    }
    Window* const last = chain.back();
    // Another process's box over the last window comes last of all, and takes the focus. It is asked for
    // on a connection of its own: what was asked for the windows reaches the server first.
    if (IForeignBox* box = FindForeignBox(last->m_id)) {
        Display* display = nullptr;
        ::Window id = 0;
        if (X11WindowOf(last->m_window, display, id))
            XSync(display, False);
        if (box->BringForward())
            return;
    }
    // Given directly as well: without a window manager nobody acts on the activation.
    if (IsOnScreen(last->m_window))
        (void)SDL_SetWindowInputFocus(last->m_window);
}

void Window::Invalidate(const WindowRect& rect)
{
    if (rect.IsEmpty())
        return;
    bool wake = false;
    {
        std::scoped_lock lock(m_pendingLock);
        m_pending = m_hasPending ? Union(m_pending, rect) : rect;
        wake = !m_hasPending;
        m_hasPending = true;
    }
    // One wake-up per pending update, however many threads add to it.
    if (wake)
        PushWindowEvent(PaintEventType(), m_id);
}

void Window::InvalidateAll()
{
    const WindowRect client = GetClientRect();
    Invalidate({0, 0, std::max(client.width, 1), std::max(client.height, 1)});
}

bool Window::TakePendingUpdate(WindowRect& update)
{
    std::scoped_lock lock(m_pendingLock);
    if (!m_hasPending)
        return false;
    update = m_pending;
    m_hasPending = false;
    m_pending = {};
    return true;
}

void Window::PaintNow()
{
    // The renderer refuses a frame inside a frame; the loop's next paint takes the update.
    if (m_painting)
        return;
    WindowRect update;
    // Validated before the handler runs, so what it invalidates while painting stays pending.
    const bool pending = TakePendingUpdate(update);
    if (!m_events || !pending)
        return;
    // The handler may destroy the window (a box it shows may end it); from then on nothing here touches
    // it. Ids are never given twice, so the id finds this window only while it lives.
    const uint32_t id = m_id;
    // A handler that throws still ends the paint, so the window paints again next time.
    struct PaintScope {
        Window& window;
        uint32_t id;
        PaintScope(Window& painting, uint32_t paintingId) : window(painting), id(paintingId)
        {
            window.m_painting = true;
        }
        ~PaintScope()
        {
            if (FromId(id) != &window)
                return;
            window.m_painting = false;
            window.FlushPresented();
        }
    };
    {
        const PaintScope scope(*this, id);
        // The handler draws into the memory being readied; the window surface may still be, until Present.
        m_drawingMemoryReady.wait(false, std::memory_order_acquire);
        m_events->OnPaint(update);
    }
    // The handler may have let go of the window's events, or of the window.
    if (FromId(id) == this && m_events)
        m_events->OnPresented();
}

void Window::PrepareSurface(std::span<uint8_t> drawingMemory)
{
    FinishPreparingSurface();
    // Made now at the window's size; the video system keeps it until the size changes.
    std::span<uint8_t> windowMemory;
    if (SDL_Surface* surface = SDL_GetWindowSurface(m_window); surface && surface->pixels)
        windowMemory = {static_cast<uint8_t*>(surface->pixels), size_t(surface->pitch) * size_t(surface->h)};
    if (windowMemory.size() < PreparedSurfaceMinimumBytes)
        windowMemory = {};
    if (drawingMemory.size() < PreparedSurfaceMinimumBytes)
        drawingMemory = {};
    if (windowMemory.empty() && drawingMemory.empty())
        return;
    // The drawing memory first: the frame is drawn before it is copied to the window.
    m_drawingMemoryReady.store(false);
    try {
        m_surfacePreparer = std::thread([this, windowMemory, drawingMemory] {
            SupplyPages(drawingMemory);
            m_drawingMemoryReady.store(true, std::memory_order_release);
            m_drawingMemoryReady.notify_all();
            SupplyPages(windowMemory);
        });
    } catch (const std::system_error&) {
        // Without a thread the first frame supplies the pages itself.
        m_drawingMemoryReady.store(true);
    } catch (...) {
        m_drawingMemoryReady.store(true);
        throw;
    }
}

void Window::FinishPreparingSurface()
{
    if (m_surfacePreparer.joinable())
        m_surfacePreparer.join();
}

bool Window::Present(const PixelView& source, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Getting the surface may free the one being prepared.
    FinishPreparingSurface();
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface || !source.pixels)
        return false;
    SDL_Rect target{x, y, width, height};
    const SDL_Rect bounds{0, 0, surface->w, surface->h};
    if (!SDL_IntersectRect(&target, &bounds, &target))
        return true;
    // The source is premultiplied, so dropping alpha shows it over black.
    const auto* from = reinterpret_cast<const uint8_t*>(source.pixels) + size_t(target.y) * size_t(source.stride) +
                       size_t(target.x) * 4;
    auto* to = static_cast<uint8_t*>(surface->pixels) + size_t(target.y) * size_t(surface->pitch) +
               size_t(target.x) * surface->format->BytesPerPixel;
    if (SDL_ConvertPixels(target.w, target.h, SDL_PIXELFORMAT_ARGB8888, from, source.stride,
                          surface->format->format, to, surface->pitch) != 0)
        return false;
    m_presented.push_back({target.x, target.y, target.w, target.h});
    // Outside a paint nothing else will show it.
    if (!m_painting)
        FlushPresented();
    return true;
}

void Window::FlushPresented()
{
    if (m_presented.empty())
        return;
    std::vector<SDL_Rect> rects;
    rects.reserve(m_presented.size());
    for (const WindowRect& rect : m_presented)
        rects.push_back({rect.x, rect.y, rect.width, rect.height});
    m_presented.clear();
    (void)SDL_UpdateWindowSurfaceRects(m_window, rects.data(), int(rects.size()));
}

void Window::PostClose()
{
    PushWindowEvent(CloseEventType(), m_id);
}

uint64_t Window::GetSystemWindowId() const
{
    Display* display = nullptr;
    ::Window id = 0;
    return X11WindowOf(m_window, display, id) ? uint64_t(id) : 0;
}

void Window::ReleaseButtonsHeldNoMore()
{
    Display* display = nullptr;
    ::Window id = 0;
    int32_t x = 0;
    int32_t y = 0;
    const uint32_t held = SDL_GetMouseState(nullptr, nullptr);
    const uint32_t heldNoMore = held & ~SDL_GetGlobalMouseState(&x, &y);
    if (heldNoMore == 0 || !X11WindowOf(m_window, display, id))
        return;
    const WindowRect client = GetClientRect();
    // The video system numbers the side buttons 4 and 5, which X11 numbers 8 and 9.
    for (uint32_t button = 1; button <= 5; ++button) {
        if (!(heldNoMore & SDL_BUTTON(button)))
            continue;
        XEvent event{};
        XButtonEvent& release = event.xbutton;
        release.type = ButtonRelease;
        release.display = display;
        release.window = id;
        release.root = DefaultRootWindow(display);
        release.time = CurrentTime;
        release.x = x - client.x;
        release.y = y - client.y;
        release.x_root = x;
        release.y_root = y;
        release.button = button <= 3 ? button : button + 4;
        release.same_screen = True;
        // To the window's own client, whatever it selected.
        XSendEvent(display, id, False, NoEventMask, &event);
    }
    // Back before the next look at the queue: a press that follows finds the buttons up.
    XSync(display, False);
}

} // namespace VQ::Platform
