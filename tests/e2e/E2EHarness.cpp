/*
 * Runs the editor as a real X client and plays the controller on the other end of its MIDI ports.
 * MidiPeer's thread listens on a Unix socket, logs every byte received, picks 9-byte get requests
 * out of that log and answers each with a 66-byte Program message, shaped by the current PeerMode.
 * Other threads reach that thread only through m_mutex and a wake pipe. EditorTest's SetUp exports
 * the peer's socket path and the dump path, then opens its own X connection. StartEditor launches
 * the program through ProgramCommand and waits for its window, the input methods drive it through
 * xdotool or XTest, and the Dump readers check what it shows. FirstFailure saves the screen and
 * files at a scenario's first failure.
 */
#include <gtest/gtest.h>

#include "tests/e2e/E2EHarness.h"

#include "tests/support/ControlDump.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestPaths.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace VQ::e2e {

// Each byte becomes two hex digits and a space, and the last space is dropped: {0xF0, 0xF7} gives
// "[2 bytes] F0 F7", and an empty input gives "[0 bytes] ".
std::string Describe(const Bytes& bytes)
{
    std::string text;
    // Two digits, the space and snprintf's terminating null.
    char hex[4];
    for (const uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02X ", byte);
        text += hex;
    }
    if (!text.empty())
        text.pop_back();
    return "[" + std::to_string(bytes.size()) + " bytes] " + text;
}

Program Program::Defaults()
{
    // What the controller holds new: channel 1, pads on notes 36 up, momentary, knobs over the full range.
    Program program;
    // The channel keeps its member default of 0, which the panels show as "Channel 1".
    for (uint8_t i = 0; i < 8; ++i) {
        program.pads[i][0] = uint8_t(36 + i);
        program.pads[i][1] = i;
        program.pads[i][2] = i;
        program.pads[i][3] = 0;
        program.knobs[i][0] = i;
        program.knobs[i][1] = 0;
        program.knobs[i][2] = 127;
    }
    return program;
}

// With offset 0, the channel is 3, pad 1 is note 60, program change 20, CC 30 in mode 1, and knob
// 1 is CC 40 over 10..100. The largest byte is 100 + offset + 7, so offset 20 reaches exactly 127.
Program Program::Varied(uint8_t offset)
{
    Program program;
    program.channel = uint8_t(3 + offset);
    for (uint8_t i = 0; i < 8; ++i) {
        program.pads[i][0] = uint8_t(60 + offset + i);
        program.pads[i][1] = uint8_t(20 + offset + i);
        program.pads[i][2] = uint8_t(30 + offset + i);
        program.pads[i][3] = 1;
        program.knobs[i][0] = uint8_t(40 + offset + i);
        program.knobs[i][1] = uint8_t(10 + offset + i);
        program.knobs[i][2] = uint8_t(100 + offset + i);
    }
    return program;
}

// The channel comes first, then 8 pads of 4 bytes and 8 knobs of 3: 1 + 32 + 24 = 57 bytes.
Bytes Program::Body() const
{
    Bytes body{channel};
    for (const auto& pad : pads)
        body.insert(body.end(), std::begin(pad), std::end(pad));
    for (const auto& knob : knobs)
        body.insert(body.end(), std::begin(knob), std::end(knob));
    return body;
}

// An 8-byte header with the slot at index 7, the 57-byte body from index 8 (so the channel sits at
// 8 and pad 1's note at 9), and F7: 66 bytes.
Bytes Program::Message(uint8_t command, uint8_t slot) const
{
    Bytes message{0xF0, 0x7D, 0x7F, 0x3C, command, 0x00, 0x3A, slot};
    const Bytes body = Body();
    message.insert(message.end(), body.begin(), body.end());
    message.push_back(0xF7);
    return message;
}

// ---- the peer

