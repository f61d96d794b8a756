// The editor as a user meets it: the real program on an X server of the suite's own, driven by real X
// input (xdotool, and XTest inside the program's short waits), its "RKT4" ports played by a peer in
// the test process, its dialogs answered and recorded through a script, its panels read back through
// the control dump it writes.
//
//     class MyScenarios : public e2e::EditorTest {};
//     TEST_F(MyScenarios, Something)
//     {
//         ASSERT_TRUE(StartEditor());
//         E2E_STEP("get program 2");
//         Click(192, 302);
//         ASSERT_TRUE(peer.WaitForBytes(9)) << Describe(peer.Received());
//     }
//
// A failing scenario leaves a screenshot, the program's standard error, the dialog script and the
// last dump under <build>/tests/e2e/artefacts/<Suite>.<Test>/.
// Include after the test framework: X11's macros (Bool, None) would rewrite its names.
#pragma once

#include "platform/dialogs/ChildProcess.h"
#include "tests/editor/application/ProgramProcessSupport.h"
#include "tests/support/XvfbDisplay.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace VQ::e2e {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Deadlines: the Release tree's, stretched in the sanitized trees, whose program starts slower.
#ifdef VQ_E2E_SLOW_PROGRAM
inline constexpr int SlowFactor = 5;
#else
inline constexpr int SlowFactor = 1;
#endif
inline constexpr milliseconds DefaultWait{3000 * SlowFactor};

// "F0 7D 7F ..." as bytes, for messages and comparisons.
std::string Describe(const Bytes& bytes);

// A rectangle of the editor's window in client pixels, as the scenarios aim at a button or a field.
struct Area {
    int x;
    int y;
    int width;
    int height;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

// The 57 bytes after pp of a program reply or send: channel, 8 x (note, program change, CC, CC mode),
// 8 x (CC, low, high).
struct Program {
    uint8_t channel = 0;
    uint8_t pads[8][4] = {};
    uint8_t knobs[8][3] = {};

    static Program Defaults();
    // Every value far from the defaults, offset so that two such programs differ in every value too
    // (offsets up to 20 keep every byte a data byte).
    static Program Varied(uint8_t offset);
    Bytes Body() const;
    // The whole 66-byte message: command 0x63 for a reply to a get, 0x61 for a send.
    Bytes Message(uint8_t command, uint8_t slot) const;
};

// How the peer answers a get request.
enum class PeerMode {
    Answer,   // the 66-byte reply at once
    Silent,   // nothing
    Late,     // the reply held until SendLateReply (at once when that came first)
    Short,    // the reply without its last data byte (65 bytes)
    HighByte, // the reply with a data byte above 0x7F
    Absent,   // no socket listens from then on: the "RKT4" ports exist, every send fails
};

// The controller at the other end of the program's "RKT4" ports: a thread listening on a Unix socket
// that VQ_MIDI_PEER names, logging every byte received and answering get requests.
class MidiPeer {
public:
    explicit MidiPeer(PeerMode mode = PeerMode::Answer);
    ~MidiPeer();
    MidiPeer(const MidiPeer&) = delete;
    MidiPeer& operator=(const MidiPeer&) = delete;

    const std::string& SocketPath() const { return m_path; }
    void SetMode(PeerMode mode);
    // Sends the reply held in Late mode; before the request came in, answers it as it comes.
    void SendLateReply();
    // The program the peer answers with, whatever slot is asked for.
    void SetProgram(const Program& program);

    Bytes Received() const;
    void ClearReceived();
    // True once at least count bytes came, by the deadline.
    bool WaitForBytes(size_t count, milliseconds timeout = DefaultWait) const;
    // How many get requests were answered (or would have been, when silent).
    int Requests() const { return m_requests.load(); }
    // How many replies went out to the program (a late one counts once it is sent).
    int Replies() const { return m_replies.load(); }
    // When the last get request came in; nullopt before the first.
    std::optional<Clock::time_point> LastRequestAt() const;

private:
    void Run();
    void Accept();
    void Take(const uint8_t* data, size_t size);
    Bytes Reply(uint8_t slot) const;

