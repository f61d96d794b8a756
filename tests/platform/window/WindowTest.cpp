// The window layer on SDL's offscreen driver (no display): pending updates from many threads, input
// to disabled windows, presenting pixels and the loop's idle and quit rules.
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"
#include "tests/support/IgnoringWindowEvents.h"
#include "tests/support/ResidentPages.h"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <span>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace VQ::Platform {
namespace {

// Before the video system starts, which happens once per process.
const bool g_offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0;

class RecordingEvents : public test::IgnoringWindowEvents {
public:
    void OnPaint(const WindowRect& update) override
    {
        paints.push_back(update);
        if (onPaint)
            onPaint();
    }
    void OnPresented() override
    {
        ++presented;
        if (onPresented)
            onPresented();
    }
    void OnKey(const KeyInput& input) override { keys.push_back(input); }
    void OnCharacter(const CharacterInput&) override { ++characters; }
    void OnPointerMove(const PointerMoveInput& input) override { moves.push_back({input.x, input.y}); }
    void OnButton(const ButtonInput& input) override { buttons.push_back(input); }
    void OnWheel(const WheelInput&) override { ++wheels; }
    void OnFocusGained() override { ++focusGained; }
    void OnFocusLost() override { ++focusLost; }
    void OnDisabled() override
    {
        ++disabled;
        if (onDisabled)
            onDisabled();
    }
    void OnSize(SizeKind kind, int32_t width, int32_t height) override { sizes.push_back({kind, width, height}); }
    void OnCloseRequest() override { ++closeRequests; }
    void OnClosePosted() override { ++closesPosted; }
    void OnDisplayChange() override
    {
        if (onDisplayChange)
            onDisplayChange();
    }

    std::function<void()> onPaint;
    std::function<void()> onPresented;
    std::function<void()> onDisplayChange;
    std::function<void()> onDisabled;
    struct Size {
        SizeKind kind;
        int32_t width;
        int32_t height;
        bool operator==(const Size&) const = default;
        friend void PrintTo(const Size& size, std::ostream* out)
        {
            *out << "kind " << int(size.kind) << " " << size.width << "x" << size.height;
        }
    };

    std::vector<WindowRect> paints;
    std::vector<Size> sizes;
    std::vector<ButtonInput> buttons;
    std::vector<std::pair<int32_t, int32_t>> moves;
    std::vector<KeyInput> keys;
    int32_t characters = 0;
    int32_t wheels = 0;
    int32_t focusGained = 0;
    int32_t focusLost = 0;
    int32_t disabled = 0;
    int32_t closeRequests = 0;
    int32_t closesPosted = 0;
    int32_t presented = 0;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_offscreen);
        std::string error;
        window.reset(Window::Create({"test", "", {40, 30, 200, 100}, false, false, nullptr}, &events, &error));
        ASSERT_TRUE(window) << error;
        // Whatever creation queued (exposure, size) goes before the test's own events.
        PumpEvents();
        events = RecordingEvents();
    }

    static void PushButton(uint32_t windowId, uint8_t button, bool down = true)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId;
        event.button.button = button;
        event.button.clicks = 1;
        event.button.x = 5;
        event.button.y = 6;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    static void PushMotion(uint32_t windowId, int32_t x, int32_t y)
    {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = windowId;
        motion.motion.x = x;
        motion.motion.y = y;
        ASSERT_EQ(1, SDL_PushEvent(&motion));
    }

    static void PushKey(uint32_t windowId, bool down = true, SDL_Scancode scancode = SDL_SCANCODE_A)
    {
        SDL_Event key{};
        key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        key.key.windowID = windowId;
        key.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        key.key.keysym.scancode = scancode;
        key.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        ASSERT_EQ(1, SDL_PushEvent(&key));
    }

    RecordingEvents events;
    std::unique_ptr<Window> window;
};

TEST_F(WindowTest, UpdatesFromManyThreadsWakeTheLoopOnceAndPaintTheirBoundingBox)
{
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int32_t i = 0; i < 50; ++i)
                window->Invalidate({10 * t, i, 5, 1});
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT)) << "one wake-up";
    PumpEvents();
    ASSERT_EQ(1u, events.paints.size());
    EXPECT_EQ((WindowRect{0, 0, 35, 50}), events.paints[0]);
    WindowRect left;
    EXPECT_FALSE(window->TakePendingUpdate(left)) << "validated before painting";
}

TEST_F(WindowTest, APendingUpdateIsClearedEvenWithoutAHandler)
{
    window->SetEventHandler(nullptr);
    window->Invalidate({0, 0, 10, 10});
    PumpEvents();
    WindowRect left;
    EXPECT_FALSE(window->TakePendingUpdate(left)) << "no repaint spin";
    window->Invalidate({0, 0, 0, 10});
    EXPECT_FALSE(window->TakePendingUpdate(left)) << "an empty rectangle is nothing to paint";
}

TEST_F(WindowTest, ADisabledWindowDropsInputAndCloseRequestsAndAClickRaisesItsDialog)
{
    RecordingEvents dialogEvents;
    std::unique_ptr<Window> dialog(
        Window::Create({"dialog", "", {60, 60, 80, 40}, false, false, window.get()}, &dialogEvents));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(window.get(), dialog->GetOwner());
    EXPECT_EQ(Window::DefaultClassName, dialog->GetClassName());
    PumpEvents();

    window->SetEnabled(false);
    window->SetModalDialog(dialog.get());
    PushButton(window->GetId(), SDL_BUTTON_LEFT);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = window->GetId();
    SDL_PushEvent(&close);
    PumpEvents();
    EXPECT_TRUE(events.buttons.empty());
    EXPECT_EQ(0, events.closeRequests);

    window->SetEnabled(true);
    window->SetHasFocus(false);
    PushButton(window->GetId(), SDL_BUTTON_LEFT);
    SDL_PushEvent(&close);
    window->PostClose();
    PumpEvents();
    ASSERT_EQ(1u, events.buttons.size());
    EXPECT_EQ(1u, events.buttons[0].button);
    EXPECT_TRUE(events.buttons[0].down);
    EXPECT_EQ(5, events.buttons[0].x);
    EXPECT_EQ(1, events.focusGained) << "a press activates an inactive window first";
    EXPECT_TRUE(window->HasInputFocus());
    EXPECT_EQ(1, events.closeRequests);
    EXPECT_EQ(1, events.closesPosted);

    // The dialog goes first: the owner forgets it.
    dialog.reset();
    EXPECT_EQ(nullptr, window->GetModalDialog());
}

