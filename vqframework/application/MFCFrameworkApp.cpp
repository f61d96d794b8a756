#include "vqframework/application/MFCFrameworkApp.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/instance/SingleInstance.h"
#include "platform/locale/UserLanguage.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Window.h"
#include "vqframework/application/Version.h"
#include "vqframework/objectbase/Exception.h"
#include "vqframework/storage/StringFormat.h"
#include "vqframework/system/DebugTrace.h"

#include <cerrno>
#include <cstdio>

namespace VQ {

namespace {

constexpr const char* InitApplicationFunction = "BOOL VQ::MFCFrameworkApp<class LApplication>::InitApplication()";

// A start that gave up on the running instance: the framework table's texts where it has them. The
// texts name the program ("%s").
constexpr char16_t HandOverCaption[] = u"Already Running";
constexpr char16_t HandOverNoAnswer[] =
    u"%s is already running but does not answer. Wait until it responds, or close it, then start it again.";
constexpr char16_t HandOverNotTaken[] = u"%s came to the front but did not take this start over in time. Once it "
                                        u"responds, start it again if what you opened is not there.";
constexpr char16_t HandOverStillStarting[] =
    u"%s is still starting and has not opened its window yet. Wait until it has, then start it again.";

// The text named after the program.
std::string FrameworkText(const LStringTable* strings, std::u16string_view id, const char16_t* builtIn)
{
    StringT<char16_t, char> text = LApplicationBaseCore::GetFrameworkText(strings, id, builtIn);
    text = StringT<char16_t, char>::Format(text.GetString(), Version().GetProductName());
    std::string utf8;
    text.ToUTF8(utf8);
    return utf8;
}

} // namespace

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        if (i > 0)
            line += ' ';
        line += argv[i];
    }
    return line;
}

MFCFrameworkAppCore::MFCFrameworkAppCore() : MFCFrameworkAppCore(Platform::HandOverTimeout) {}

MFCFrameworkAppCore::MFCFrameworkAppCore(std::chrono::milliseconds handOverTimeout) : m_handOverTimeout(handOverTimeout)
{
}

MFCFrameworkAppCore::~MFCFrameworkAppCore() = default;

int MFCFrameworkAppCore::WinMain(int argc, const char* const* argv, int32_t language)
{
    m_commandLine = JoinCommandLine(argc, argv);
    m_language = language == -1 ? int32_t(Platform::GetUserLanguageId() & 0xFFFF) : language;
    if (InitApplication()) {
        if (InitInstance())
            Run();
        else
            (void)ExitInstance();
    }
    m_frameworkStringTable.Release();
    m_controlFactory.Release();
    return m_startupFailed ? ExitStartupError : m_exitCode;
}

bool MFCFrameworkAppCore::InitApplication()
{
    try {
        // The documents replace the name by their application's.
        m_controlFactory = RCPtr<LControlFactory>(new LControlFactory(Version().GetProductName()));
        // The skins are read once the application starts (BeginLoadingSkins): a later start that hands
        // its command line over never needs them.
        const VQRESULT loaded = m_controlFactory->LoadStringResources(StringT<char16_t, char>(u"::"), m_language);
        if (Failed(loaded))
            ThrowFailedResult(loaded, InitApplicationFunction, __FILE__, __LINE__);
        m_frameworkStringTable = m_controlFactory->GetFrameworkStringTable();

        // Alone, or beside instances that are all ending, this start goes on; else the window of the
        // instance that runs or is starting takes the command line.
        m_instance = std::make_unique<Platform::InstanceStart>(
            Platform::InstanceLockName, Platform::Window::MainWindowClassName, m_commandLine, m_handOverTimeout);
        switch (m_instance->Result()) {
        case Platform::HandOverResult::NoWindow:
            // Said for a start that goes on without knowing whether another instance runs.
            if (!m_instance->Problem().empty())
                std::fprintf(stderr, "%s: cannot keep to a single instance: %s; going on as an instance\n",
                             program_invocation_short_name, m_instance->Problem().c_str());
            return true;
        case Platform::HandOverResult::HandedOver:
            return false;
        case Platform::HandOverResult::TimedOut:
        case Platform::HandOverResult::NotTaken:
        case Platform::HandOverResult::StillStarting:
            GiveUp(m_instance->Result());
            return false;
        }
        return false;
    } catch (const std::exception&) {
        ShowStartupError();
        return false;
    }
}

bool MFCFrameworkAppCore::InitInstance()
{
    ApplyDebugConsoleOption(m_commandLine);
    return true;
}

void MFCFrameworkAppCore::StartVideoFirst()
{
    // Before the application starts its threads: the input method the video system opens reads the
    // compose table a character at a time, which glibc's stream locks make several times slower once
    // the process has a second thread.
    (void)Platform::StartVideo();
}

void MFCFrameworkAppCore::EndStarting()
{
    if (m_instance)
        m_instance->EndStarting();
}

void MFCFrameworkAppCore::ShowStartupError()
{
    m_startupFailed = true;
    // A later start waiting for this one's window goes on in its place instead of waiting out the box.
    EndStarting();
    StringT<char16_t, char> text;
    StringT<char16_t, char> caption;
    LApplicationBaseCore::GetStartupErrorTexts(m_frameworkStringTable.Get(), text, caption);
    std::string caption8;
    std::string text8;
    caption.ToUTF8(caption8);
    text.ToUTF8(text8);
    (void)Platform::ShowMessageBox(caption8, text8, Platform::MessageBoxIconError);
}

void MFCFrameworkAppCore::GiveUp(Platform::HandOverResult result)
{
    // A running instance that does not answer still holds the controller and the settings: a further
    // one would contend for them, and the busy one comes forward once it answers.
    m_exitCode = ExitHandOverTimedOut;
    const char* said = "%s: the running instance did not answer within %lld ms; the command line was not handed over\n";
    std::u16string_view id = u"HANDOVER_NO_ANSWER";
    const char16_t* builtIn = HandOverNoAnswer;
    if (result == Platform::HandOverResult::NotTaken) {
        said = "%s: the running instance came forward but did not take the command line within %lld ms\n";
        id = u"HANDOVER_NOT_TAKEN";
        builtIn = HandOverNotTaken;
    } else if (result == Platform::HandOverResult::StillStarting) {
        said = "%s: another instance was still starting and opened no window within %lld ms; the command line was "
               "not handed over\n";
        id = u"HANDOVER_STILL_STARTING";
        builtIn = HandOverStillStarting;
    }
    // Said on standard error for a start from a terminal or a script, and in a box for one from the
    // desktop, where standard error goes unseen.
    std::fprintf(stderr, said, program_invocation_short_name, static_cast<long long>(m_handOverTimeout.count()));
    // Starts that give up together show one box, not a stack of them. The process has no other thread
    // yet, nor the video system, so it may be copied.
    const LStringTable* strings = m_frameworkStringTable.Get();
    const std::string caption = FrameworkText(strings, u"HANDOVER_CAPTION", HandOverCaption);
    const std::string text = FrameworkText(strings, id, builtIn);
    m_noticeProcess = m_instance->ShowNoticeApart(
        [&] { (void)Platform::ShowMessageBox(caption, text, Platform::MessageBoxIconWarning); });
}

} // namespace VQ
