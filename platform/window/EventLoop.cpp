#include "platform/window/EventLoop.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/scope/ScopedValue.h"
#include "platform/window/InputTranslation.h"
#include "platform/window/Window.h"
#include "platform/window/WindowRegistry.h"
#include "platform/window/X11Errors.h"

#include <SDL.h>
#include <sys/single_threaded.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace VQ::Platform {

// What a window keeps for the loop's dispatch, which is no one else's business.
class WindowDispatch {
public:
    static bool WasReportedMinimized(const Window& window) { return window.m_dispatch.reportedMinimized; }
    static void SetReportedMinimized(Window& window, bool minimized)
    {
        window.m_dispatch.reportedMinimized = minimized;
    }
    static void RefreshGeometry(Window& window) { window.RefreshGeometry(); }
};

namespace {

struct VideoState {
    // Read from any thread (IsLoopThread); set once, after thread.
    std::atomic<bool> started = false;
    std::thread::id thread;
    std::string problem;
    // Set once, in the start's one call, when it failed.
    std::atomic<bool> failed = false;
    uint32_t firstEvent = 0;
    // Written in the start's one call, read after it.
    bool startedAlone = false;
};

// Immortal: windows may be destroyed by objects that outlive main.
VideoState& Video()
{
    static VideoState* state = new VideoState();
    return *state;
}

std::vector<Window*>& Registry()
{
    static std::vector<Window*>* windows = new std::vector<Window*>();
    return *windows;
}

// Held by every push of the window layer and by the loop while it takes the queue apart and puts it
// back together (ReleaseHeld): nothing another thread posts lands in between, ahead of what it posted
// before. Immortal: objects that outlive main may post.
std::mutex& PushLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// Set from the push of a wake event until the loop takes it, so that a burst of posts pushes one.
std::atomic<bool> g_wakePending{false};

// The modifier keys and mouse buttons as of the event being handled, kept from the key, button and
// motion events dispatched so far: the live state would give a click queued behind a key release the
// keys as they are after it.
uint16_t g_modifiers = 0;
uint32_t g_buttonMask = 0;
// The last pointer position a motion event carried: a motion that does not move resets no idle.
int32_t g_lastMotionX = INT32_MIN;
int32_t g_lastMotionY = INT32_MIN;
// Set while a dialog loop lets the pointer's moves reach the windows it disabled.
bool g_disabledFollowPointer = false;

uint32_t ButtonsFromSdl(uint32_t mask)
{
    uint32_t buttons = 0;
    if (mask & SDL_BUTTON_LMASK)
        buttons |= 1;
    if (mask & SDL_BUTTON_MMASK)
        buttons |= 2;
    if (mask & SDL_BUTTON_RMASK)
        buttons |= 4;
    return buttons;
}

InputState StateFromSdl(uint16_t modifiers, uint32_t buttonMask)
{
    static constexpr struct {
        uint32_t virtualKey;
        uint32_t bit;
    } Keys[] = {
        {VirtualKey::LeftShift, InputState::LeftShift},     {VirtualKey::RightShift, InputState::RightShift},
        {VirtualKey::LeftControl, InputState::LeftControl}, {VirtualKey::RightControl, InputState::RightControl},
        {VirtualKey::LeftMenu, InputState::LeftMenu},       {VirtualKey::RightMenu, InputState::RightMenu},
        {VirtualKey::LeftWin, InputState::LeftWin},         {VirtualKey::RightWin, InputState::RightWin},
    };
    InputState state;
    for (const auto& key : Keys)
        if (KeyStateFromSdl(key.virtualKey, modifiers, buttonMask).pressed)
            state.keys |= key.bit;
    state.buttons = ButtonsFromSdl(buttonMask);
    return state;
}

InputState CurrentState()
{
    return StateFromSdl(g_modifiers, g_buttonMask);
}

// Brings the kept state up to the event about to be handled, whichever window it is for.
void TrackInputState(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        g_modifiers = ModifiersOfKeyEvent(event.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Buttons are numbered from 1; anything else names no bit of the mask.
        const uint8_t button = event.button.button;
        if (button == 0 || button > 32)
            break;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            g_buttonMask |= SDL_BUTTON(button);
        else
            g_buttonMask &= ~SDL_BUTTON(button);
        break;
    }
    case SDL_MOUSEMOTION:
        g_buttonMask = event.motion.state;
        break;
    default:
        break;
    }
}