// A window hears it was disabled once, when it stops taking input, so that it can end a press in
// progress; a dialog loop tells each window it disables, and keeps its promise to enable them again
// when a handler destroys its window or throws.
TEST_F(WindowTest, DisablingTellsTheWindowOnceAndADialogLoopTellsEachWindowItDisables)
{
    window->SetEnabled(false);
    window->SetEnabled(false);
    EXPECT_EQ(1, events.disabled);
    window->SetEnabled(true);
    EXPECT_EQ(1, events.disabled);

    RecordingEvents otherEvents;
    std::unique_ptr<Window> other(Window::Create({"other", "", {60, 60, 80, 40}, false, false, nullptr}, &otherEvents));
    ASSERT_TRUE(other);
    RecordingEvents thirdEvents;
    std::unique_ptr<Window> third(Window::Create({"third", "", {80, 80, 80, 40}, false, false, nullptr}, &thirdEvents));
    ASSERT_TRUE(third);
    third->SetEnabled(false);
    ASSERT_EQ(1, thirdEvents.disabled);
    EXPECT_EQ(DialogLoopEnd::Finished, RunDialogLoop(nullptr, [] { return true; }));
    EXPECT_EQ(2, events.disabled);
    EXPECT_EQ(1, otherEvents.disabled);
    EXPECT_EQ(1, thirdEvents.disabled) << "a window disabled already is not told again";
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_TRUE(other->IsEnabled());
    EXPECT_FALSE(third->IsEnabled()) << "nor enabled by the loop";

    // A handler that destroys its own window: the loop goes on with the others.
    otherEvents.onDisabled = [&other] { other.reset(); };
    EXPECT_EQ(DialogLoopEnd::Finished, RunDialogLoop(nullptr, [] { return true; }));
    EXPECT_FALSE(other);
    EXPECT_EQ(3, events.disabled);
    EXPECT_TRUE(window->IsEnabled());

    // A handler that throws: the window it disabled takes input again.
    events.onDisabled = [] { throw std::runtime_error("disabled"); };
    EXPECT_THROW(RunDialogLoop(window.get(), [] { return true; }), std::runtime_error);
    EXPECT_TRUE(window->IsEnabled());
}

// A click, a key and a close request during the loop are dropped, not kept for after it; the
// window repaints what is exposed, and follows the pointer only when the loop lets it.
TEST_F(WindowTest, ADialogLoopDropsTheWindowsInputAndPassesPointerMovesOnlyWhenAsked)
{
    const struct {
        const char* what;
        DialogInput input;
        int32_t limitMs;
        int32_t x;
        size_t moves;
    } Cases[] = {
        {"nothing", DialogInput::None, -1, 20, 0},
        {"pointer moves", DialogInput::PointerMoves, -1, 30, 1},
        // The limit only ends the loop should the task never run.
        {"pointer moves, without ticks until a limit", DialogInput::PointerMoves, 10000, 40, 1},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        events = RecordingEvents();
        PushMotion(window->GetId(), c.x, 7);
        PushButton(window->GetId(), SDL_BUTTON_LEFT);
        PushKey(window->GetId());
        SDL_Event windowEvent{};
        windowEvent.type = SDL_WINDOWEVENT;
        windowEvent.window.windowID = window->GetId();
        windowEvent.window.event = SDL_WINDOWEVENT_CLOSE;
        ASSERT_EQ(1, SDL_PushEvent(&windowEvent));
        windowEvent.window.event = SDL_WINDOWEVENT_EXPOSED;
        ASSERT_EQ(1, SDL_PushEvent(&windowEvent));
        bool drained = false;
        ASSERT_TRUE(PostToLoop([&drained] { drained = true; }));

        EXPECT_EQ(DialogLoopEnd::Finished,
                  RunDialogLoop(nullptr, [&drained] { return drained; }, c.input, c.limitMs));
        EXPECT_EQ(c.moves, events.moves.size());
        EXPECT_EQ((std::vector<WindowRect>{{0, 0, 200, 100}}), events.paints);
        EXPECT_TRUE(window->IsEnabled());
        PumpEvents();
        EXPECT_TRUE(events.buttons.empty());
        EXPECT_TRUE(events.keys.empty());
        EXPECT_EQ(0, events.closeRequests);
    }
}

// Input that came while the loop ran but was still queued when it ended is dropped too, and not taken
// by the window enabled again, however the loop ended; a window the loop left enabled keeps its own,
// and pointer moves and the release of a press the window took before the loop stay. The keys held
// are still followed in the order they came: Shift pressed after the release is not held in it.
TEST_F(WindowTest, InputStillQueuedWhenADialogLoopEndsIsDroppedForTheWindowsItDisabled)
{
    RecordingEvents dialogEvents;
    std::unique_ptr<Window> dialog(
        Window::Create({"dialog", "", {60, 60, 80, 40}, false, false, window.get()}, &dialogEvents));
    ASSERT_TRUE(dialog);
    PumpEvents();
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the loop left by an exception" : "the loop finished");
        PushButton(window->GetId(), SDL_BUTTON_RIGHT);
        PumpEvents();
        events = RecordingEvents();
        dialogEvents = RecordingEvents();
        // Queued by the loop's one ask, which ends it before it takes anything.
        int32_t asks = 0;
        const auto queueAndFinish = [&] {
            ++asks;
            PushButton(window->GetId(), SDL_BUTTON_LEFT);
            PushButton(dialog->GetId(), SDL_BUTTON_LEFT);
            PushKey(window->GetId());
            PushMotion(window->GetId(), 9, 8);
            PushButton(window->GetId(), SDL_BUTTON_RIGHT, false);
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            event.window.windowID = window->GetId();
            EXPECT_EQ(1, SDL_PushEvent(&event));
            PushKey(window->GetId(), true, SDL_SCANCODE_LSHIFT);
            if (throws)
                throw std::runtime_error("the wait failed");
            return true;
        };
        if (throws)
            EXPECT_THROW(RunDialogLoop(window.get(), queueAndFinish, DialogInput::PointerMoves, -1),
                         std::runtime_error);
        else
            EXPECT_EQ(DialogLoopEnd::Finished,
                      RunDialogLoop(window.get(), queueAndFinish, DialogInput::PointerMoves, -1));
        ASSERT_EQ(1, asks);
        EXPECT_TRUE(window->IsEnabled());
        PumpEvents();
        ASSERT_EQ(1u, events.buttons.size()) << "a press queued during the loop was taken after it";
        EXPECT_FALSE(events.buttons[0].down);
        EXPECT_FALSE(events.buttons[0].state.keys & InputState::LeftShift)
            << "a key was followed out of order";
        EXPECT_TRUE(events.keys.empty());
        EXPECT_EQ(0, events.closeRequests);
        EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{9, 8}}), events.moves);
        EXPECT_EQ(1u, dialogEvents.buttons.size()) << "the dialog's own press was dropped";
        PushButton(dialog->GetId(), SDL_BUTTON_LEFT);
        PushKey(dialog->GetId(), false, SDL_SCANCODE_LSHIFT);
        PumpEvents();
        ASSERT_EQ(2u, dialogEvents.buttons.size());
        EXPECT_TRUE(dialogEvents.buttons[1].state.keys & InputState::LeftShift)
            << "the dropped Shift was not followed";
    }
}

