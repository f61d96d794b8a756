// The editor's main window as the user sees it: the real program started on an X server of the test's
// own, its client area read back once painted and compared with a committed reference picture, so that
// a change to the look is a deliberate act. A few named controls are also looked for at their places,
// so that a blank window or a moved control fails with a message that names it.
//
// After a deliberate change to the look, write a new reference and look at it before committing it:
//
//     VQ_UPDATE_REFERENCE=1 ctest --test-dir build -R editor_picture_tests
//
// Every run keeps what it saw as MainWindow.png in the test's artefact folder (and, on a mismatch,
// MainWindow-difference.png beside it), named in the output.
// The test framework comes before X11's headers, whose macros (Bool, None) would rewrite its names.
#include <gtest/gtest.h>

#include "platform/dialogs/ChildProcess.h"
#include "platform/images/PngDecoder.h"
#include "tests/editor/application/ProgramProcessSupport.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace VQ {
namespace {

constexpr int ClientWidth = 1200;
constexpr int ClientHeight = 550;
// A pixel differs when one of its channels is further off than this: font smoothing moves edge pixels
// of glyphs by a few steps between font-library versions, a change of palette moves whole areas further.
constexpr int ChannelTolerance = 24;
// As many differing pixels as about four glyphs have: a control moved by one pixel changes its whole
// outline (hundreds of pixels), a changed text at least one glyph's worth.
constexpr size_t AllowedDifferingPixels = 250;
// From the program's start; it paints well within a second without sanitizers, and a sanitized start
// on a loaded two-core machine may take tens of seconds. Only a program that never paints waits this
// long; its whole life is bounded further out.
constexpr auto PaintDeadline = std::chrono::seconds(120);
const std::string LifeBoundSeconds = "240";
constexpr auto GrabInterval = std::chrono::milliseconds(40);

// 0xAARRGGBB words, rows top to bottom, as the project's PNG decoder gives them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Picture&) const = default;
};

int Channel(uint32_t pixel, int shift)
{
    return int(pixel >> shift & 0xFF);
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (const int shift : {16, 8, 0})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    return true;
}

std::string Hex(uint32_t pixel)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", pixel & 0xFFFFFF);
    return text;
}

// A place inside a named control where nothing but its look's fill is drawn (no text, art or edge),
// in client coordinates: the skin's places of the device view, which starts below the 24-pixel menu bar.
struct Landmark {
    const char* what;
    int x;
    int y;
    uint32_t colour;
};

constexpr uint32_t WindowFill = 0xFF202226;
constexpr uint32_t BodyFill = 0xFF2A2C30;
constexpr uint32_t CardFill = 0xFF383B41;
constexpr uint32_t ButtonFill = 0xFF464A52;
constexpr uint32_t MenuBarFill = 0xFF18191C;

const Landmark Landmarks[] = {
    {"the menu bar, right of its titles", 1180, 10, MenuBarFill},
    {"the window's ground, left of the controller's body", 8, 300, WindowFill},
    {"the controller's body, between the cards", 330, 300, BodyFill},
    {"the card of midiChannel, below its list", 176, 180, CardFill},
    {"sendToRam, left of its text", 64, 460, ButtonFill},
    {"the card of knob1, above its knob", 406, 70, CardFill},
    {"the card of knob8, above its knob", 1113, 70, CardFill},
    {"the card of pad1, below its pad", 396, 352, CardFill},
    {"the card of pad8, below its pad", 1002, 496, CardFill},
};

// What is not where the skin puts it; empty when every landmark carries its look.
std::string MissingLandmarks(const Picture& picture)
{
    std::string missing;
    for (const Landmark& landmark : Landmarks) {
        const uint32_t seen = picture.At(landmark.x, landmark.y);
        if (!Near(seen, landmark.colour, 2))
            missing += std::string("\n  ") + landmark.what + " at (" + std::to_string(landmark.x) + ", " +
                       std::to_string(landmark.y) + ") is " + Hex(seen) + ", not " + Hex(landmark.colour);
    }
    return missing;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool WritePicture(const std::string& path, const Picture& picture)
{
    test::PngImage image;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.colourType = test::PngColourType::Rgb;
    image.bitDepth = 8;
    image.samples.reserve(picture.pixels.size() * 3);
    for (const uint32_t pixel : picture.pixels)
        image.samples.insert(image.samples.end(), {uint16_t(Channel(pixel, 16)), uint16_t(Channel(pixel, 8)),
                                                   uint16_t(Channel(pixel, 0))});
    const std::vector<uint8_t> bytes = test::WritePng(image);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// A window that goes away while it is read (the program ended early) answers with an error, which
// Xlib's own handler would end the test process on; the calls' results tell the test instead.
int IgnoreXError(::Display*, XErrorEvent*)
{
    return 0;
}

// The X server's connection, closed with the test.
struct DisplayConnection {
    ::Display* display = XOpenDisplay(nullptr);
    XErrorHandler previousHandler = XSetErrorHandler(&IgnoreXError);
    ~DisplayConnection()
    {
        if (display)
            XCloseDisplay(display);
        XSetErrorHandler(previousHandler);
    }
};

bool HasClassName(::Display* display, ::Window window, const std::string& name)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    const bool same = hint.res_name && name == hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return same;
}

// The mapped top-level window of the program, from the server's map notices; 0 when none came by the
// deadline.
::Window AwaitMappedWindow(::Display* display, const std::string& className,
                           std::chrono::steady_clock::time_point deadline)
{
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && HasClassName(display, event.xmap.window, className))
                return event.xmap.window;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, int(std::max<int64_t>(left.count(), 0)));
    }
    return 0;
}