// Typed text carries the Alt context of a system key: Alt held without Ctrl.
uint16_t CharacterFlags(const InputState& state)
{
    const bool alt = state.IsPressed(VirtualKey::Menu);
    const bool control = state.IsPressed(VirtualKey::Control);
    return alt && !control ? KeyMessage::AltContextFlag : 0;
}

void DispatchText(Window& window, const char* utf8)
{
    const InputState state = CurrentState();
    // Freed however the handlers end, an exception included.
    const std::unique_ptr<char, decltype(&SDL_free)> owned(
        SDL_iconv_string("UTF-16LE", "UTF-8", utf8, SDL_strlen(utf8) + 1), &SDL_free);
    const char* converted = owned.get();
    if (!converted)
        return;
    // Units one at a time: a handler may destroy the window, so it is looked up again for each.
    const uint32_t id = window.GetId();
    const auto* bytes = reinterpret_cast<const uint8_t*>(converted);
    for (size_t i = 0;; i += 2) {
        const char16_t unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
        Window* target = FindWindow(id);
        if (unit == 0 || !target || !target->GetEventHandler())
            break;
        target->GetEventHandler()->OnCharacter({unit, CharacterFlags(state), state});
    }
}

void DispatchKey(Window& window, const SDL_KeyboardEvent& event)
{
    IWindowEvents* events = window.GetEventHandler();
    const KeyMessage message = TranslateKey(event);
    const InputState state = CurrentState();
    const uint32_t id = window.GetId();
    events->OnKey({message.system, message.down, message.virtualKey, message.flags, state});
    if (!message.down)
        return;
    // The characters the text events do not bring.
    if (const char16_t character = SynthesizedCharacter(event.keysym)) {
        if (Window* target = FindWindow(id); target && target->GetEventHandler())
            target->GetEventHandler()->OnCharacter({character, message.flags, state});
    }
}

void DispatchButton(Window& window, const SDL_MouseButtonEvent& event)
{
    const uint32_t button = ButtonFromSdl(event.button);
    if (button == 0)
        return;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        window.TakeFocusOnPress();
    // The window is activated before it gets the click, which X11 may deliver before the focus; the
    // window that was active stops being so first, as only one is.
    if (down && !window.HasInputFocus()) {
        const uint32_t id = window.GetId();
        for (const uint32_t otherId : AllWindowIds()) {
            Window* other = otherId == id ? nullptr : FindWindow(otherId);
            if (!other || !other->HasInputFocus())
                continue;
            other->SetHasFocus(false);
            if (IWindowEvents* events = other->GetEventHandler())
                events->OnFocusLost();
        }
        Window* target = FindWindow(id);
        if (!target || !target->GetEventHandler())
            return;
        target->SetHasFocus(true);
        target->GetEventHandler()->OnFocusGained();
        if (FindWindow(id) != target || !target->GetEventHandler())
            return;
    }
    ButtonInput input;
    input.button = button;
    input.down = down;
    input.doubleClick = down && IsDoubleClick(event.clicks);
    input.x = event.x;
    input.y = event.y;
    input.state = CurrentState();
    window.GetEventHandler()->OnButton(input);
}

void DispatchWheel(Window& window, const SDL_MouseWheelEvent& event)
{
    const WheelDelta delta = WheelDeltaFromSdl(event);
    const InputState state = CurrentState();
    const uint32_t id = window.GetId();
    if (delta.vertical != 0)
        window.GetEventHandler()->OnWheel({0, delta.vertical, event.mouseX, event.mouseY, state});
    Window* target = FindWindow(id);
    if (delta.horizontal != 0 && target && target->GetEventHandler())
        target->GetEventHandler()->OnWheel({1, delta.horizontal, event.mouseX, event.mouseY, state});
}

SizeKind SizeKindOf(const Window& window)
{
    if (window.IsMinimized())
        return SizeKind::Minimized;
    return window.IsMaximized() ? SizeKind::Maximized : SizeKind::Restored;
}

void ReportSize(Window& window, uint32_t id)
{
    WindowDispatch::RefreshGeometry(window);
    const WindowRect client = window.GetClientRect();
    const SizeKind kind = SizeKindOf(window);
    WindowDispatch::SetReportedMinimized(window, kind == SizeKind::Minimized);
    window.GetEventHandler()->OnSize(kind, client.width, client.height);
    // A new size shows the whole client area anew.
    if (Window* target = FindWindow(id))
        target->InvalidateAll();
}