MidiPeer::MidiPeer(PeerMode mode) : m_mode(mode)
{
    // A missing or failed socket leaves m_listener at -1. The thread still runs, waking only for
    // the pipe.
    const bool absent = mode == PeerMode::Absent;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vq-e2e-peer-XXXXXX";
    // If mkdtemp fails, m_folder stays empty, the path becomes "/peer.sock", and no listener is
    // made.
    if (mkdtemp(pattern.data()))
        m_folder = pattern;
    m_path = m_folder + "/peer.sock";
    // Both ends at -1 make the wakes below no-ops. poll skips a negative descriptor.
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path so that the zeroed address keeps a terminating null.
    if (!absent && !m_folder.empty() && m_path.size() < sizeof(address.sun_path)) {
        std::memcpy(address.sun_path, m_path.c_str(), m_path.size());
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener >= 0 && (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                                listen(m_listener, 4) != 0)) {
            close(m_listener);
            m_listener = -1;
        }
    }
    // The thread starts last, after every member it reads is set.
    m_thread = std::thread([this] { Run(); });
}

MidiPeer::~MidiPeer()
{
    // Byte 0 on the pipe makes Run return. The join comes before any close, so the thread never
    // polls a descriptor that is closed or reused.
    m_stopping = true;
    if (m_wake[1] >= 0) {
        const char wake = 0;
        [[maybe_unused]] const ssize_t written = write(m_wake[1], &wake, 1);
    }
    m_thread.join();
    for (const int fd : {m_connection, m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
    unlink(m_path.c_str());
    if (!m_folder.empty())
        rmdir(m_folder.c_str());
}

// Switching to Absent writes 1 on the pipe. Run then closes the connection and the listener and
// removes the socket file.
void MidiPeer::SetMode(PeerMode mode)
{
    {
        std::lock_guard lock(m_mutex);
        m_mode = mode;
        // A reply held or let go in the old mode belongs to it.
        m_pending.clear();
        m_pendingAt.reset();
        m_lateReleased = false;
    }
    // The thread that polls the socket closes it, never this one.
    if (mode == PeerMode::Absent && m_wake[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake[1], &wake, 1);
    }
}

// If no reply is held yet, the release is stored, and Take answers the next Late request at once.
// Otherwise the held reply becomes due now, and byte 2 makes Run recompute its poll timeout, which
// was infinite while the reply was held.
void MidiPeer::SendLateReply()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.empty()) {
            m_lateReleased = true;
            return;
        }
        m_pendingAt = Clock::now();
    }
    if (m_wake[1] >= 0) {
        const char wake = 2;
        [[maybe_unused]] const ssize_t written = write(m_wake[1], &wake, 1);
    }
}

void MidiPeer::SetProgram(const Program& program)
{
    std::lock_guard lock(m_mutex);
    m_program = program;
}

std::optional<Clock::time_point> MidiPeer::LastRequestAt() const
{
    std::lock_guard lock(m_mutex);
    return m_requestAt;
}

// A copy, taken under the lock, so the caller keeps a consistent snapshot while the thread
// appends.
Bytes MidiPeer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void MidiPeer::ClearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
    // The scan position must drop with the log. Otherwise Take would wait for the log to grow past
    // the old position and would skip any request that came before then.
    m_scanned = 0;
}

bool MidiPeer::WaitForBytes(size_t count, milliseconds timeout) const
{
    return EditorTest::WaitUntil(
        [&] {
            std::lock_guard lock(m_mutex);
            return m_received.size() >= count;
        },
        timeout);
}

// Called from Take with m_mutex already held, so it reads m_program and m_mode without locking.
Bytes MidiPeer::Reply(uint8_t slot) const
{
    Bytes reply = m_program.Message(0x63, slot);
    // Short erases the byte just before F7, which leaves 65 bytes. HighByte writes 0x80 at index
    // 9, pad 1's note.
    if (m_mode == PeerMode::Short)
        reply.erase(reply.end() - 2);
    else if (m_mode == PeerMode::HighByte)
        reply[9] = 0x80;
    return reply;
}