// The release of a key or button whose press the window took before a dialog loop reaches it, whether
// the loop meets it or finds it queued at its end; the loop drops whatever else comes for the window:
// presses (a repeat of the key held among them), the release of a press it dropped, typed text, the
// wheel and close requests.
TEST_F(WindowTest, ADialogLoopPassesOnlyTheReleasesOfPressesTheWindowTook)
{
    const struct {
        const char* what;
        bool key;
        bool queuedAtEnd;
    } Cases[] = {
        {"a key released while the loop runs", true, false},
        {"a key released still queued when the loop ends", true, true},
        {"a button released while the loop runs", false, false},
        {"a button released still queued when the loop ends", false, true},
    };
    const uint32_t id = window->GetId();
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        const auto pushHeld = [&](bool down) {
            if (c.key)
                PushKey(id, down, SDL_SCANCODE_B);
            else
                PushButton(id, SDL_BUTTON_LEFT, down);
        };
        pushHeld(true);
        PumpEvents();
        events = RecordingEvents();
        const auto pushInput = [&] {
            pushHeld(true);
            pushHeld(false);
            pushHeld(true);
            pushHeld(false);
            PushKey(id, true, SDL_SCANCODE_A);
            PushKey(id, false, SDL_SCANCODE_A);
            PushButton(id, SDL_BUTTON_RIGHT);
            PushButton(id, SDL_BUTTON_RIGHT, false);
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = id;
            event.text.text[0] = 'x';
            EXPECT_EQ(1, SDL_PushEvent(&event));
            event = {};
            event.type = SDL_MOUSEWHEEL;
            event.wheel.windowID = id;
            event.wheel.y = 1;
            EXPECT_EQ(1, SDL_PushEvent(&event));
            event = {};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            event.window.windowID = id;
            EXPECT_EQ(1, SDL_PushEvent(&event));
        };
        bool drained = false;
        if (!c.queuedAtEnd) {
            pushInput();
            ASSERT_TRUE(PostToLoop([&drained] { drained = true; }));
        }
        const auto finished = [&] {
            if (c.queuedAtEnd)
                pushInput();
            return c.queuedAtEnd || drained;
        };
        EXPECT_EQ(DialogLoopEnd::Finished, RunDialogLoop(window.get(), finished));
        PumpEvents();
        ASSERT_EQ(c.key ? 1u : 0u, events.keys.size());
        if (c.key)
            EXPECT_FALSE(events.keys[0].down);
        ASSERT_EQ(c.key ? 0u : 1u, events.buttons.size());
        if (!c.key) {
            EXPECT_EQ(1u, events.buttons[0].button);
            EXPECT_FALSE(events.buttons[0].down);
            EXPECT_EQ(0u, events.buttons[0].state.buttons);
        }
        EXPECT_EQ(0, events.characters);
        EXPECT_EQ(0, events.wheels);
        EXPECT_EQ(0, events.closeRequests);

        // Enabled again, the window's clicks are its own.
        events = RecordingEvents();
        PushButton(id, SDL_BUTTON_LEFT);
        PushButton(id, SDL_BUTTON_LEFT, false);
        PumpEvents();
        ASSERT_EQ(2u, events.buttons.size());
    }
}

// The boxes of a dialog another process shows, as a test sets them.
class SetDialogBoxes : public IDialogBoxes {
public:
    uint32_t GoneSince() override { return since; }
    uint32_t since = 0;
};

// The input a window takes and the tasks that run, in the order they come.
class InputLog : public test::IgnoringWindowEvents {
public:
    void OnKey(const KeyInput& input) override { log.push_back(std::string("key ") + (input.down ? "down" : "up")); }
    void OnButton(const ButtonInput& input) override
    {
        log.push_back("button " + std::to_string(input.button) + (input.down ? " down" : " up"));
    }
    std::vector<std::string> log;
};