// The window's pixels as the server holds them; empty when it cannot give them.
Picture Grab(::Display* display, ::Window window)
{
    Picture picture;
    XImage* image = XGetImage(display, window, 0, 0, ClientWidth, ClientHeight, AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = ClientWidth;
    picture.height = ClientHeight;
    picture.pixels.reserve(size_t(ClientWidth) * ClientHeight);
    for (int y = 0; y < ClientHeight; ++y)
        for (int x = 0; x < ClientWidth; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(0xFF000000u | uint32_t(pixel & 0xFFFFFF));
        }
    XDestroyImage(image);
    return picture;
}

class MainWindowPictureTest : public ::testing::Test {
protected:
    // A screen larger than the window, so that all of it is on the screen and can be read back.
    static void SetUpTestSuite() { display = new test::XvfbDisplay("1280x800x24"); }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }
    void SetUp() override
    {
        const char* ci = std::getenv("CI");
        if (display->IsMissing() && !(ci && std::string(ci) == "true"))
            GTEST_SKIP() << display->Problem();
        ASSERT_TRUE(display->IsRunning()) << display->Problem();
    }

    static test::XvfbDisplay* display;
    test::ProgramEnvironment program;
    test::DialogScript& dialogs = program.dialogs;
    test::ScopedEnvironmentVariable language{"LC_ALL", "C"};
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    const std::string artefacts = test::TestPath("TEST_ARTEFACT_DIR");
};

test::XvfbDisplay* MainWindowPictureTest::display = nullptr;

TEST_F(MainWindowPictureTest, ShowsEveryControlOfTheSkinAtItsPlaceAsTheReferencePictureHasIt)
{
    DisplayConnection server;
    ASSERT_TRUE(server.display);
    const ::Window root = DefaultRootWindow(server.display);
    // The pointer off the window, so that no control shows its hover look.
    XWarpPointer(server.display, 0, root, 0, 0, 0, 0, 1279, 799);
    XSelectInput(server.display, root, SubstructureNotifyMask);
    XSync(server.display, False);

    const auto start = std::chrono::steady_clock::now();
    Platform::ChildProcess program({"timeout", LifeBoundSeconds, editor});
    const std::string className = editor.substr(editor.rfind('/') + 1);
    const ::Window window = AwaitMappedWindow(server.display, className, start + PaintDeadline);
    ASSERT_NE(0u, window) << "the program showed no window: " << program.Wait().errors;
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(server.display, window, &attributes));
    ASSERT_EQ(ClientWidth, attributes.width);
    ASSERT_EQ(ClientHeight, attributes.height);

    // Painted: every landmark carries its look, and the picture held still from one grab to the next.
    Picture previous;
    Picture picture;
    std::string missing = "nothing read back";
    while (std::chrono::steady_clock::now() < start + PaintDeadline) {
        picture = Grab(server.display, window);
        if (!picture.pixels.empty()) {
            missing = MissingLandmarks(picture);
            if (missing.empty() && picture == previous)
                break;
        }
        previous = std::move(picture);
        picture = {};
        std::this_thread::sleep_for(GrabInterval);
    }
    if (picture.pixels.empty())
        picture = std::move(previous);
    const std::string seenPath = artefacts + "/MainWindow.png";
    ASSERT_FALSE(picture.pixels.empty()) << "the window could not be read back";
    ASSERT_TRUE(WritePicture(seenPath, picture)) << seenPath;
    std::cout << "The window as seen: " << seenPath << "\n";
    EXPECT_EQ("", missing) << "controls not at their places, or not painted; the window as seen: " << seenPath;

    ASSERT_TRUE(test::SendCloseRequest(server.display, window));
    const Platform::ChildProcessResult& ended = program.Wait();
    EXPECT_EQ(0, ended.exitStatus) << ended.errors;
    EXPECT_TRUE(dialogs.Records().empty()) << "the program showed a message box";

    const std::string referencePath = test::SourcePath("tests/editor/application/reference/MainWindow.png");
    const char* update = std::getenv("VQ_UPDATE_REFERENCE");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(missing.empty()) << "no reference is written from a window not fully painted";
        ASSERT_TRUE(WritePicture(referencePath, picture)) << referencePath;
        GTEST_SKIP() << "wrote the reference " << referencePath << ": look at it before committing it";
    }

    const std::vector<uint8_t> bytes = ReadFile(referencePath);
    Platform::DecodedImage reference;
    std::string error;
    ASSERT_TRUE(Platform::DecodePng(bytes.data(), bytes.size(), reference, &error))
        << referencePath << ": " << error << " (VQ_UPDATE_REFERENCE=1 writes it)";
    ASSERT_EQ(picture.width, reference.width);
    ASSERT_EQ(picture.height, reference.height);

    // The difference: differing pixels red, the rest a faint copy of the window, to show where they are.
    Picture difference = picture;
    size_t differing = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        if (!Near(picture.pixels[i], reference.pixels[i], ChannelTolerance)) {
            ++differing;
            difference.pixels[i] = 0xFFFF0000;
        } else {
            const uint32_t grey = (uint32_t(Channel(picture.pixels[i], 8)) / 4) + 0x20;
            difference.pixels[i] = 0xFF000000 | grey << 16 | grey << 8 | grey;
        }
    }
    if (differing > AllowedDifferingPixels) {
        const std::string differencePath = artefacts + "/MainWindow-difference.png";
        WritePicture(differencePath, difference);
        ADD_FAILURE() << differing << " pixels differ from the reference by more than " << ChannelTolerance
                      << " in a channel (" << AllowedDifferingPixels << " allowed).\n  seen: " << seenPath
                      << "\n  difference: " << differencePath << "\n  reference: " << referencePath
                      << "\nA deliberate change of the look writes a new reference with VQ_UPDATE_REFERENCE=1.";
    }
}

} // namespace
} // namespace VQ