// A 9-byte window slides over the log from m_scanned: a match advances it by 9, anything else by
// 1. After a 66-byte send that matches nothing, m_scanned stops at 58, and the last 8 bytes wait
// for more data, in case they start a request.
void MidiPeer::Take(const uint8_t* data, size_t size)
{
    std::lock_guard lock(m_mutex);
    m_received.insert(m_received.end(), data, data + size);
    // A get request: F0 7D 7F 3C 63 00 01 pp F7.
    static const uint8_t Request[] = {0xF0, 0x7D, 0x7F, 0x3C, 0x63, 0x00, 0x01};
    while (m_received.size() >= m_scanned + 9) {
        const uint8_t* at = m_received.data() + m_scanned;
        if (std::equal(std::begin(Request), std::end(Request), at) && at[8] == 0xF7) {
            // Counted in every mode, Silent included.
            ++m_requests;
            m_requestAt = Clock::now();
            if (m_mode != PeerMode::Silent) {
                // A newer request replaces any reply still held.
                m_pending = Reply(at[7]);
                // In Late mode the reply gets no due time unless a release came first.
                // std::exchange consumes that release, so it answers only one request.
                if (m_mode == PeerMode::Late && !std::exchange(m_lateReleased, false))
                    m_pendingAt.reset();
                else
                    m_pendingAt = Clock::now();
            }
            m_scanned += 9;
        } else {
            ++m_scanned;
        }
    }
}

void MidiPeer::Accept()
{
    // Non-blocking: a poll that saw data on a connection since replaced must not leave recv waiting.
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // On failure the current connection and the listener stay as they are.
    if (connection < 0)
        return;
    // The program connects again after a broken connection: the newest one is the program's.
    if (m_connection >= 0)
        close(m_connection);
    m_connection = connection;
}

void MidiPeer::Run()
{
    uint8_t chunk[4096];
    while (!m_stopping) {
        // -1 blocks until a descriptor or the pipe wakes the thread. A held reply due in 40 ms
        // gives 40. A reply already due gives 0, so poll returns at once.
        int timeout = -1;
        {
            std::lock_guard lock(m_mutex);
            if (m_pendingAt)
                timeout = int(std::max<int64_t>(
                    0, std::chrono::duration_cast<milliseconds>(*m_pendingAt - Clock::now()).count()));
        }
        // Closed slots hold -1, which poll ignores.
        pollfd ready[3] = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}, {m_connection, POLLIN, 0}};
        const int polled = poll(ready, 3, timeout);
        // EINTR goes round the loop again. Any other error ends the thread, and the peer stops
        // answering.
        if (polled < 0 && errno != EINTR)
            return;
        if (ready[0].revents) {
            char wake = 0;
            // Byte 0, a failed read, or a stop request ends the thread. Byte 1 (Absent) falls
            // through to the closing below.
            if (read(m_wake[0], &wake, 1) != 1 || wake == 0 || m_stopping)
                return;
            // A late reply let go: the wait is worked out again.
            if (wake == 2)
                continue;
            // Gone: the program's next connection attempt finds nobody.
            for (int* fd : {&m_connection, &m_listener})
                if (*fd >= 0) {
                    close(*fd);
                    *fd = -1;
                }
            unlink(m_path.c_str());
            continue;
        }
        // The events polled belong to the connection polled: they are handled before a new one
        // takes its place.
        if (m_connection >= 0 && m_connection == ready[2].fd && ready[2].revents) {
            const ssize_t received = recv(m_connection, chunk, sizeof chunk, 0);
            if (received > 0) {
                Take(chunk, size_t(received));
            } else if (received == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(m_connection);
                m_connection = -1;
            }
        }
        if (m_listener >= 0 && (ready[1].revents & POLLIN))
            Accept();
        // The due reply is taken out under the lock and sent outside it. It is removed from
        // m_pending whether or not the send below succeeds.
        Bytes reply;
        {
            std::lock_guard lock(m_mutex);
            if (m_pendingAt && Clock::now() >= *m_pendingAt) {
                reply.swap(m_pending);
                m_pendingAt.reset();
            }
        }
        // MSG_NOSIGNAL turns a broken connection into a failed send instead of a SIGPIPE in the
        // test process. Only a complete send counts as a reply.
        if (!reply.empty() && m_connection >= 0 &&
            send(m_connection, reply.data(), reply.size(), MSG_NOSIGNAL) == ssize_t(reply.size()))
            ++m_replies;
    }
}