// Given the dialog's boxes, a dialog loop drops the input that comes while a box is up and holds what
// comes once they have gone: held input reaches the window only after the loop has returned, in its
// place among the events, whether the loop passed its place by or found it still queued at its end.
// A box that shows again drops what was held, also when it shows after the last input. The release of
// a press the window took before the loop is not held but passed on as without boxes, so that a box
// showing again cannot drop it; a later press and release are held.
TEST_F(WindowTest, ADialogLoopHoldsTheInputThatComesOnceTheDialogsBoxesHaveGone)
{
    InputLog input;
    window->SetEventHandler(&input);
    const uint32_t id = window->GetId();
    SetDialogBoxes boxes;
    const auto click = [id](uint8_t button) {
        PushButton(id, button);
        PushButton(id, button, false);
    };
    const auto type = [id] {
        PushKey(id);
        PushKey(id, false);
    };
    const struct {
        const char* what;
        // The window takes a press of the left button before the loop.
        bool pressTaken;
        // Runs at the loop's first ask, on its thread; true ends the loop at once.
        std::function<bool()> act;
        // What reaches the window while the loop runs, and after it.
        std::vector<std::string> during;
        std::vector<std::string> after;
    } Cases[] = {
        {"passed by while the loop runs", false,
         [&] {
             click(SDL_BUTTON_LEFT);
             boxes.since = 1;
             click(SDL_BUTTON_RIGHT);
             type();
             return false;
         },
         {},
         {"button 4 down", "button 4 up", "key down", "key up"}},
        {"still queued when the loop ends", false,
         [&] {
             boxes.since = 1;
             click(SDL_BUTTON_RIGHT);
             EXPECT_TRUE(PostToLoop([&input] { input.log.push_back("task"); }));
             return true;
         },
         {},
         {"button 4 down", "button 4 up", "task"}},
        {"a box shows again, then goes", false,
         [&] {
             boxes.since = 1;
             click(SDL_BUTTON_LEFT);
             boxes.since = 0;
             type();
             boxes.since = 2;
             click(SDL_BUTTON_RIGHT);
             return false;
         },
         {},
         {"button 4 down", "button 4 up"}},
        {"a box shows again after the last input", false,
         [&] {
             boxes.since = 1;
             click(SDL_BUTTON_RIGHT);
             boxes.since = 2;
             return false;
         },
         {},
         {}},
        {"a taken press released once the box has gone, then a box shows again", true,
         [&] {
             boxes.since = 1;
             PushButton(id, SDL_BUTTON_LEFT, false);
             boxes.since = 2;
             return false;
         },
         {"button 1 up"},
         {}},
        {"a taken press released once the box has gone, still queued as a box shows again", true,
         [&] {
             boxes.since = 1;
             PushButton(id, SDL_BUTTON_LEFT, false);
             boxes.since = 2;
             return true;
         },
         {},
         {"button 1 up"}},
        {"a taken press released, pressed and released again before the loop takes any", true,
         [&] {
             boxes.since = 1;
             PushButton(id, SDL_BUTTON_LEFT, false);
             click(SDL_BUTTON_LEFT);
             return false;
         },
         {"button 1 up"},
         {"button 1 down", "button 1 up"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        boxes.since = 0;
        if (c.pressTaken) {
            PushButton(id, SDL_BUTTON_LEFT);
            PumpEvents();
        }
        input.log.clear();
        bool acted = false;
        bool drained = false;
        const auto finished = [&] {
            if (acted)
                return drained;
            acted = true;
            if (c.act())
                return true;
            EXPECT_TRUE(PostToLoop([&drained] { drained = true; }));
            return false;
        };
        EXPECT_EQ(DialogLoopEnd::Finished, RunDialogLoop(window.get(), finished, DialogInput::None, -1, &boxes));
        EXPECT_EQ(c.during, input.log) << "what reached the window during the loop";
        EXPECT_TRUE(window->IsEnabled());
        input.log.clear();
        // Input that comes after the loop follows what was held.
        click(SDL_BUTTON_MIDDLE);
        PumpEvents();
        std::vector<std::string> expected = c.after;
        expected.insert(expected.end(), {"button 2 down", "button 2 up"});
        EXPECT_EQ(expected, input.log);
    }
    window->SetEventHandler(&events);
}

// A dialog loop that ends with held input puts it back in the queue in its place; tasks another thread
// posts meanwhile still run in the order they were posted.
TEST_F(WindowTest, TasksPostedWhileADialogLoopReleasesHeldInputKeepTheirOrder)
{
    const uint32_t id = window->GetId();
    SetDialogBoxes boxes;
    std::mutex mutex;
    std::condition_variable ranOne;
    // Guarded by mutex: what the poster has posted and the loop has yet to run, so that the queue
    // never fills; and whether the poster is to stop.
    int32_t outstanding = 0;
    bool stop = false;
    // Loop thread.
    std::vector<int32_t> ran;
    std::atomic<int32_t> posted{0};
    std::thread poster([&] {
        for (int32_t i = 0;; ++i) {
            std::unique_lock<std::mutex> lock(mutex);
            ranOne.wait(lock, [&] { return stop || outstanding < 32; });
            if (stop)
                return;
            ++outstanding;
            lock.unlock();
            const bool queued = PostToLoop([&, i] {
                ran.push_back(i);
                const std::lock_guard<std::mutex> ranLock(mutex);
                --outstanding;
                ranOne.notify_all();
            });
            EXPECT_TRUE(queued);
            // A task that was dropped never runs: the loop at the end must not wait for it.
            if (!queued)
                return;
            posted = i + 1;
        }
    });
    for (int32_t round = 0; round < 300; ++round) {
        boxes.since = 0;
        // Ends at once, the click held: the loop's end finds it still queued among the tasks.
        const auto finished = [&] {
            boxes.since = 1;
            PushButton(id, SDL_BUTTON_RIGHT);
            PushButton(id, SDL_BUTTON_RIGHT, false);
            return true;
        };
        EXPECT_EQ(DialogLoopEnd::Finished, RunDialogLoop(window.get(), finished, DialogInput::None, -1, &boxes));
        PumpEvents();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        ranOne.notify_all();
    }
    poster.join();
    LoopClient client;
    client.ticking = [] { return false; };
    client.done = [&] { return int32_t(ran.size()) == posted; };
    EXPECT_FALSE(RunEventLoop(client));
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end())) << "a task ran before one posted earlier";
    EXPECT_EQ(size_t(posted), ran.size());
}

// A control dragging when a dialog loop begins, the pointer still followed, stops when the button
// is released during the loop, not at the next click after it.
TEST_F(WindowTest, ADragBegunBeforeADialogLoopEndsWhenItsButtonIsReleasedDuringIt)
{
    class Drag : public test::IgnoringWindowEvents {
    public:
        void OnButton(const ButtonInput& input) override { dragging = input.down; }
        void OnPointerMove(const PointerMoveInput& input) override
        {
            if (dragging)
                dragged.push_back(input.x);
        }
        bool dragging = false;
        std::vector<int32_t> dragged;
    } drag;
    window->SetEventHandler(&drag);
    PushButton(window->GetId(), SDL_BUTTON_LEFT);
    PumpEvents();
    ASSERT_TRUE(drag.dragging);
    PushMotion(window->GetId(), 10, 5);
    PushButton(window->GetId(), SDL_BUTTON_LEFT, false);
    PushMotion(window->GetId(), 20, 5);
    bool drained = false;
    ASSERT_TRUE(PostToLoop([&drained] { drained = true; }));
    EXPECT_EQ(DialogLoopEnd::Finished,
              RunDialogLoop(window.get(), [&drained] { return drained; }, DialogInput::PointerMoves));
    EXPECT_FALSE(drag.dragging);
    EXPECT_EQ(std::vector<int32_t>{10}, drag.dragged);
    window->SetEventHandler(&events);
}

TEST_F(WindowTest, AnExposedWindowRepaintsItsWholeClientArea)
{
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = window->GetId();
    ASSERT_EQ(1, SDL_PushEvent(&exposed));
    window->Invalidate({5, 5, 10, 10});
    PumpEvents();
    EXPECT_EQ((std::vector<WindowRect>{{0, 0, 200, 100}}), events.paints);
}

// However a minimised window comes back, its handler hears its size before it paints: SDL tells of
// no restore when the program maps a minimised window itself, as the hand-over does.
TEST_F(WindowTest, AWindowBackFromMinimisedReportsItsSizeAndRepaintsWhicheverEventBringsIt)
{
    using Size = RecordingEvents::Size;
    const auto push = [&](SDL_WindowEventID which) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = uint8_t(which);
        event.window.windowID = window->GetId();
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    const struct {
        const char* way;
        bool minimisedBefore;
        SDL_WindowEventID back;
        std::vector<Size> sizes;
    } Ways[] = {
        {"the window manager's restore", true, SDL_WINDOWEVENT_RESTORED,
         {{SizeKind::Minimized, 0, 0}, {SizeKind::Restored, 200, 100}}},
        {"mapped by the program", true, SDL_WINDOWEVENT_SHOWN,
         {{SizeKind::Minimized, 0, 0}, {SizeKind::Restored, 200, 100}}},
        {"exposed", true, SDL_WINDOWEVENT_EXPOSED, {{SizeKind::Minimized, 0, 0}, {SizeKind::Restored, 200, 100}}},
        {"shown, never minimised", false, SDL_WINDOWEVENT_SHOWN, {}},
    };
    for (const auto& way : Ways) {
        SCOPED_TRACE(way.way);
        events = RecordingEvents();
        if (way.minimisedBefore) {
            push(SDL_WINDOWEVENT_MINIMIZED);
            PumpEvents();
        }
        push(way.back);
        // The exposure that follows reports nothing more.
        push(SDL_WINDOWEVENT_EXPOSED);
        PumpEvents();
        EXPECT_EQ(way.sizes, events.sizes);
        EXPECT_EQ((std::vector<WindowRect>{{0, 0, 200, 100}}), events.paints);
    }
}