    std::string m_folder;
    std::string m_path;
    int m_listener = -1;
    int m_connection = -1;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    PeerMode m_mode;
    Program m_program = Program::Defaults();
    Bytes m_received;
    Bytes m_pending;
    bool m_lateReleased = false;
    std::optional<Clock::time_point> m_pendingAt;
    std::optional<Clock::time_point> m_requestAt;
    size_t m_scanned = 0;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_replies{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// The command line that starts the program: after the launcher, the editor ends with the process that
// started it (also when a deadline kills that process) and writes its standard output and error to
// stdout.txt and stderr.txt in the folder, so that nothing it writes can fill a pipe or be lost.
std::vector<std::string> ProgramCommand(const std::vector<std::string>& launcher, const std::string& editor,
                                        const std::vector<std::string>& arguments, const std::string& folder);

// Whether the X window is one of the program's, whose windows' class name (WM_CLASS) is its file name.
bool HasClassName(_XDisplay* server, unsigned long window, const std::string& name);

// Names the step a failure belongs to, in every failure message until the end of the scope.
#define E2E_STEP(name) SCOPED_TRACE(std::string("step: ") + (name)); SetStep(name)

// A scenario: the suite's X server, the test's own peer, private environment and program.
class EditorTest : public ::testing::Test {
public:
    // Polls the condition every 25 ms until it holds or the time is up.
    static bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout = DefaultWait);

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the program and waits for its mapped main window; false (with a failure added) when it
    // showed none within the deadline. Records how long the window took from the process's start.
    bool StartEditor(const std::vector<std::string>& arguments = {}, milliseconds timeout = DefaultWait * 2);
    // Asks the window to close and waits for the program's end; its exit status, -1 when killed.
    int CloseEditor();
    bool EditorRuns();
    // What the program (every start of it in this scenario) wrote to its standard error so far.
    std::string Errors() const;

    // Input at client coordinates of the main window.
    void MoveTo(int x, int y);
    void Click(int x, int y);
    void RightClick(int x, int y);
    // The same through the test's own connection to the server, which has the input when they return
    // (the program handles it in its own time): no process to start, for steps that must fit inside
    // one of the program's short waits.
    void MoveNow(int x, int y);
    void ClickNow(int x, int y);
    // Notches of the wheel over the point: positive up, negative down.
    void Wheel(int x, int y, int notches);
    void Type(const std::string& text);
    // xdotool key names, several separated by spaces: "Tab", "alt+F4", "End BackSpace".
    void Key(const std::string& keys);


    // The program's control dump; empty before its first paint.
    std::map<std::string, std::string> Dump() const;
    // The text of the dumped control whose path holds every one of the names as components, in order
    // (e.g. {"pad1", "noteMidiNoteSelector"}); when several do, the deepest; nullopt when none.
    static std::optional<std::string> Shown(const std::map<std::string, std::string>& dump,
                                            const std::vector<std::string>& names);
    // Waits until Shown gives the text.
    bool WaitForShown(const std::vector<std::string>& names, const std::string& text,
                      milliseconds timeout = DefaultWait) const;

    // Waits until every pad, knob and channel panel shows the program's values; a failure lists the
    // values shown otherwise.
    void ExpectPanelsShow(const Program& program);
    // The panels showing other values than the program's, one line each; empty when none does.
    std::string PanelsDiffer(const Program& program) const;
    // The whole dump as text, for failure messages.
    std::string DumpText() const;

    std::vector<test::DialogRecord> Dialogs() const { return environment->dialogs.Records(); }
    // Waits for the count of dialogs. Once the program has ended, CloseEditor checks that no dialog
    // came beyond the most any step waited for: a second box for one event shows then at the latest.
    bool WaitForDialogs(size_t count, milliseconds timeout = DefaultWait) const;
    // Turns knob 1's low value up a notch and back, waiting for each paint: a dump read afterwards
    // shows whatever the program changed before. False (with a failure added) when a paint did not come.
    bool Repaint();

    // An answer for a later dialog, taken after those already in the script.
    void AppendDialogAnswer(const std::string& answer);

    // The main window's pixels, 0xRRGGBB, client coordinates; empty when it cannot be read.
    std::vector<uint32_t> GrabWindow() const;
    // Keeps a picture of the whole screen as <name>.png among the scenario's artefacts, failed or not.
    void KeepPicture(const std::string& name);
    // Another window of the program mapped after the main one (a dialog); 0 when none came in time.
    unsigned long WaitForOtherWindow(milliseconds timeout = DefaultWait);
    bool WindowMapped(unsigned long which) const;
    // Asks a window of the program to close as the window manager's close button does.
    void RequestClose(unsigned long which);
    void SetStep(const std::string& step) { m_step = step; }

    static test::XvfbDisplay* display;
    std::unique_ptr<test::ProgramEnvironment> environment;
    std::unique_ptr<test::ScopedEnvironmentVariable> language;
    std::unique_ptr<test::ScopedEnvironmentVariable> peerVariable;
    std::unique_ptr<test::ScopedEnvironmentVariable> dumpVariable;
    MidiPeer peer;
    std::string dumpPath;
    std::unique_ptr<Platform::ChildProcess> program;
    unsigned long window = 0;
    milliseconds windowAfter{0};
    // Put before the program's command line by StartEditor, e.g. to start it in namespaces of its own.
    std::vector<std::string> launcher;

    // Knob 1's low value field, from the skin: below its CC label, right of the label (0.4 of the
    // knob's 93), in the knob panel under the menu bar.
    static constexpr int Knob1LowX = 360 + 10 + 37 + 6, Knob1LowY = 24 + 40 + 88 + 14 + 5 + 7;
    static constexpr int ClientWidth = 1200;
    static constexpr int ClientHeight = 550;

private:
    friend class FirstFailure;
    // The screen, the dump, the dialogs and the step as they are at the scenario's first failure.
    void KeepArtefacts();
    void Xdotool(std::vector<std::string> arguments);

    std::string m_step = "start";
    void* m_server = nullptr;
    bool m_xtest = false;
    bool m_kept = false;
    std::string m_artefacts;
    mutable size_t m_dialogsWaited = 0;
};

} // namespace VQ::e2e