// With folder /f, editor /e/ed and argument -x, the command is: launcher..., sh -c '<script>' /f
// [setpriv --pdeathsig KILL --] /e/ed -x. sh makes the first word after the script $0, so the
// folder is $0 and the rest is "$@". The >> keeps the output of every start in the scenario.
std::vector<std::string> ProgramCommand(const std::vector<std::string>& launcher, const std::string& editor,
                                        const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<std::string> command = launcher;
    command.insert(command.end(), {"sh", "-c", "exec \"$@\" >>\"$0/stdout.txt\" 2>>\"$0/stderr.txt\"", folder});
    // Every step execs the next in the same process, so the editor's parent is the one that started it.
    if (!Platform::FindProgramOnPath("setpriv").empty())
        command.insert(command.end(), {"setpriv", "--pdeathsig", "KILL", "--"});
    command.push_back(editor);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// ---- the scenario

test::XvfbDisplay* EditorTest::display = nullptr;

// Keeps the scenario's artefacts when its first failure happens, while the program and its window are
// still as they were then.
class FirstFailure : public ::testing::EmptyTestEventListener {
public:
    // Set in SetUp and cleared at the start of TearDown, so failures outside those bounds keep
    // nothing.
    static EditorTest* current;

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        // m_kept limits the artefacts to the first failure. m_server confirms SetUp reached its X
        // connection.
        if (result.failed() && current && current->m_server && !current->m_kept)
            current->KeepArtefacts();
    }
};

EditorTest* FirstFailure::current = nullptr;

// Compares the instance part (res_name) of WM_CLASS. A window that is gone fails XGetClassHint and
// gives false, with the X error swallowed by IgnoreXError.
bool HasClassName(::Display* server, ::Window window, const std::string& name)
{
    XClassHint hint{};
    if (!XGetClassHint(server, window, &hint))
        return false;
    const bool same = hint.res_name && name == hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return same;
}

namespace {

// Installed in SetUp so that an X error, such as a query about a window already destroyed, does
// not end the test process the way Xlib's default handler does.
int IgnoreXError(::Display*, XErrorEvent*)
{
    return 0;
}

::Display* Server(void* server)
{
    return static_cast<::Display*>(server);
}

std::string ArtefactFolder()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For suite MyScenarios and test Something: <TEST_ARTEFACT_DIR>/MyScenarios.Something. It
    // needs a running test.
    return test::TestPath("TEST_ARTEFACT_DIR") + "/" + test->test_suite_name() + "." + test->name();
}

bool WritePicture(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    test::PngImage image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.colourType = test::PngColourType::Rgb;
    image.bitDepth = 8;
    image.samples.reserve(pixels.size() * 3);
    // 0x102030 becomes the samples 0x10, 0x20 and 0x30. The top byte is ignored.
    for (const uint32_t pixel : pixels)
        image.samples.insert(image.samples.end(),
                             {uint16_t(pixel >> 16 & 0xFF), uint16_t(pixel >> 8 & 0xFF), uint16_t(pixel & 0xFF)});
    const std::vector<uint8_t> bytes = test::WritePng(image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

std::vector<uint32_t> GrabPixels(::Display* server, ::Window window, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(server, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // A failed grab gives an empty vector, which the callers treat as "no picture".
    if (!image)
        return pixels;
    pixels.reserve(size_t(width) * size_t(height));
    // Rows of 32-bit pixels in the test's own byte order are read as they stand: a grab per poll of a
    // step stays cheap on a loaded machine. Any other layout goes through Xlib pixel by pixel.
    const bool direct = image->bits_per_pixel == 32 &&
                        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < height; ++y) {
        if (direct) {
            // Rows may be padded beyond width × 4, so each row starts at bytes_per_line steps.
            const char* const start = image->data + size_t(y) * size_t(image->bytes_per_line);
            const auto* row = reinterpret_cast<const uint32_t*>(start);
            for (int x = 0; x < width; ++x)
                pixels.push_back(row[x] & 0xFFFFFF);
            continue;
        }
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    }
    XDestroyImage(image);
    return pixels;
}

} // namespace

void EditorTest::SetUpTestSuite()
{
    // The framework owns and keeps the listener across suites, so the static flag adds it only
    // once per process.
    static bool listening = false;
    if (!listening) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FirstFailure);
        listening = true;
    }
    // 1280×800 at depth 24. SetUp parks the pointer in this screen's last pixel, (1279, 799).
    display = new test::XvfbDisplay("1280x800x24");
}

void EditorTest::TearDownTestSuite()
{
    delete display;
    display = nullptr;
}

