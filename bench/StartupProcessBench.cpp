// The whole start seen from outside, from spawning the process to its window's first frame: the
// editor against the floor program (startup_floor), a plain SDL and Cairo program of the same window.
// Each tells that its first frame went to the window by replacing the file VQ_CONTROL_DUMP names, with
// the same function; the benchmark waits for that with inotify. The clock stops there. The editor then gets the
// system's terminate signal and must end in order; the floor ends by itself. Both run on an Xvfb
// server of the benchmark's own, in temporary settings, data, runtime and documents folders, with
// message boxes recorded and the built-in simulated controller.
#ifdef VQ_BENCH_XVFB
#include "tests/support/XvfbDisplay.h"
#endif
#include "platform/library/SharedLibrary.h"
#include "platform/posix/FileDescriptor.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

extern char** environ;

namespace VQ {
namespace {

using Clock = std::chrono::steady_clock;

// Far beyond any start seen, so that only a program that hangs or never paints runs into them.
constexpr int PaintWaitMilliseconds = 30000;
constexpr int EndWaitMilliseconds = 10000;
constexpr char SignalName[] = "painted.txt";

bool IsOnRam(const std::string& path)
{
    struct statfs info {};
    return statfs(path.c_str(), &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

// The programs lie in the build tree at paths relative to the benchmark's own, so that no object file
// holds the checkout's absolute path.
std::string BuildTreePath(const char* relative)
{
    return Platform::GetExecutableFolder() + relative;
}

// The display, the folders and the environment both programs inherit (once per process).
class ProcessEnvironment {
public:
    ProcessEnvironment()
    {
        // The file is synced twice at every write: on a disk that would outweigh the start itself.
        // Where the temporary folder is no RAM file system, /dev/shm serves (on the machine this was
        // written on /tmp is ext4, so the folders are made there).
        const std::string temporary = std::filesystem::temp_directory_path().string();
        if (IsOnRam(temporary)) {
            m_folder.emplace();
        } else if (IsOnRam("/dev/shm")) {
            const test::ScopedEnvironmentVariable onRam("TMPDIR", "/dev/shm");
            m_folder.emplace();
        } else {
            m_folder.emplace();
            m_folderNote = ", folders on disk";
        }
        const std::string& root = m_folder->Path();
        for (const char* name : {"config", "data", "runtime", "documents", "signal"})
            (void)mkdir((root + "/" + name).c_str(), 0700);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root + "/documents").c_str(), 1);
        // A start-up error box would wait for a user; the script records it instead.
        setenv("VQ_DIALOGS", (root + "/dialogs.txt").c_str(), 1);
        setenv("VQ_MIDI_DRIVER", "virtual", 1);
        m_signalFolder = root + "/signal";
        m_signalPath = m_signalFolder + "/" + SignalName;
        setenv("VQ_CONTROL_DUMP", m_signalPath.c_str(), 1);
        m_errorsPath = root + "/errors.txt";
#ifdef VQ_BENCH_XVFB
        // Large enough for the whole window, so that every pixel of its frame reaches the screen.
        m_display.emplace("1280x800x24");
        if (m_display->IsRunning()) {
            unsetenv("SDL_VIDEODRIVER");
            m_label = "Xvfb " + m_display->Name() + m_folderNote;
        } else {
            m_problem = m_display->Problem();
        }
#else
        m_problem = "the test support (its Xvfb display) is not built, and a process cannot be watched on the "
                    "offscreen driver";
#endif
    }

    bool IsReady() const { return !m_label.empty(); }
    const std::string& Problem() const { return m_problem; }
    const std::string& Label() const { return m_label; }
    const std::string& SignalFolder() const { return m_signalFolder; }
    const std::string& SignalPath() const { return m_signalPath; }
    const std::string& ErrorsPath() const { return m_errorsPath; }

private:
    std::optional<test::TemporaryFolder> m_folder;
#ifdef VQ_BENCH_XVFB
    std::optional<test::XvfbDisplay> m_display;
#endif
    std::string m_folderNote;
    std::string m_signalFolder;
    std::string m_signalPath;
    std::string m_errorsPath;
    std::string m_label;
    std::string m_problem;
};

ProcessEnvironment* g_environment = nullptr;

// How the program is started: no input, its output and errors into one file, signals as a fresh
// program has them.
class SpawnSettings {
public:
    explicit SpawnSettings(const std::string& errorsPath)
    {
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        m_ready = posix_spawn_file_actions_init(&m_actions) == 0 && posix_spawnattr_init(&m_attributes) == 0 &&
                  posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                  posix_spawn_file_actions_addopen(&m_actions, 1, errorsPath.c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0 &&
                  posix_spawn_file_actions_adddup2(&m_actions, 1, 2) == 0 &&
                  posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
                  posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
                  posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&m_attributes);
        posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    bool IsReady() const { return m_ready; }
    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }
    const posix_spawnattr_t* Attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    bool m_ready = false;
};

std::string ErrorsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string errors((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!errors.empty() && errors.back() == '\n')
        errors.pop_back();
    constexpr size_t Shown = 600;
    return errors.size() > Shown ? "..." + errors.substr(errors.size() - Shown) : errors;
}

std::string DescribeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

bool WaitReadable(int descriptor, int milliseconds)
{
    pollfd ready{descriptor, POLLIN, 0};
    int result;
    do
        result = poll(&ready, 1, milliseconds);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

// Reads what the watch has queued; true when it names the signal file written in place.
bool DrainWatch(int watch)
{
    alignas(inotify_event) char buffer[4096];
    bool signalled = false;
    for (;;) {
        const ssize_t length = read(watch, buffer, sizeof buffer);
        if (length <= 0)
            return signalled;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && std::strcmp(event->name, SignalName) == 0)
                signalled = true;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

// A descriptor that becomes readable when the child exits. By the system call: this C library's header
// declares the wrapper without C linkage.
int OpenProcess(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

enum class Ending { ByItself, OnTerminate };

// Reaps the program within the bound; its wait status, or nullopt when it had to be killed.
std::optional<int> Reap(pid_t pid, int exited)
{
    const bool ended = WaitReadable(exited, EndWaitMilliseconds);
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended ? std::optional<int>(status) : std::nullopt;
}

// A program that cannot be started, watched, or that fails to paint or to end in order fails the run,
// not just its figure: the smoke run of the benchmarks checks those as well. No display is a skip.
int g_failures = 0;

void Fail(benchmark::State& state, const std::string& why)
{
    ++g_failures;
    state.SkipWithError(why.c_str());
}

void RunProcessStartup(benchmark::State& state, const char* relativePath, Ending ending)
{
    if (!g_environment || !g_environment->IsReady()) {
        state.SkipWithError(("no display: " + (g_environment ? g_environment->Problem() : std::string())).c_str());
        return;
    }
    state.SetLabel(g_environment->Label());
    const std::string program = BuildTreePath(relativePath);
    const std::string& signalPath = g_environment->SignalPath();
    const std::string& errorsPath = g_environment->ErrorsPath();
    const Platform::FileDescriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // The file is written beside and renamed into place; a plain write shows as its closing.
    if (watch.Get() < 0 ||
        inotify_add_watch(watch.Get(), g_environment->SignalFolder().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        Fail(state, "cannot watch " + g_environment->SignalFolder() + ": " + strerror(errno));
        return;
    }
    const SpawnSettings settings(errorsPath);
    if (!settings.IsReady()) {
        Fail(state, "cannot prepare the spawn");
        return;
    }
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};

    for (auto _ : state) {
        (void)unlink(signalPath.c_str());
        (void)DrainWatch(watch.Get());
        pid_t pid = -1;
        const Clock::time_point start = Clock::now();
        const int spawned =
            posix_spawn(&pid, program.c_str(), settings.Actions(), settings.Attributes(), argv, environ);
        if (spawned != 0) {
            Fail(state, "cannot start " + program + ": " + strerror(spawned));
            break;
        }
        const Platform::FileDescriptor exited(OpenProcess(pid));
        if (exited.Get() < 0) {
            kill(pid, SIGKILL);
            (void)waitpid(pid, nullptr, 0);
            Fail(state, "cannot watch the process: " + std::string(strerror(errno)));
            break;
        }
        // Waits on the watch and on the process at once, so a program that dies is not waited for.
        bool painted = false;
        bool ended = false;
        Clock::time_point end;
        const Clock::time_point deadline = start + std::chrono::milliseconds(PaintWaitMilliseconds);
        while (!painted && !ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd ready[2] = {{watch.Get(), POLLIN, 0}, {exited.Get(), POLLIN, 0}};
            if (poll(ready, 2, int(left)) < 0 && errno != EINTR)
                break;
            end = Clock::now();
            painted = (ready[0].revents & POLLIN) && DrainWatch(watch.Get());
            ended = !painted && (ready[1].revents & POLLIN);
        }
        if (painted)
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        if (painted && ending == Ending::OnTerminate)
            kill(pid, SIGTERM);
        else if (!painted && !ended)
            kill(pid, SIGKILL);
        const std::optional<int> status = Reap(pid, exited.Get());
        if (!painted) {
            const std::string why =
                ended ? " ended before its first frame, " + DescribeStatus(status.value_or(0))
                      : " wrote no " + signalPath + " within " + std::to_string(PaintWaitMilliseconds) + " ms";
            Fail(state, program + why + "; its errors: " + ErrorsOf(errorsPath));
            break;
        }
        if (!status) {
            Fail(state, program + " did not end within " + std::to_string(EndWaitMilliseconds) +
                            " ms after its first frame" + (ending == Ending::OnTerminate ? " and SIGTERM" : ""));
            break;
        }
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            Fail(state, program + " ended with " + DescribeStatus(*status) + "; its errors: " + ErrorsOf(errorsPath));
            break;
        }
    }
    (void)unlink(signalPath.c_str());
}

// The floor: SDL's video system, the window, one frame, and the process's own start and end.
void BM_FloorProcessToFirstFrame(benchmark::State& state)
{
    RunProcessStartup(state, VQ_STARTUP_FLOOR_PATH, Ending::ByItself);
}
BENCHMARK(BM_FloorProcessToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The editor as a user starts it: loading and linking, its resources, settings library, instance
// check, controller and main window. Its dump is written at the end of the frame's drawing, inside
// the root window's paint, before the renderer's finish copies the frame to the window and the
// platform window shows it; the floor signals at that same point of its frame.
void BM_EditorProcessToFirstFrame(benchmark::State& state)
{
    RunProcessStartup(state, VQ_EDITOR_PATH, Ending::OnTerminate);
}
BENCHMARK(BM_EditorProcessToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace VQ

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    VQ::ProcessEnvironment environment;
    VQ::g_environment = &environment;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VQ::g_environment = nullptr;
    if (VQ::g_failures > 0) {
        std::fprintf(stderr, "%d start-up runs failed\n", VQ::g_failures);
        return 1;
    }
    return 0;
}