void DispatchWindowEvent(Window& window, const SDL_WindowEvent& event)
{
    IWindowEvents* events = window.GetEventHandler();
    // The pointer or the keyboard is back, maybe from another program's window that took the release
    // of a button held here.
    if (event.event == SDL_WINDOWEVENT_ENTER || event.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        window.ReleaseButtonsHeldNoMore();
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        // A minimised window that the program maps again itself comes back without a restore event:
        // it reports its size as after any other restore, or its handler keeps drawing into nothing.
        if (WindowDispatch::WasReportedMinimized(window) && !window.IsMinimized()) {
            ReportSize(window, event.windowID);
            break;
        }
        window.InvalidateAll();
        break;
    case SDL_WINDOWEVENT_MOVED:
        WindowDispatch::RefreshGeometry(window);
        events->OnMove();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        ReportSize(window, event.windowID);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        WindowDispatch::SetReportedMinimized(window, true);
        events->OnSize(SizeKind::Minimized, 0, 0);
        break;
    // Only changes count: a click may have moved the activation before the system's focus events.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!window.HasInputFocus()) {
            window.SetHasFocus(true);
            events->OnFocusGained();
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (window.HasInputFocus()) {
            window.SetHasFocus(false);
            events->OnFocusLost();
        }
        break;
    case SDL_WINDOWEVENT_LEAVE: {
        if (!window.IsEnabled() && !g_disabledFollowPointer)
            break;
        // One move to where the pointer went, so the window sees it leave.
        int32_t x = 0;
        int32_t y = 0;
        (void)SDL_GetGlobalMouseState(&x, &y);
        const WindowRect client = window.GetClientRect();
        events->OnPointerMove({x - client.x, y - client.y, CurrentState()});
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        if (window.IsEnabled())
            events->OnCloseRequest();
        break;
    default:
        break;
    }
}

bool IsInputEvent(uint32_t type)
{
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

uint32_t WindowIdOf(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    case SDL_WINDOWEVENT: return event.window.windowID;
    default: return event.type >= SDL_USEREVENT ? event.user.windowID : 0;
    }
}

// Sends the event to another window; 0 for none.
void Readdress(SDL_Event& event, uint32_t windowId)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: event.key.windowID = windowId; break;
    case SDL_TEXTINPUT: event.text.windowID = windowId; break;
    case SDL_MOUSEMOTION: event.motion.windowID = windowId; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: event.button.windowID = windowId; break;
    case SDL_MOUSEWHEEL: event.wheel.windowID = windowId; break;
    case SDL_WINDOWEVENT: event.window.windowID = windowId; break;
    default: break;
    }
}

// Which window took the press of each key (by scancode) and button still held, by id; 0 for none. A
// disabled window still gets the release of a press it took, or what the press began there never ends
// (a drag would follow the pointer with no button held). It clicks nothing: disabling the window ended
// the press in its handler already.
struct PressTakers {
    std::array<uint32_t, SDL_NUM_SCANCODES> keys{};
    // Buttons are numbered from 1.
    std::array<uint32_t, 32> buttons{};

    // The key or button a key or button event is about; null for any other event.
    uint32_t* Of(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto scancode = size_t(event.key.keysym.scancode);
            return scancode < keys.size() ? &keys[scancode] : nullptr;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const size_t button = event.button.button;
            return button >= 1 && button <= buttons.size() ? &buttons[button - 1] : nullptr;
        }
        default:
            return nullptr;
        }
    }

    // A release ends its press whichever window it goes to, if any: true when it goes to the window
    // that took the press.
    bool EndsTakenPress(const SDL_Event& event)
    {
        uint32_t* taker = event.type == SDL_KEYUP || event.type == SDL_MOUSEBUTTONUP ? Of(event) : nullptr;
        if (!taker)
            return false;
        const bool taken = *taker != 0 && *taker == WindowIdOf(event);
        *taker = 0;
        return taken;
    }

    // The event's window took it: when it is a press, that window gets its release.
    void Took(const SDL_Event& event)
    {
        if (event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN)
            return;
        if (uint32_t* taker = Of(event))
            *taker = WindowIdOf(event);
    }
};

PressTakers g_pressTakers;

// Marks the place of input a dialog loop holds (HeldInput); its index travels in the code, its holder
// in the first data pointer.
uint32_t HeldEventType()
{
    return Video().firstEvent + 5;
}

// Input a dialog loop holds for the windows it disabled: what the video system handed over once the
// dialog's boxes had gone. Each waits in the loop's list while a marker keeps its place in the queue;
// when the loop ends, the input takes the markers' places.
struct HeldInput {
    IDialogBoxes& boxes;
    const std::vector<uint32_t>& disabled;
    struct Entry {
        SDL_Event event;
        // A box showed after it came: it went to no box.
        bool dropped = false;
        // Dropped before the loop passed its marker by, and followed there.
        bool followed = false;
    };
    std::vector<Entry> entries;
    // What the boxes answered when the entries not dropped came.
    uint32_t since = 0;
    // For each key and button, the window the loop already let the release of its press through to.
    PressTakers released{};