TEST_F(WindowTest, AHandlerMayDestroyAWindowTheLoopHasStillToVisit)
{
    for (const bool painting : {true, false}) {
        RecordingEvents laterEvents;
        // Made after the fixture's window, so the loop visits it later.
        std::unique_ptr<Window> later(Window::Create({"later", "", {0, 0, 50, 50}, false, false, nullptr}, &laterEvents));
        ASSERT_TRUE(later);
        PumpEvents();
        laterEvents = RecordingEvents();
        const auto destroyLater = [&later] { later.reset(); };
        if (painting) {
            events.onPaint = destroyLater;
            window->Invalidate({0, 0, 10, 10});
            later->Invalidate({0, 0, 10, 10});
            PaintPendingWindows();
        } else {
            events.onDisplayChange = destroyLater;
            SDL_Event display{};
            display.type = SDL_DISPLAYEVENT;
            display.display.event = SDL_DISPLAYEVENT_ORIENTATION;
            ASSERT_EQ(1, SDL_PushEvent(&display));
            PumpEvents();
        }
        EXPECT_EQ(nullptr, later) << (painting ? "paint" : "display change");
        EXPECT_TRUE(laterEvents.paints.empty());
        events.onPaint = nullptr;
        events.onDisplayChange = nullptr;
    }
}

// The notice that a frame went out comes after the paint has closed, which sends what it presented;
// a paint that threw sent no frame of its own.
TEST_F(WindowTest, APaintThatThrowsDoesNotStopTheNextOneAndOnlyAWholePaintTellsItsFrameWentOut)
{
    bool thrown = false;
    events.onPaint = [&thrown] {
        if (!std::exchange(thrown, true))
            throw std::runtime_error("paint failed");
    };
    std::vector<bool> paintingWhenPresented;
    events.onPresented = [&] { paintingWhenPresented.push_back(window->IsPainting()); };
    window->Invalidate({0, 0, 10, 10});
    EXPECT_THROW(window->PaintNow(), std::runtime_error);
    EXPECT_FALSE(window->IsPainting());
    EXPECT_EQ(0, events.presented);
    window->Invalidate({0, 0, 10, 10});
    window->PaintNow();
    EXPECT_EQ(2u, events.paints.size());
    EXPECT_EQ(std::vector<bool>{false}, paintingWhenPresented);
}

// A paint may end its own window (a box it shows may): once it has, the paint touches neither the window
// nor its handler, whether the handler returns or throws.
TEST_F(WindowTest, APaintThatDestroysItsOwnWindowIsNotTouchedAfterwards)
{
    const std::vector<uint32_t> source(200 * 100, 0xFF102030u);
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throwing" : "returning");
        if (!window) {
            window.reset(Window::Create({"again", "", {40, 30, 200, 100}, false, false, nullptr}, &events));
            ASSERT_TRUE(window);
            PumpEvents();
        }
        events = RecordingEvents();
        Window* const painting = window.get();
        const uint32_t id = painting->GetId();
        events.onPaint = [&] {
            // Kept for the paint's end, when it would go out.
            ASSERT_TRUE(window->Present({source.data(), 200, 100, 200 * 4}, 0, 0, 10, 10));
            window.reset();
            if (throws)
                throw std::runtime_error("paint failed");
        };
        painting->Invalidate({0, 0, 10, 10});
        if (throws)
            EXPECT_THROW(painting->PaintNow(), std::runtime_error);
        else
            painting->PaintNow();
        EXPECT_EQ(nullptr, window);
        EXPECT_EQ(nullptr, Window::FromId(id));
        EXPECT_EQ(1u, events.paints.size());
        EXPECT_EQ(0, events.presented) << "a window gone has no frame to tell of";
    }
}

TEST_F(WindowTest, AClickActivatingAWindowDeactivatesTheActiveOne)
{
    RecordingEvents otherEvents;
    std::unique_ptr<Window> other(Window::Create({"other", "", {300, 30, 80, 40}, false, false, nullptr}, &otherEvents));
    ASSERT_TRUE(other);
    PumpEvents();
    window->SetHasFocus(true);
    PushButton(other->GetId(), SDL_BUTTON_LEFT);
    PumpEvents();
    EXPECT_TRUE(other->HasInputFocus());
    EXPECT_EQ(1, otherEvents.focusGained);
    EXPECT_FALSE(window->HasInputFocus());
    EXPECT_EQ(1, events.focusLost);

    // The system's own focus events that follow change nothing more.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = window->GetId();
    SDL_PushEvent(&focus);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    focus.window.windowID = other->GetId();
    SDL_PushEvent(&focus);
    PumpEvents();
    EXPECT_EQ(1, events.focusLost);
    EXPECT_EQ(1, otherEvents.focusGained);
}

TEST_F(WindowTest, InputCarriesTheKeysAndButtonsAsOfItsOwnEventNotAsTheyAreLater)
{
    const auto pushKey = [this](bool down) {
        SDL_Event key{};
        key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        key.key.windowID = window->GetId();
        key.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        key.key.keysym.scancode = SDL_SCANCODE_LCTRL;
        key.key.keysym.sym = SDLK_LCTRL;
        key.key.keysym.mod = down ? KMOD_LCTRL : KMOD_NONE;
        ASSERT_EQ(1, SDL_PushEvent(&key));
    };
    const auto pushButton = [this](bool down) {
        SDL_Event button{};
        button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        button.button.windowID = window->GetId();
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        ASSERT_EQ(1, SDL_PushEvent(&button));
    };
    // Queued together, so all of it has happened before the first is handled.
    pushKey(true);
    pushButton(true);
    pushKey(false);
    pushButton(false);
    PumpEvents();
    ASSERT_EQ(2u, events.buttons.size());
    EXPECT_EQ(InputState::LeftControl, events.buttons[0].state.keys) << "Ctrl+click";
    EXPECT_EQ(1u, events.buttons[0].state.buttons) << "the pressed button is held";
    EXPECT_EQ(0u, events.buttons[1].state.keys);
    EXPECT_EQ(0u, events.buttons[1].state.buttons);
}