void EditorTest::SetUp()
{
    const char* ci = std::getenv("CI");
    // Only the exact value "true" counts as CI. There, a missing display or xdotool fails the test
    // instead of skipping it.
    const bool inCi = ci && std::string(ci) == "true";
    if (display->IsMissing() && !inCi)
        GTEST_SKIP() << display->Problem();
    ASSERT_TRUE(display->IsRunning()) << display->Problem();
    if (Platform::FindProgramOnPath("xdotool").empty()) {
        if (!inCi)
            GTEST_SKIP() << "xdotool is not installed";
        FAIL() << "xdotool is not installed";
    }
    environment = std::make_unique<test::ProgramEnvironment>();
    language = std::make_unique<test::ScopedEnvironmentVariable>("LC_ALL", "C");
    // The peer is a member, already listening before SetUp. These variables are set before any
    // StartEditor, so the program inherits them.
    peerVariable = std::make_unique<test::ScopedEnvironmentVariable>("VQ_MIDI_PEER", peer.SocketPath().c_str());
    dumpPath = environment->folder.Path() + "/controls.txt";
    dumpVariable = std::make_unique<test::ScopedEnvironmentVariable>("VQ_CONTROL_DUMP", dumpPath.c_str());
    ::Display* server = XOpenDisplay(nullptr);
    ASSERT_TRUE(server) << "no connection to " << display->Name();
    XSetErrorHandler(&IgnoreXError);
    m_server = server;
    int event = 0, error = 0, major = 0, minor = 0;
    // Remembered for ClickNow, which fails without XTEST.
    m_xtest = XTestQueryExtension(server, &event, &error, &major, &minor);
    const ::Window root = DefaultRootWindow(server);
    // The pointer off the window, so that no control starts in its hover look.
    XWarpPointer(server, 0, root, 0, 0, 0, 0, 1279, 799);
    // SubstructureNotify on the root delivers the MapNotify of every top-level window to
    // StartEditor and WaitForOtherWindow. XSync puts the selection in force before any program
    // starts.
    XSelectInput(server, root, SubstructureNotifyMask);
    XSync(server, False);
    // Computed here because KeepArtefacts must not query the framework.
    m_artefacts = ArtefactFolder();
    FirstFailure::current = this;
}