    void DropAll()
    {
        for (Entry& entry : entries)
            entry.dropped = true;
    }

    // The release of a press the window took before the loop, the first to come: not held, the loop
    // passes it on as it would without boxes; held, it could be dropped, should a box show again, and
    // the window would never hear the press end. A release already let through may still be queued,
    // the press not yet ended by it: a later one is the end of a press the window did not take.
    bool IsOwedRelease(const SDL_Event& event)
    {
        if (event.type != SDL_KEYUP && event.type != SDL_MOUSEBUTTONUP)
            return false;
        uint32_t* const taker = g_pressTakers.Of(event);
        uint32_t* const passed = released.Of(event);
        const uint32_t window = WindowIdOf(event);
        if (!taker || *taker != window || *passed == window)
            return false;
        *passed = window;
        return true;
    }
};

// The running dialog loops' held input, innermost last; null for a loop without boxes. Only the
// innermost loop holds input: under it, the outer ones' boxes are not what the user sees last.
std::vector<HeldInput*>& Holds()
{
    static std::vector<HeldInput*>* holds = new std::vector<HeldInput*>();
    return *holds;
}

// The loop passes the marker of held input by: the input stays held, unless it was dropped since; then
// it is returned, to be followed in its place as dropped input is.
std::optional<SDL_Event> PassHeld(const SDL_Event& marker)
{
    for (HeldInput* held : Holds()) {
        if (!held || held != marker.user.data1 || size_t(marker.user.code) >= held->entries.size())
            continue;
        HeldInput::Entry& entry = held->entries[size_t(marker.user.code)];
        if (!entry.dropped)
            return std::nullopt;
        entry.followed = true;
        SDL_Event event = entry.event;
        Readdress(event, 0);
        return event;
    }
    return std::nullopt;
}

enum class Dispatched { Idle, ResetsIdle, Quit };

// Hands one event to its window's handler.
Dispatched Dispatch(const SDL_Event& event, const LoopClient* client, int32_t& quitCode)
{
    if (event.type == QuitEventType()) {
        quitCode = event.user.code;
        return Dispatched::Quit;
    }
    if (event.type == PaintEventType())
        return Dispatched::Idle;
    if (event.type == WakeEventType()) {
        // Cleared before the idle pass that follows, so that a post during that pass wakes again.
        g_wakePending.store(false);
        return Dispatched::ResetsIdle;
    }
    if (event.type == HeldEventType()) {
        if (const std::optional<SDL_Event> dropped = PassHeld(event))
            return Dispatch(*dropped, client, quitCode);
        return Dispatched::Idle;
    }
    if (event.type == TaskEventType()) {
        // Owned from here, so a task that throws is freed too.
        const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(event.user.data1));
        if (task && *task)
            (*task)();
        return Dispatched::ResetsIdle;
    }
    if (event.type == SDL_QUIT) {
        if (client && client->exitRequested)
            client->exitRequested();
        return Dispatched::ResetsIdle;
    }
    if (event.type == SDL_DISPLAYEVENT) {
        for (const uint32_t id : AllWindowIds())
            if (Window* window = FindWindow(id); window && window->GetEventHandler())
                window->GetEventHandler()->OnDisplayChange();
        return Dispatched::ResetsIdle;
    }
    if (event.type == SDL_CLIPBOARDUPDATE) {
        OnClipboardUpdate();
        return Dispatched::ResetsIdle;
    }

    TrackInputState(event);
    Dispatched result = Dispatched::ResetsIdle;
    if (event.type == SDL_MOUSEMOTION) {
        if (event.motion.x == g_lastMotionX && event.motion.y == g_lastMotionY)
            result = Dispatched::Idle;
        g_lastMotionX = event.motion.x;
        g_lastMotionY = event.motion.y;
    }
    const bool endsTakenPress = g_pressTakers.EndsTakenPress(event);
    Window* window = FindWindow(WindowIdOf(event));
    if (!window || !window->GetEventHandler())
        return result;
    if (event.type == CloseEventType()) {
        window->GetEventHandler()->OnClosePosted();
        return result;
    }
    // A disabled window gets the releases of the presses it took, and the pointer's moves when a dialog
    // loop lets them through, but no other input.
    if (IsInputEvent(event.type) && !window->IsEnabled() && !endsTakenPress &&
        !(event.type == SDL_MOUSEMOTION && g_disabledFollowPointer)) {
        // A click on a window behind its modal dialog brings the dialog forward.
        if (event.type == SDL_MOUSEBUTTONDOWN)
            if (Window* dialog = window->GetModalDialog())
                dialog->SetInputFocus();
        return result;
    }
    g_pressTakers.Took(event);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        DispatchKey(*window, event.key);
        break;
    case SDL_TEXTINPUT:
        DispatchText(*window, event.text.text);
        break;
    case SDL_MOUSEMOTION:
        window->GetEventHandler()->OnPointerMove(
            {event.motion.x, event.motion.y, CurrentState()});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        DispatchButton(*window, event.button);
        break;
    case SDL_MOUSEWHEEL:
        DispatchWheel(*window, event.wheel);
        break;
    case SDL_WINDOWEVENT:
        DispatchWindowEvent(*window, event.window);
        break;
    default:
        break;
    }
    return result;
}

