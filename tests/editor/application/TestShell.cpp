// The editor program over the fixture documents embedded into it: its skin's main control is a plain
// control registered here, a command line handed over by a later start is written to the file
// TEST_SHELL_HANDOVER_FILE names, and whether the video system had started when the application's own
// start began, and had started while the process had one thread, to the file TEST_SHELL_START_FILE
// names.
#include "editor/application/Application.h"
#include "platform/window/EventLoop.h"
#include "vqframework/application/MFCFrameworkApp.h"

#include <cstdlib>
#include <fstream>
#include <string>

using namespace VQ;

namespace {

class TestMainControl : public LControl {
public:
    TestMainControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
};

class TestShellApplication : public LApplication {
public:
    static RCPtr<TestShellApplication> Create(const RCPtr<LControlFactory>& factory,
                                              const RCPtr<LStringTable>& frameworkStrings, const String& commandLine)
    {
        std::string utf8;
        commandLine.ToUTF8(utf8);
        return RCPtr<TestShellApplication>(new TestShellApplication(factory, frameworkStrings, utf8));
    }

    VQRESULT Initialize() override
    {
        if (const char* path = std::getenv("TEST_SHELL_START_FILE"))
            std::ofstream(path) << (Platform::IsVideoStarted() ? "video started" : "video not started")
                                << (Platform::WasVideoStartedAlone() ? ", one thread" : ", more threads") << '\n';
        const VQRESULT result = LApplication::Initialize();
        if (Succeeded(result))
            (void)GetControlFactory()->RegisterControlCreateFunction(String(u"Test.MainControl"),
                                                                     &LControl::Create<TestMainControl>);
        return result;
    }

    int32_t ProcessRemoteCommandLine(const String& commandLine) override
    {
        if (const char* path = std::getenv("TEST_SHELL_HANDOVER_FILE")) {
            std::string utf8;
            commandLine.ToUTF8(utf8);
            std::ofstream(path, std::ios::app) << utf8 << '\n';
        }
        return LApplication::ProcessRemoteCommandLine(commandLine);
    }

private:
    using LApplication::LApplication;
};

} // namespace

int main(int argc, char** argv)
{
    MFCFrameworkApp<TestShellApplication> program;
    return program.WinMain(argc, argv);
}