void EditorTest::TearDown()
{
    FirstFailure::current = nullptr;
    // The program stops before stderr is copied, so the copy holds everything it wrote.
    if (program && !program->HasExited())
        program->Stop();
    program.reset();
    if (m_kept) {
        // The standard error at the end: all the program wrote, up to its last line.
        std::error_code ignored;
        std::filesystem::copy_file(environment->folder.Path() + "/stderr.txt", m_artefacts + "/stderr.txt",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    if (m_server)
        XCloseDisplay(Server(m_server));
    m_server = nullptr;
}

void EditorTest::KeepArtefacts()
{
    // Set first, so a failure raised while keeping does not start another keep.
    m_kept = true;
    // Called while the test framework holds its lock: nothing here may ask the framework anything.
    const std::string& folder = m_artefacts;
    std::filesystem::create_directories(folder);
    ::Display* server = Server(m_server);
    XWindowAttributes root{};
    XGetWindowAttributes(server, DefaultRootWindow(server), &root);
    // The whole root, not just the main window, so dialogs and other windows show too.
    const std::vector<uint32_t> pixels = GrabPixels(server, DefaultRootWindow(server), root.width, root.height);
    if (!pixels.empty())
        WritePicture(folder + "/screen.png", pixels, root.width, root.height);
    // The error_code form keeps a missing dialog script or dump from throwing inside the listener.
    std::error_code ignored;
    std::filesystem::copy_file(environment->dialogs.Path(), folder + "/dialogs.txt",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    std::filesystem::copy_file(dumpPath, folder + "/controls.txt", std::filesystem::copy_options::overwrite_existing,
                               ignored);
    std::ofstream(folder + "/step.txt") << m_step << "\n";
    std::printf("Failed at step \"%s\"; artefacts in %s\n", m_step.c_str(), folder.c_str());
}

bool EditorTest::StartEditor(const std::vector<std::string>& arguments, milliseconds timeout)
{
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    const std::vector<std::string> command = ProgramCommand(launcher, editor, arguments, environment->folder.Path());
    ::Display* server = Server(m_server);
    // rfind gives npos with no '/', and npos + 1 wraps to 0, so the whole path is kept.
    // "/a/b/editor" gives "editor".
    const std::string className = editor.substr(editor.rfind('/') + 1);
    const auto start = Clock::now();
    program = std::make_unique<Platform::ChildProcess>(command);
    // Drains pending X events for the first MapNotify of a window with the program's class.
    // Otherwise it waits up to 20 ms for X traffic, and it stops early once Poll reports that the
    // program has ended.
    while (Clock::now() < start + timeout && !window) {
        while (XPending(server)) {
            XEvent event;
            XNextEvent(server, &event);
            if (event.type == MapNotify && HasClassName(server, event.xmap.window, className)) {
                window = event.xmap.window;
                // Measured from just before the process was created.
                windowAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
                break;
            }
        }
        if (window)
            break;
        pollfd ready{ConnectionNumber(server), POLLIN, 0};
        poll(&ready, 1, 20);
        if (program->Poll())
            break;
    }
    if (!window) {
        ADD_FAILURE() << "the program showed no window within " << timeout.count()
                      << " ms; its errors: " << Errors();
        return false;
    }
    return true;
}

std::string EditorTest::Errors() const
{
    std::ifstream file(environment->folder.Path() + "/stderr.txt", std::ios::binary);
    // The whole file as raw bytes. It is empty when the file does not exist yet.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool EditorTest::EditorRuns()
{
    // Poll returning true means the program has ended, as in StartEditor's loop.
    return program && !program->Poll();
}

int EditorTest::CloseEditor()
{
    if (!program)
        return -1;
    test::SendCloseRequest(Server(m_server), window);
    // Twice the default wait for a clean exit before the process is stopped.
    if (!WaitUntil([&] { return program->Poll(); }, DefaultWait * 2))
        program->Stop();
    const std::vector<test::DialogRecord> records = Dialogs();
    // m_dialogsWaited holds the highest count any WaitForDialogs reached, so any record beyond it
    // came unawaited.
    EXPECT_EQ(m_dialogsWaited, records.size()) << "dialogs came that no step waited for; the last: "
                                               << (records.empty() ? std::string() : records.back().kind);
    return program->Wait().exitStatus;
}

void EditorTest::Xdotool(std::vector<std::string> arguments)
{
    // timeout ends a hung xdotool after 10 s. A non-zero status is a non-fatal failure, and the
    // scenario goes on.
    arguments.insert(arguments.begin(), {"timeout", "10", "xdotool"});
    const Platform::ChildProcessResult result = Platform::RunChildProcess(arguments);
    EXPECT_EQ(0, result.exitStatus) << "xdotool failed: " << result.errors;
}

void EditorTest::MoveTo(int x, int y)
{
    // --window makes x and y relative to the main window.
    Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)});
}

void EditorTest::Click(int x, int y)
{
    Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
}

void EditorTest::MoveNow(int x, int y)
{
    ::Display* server = Server(m_server);
    XWarpPointer(server, 0, window, 0, 0, 0, 0, x, y);
    // XSync returns only after the server has processed the warp.
    XSync(server, False);
}

void EditorTest::ClickNow(int x, int y)
{
    if (!m_xtest) {
        ADD_FAILURE() << "the X server has no XTEST extension";
        return;
    }
    ::Display* server = Server(m_server);
    XWarpPointer(server, 0, window, 0, 0, 0, 0, x, y);
    // Press and release of button 1 at the warped point, then a sync, so the server has both
    // events before the method returns.
    XTestFakeButtonEvent(server, 1, True, CurrentTime);
    XTestFakeButtonEvent(server, 1, False, CurrentTime);
    XSync(server, False);
}

void EditorTest::RightClick(int x, int y)
{
    Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "3"});
}

void EditorTest::Wheel(int x, int y, int notches)
{
    // X buttons 4 and 5 are wheel up and down. Notches -2 give "click --repeat 2 --delay 30 5", 30
    // ms apart.
    Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click",
             "--repeat", std::to_string(std::abs(notches)), "--delay", "30", notches > 0 ? "4" : "5"});
}