TEST_F(WindowTest, EventsOfADestroyedWindowAreDropped)
{
    const uint32_t id = window->GetId();
    window->Invalidate({0, 0, 10, 10});
    window->PostClose();
    PushButton(id, SDL_BUTTON_LEFT);
    window.reset();
    EXPECT_EQ(nullptr, Window::FromId(id));
    EXPECT_GE(PumpEvents(), 3);
    EXPECT_TRUE(events.paints.empty());
    EXPECT_TRUE(events.buttons.empty());
    EXPECT_EQ(0, events.closesPosted);
}

TEST_F(WindowTest, PresentCopiesTheRectangleOfTheSourceToTheWindowSurface)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window->GetNativeWindow());
    ASSERT_NE(nullptr, surface);
    SDL_FillRect(surface, nullptr, 0);
    std::vector<uint32_t> source(200 * 100, 0xFF102030u);
    for (int32_t y = 20; y < 30; ++y)
        for (int32_t x = 50; x < 60; ++x)
            source[y * 200 + x] = 0xFFA0B0C0u;
    ASSERT_TRUE(window->Present({source.data(), 200, 100, 200 * 4}, 50, 20, 10, 10));
    const auto pixel = [&](int32_t x, int32_t y) {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        uint8_t r = 0, g = 0, b = 0;
        SDL_GetRGB(reinterpret_cast<const uint32_t*>(row)[x], surface->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    };
    EXPECT_EQ(0xA0B0C0u, pixel(50, 20));
    EXPECT_EQ(0xA0B0C0u, pixel(59, 29));
    EXPECT_EQ(0u, pixel(60, 29)) << "nothing outside the rectangle";
    EXPECT_EQ(0u, pixel(49, 20));
    // A rectangle beyond the window is cut to it, not written past the surface.
    EXPECT_TRUE(window->Present({source.data(), 200, 100, 200 * 4}, 190, 90, 10, 10));
    EXPECT_FALSE(window->Present({nullptr, 0, 0, 0}, 0, 0, 1, 1));
}

TEST_F(WindowTest, APreparedSurfaceKeepsItsPixelsAndAWindowMayGoBeforeItIsReady)
{
    // Large enough to be prepared on another thread.
    constexpr int32_t width = 640, height = 480;
    std::unique_ptr<Window> large(Window::Create({"large", "", {0, 0, width, height}, false, false, nullptr}, &events));
    ASSERT_TRUE(large);
    SDL_Surface* surface = SDL_GetWindowSurface(large->GetNativeWindow());
    ASSERT_NE(nullptr, surface);
    const uint32_t fill = SDL_MapRGB(surface->format, 0x12, 0x34, 0x56);
    ASSERT_EQ(0, SDL_FillRect(surface, nullptr, fill));
    large->PrepareSurface();
    const std::vector<uint32_t> source(size_t(width) * height, 0xFFA0B0C0u);
    ASSERT_TRUE(large->Present({source.data(), width, height, width * 4}, 100, 100, 10, 10));
    ASSERT_EQ(surface, SDL_GetWindowSurface(large->GetNativeWindow())) << "the size did not change";
    int32_t changed = 0;
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            size_t(y) * size_t(surface->pitch));
        for (int32_t x = 0; x < width; ++x)
            changed += row[x] != fill ? 1 : 0;
    }
    EXPECT_EQ(100, changed) << "only the presented rectangle differs from what was there";

    // Destroyed while its surface may still be being prepared.
    std::unique_ptr<Window> dropped(Window::Create({"dropped", "", {0, 0, width, height}, false, false, nullptr}, &events));
    ASSERT_TRUE(dropped);
    dropped->PrepareSurface();
    dropped.reset();
    PumpEvents();
}

// The memory a window's frames are drawn into is readied with its surface: every page is present,
// not a byte changed, by the time the paint handler draws into it (which the thread sanitizer would
// report as a race did the handler not wait).
TEST_F(WindowTest, DrawingMemoryIsReadiedUnchangedBeforeThePaintHandlerDrawsIntoIt)
{
    constexpr int32_t width = 640, height = 480;
    RecordingEvents drawing;
    std::unique_ptr<Window> large(Window::Create({"large", "", {0, 0, width, height}, false, false, nullptr}, &drawing));
    ASSERT_TRUE(large);
    PumpEvents();
    // Fresh pages, none present yet but the first, which carries a pattern.
    constexpr size_t size = size_t(width) * height * 4;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, mapped);
    const std::unique_ptr<void, std::function<void(void*)>> unmap(mapped, [](void* at) { munmap(at, size); });
    const std::span<uint8_t> memory(static_cast<uint8_t*>(mapped), size);
    ASSERT_FALSE(test::AllPagesResident(memory.subspan(page)));
    for (size_t i = 0; i < page; ++i)
        memory[i] = uint8_t(i * 7 + 1);

    bool readyAtPaint = false;
    drawing.onPaint = [&] {
        readyAtPaint = test::AllPagesResident(memory);
        memory[page] = 0xEE;
    };
    large->PrepareSurface(memory);
    large->Invalidate({0, 0, width, height});
    large->PaintNow();
    ASSERT_EQ(1u, drawing.paints.size());
    EXPECT_TRUE(readyAtPaint);
    size_t changed = 0;
    for (size_t i = 0; i < page; ++i)
        changed += memory[i] != uint8_t(i * 7 + 1) ? 1 : 0;
    EXPECT_EQ(0u, changed) << "readying changes no byte";
    EXPECT_EQ(0xEE, memory[page]);
    EXPECT_TRUE(std::all_of(memory.begin() + ptrdiff_t(page) + 1, memory.end(), [](uint8_t byte) { return byte == 0; }));
}

