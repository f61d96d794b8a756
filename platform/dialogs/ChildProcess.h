// Runs a helper program to its end and collects what it writes, for the platform services that drive
// desktop tools: the arguments reach the program as they are (no shell), standard input is empty.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VQ::Platform {

struct ChildProcessResult {
    // False when the program could not be started (not found, not executable, out of resources).
    bool started = false;
    // The status the program exited with; -1 when a signal ended it.
    int exitStatus = -1;
    std::string output;
    std::string errors;
};

// Where the kernel cannot tell of a program's end through a descriptor, how often a waiting caller
// looks whether it has ended.
inline constexpr int ChildProcessCheckMs = 50;

// A program that runs while its caller goes on: the caller looks in when the program's descriptors
// turn readable (a dialog's owner does so from its loop) or waits. What the program still writes to
// inherited pipes after its exit (a daemon it started) is not waited for.
class ChildProcess {
public:
    // arguments[0] names the program, looked up on PATH when it holds no '/'.
    explicit ChildProcess(const std::vector<std::string>& arguments);
    // A program still running is ended and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Collects what the program wrote so far and looks whether it has exited, without waiting;
    // true once it has (or could not be started): the result is then complete.
    bool Poll();
    // Waits until the program has exited; the result.
    const ChildProcessResult& Wait();
    // Ends the program now (it is killed) and reaps it, keeping what it wrote before.
    void Stop();
    bool HasExited() const;
    const ChildProcessResult& Result() const;
    // The program's process id, also after its end; -1 when it could not be started.
    int Pid() const;
    // What turns readable when the program writes or ends: the pipes it still writes to and, where the
    // kernel has one, a descriptor of the process that turns readable at its end. Empty once it has
    // exited. Closed by Poll as they reach their end, so another thread polls copies of its own.
    std::vector<int> Descriptors() const;
    // The program's end turns a descriptor readable; where not, a caller that waits also looks every
    // ChildProcessCheckMs.
    bool EndWakes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Runs the program to its end: ChildProcess(arguments).Wait().
ChildProcessResult RunChildProcess(const std::vector<std::string>& arguments);

// The path of the executable file that starting the program by this name would run, looked up on
// PATH as RunChildProcess does; empty when there is none.
std::string FindProgramOnPath(std::string_view name);

} // namespace VQ::Platform