void EditorTest::Type(const std::string& text)
{
    // 20 ms between keystrokes.
    Xdotool({"type", "--delay", "20", text});
}

void EditorTest::Key(const std::string& keys)
{
    std::vector<std::string> arguments = {"key"};
    std::istringstream split(keys);
    // Split on whitespace: "End BackSpace" becomes the two arguments End and BackSpace.
    for (std::string key; split >> key;)
        arguments.push_back(key);
    Xdotool(arguments);
}

bool EditorTest::WaitUntil(const std::function<bool()>& condition, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The condition is checked before the deadline, so it runs at least once even with a zero
        // timeout, and once more after the last sleep.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(25));
    }
}

std::map<std::string, std::string> EditorTest::Dump() const
{
    return test::ReadControlDump(dumpPath);
}

std::optional<std::string> EditorTest::Shown(const std::map<std::string, std::string>& dump,
                                             const std::vector<std::string>& names)
{
    std::optional<std::string> found;
    size_t depth = 0;
    // The names must appear as path components in that order, though not side by side: {"pad1",
    // "textBox"} matches "…/pad1/noteMidiNoteSelector/textBox".
    for (const auto& [path, text] : dump) {
        std::vector<std::string> parts;
        std::stringstream split(path);
        for (std::string part; std::getline(split, part, '/');)
            parts.push_back(part);
        auto at = parts.begin();
        bool all = true;
        for (const std::string& name : names) {
            at = std::find(at, parts.end(), name);
            if (at == parts.end()) {
                all = false;
                break;
            }
            ++at;
        }
        // >= means that, of equally deep matches, the last in the map's key order wins. An empty
        // names list matches every path.
        if (all && parts.size() >= depth) {
            depth = parts.size();
            found = text;
        }
    }
    return found;
}

bool EditorTest::WaitForShown(const std::vector<std::string>& names, const std::string& text,
                              milliseconds timeout) const
{
    // Reads the dump again on each poll.
    return WaitUntil([&] { return Shown(Dump(), names) == text; }, timeout);
}

bool EditorTest::WaitForDialogs(size_t count, milliseconds timeout) const
{
    if (!WaitUntil([&] { return Dialogs().size() >= count; }, timeout))
        return false;
    // mutable, so this const wait can raise the highest count that CloseEditor later checks.
    m_dialogsWaited = std::max(m_dialogsWaited, count);
    return true;
}

bool EditorTest::Repaint()
{
    const std::vector<std::string> field{"knob1", "minNumericUpDown"};
    const std::optional<std::string> old = Shown(Dump(), field);
    if (!old) {
        ADD_FAILURE() << "knob 1's low value is not shown";
        return false;
    }
    // A low value of "5" waits for "6" and then for "5" again. Text that is not a number reads as
    // 0.
    const std::string up = std::to_string(std::strtol(old->c_str(), nullptr, 10) + 1);
    Wheel(Knob1LowX, Knob1LowY, 1);
    const bool changed = WaitForShown(field, up);
    Wheel(Knob1LowX, Knob1LowY, -1);
    const bool back = WaitForShown(field, *old);
    EXPECT_TRUE(changed && back) << "knob 1's low value went from " << *old << " to "
                                 << Shown(Dump(), field).value_or("(none)") << ", not to " << up << " and back";
    return changed && back;
}

void EditorTest::AppendDialogAnswer(const std::string& answer)
{
    // One line per answer, appended after those already written.
    std::ofstream(environment->dialogs.Path(), std::ios::app) << answer << '\n';
}

std::vector<uint32_t> EditorTest::GrabWindow() const
{
    // A fixed 1200×550 from the window's origin, whatever the window's real size.
    return GrabPixels(Server(m_server), window, ClientWidth, ClientHeight);
}

void EditorTest::KeepPicture(const std::string& name)
{
    // Works out the folder again, since the framework may be queried here, outside the failure
    // listener.
    const std::string folder = ArtefactFolder();
    std::filesystem::create_directories(folder);
    ::Display* server = Server(m_server);
    XWindowAttributes root{};
    XGetWindowAttributes(server, DefaultRootWindow(server), &root);
    const std::vector<uint32_t> pixels = GrabPixels(server, DefaultRootWindow(server), root.width, root.height);
    EXPECT_TRUE(!pixels.empty() && WritePicture(folder + "/" + name + ".png", pixels, root.width, root.height))
        << "no picture " << name;
}

