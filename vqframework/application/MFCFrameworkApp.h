// The program's entry over its application class: the language, the control factory with the
// program's own string tables and skins, one running instance per user (a later start brings the
// running window forward, hands it its command line and ends), the debug-trace option, and Run: the
// application object, the main window, the loop and the orderly end.
#pragma once

#include "vqframework/application/ApplicationBase.h"
#include "vqframework/control/Control.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/controlbase/StringTable.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/objectbase/RCPtr.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace VQ {

namespace Platform {
class InstanceStart;
enum class HandOverResult;
}

// The command line as the program keeps it: the arguments, the program's path first, joined by blanks.
std::string JoinCommandLine(int argc, const char* const* argv);

class MFCFrameworkAppCore {
public:
    // Exit codes: a failure that showed the start-up error is not reported as success.
    static constexpr int ExitNormal = 0;
    static constexpr int ExitStartupError = 1;
    // A later start whose running instance did not take its command line in time, or that found an
    // instance still starting when its time ran out. It ends at once: its box is another process's.
    static constexpr int ExitHandOverTimedOut = 2;

    MFCFrameworkAppCore();
    virtual ~MFCFrameworkAppCore();
    MFCFrameworkAppCore(const MFCFrameworkAppCore&) = delete;
    MFCFrameworkAppCore& operator=(const MFCFrameworkAppCore&) = delete;

    // The whole program: the language (-1: the user's), InitApplication, InitInstance, Run and the
    // exit path. ExitNormal, also for a later start that handed over; ExitStartupError after the
    // start-up error was shown; ExitHandOverTimedOut, said on standard error and in a box, when the
    // running instance did not take the command line in time (the box may still be up).
    int WinMain(int argc, const char* const* argv, int32_t language = -1);

    // The factory with the program's string tables (Run has its skins read), then the instance check:
    // false ends the program (the start-up error was shown, a running instance took the command line,
    // or did not answer in time, or one was still starting).
    bool InitApplication();
    // The debug-trace option of the command line; true.
    bool InitInstance();
    virtual void Run() = 0;
    int32_t ExitInstance() { return 1; }

    int32_t GetLanguage() const { return m_language; }
    const std::string& GetCommandLine() const { return m_commandLine; }

protected:
    // How long a later start waits for the running instance to take its command line.
    explicit MFCFrameworkAppCore(std::chrono::milliseconds handOverTimeout);

    // The main window listens for later starts, or the start failed: they no longer wait for this one.
    void EndStarting();
    // The start-up error box, owned by no window; the exit code becomes ExitStartupError.
    void ShowStartupError();
    // Starts the video system while the process has no other thread. A failure is written to standard
    // error now; its box and exit code come where the first window is made.
    static void StartVideoFirst();
    void SetStartupFailed() { m_startupFailed = true; }
    // The process that shows why this start gave up, which outlives it; 0 when there is none (the box
    // was another start's, or shown in this process).
    int GetNoticeProcess() const { return m_noticeProcess; }

    RCPtr<LControlFactory> m_controlFactory;
    RCPtr<LStringTable> m_frameworkStringTable;

private:
    // A later start that gave up (TimedOut, NotTaken or StillStarting): says why on standard error and,
    // unless another start's box says it already, in a box owned by no window, which a process of its
    // own shows so that this start need not wait for it; the exit code becomes ExitHandOverTimedOut.
    void GiveUp(Platform::HandOverResult result);

    std::string m_commandLine;
    int32_t m_language = 0x0409;
    // Holds the instance lock for the process's life.
    std::unique_ptr<Platform::InstanceStart> m_instance;
    std::chrono::milliseconds m_handOverTimeout;
    int m_exitCode = ExitNormal;
    int m_noticeProcess = 0;
    bool m_startupFailed = false;
};

// TApp: the program's application class, made by TApp::Create(factory, framework strings, command line).
template <class TApp> class MFCFrameworkApp : public MFCFrameworkAppCore {
public:
    // The application object while Run runs; empty before and after.
    const RCPtr<TApp>& GetApplication() const { return m_application; }

    void Run() override
    {
        try {
            StartVideoFirst();
            // Read beside the application's start, which waits for them only where it needs them.
            m_controlFactory->BeginLoadingSkins();
            const StringT<char16_t, char> commandLine(GetCommandLine().c_str());
            m_application = TApp::Create(m_controlFactory, m_frameworkStringTable, commandLine);
            TApp& app = *m_application;
            app.SetLanguage(GetLanguage());
            (void)app.PreprocessCommandLine(commandLine);
            CheckRun(app.Initialize());
            (void)app.ProcessCommandLine(commandLine);
            CheckRun(app.CreateMainWindow(app.GetRendererType()));
            EndStarting();
            LRootWindow* root = app.GetRootWindow(0);
            if (root)
                (void)root->LoadRootControl(app.GetRootControlName());
            if (!root || !root->GetRootControl())
                CheckRun(E_FAIL);
            // What start-up queued for the new controls (the values the program starts with) is
            // theirs before the first frame, which would otherwise show them empty; what their handlers
            // queue in turn gets a few passes more, as the loop's idle passes would give it.
            for (int pass = 0; pass < 3 && app.ProcessNotifications(false); ++pass) {
            }
            if (OSWindow* window = app.GetMainWindow())
                (void)window->Show(OSWindow::ShowShow);
            root->Redraw();
            (void)app.RunSequence();
            if (app.HasShownStartupError())
                SetStartupFailed();
        } catch (const std::exception&) {
            // The box runs the loop: a later start must not hand its command line to a program that ends.
            if (m_application)
                m_application->StopTakingLaterStarts();
            ShowStartupError();
        }
        End();
    }

private:
    static void CheckRun(VQRESULT result)
    {
        if (Failed(result))
            ThrowFailedResult(result, "int VQ::MFCFrameworkApp<class LApplication>::Run()", __FILE__, __LINE__);
    }

    // Whatever stopped the run: the main window (its placement saved) and the framework's parts go,
    // then the application object.
    void End()
    {
        if (!m_application)
            return;
        if (OSWindow* window = m_application->GetMainWindow())
            (void)window->DestroyWindow();
        (void)m_application->Shutdown();
        m_application.Release();
    }

    RCPtr<TApp> m_application;
};

} // namespace VQ