TEST_F(WindowTest, AnIconIsTakenFromPixelsOfAnySizeAndEmptyPixelsAreRefused)
{
    const std::vector<uint32_t> pixels(48 * 32, 0x80FF8000u);
    struct Case {
        const uint32_t* pixels;
        int32_t width;
        int32_t height;
        bool taken;
    };
    const Case cases[] = {
        {pixels.data(), 48, 32, true}, {pixels.data(), 1, 1, true},  {nullptr, 48, 32, false},
        {pixels.data(), 0, 32, false}, {pixels.data(), 48, -1, false}, {pixels.data(), INT32_MAX, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.taken, window->SetIcon(c.pixels, c.width, c.height)) << c.width << " x " << c.height;
}

TEST_F(WindowTest, GeometryIsTheClientAreaInScreenPixels)
{
    EXPECT_EQ((WindowRect{40, 30, 200, 100}), window->GetClientRect());
    window->SetClientRect({70, 80, 120, 60});
    EXPECT_EQ((WindowRect{70, 80, 120, 60}), window->GetClientRect());
    EXPECT_FALSE(window->Show(Window::ShowCommand::Show));
    EXPECT_TRUE(window->Show(Window::ShowCommand::Hide)) << "the previous visibility";
    EXPECT_FALSE(window->IsVisible());
}

// A hidden window already at the rectangle is left alone; any difference still moves or sizes it.
TEST_F(WindowTest, AHiddenWindowTakesEveryRectangleThatDiffers)
{
    const WindowRect steps[] = {
        {40, 30, 200, 100}, {41, 30, 200, 100}, {41, 31, 200, 100}, {41, 31, 201, 100},
        {41, 31, 201, 101}, {41, 31, 201, 101}, {40, 30, 200, 100},
    };
    for (const WindowRect& step : steps) {
        window->SetClientRect(step);
        EXPECT_EQ(step, window->GetClientRect()) << step.x << ", " << step.y << ", " << step.width << " x " << step.height;
        EXPECT_EQ(step, window->GetRestoredClientRect());
    }
    EXPECT_FALSE(window->IsVisible());
}

// A minimum size enlarges the hidden window in the video system before any event tells the window;
// asking for that very rectangle must still leave the window's own geometry right at once.
TEST_F(WindowTest, AHiddenWindowAlreadyAtTheRectangleStillReportsIt)
{
    window->SetMinimumClientSize(300, 150);
    const WindowRect wanted{40, 30, 300, 150};
    window->SetClientRect(wanted);
    EXPECT_EQ(wanted, window->GetClientRect());
    EXPECT_EQ(wanted, window->GetRestoredClientRect());
    EXPECT_FALSE(window->IsVisible());
}

TEST(FrameHintsTest, TheFrameOffersMinimisingAndMaximisingOnlyToWindowsThatHaveThem)
{
    using H = FrameHints;
    constexpr uint32_t Moves = H::MoveFunction | H::CloseFunction;
    constexpr uint32_t Caption = H::BorderDecoration | H::TitleDecoration | H::MenuDecoration;
    // Only whether there is an owner counts; it is never used.
    Window* const owner = reinterpret_cast<Window*>(uintptr_t(16));
    const struct {
        const char* window;
        bool resizable;
        Window* owner;
        FrameHints hints;
    } Cases[] = {
        {"main window of fixed size", false, nullptr,
         {Moves | H::MinimizeFunction, Caption | H::MinimizeDecoration}},
        {"resizable main window", true, nullptr,
         {Moves | H::MinimizeFunction | H::MaximizeFunction | H::ResizeFunction,
          Caption | H::MinimizeDecoration | H::MaximizeDecoration | H::ResizeHandleDecoration}},
        {"dialog", false, owner, {Moves, Caption}},
        {"resizable dialog", true, owner, {Moves | H::ResizeFunction, Caption | H::ResizeHandleDecoration}},
    };
    for (const auto& row : Cases) {
        WindowOptions options;
        options.resizable = row.resizable;
        options.owner = row.owner;
        EXPECT_EQ(row.hints, FrameHintsFor(options)) << row.window;
    }
}

TEST(EventLoopTest, IdlePassesCountUpUntilTheyStopAndAQuitEndsTheLoop)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    PumpEvents();
    // Any event restarts idling, as the tick does; the test posts its own so that no timing matters.
    const uint32_t restart = SDL_RegisterEvents(1);
    ASSERT_NE(uint32_t(-1), restart);
    std::vector<int32_t> counts;
    int32_t starts = 0;
    LoopClient client;
    client.idle = [&](int32_t count) {
        counts.push_back(count);
        if (count == 0 && ++starts == 3)
            PostQuit(7);
        else if (count == 2) {
            SDL_Event event{};
            event.type = restart;
            SDL_PushEvent(&event);
        }
        return count < 2;
    };
    int32_t code = 0;
    EXPECT_TRUE(RunEventLoop(client, &code));
    EXPECT_EQ(7, code);
    // A stray event of the system may restart a run early; a run never goes past the pass that
    // declined another.
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(0, counts[0]);
    for (size_t i = 1; i < counts.size(); ++i) {
        EXPECT_TRUE(counts[i] == 0 || counts[i] == counts[i - 1] + 1) << "pass " << i;
        EXPECT_LE(counts[i], 2) << "pass " << i;
    }
    EXPECT_EQ(3, starts);
    EXPECT_EQ(0, counts.back()) << "the quit ends the loop before another pass";
}

TEST(EventLoopTest, DoneEndsTheLoopWithoutAQuit)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    int32_t passes = 0;
    LoopClient client;
    client.idle = [&](int32_t) { return ++passes < 3; };
    client.done = [&] { return passes >= 3; };
    EXPECT_FALSE(RunEventLoop(client));
    EXPECT_EQ(3, passes);
}

TEST(EventLoopTest, WaitsUntilTheNextTickOnlyWhileTicking)
{
    static constexpr struct {
        bool ticking;
        uint32_t nextTick;
        uint32_t now;
        int32_t expected;
    } Cases[] = {
        {true, 1033, 1000, 33},
        {true, 1033, 1033, 0},
        {true, 1033, 1040, 0},                    // a late loop waits for nothing
        {true, 10, 0xFFFFFFF0u, 26},              // across the clock's wrap
        {false, 1033, 1000, -1},                  // no tick: no time-out
        {false, 1033, 1040, -1},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(c.expected, LoopWaitMs(c.ticking, c.nextTick, c.now))
            << "ticking " << c.ticking << " next " << c.nextTick << " now " << c.now;
}

TEST(EventLoopTest, AWakeFromAnotherThreadEndsAWaitWithoutTimeOut)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    PumpEvents();
    std::atomic<bool> woken = false;
    std::mutex mutex;
    std::condition_variable condition;
    bool idleEnded = false;
    int32_t starts = 0;
    LoopClient client;
    client.ticking = [] { return false; };
    client.idle = [&](int32_t count) {
        if (count == 0 && ++starts == 1) {
            std::lock_guard<std::mutex> lock(mutex);
            idleEnded = true;
            condition.notify_one();
        }
        return false;
    };
    // The second idle run is the wake's: without it the loop would wait for good.
    client.done = [&] { return starts >= 2; };
    std::thread waker([&] {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return idleEnded; });
        lock.unlock();
        WakeLoop();
        woken = true;
    });
    EXPECT_FALSE(RunEventLoop(client));
    waker.join();
    EXPECT_TRUE(woken);
    EXPECT_EQ(2, starts);
}