// Why the video system did not start, naming the display it was to open: SDL's own reason for a
// driver that finds no X server is only that the driver is not available, so it follows in brackets.
std::string DescribeVideoFailure(const char* chosenDriver, const char* reason)
{
    const std::string_view driver = chosenDriver && *chosenDriver ? chosenDriver : "x11";
    if (driver != "x11")
        return "cannot start the video driver \"" + std::string(driver) + "\": " + reason;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "cannot open an X display: DISPLAY is not set";
    return "cannot open the X display \"" + std::string(display) + "\": no X server accepts a connection there (" +
           reason + ")";
}

bool EventsWaiting()
{
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

} // namespace

bool EndRequestWaiting(uint32_t windowId)
{
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT) == SDL_TRUE)
        return true;
    // A disabled window's close box does nothing (a modal dialog is open).
    const Window* window = Window::FromId(windowId);
    if (!window || !window->IsEnabled())
        return false;
    const int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    if (queued <= 0)
        return false;
    const auto events = std::make_unique<SDL_Event[]>(size_t(queued));
    const int count = SDL_PeepEvents(events.get(), queued, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[size_t(i)].window.event == SDL_WINDOWEVENT_CLOSE && events[size_t(i)].window.windowID == windowId)
            return true;
    return false;
}

bool StartVideo(std::string* error)
{
    static std::once_flag once;
    std::call_once(once, [] {
        VideoState& video = Video();
        // glibc's flag turns false at the process's first thread and stays so.
        video.startedAlone = __libc_single_threaded;
        // The framework needs screen coordinates, which Wayland does not give.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        if (!chosen || !*chosen)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // The application decides when it ends, not the last window.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "500");
        SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
        SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
        // Window surfaces are plain memory copied to the screen, not textures of a GL renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The first click into an inactive window is a click, as the framework's windows expect.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            video.problem = DescribeVideoFailure(chosen, SDL_GetError());
            video.failed = true;
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, video.problem.c_str());
            std::fflush(stderr);
            return;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::string_view(driver) == "x11")
            TolerateWakeUpsOfClosedWindows();
        const uint32_t first = SDL_RegisterEvents(6);
        if (first == uint32_t(-1)) {
            video.problem = "no event types left for the window layer";
            return;
        }
        video.firstEvent = first;
        video.thread = std::this_thread::get_id();
        video.started = true;
    });
    const VideoState& video = Video();
    if (!video.started && error)
        *error = video.problem;
    return video.started;
}

bool IsVideoUnavailable()
{
    return Video().failed;
}

bool IsVideoStarted()
{
    return Video().started;
}

bool WasVideoStartedAlone()
{
    const VideoState& video = Video();
    return video.started && video.startedAlone;
}

uint32_t PaintEventType()
{
    return Video().firstEvent;
}

uint32_t CloseEventType()
{
    return Video().firstEvent + 1;
}

uint32_t QuitEventType()
{
    return Video().firstEvent + 2;
}

uint32_t WakeEventType()
{
    return Video().firstEvent + 3;
}

uint32_t TaskEventType()
{
    return Video().firstEvent + 4;
}

int PushToLoop(SDL_Event& event)
{
    const std::lock_guard<std::mutex> lock(PushLock());
    return SDL_PushEvent(&event);
}

bool PostToLoop(std::function<void()> task)
{
    if (!Video().started)
        return false;
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    SDL_Event event{};
    event.type = TaskEventType();
    event.user.data1 = owned.get();
    if (PushToLoop(event) != 1)
        return false;
    // The loop owns it now.
    (void)owned.release();
    return true;
}