unsigned long EditorTest::WaitForOtherWindow(milliseconds timeout)
{
    ::Display* server = Server(m_server);
    const std::string editor = test::TestPath("TEST_EDITOR_PATH");
    const std::string className = editor.substr(editor.rfind('/') + 1);
    const auto deadline = Clock::now() + timeout;
    // Events read here are consumed: maps of other windows, or of windows of another class, are
    // dropped until the first match.
    while (Clock::now() < deadline) {
        while (XPending(server)) {
            XEvent event;
            XNextEvent(server, &event);
            if (event.type == MapNotify && event.xmap.window != window &&
                HasClassName(server, event.xmap.window, className))
                return event.xmap.window;
        }
        pollfd ready{ConnectionNumber(server), POLLIN, 0};
        poll(&ready, 1, 20);
    }
    return 0;
}

bool EditorTest::WindowMapped(unsigned long which) const
{
    XWindowAttributes attributes{};
    // IsViewable also requires every ancestor to be mapped. If the window is gone, the failed
    // query gives false.
    return XGetWindowAttributes(Server(m_server), which, &attributes) && attributes.map_state == IsViewable;
}

void EditorTest::RequestClose(unsigned long which)
{
    test::SendCloseRequest(Server(m_server), which);
}

void EditorTest::ExpectPanelsShow(const Program& program)
{
    // A fatal failure here returns only from this helper, and the scenario continues unless it
    // checks HasFatalFailure. Channel 3 must show as "Channel 4".
    ASSERT_TRUE(WaitForShown({"midiChannel", "midiChannelComboBox"}, "Channel " + std::to_string(program.channel + 1)))
        << "the channel panel; the dump:\n" << DumpText();
    // The channel comes first: give the rest of the panels their paint.
    std::string wrong;
    // WaitUntil's result is ignored: `wrong` keeps the differences from the last poll, and the
    // EXPECT below reports them.
    WaitUntil([&] {
        wrong = PanelsDiffer(program);
        return wrong.empty();
    });
    EXPECT_EQ("", wrong) << "panels not showing the program";
}

std::string EditorTest::PanelsDiffer(const Program& program) const
{
    // One dump read serves all 57 checks: the channel plus 8 × 7 pad and knob values.
    const auto dump = Dump();
    static const char* Modes[] = {"Momentary", "Toggle"};
    std::string wrong;
    const auto expect = [&](const std::vector<std::string>& names, const std::string& text) {
        const std::string shown = Shown(dump, names).value_or("(none)");
        if (shown != text)
            wrong += "\n  " + names[0] + "/" + names[1] + ": " + shown + ", not " + text;
    };
    expect({"midiChannel", "midiChannelComboBox"}, "Channel " + std::to_string(program.channel + 1));
    for (int i = 0; i < 8; ++i) {
        const std::string pad = "pad" + std::to_string(i + 1);
        const std::string knob = "knob" + std::to_string(i + 1);
        expect({pad, "noteMidiNoteSelector", "textBox"}, std::to_string(program.pads[i][0]));
        expect({pad, "programChangeNumericUpDown"}, std::to_string(program.pads[i][1]));
        expect({pad, "ccNumericUpDown"}, std::to_string(program.pads[i][2]));
        // Only the low bit selects the mode: 0 is Momentary, 1 is Toggle.
        expect({pad, "ccTypeComboBox"}, Modes[program.pads[i][3] & 1]);
        expect({knob, "ccNumericUpDown"}, std::to_string(program.knobs[i][0]));
        expect({knob, "minNumericUpDown"}, std::to_string(program.knobs[i][1]));
        expect({knob, "maxNumericUpDown"}, std::to_string(program.knobs[i][2]));
    }
    return wrong;
}

std::string EditorTest::DumpText() const
{
    std::string text;
    // One "path<TAB>text" line per control, in the map's key order.
    for (const auto& [path, shown] : Dump())
        text += path + "\t" + shown + "\n";
    return text;
}

} // namespace VQ::e2e