TEST(EventLoopTest, AnIdleDueTimeEndsAWaitWithoutTicksAndRestartsTheIdlePasses)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    PumpEvents();
    std::mutex mutex;
    std::condition_variable condition;
    int32_t starts = 0;
    std::vector<int32_t> dueAsked;
    LoopClient client;
    client.ticking = [] { return false; };
    // Due at once after the first run, then never.
    client.idleDue = [&] {
        dueAsked.push_back(starts);
        return starts == 1 ? 0 : -1;
    };
    client.idle = [&](int32_t count) {
        if (count == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            ++starts;
            condition.notify_all();
        }
        return false;
    };
    client.done = [&] { return starts >= 2; };
    bool watchdogFired = false;
    // A quit ends the loop should the due time never end its wait, so the test cannot hang.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!condition.wait_for(lock, std::chrono::seconds(5), [&] { return starts >= 2; })) {
            watchdogFired = true;
            PostQuit(1);
        }
    });
    const bool quit = RunEventLoop(client);
    watchdog.join();
    EXPECT_FALSE(quit);
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(2, starts);
    ASSERT_FALSE(dueAsked.empty());
    EXPECT_EQ(1, dueAsked.front());
}

// Drops the system's events while it lives, so that what the loop does is all a test counts; the
// loop's own events (wakes, tasks, paints) are registered types and pass, and so does the marker
// that ends a round of polling.
class OnlyTheLoopsOwnEvents {
public:
    OnlyTheLoopsOwnEvents()
    {
        SDL_GetEventFilter(&m_filter, &m_data);
        SDL_SetEventFilter(&Keep, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_USEREVENT - 1);
    }
    ~OnlyTheLoopsOwnEvents() { SDL_SetEventFilter(m_filter, m_data); }
    OnlyTheLoopsOwnEvents(const OnlyTheLoopsOwnEvents&) = delete;
    OnlyTheLoopsOwnEvents& operator=(const OnlyTheLoopsOwnEvents&) = delete;

private:
    static int Keep(void*, SDL_Event* event) { return event->type >= SDL_USEREVENT || event->type == SDL_POLLSENTINEL; }

    SDL_EventFilter m_filter = nullptr;
    void* m_data = nullptr;
};

// With a limit the dialog loop does not tick: it sleeps until a wake from another thread or until the
// limit, and asks finished() only after what woke it.
TEST(EventLoopTest, ADialogLoopWithALimitSleepsUntilAWakeOrItsLimitWithoutTicks)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    PumpEvents();
    const struct {
        const char* what;
        bool wake;
        int32_t limitMs;
        DialogLoopEnd end;
    } Cases[] = {
        // A wake that failed to end the sleep would show as the limit's end.
        {"a wake from another thread", true, 10000, DialogLoopEnd::Finished},
        {"the limit", false, 300, DialogLoopEnd::LimitReached},
    };
    const OnlyTheLoopsOwnEvents onlyTheLoop;
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        std::mutex mutex;
        std::condition_variable condition;
        bool asleep = false;
        std::atomic<bool> replied = false;
        int32_t asked = 0;
        const auto finished = [&] {
            if (++asked > 1)
                return replied.load();
            // Not finished at the first ask whenever the waker runs, so that its wake is what ends the
            // loop and none is left queued for the next case.
            const std::lock_guard<std::mutex> lock(mutex);
            asleep = true;
            condition.notify_all();
            return false;
        };
        // Once the loop has asked the first time it is asleep or about to be; the wake is queued either way.
        std::thread waker([&] {
            if (!c.wake)
                return;
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [&] { return asleep; });
            replied = true;
            WakeLoop();
        });
        const uint32_t start = SDL_GetTicks();
        EXPECT_EQ(c.end, RunDialogLoop(nullptr, finished, DialogInput::PointerMoves, c.limitMs));
        const uint32_t elapsed = SDL_GetTicks() - start;
        waker.join();
        // Once before the sleep and once after what ended it. A loop that ticked would ask again at
        // every tick, nine ticks within the 300 ms limit.
        EXPECT_EQ(asked, 2);
        if (!c.wake)
            EXPECT_GE(elapsed, uint32_t(c.limitMs)) << "not before the limit";
    }
    PumpEvents();
}

TEST(EventLoopTest, TasksPostedFromAnotherThreadRunInOrderOnTheLoopThreadAndEndAWait)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    PumpEvents();
    std::vector<int32_t> ran;
    bool allOnLoopThread = true;
    std::thread poster([&] {
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(PostToLoop([&, i] {
                ran.push_back(i);
                allOnLoopThread = allOnLoopThread && IsLoopThread();
            }));
    });
    poster.join();
    LoopClient client;
    client.ticking = [] { return false; };
    client.done = [&] { return ran.size() == 3; };
    EXPECT_FALSE(RunEventLoop(client));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), ran);
    EXPECT_TRUE(allOnLoopThread);
}

TEST(EventLoopTest, ATaskPostedWhileTheLoopWaitsWithoutTicksEndsTheWait)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    PumpEvents();
    std::mutex mutex;
    std::condition_variable condition;
    bool waiting = false;
    bool ran = false;
    bool watchdogFired = false;
    LoopClient client;
    client.ticking = [] { return false; };
    client.idle = [&](int32_t) {
        std::lock_guard<std::mutex> lock(mutex);
        waiting = true;
        condition.notify_all();
        return false;
    };
    client.done = [&] { return ran; };
    std::thread poster([&] {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return waiting; });
        lock.unlock();
        // The idle pass ends just before the wait: a moment later the loop is asleep in it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(PostToLoop([&] {
            std::lock_guard<std::mutex> ranLock(mutex);
            ran = true;
            condition.notify_all();
        }));
        // A quit ends the loop should the task never wake it, so the test cannot hang.
        lock.lock();
        if (!condition.wait_for(lock, std::chrono::seconds(5), [&] { return ran; })) {
            watchdogFired = true;
            PostQuit(1);
        }
    });
    int32_t code = 0;
    const bool quit = RunEventLoop(client, &code);
    poster.join();
    EXPECT_FALSE(quit) << "ended by the watchdog's quit";
    EXPECT_FALSE(watchdogFired);
    EXPECT_TRUE(ran);
}

TEST(EventLoopTest, WakesPushOneEventUntilTheLoopTakesIt)
{
    ASSERT_TRUE(g_offscreen && StartVideo());
    PumpEvents();
    WakeLoop();
    EXPECT_EQ(0, PumpEvents()) << "the loop's own thread needs no wake";
    std::thread([] {
        for (int i = 0; i < 3; ++i)
            WakeLoop();
    }).join();
    EXPECT_EQ(1, PumpEvents());
    std::thread([] { WakeLoop(); }).join();
    EXPECT_EQ(1, PumpEvents()) << "once taken, the next wake pushes again";
}

} // namespace
} // namespace VQ::Platform