void WakeLoop()
{
    if (!Video().started || g_wakePending.load(std::memory_order_relaxed) || IsLoopThread())
        return;
    if (g_wakePending.exchange(true))
        return;
    SDL_Event event{};
    event.type = WakeEventType();
    // A full queue wakes the loop as well; the next post tries again.
    if (PushToLoop(event) != 1)
        g_wakePending.store(false);
}

int32_t LoopWaitMs(bool ticking, uint32_t nextTick, uint32_t now)
{
    if (!ticking)
        return -1;
    return std::max<int32_t>(0, int32_t(nextTick - now));
}

void RegisterWindow(Window* window)
{
    Registry().push_back(window);
}

void UnregisterWindow(Window* window)
{
    auto& windows = Registry();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

Window* FindWindow(uint32_t id)
{
    for (Window* window : Registry())
        if (window->GetId() == id)
            return window;
    return nullptr;
}

std::vector<Window*> AllWindows()
{
    return Registry();
}

std::vector<uint32_t> AllWindowIds()
{
    std::vector<uint32_t> ids;
    ids.reserve(Registry().size());
    for (const Window* window : Registry())
        ids.push_back(window->GetId());
    return ids;
}

Window* Window::FromId(uint32_t id)
{
    return FindWindow(id);
}

Window* Window::GetActive()
{
    for (Window* window : Registry())
        if (window->HasInputFocus())
            return window;
    return nullptr;
}

PointerState GetPointerState()
{
    PointerState state;
    if (Video().started)
        state.buttons = ButtonsFromSdl(SDL_GetGlobalMouseState(&state.x, &state.y));
    return state;
}

void PostQuit(int32_t code)
{
    if (!Video().started)
        return;
    SDL_Event event{};
    event.type = QuitEventType();
    event.user.code = code;
    (void)PushToLoop(event);
}

void PaintPendingWindows()
{
    for (const uint32_t id : AllWindowIds())
        // Looked up again: an earlier window's paint may have destroyed this one.
        if (Window* window = FindWindow(id))
            window->PaintNow();
}

bool IsLoopThread()
{
    // Written once, before started is set, on the thread that asks here later.
    const VideoState& video = Video();
    return video.started && video.thread == std::this_thread::get_id();
}

namespace {

// Input for the windows a dialog loop disabled that came while it ran but was still queued when it
// ended: dropped, as the loop would have dropped it, and not taken by the windows enabled again; so
// is a close request. Pointer moves stay, so that hover follows wherever the pointer went, and so do
// the releases of presses the windows took, as the loop would have passed them on.
void DropQueuedInput(const std::vector<uint32_t>& disabled)
{
    if (disabled.empty())
        return;
    struct Walk {
        const std::vector<uint32_t>& disabled;
        // Followed through the queue in its order, as the loop will follow them.
        PressTakers takers;
    } walk{disabled, g_pressTakers};
    SDL_PumpEvents();
    // Relies on SDL handing the filter each queued event itself, not a copy, and in the queue's order:
    // an event addressed to no window here reaches none when the loop takes it later.
    SDL_FilterEvents(
        [](void* data, SDL_Event* event) -> int {
            Walk& walk = *static_cast<Walk*>(data);
            const bool endsTakenPress = walk.takers.EndsTakenPress(*event);
            if (std::find(walk.disabled.begin(), walk.disabled.end(), WindowIdOf(*event)) == walk.disabled.end()) {
                walk.takers.Took(*event);
                return 1;
            }
            const bool dropped = event->type == SDL_WINDOWEVENT
                                     ? event->window.event == SDL_WINDOWEVENT_CLOSE
                                     : IsInputEvent(event->type) && event->type != SDL_MOUSEMOTION && !endsTakenPress;
            if (!dropped)
                return 1;
            // Kept in its place but addressed to no window: the loop still follows the keys and buttons
            // held in the order they came, and delivers nothing.
            Readdress(*event, 0);
            return 1;
        },
        &walk);
}

// Judges each input for the windows the innermost dialog loop disabled as the video system queues it:
// once the dialog's boxes have gone it is held, a marker taking its place in the queue. Called on the
// thread that queues an event, with the event about to be queued; it relies on SDL handing it that
// event itself, not a copy. Pointer moves are not held: each judgement asks the X server, and a move
// only changes what the pointer hovers over, which the next move after the dialog brings up to date.
int SDLCALL HoldInputOnceBoxesGone(void* data, SDL_Event* event)
{
    if (!IsLoopThread() || !IsInputEvent(event->type) || event->type == SDL_MOUSEMOTION)
        return 0;
    HeldInput& held = *static_cast<HeldInput*>(data);
    if (Holds().empty() || Holds().back() != &held ||
        std::find(held.disabled.begin(), held.disabled.end(), WindowIdOf(*event)) == held.disabled.end() ||
        held.IsOwedRelease(*event))
        return 0;
    const uint32_t since = held.boxes.GoneSince();
    if (since != held.since) {
        held.DropAll();
        held.since = since;
    }
    // A box is up, or none has shown yet: the loop drops it.
    if (since == 0)
        return 0;
    held.entries.push_back({*event, false, false});
    SDL_Event marker{};
    marker.type = HeldEventType();
    marker.user.timestamp = event->common.timestamp;
    marker.user.code = int32_t(held.entries.size() - 1);
    marker.user.data1 = &held;
    *event = marker;
    return 0;
}

// As the loop ends, puts its held input in the queue in the markers' places, or, where the loop passed
// a marker by, ahead of everything still queued. Dropped input goes to no window; so does all of it
// when a box showed again after it came. The queue is taken apart and put back together under the push
// lock, so nothing lands in between out of its order: other threads queue only through PushToLoop, and
// the video system only while this thread pumps.
void ReleaseHeld(HeldInput& held)
{
    if (held.entries.empty())
        return;
    if (held.since != 0 && held.boxes.GoneSince() != held.since)
        held.DropAll();
    const std::lock_guard<std::mutex> lock(PushLock());
    // All of it, until the queue is empty: SDL takes out its marks of a round of polling too, which it
    // does not count, and one left in would end the next round before the input.
    std::vector<SDL_Event> events;
    for (;;) {
        constexpr size_t Batch = 64;
        const size_t had = events.size();
        events.resize(had + Batch);
        const int taken = SDL_PeepEvents(events.data() + had, int(Batch), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        events.resize(had + size_t(std::max(taken, 0)));
        if (taken <= 0)
            break;
    }
    const auto marks = [&held](const SDL_Event& event) {
        return event.type == HeldEventType() && event.user.data1 == &held &&
               size_t(event.user.code) < held.entries.size();
    };
    const auto release = [](const HeldInput::Entry& entry) {
        SDL_Event event = entry.event;
        if (entry.dropped)
            Readdress(event, 0);
        return event;
    };
    std::vector<bool> marked(held.entries.size(), false);
    for (const SDL_Event& event : events)
        if (marks(event))
            marked[size_t(event.user.code)] = true;
    std::vector<SDL_Event> requeued;
    for (size_t i = 0; i < held.entries.size(); ++i)
        if (!marked[i] && !held.entries[i].followed)
            requeued.push_back(release(held.entries[i]));
    for (const SDL_Event& event : events)
        requeued.push_back(marks(event) ? release(held.entries[size_t(event.user.code)]) : event);
    if (!requeued.empty())
        (void)SDL_PeepEvents(requeued.data(), int(requeued.size()), SDL_ADDEVENT, 0, 0);
}

} // namespace

DialogLoopEnd RunDialogLoop(Window* owner, const std::function<bool()>& finished, DialogInput input, int32_t limitMs,
                            IDialogBoxes* boxes)
{
    // A dialog nested in this one sets its own, and the outer one's comes back with it.
    const ScopedValue followPointer(g_disabledFollowPointer, input == DialogInput::PointerMoves);
    // The windows whose input this dialog takes away, by id: any of them may be destroyed meanwhile,
    // even by the handler that hears it was disabled.
    std::vector<uint32_t> disabled;
    const uint32_t ownerId = owner ? owner->GetId() : 0;
    std::optional<HeldInput> held;
    if (boxes)
        held.emplace(HeldInput{*boxes, disabled, {}, 0, {}});
    // However the loop ends, a handler's exception included, the windows take input again, but none
    // that came while they could not; what came once the dialog's boxes had gone follows.
    struct Enable {
        const std::vector<uint32_t>& ids;
        HeldInput* held;
        ~Enable()
        {
            DropQueuedInput(ids);
            Holds().pop_back();
            if (held) {
                SDL_DelEventWatch(&HoldInputOnceBoxesGone, held);
                ReleaseHeld(*held);
            }
            for (const uint32_t id : ids)
                if (Window* window = FindWindow(id))
                    window->SetEnabled(true);
        }
    };
    Holds().push_back(held ? &*held : nullptr);
    if (held)
        SDL_AddEventWatch(&HoldInputOnceBoxesGone, &*held);
    const Enable enable{disabled, held ? &*held : nullptr};
    std::vector<uint32_t> windows;
    for (Window* window : owner ? std::vector<Window*>{owner} : AllWindows())
        windows.push_back(window->GetId());
    for (const uint32_t id : windows) {
        Window* window = FindWindow(id);
        if (window && window->IsEnabled()) {
            disabled.push_back(id);
            window->SetEnabled(false);
        }
    }

    bool exitRequested = false;
    bool ownerGone = false;
    bool limitReached = false;
    const uint32_t limitAt = SDL_GetTicks() + uint32_t(std::max(limitMs, 0));
    LoopClient client;
    client.done = [&] {
        ownerGone = ownerId != 0 && !FindWindow(ownerId);
        if (exitRequested || ownerGone || finished())
            return true;
        limitReached = limitMs >= 0 && SDL_TICKS_PASSED(SDL_GetTicks(), limitAt);
        return limitReached;
    };
    client.exitRequested = [&exitRequested] { exitRequested = true; };
    client.ticking = [] { return false; };
    if (limitMs >= 0)
        client.idleDue = [limitAt] { return std::max<int32_t>(0, int32_t(limitAt - SDL_GetTicks())); };
    int32_t quitCode = 0;
    if (RunEventLoop(client, &quitCode)) {
        PostQuit(quitCode);
        return DialogLoopEnd::Quit;
    }
    if (exitRequested) {
        SDL_Event event{};
        event.type = SDL_QUIT;
        (void)PushToLoop(event);
        return DialogLoopEnd::Quit;
    }
    if (ownerGone)
        return DialogLoopEnd::OwnerGone;
    return limitReached ? DialogLoopEnd::LimitReached : DialogLoopEnd::Finished;
}

int32_t PumpEvents()
{
    int32_t handled = 0;
    int32_t quitCode = 0;
    // A loop that returned within a round of polling left SDL's mark of the round's end in the queue:
    // the first poll would stop there, before what was queued after it.
    SDL_FlushEvent(SDL_POLLSENTINEL);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ++handled;
        if (Dispatch(event, nullptr, quitCode) == Dispatched::Quit) {
            PostQuit(quitCode);
            break;
        }
    }
    PaintPendingWindows();
    return handled;
}

bool PumpEventsWaiting(int32_t timeoutMs)
{
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeoutMs))
        return false;
    int32_t quitCode = 0;
    if (Dispatch(event, nullptr, quitCode) == Dispatched::Quit) {
        PostQuit(quitCode);
        return true;
    }
    PumpEvents();
    return true;
}

bool RunEventLoop(const LoopClient& client, int32_t* quitCode)
{
    const auto done = [&client] { return client.done && client.done(); };
    const auto quit = [quitCode](int32_t code) {
        if (quitCode)
            *quitCode = code;
        return true;
    };

    bool idling = true;
    int32_t idleCount = 0;
    uint32_t nextTick = SDL_GetTicks() + LoopTickMs;
    for (;;) {
        while (idling && !EventsWaiting()) {
            if (!client.idle || !client.idle(idleCount++))
                idling = false;
            if (done())
                return false;
        }
        const bool ticking = !client.ticking || client.ticking();
        const int32_t due = !ticking && client.idleDue ? client.idleDue() : -1;
        const int32_t wait = due >= 0 ? due : LoopWaitMs(ticking, nextTick, SDL_GetTicks());
        // Kept apart from the wait: events that reset no idle must not hold the due time off for ever.
        const uint32_t dueAt = SDL_GetTicks() + uint32_t(std::max(due, 0));
        SDL_Event event;
        const bool received = wait < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait);
        // After a wait without ticks the next tick is a whole period away, as after a tick.
        if (!ticking)
            nextTick = SDL_GetTicks() + LoopTickMs;
        if (received) {
            do {
                int32_t code = 0;
                const Dispatched dispatched = Dispatch(event, &client, code);
                if (dispatched == Dispatched::Quit)
                    return quit(code);
                if (dispatched == Dispatched::ResetsIdle) {
                    idling = true;
                    idleCount = 0;
                }
                if (done()) {
                    PaintPendingWindows();
                    return false;
                }
            } while (SDL_PollEvent(&event));
        }
        // The tick, or the time a client asked for, is the timer message that restarts idle processing.
        if ((due >= 0 && SDL_TICKS_PASSED(SDL_GetTicks(), dueAt)) || SDL_TICKS_PASSED(SDL_GetTicks(), nextTick)) {
            nextTick = SDL_GetTicks() + LoopTickMs;
            idling = true;
            idleCount = 0;
        }
        PaintPendingWindows();
        if (done())
            return false;
    }
}

} // namespace VQ::Platform
