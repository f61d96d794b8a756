// A stand-in for the desktop's dialog tool that keeps every box up until the test lets it go: while
// the object lives, VQ_DIALOGS picks the tool and PATH finds this one first. A test can wait until a
// box is up and read what each box was shown with. Should a box never be let go, it closes by itself after a bound
// far above any test's step, so that a fault ends in a failed test rather than a hung one.
#pragma once

#include "platform/posix/FileDescriptor.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace VQ::test {

class HeldDialogTool {
public:
    HeldDialogTool()
    {
        if (mkfifo(m_up.c_str(), 0600) != 0 || mkfifo(m_release.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the dialog tool's pipes in " + m_folder.Path());
        // Open at both ends, so that neither the tool nor the test waits for the other to open them.
        m_upEnd.Reset(open(m_up.c_str(), O_RDWR | O_CLOEXEC));
        m_releaseEnd.Reset(open(m_release.c_str(), O_RDWR | O_CLOEXEC));
        if (!m_upEnd.IsOpen() || !m_releaseEnd.IsOpen())
            throw std::runtime_error("cannot open the dialog tool's pipes in " + m_folder.Path());
        const std::string tool = m_folder.Path() + "/zenity";
        std::ofstream(tool) << "#!/bin/sh\n"
                               "exec timeout 300 sh -c 'printf \"%s\\\\n\" \"$*\" >>\"$HELD_TOOL_SHOWN\"; "
                               "echo up >\"$HELD_TOOL_UP\"; read answer <\"$HELD_TOOL_RELEASE\"' zenity \"$@\"\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    HeldDialogTool(const HeldDialogTool&) = delete;
    HeldDialogTool& operator=(const HeldDialogTool&) = delete;

    // Waits until a box that was not waited for yet is up; false when none came within the bound.
    bool WaitUntilUp(std::chrono::milliseconds bound = std::chrono::seconds(60))
    {
        pollfd up{m_upEnd.Get(), POLLIN, 0};
        int ready = 0;
        do
            ready = poll(&up, 1, int(bound.count()));
        while (ready < 0 && errno == EINTR);
        // One box's word, written whole.
        char word[3];
        return ready == 1 && read(m_upEnd.Get(), word, sizeof(word)) == ssize_t(sizeof(word));
    }
    // Lets the box that is up go, or the next one as soon as it is up.
    void LetGo() { (void)!write(m_releaseEnd.Get(), "\n", 1); }
    // The arguments of each box the tool has shown, joined by blanks, in order.
    std::vector<std::string> Shown() const
    {
        std::ifstream file(m_shown);
        std::vector<std::string> shown;
        for (std::string line; std::getline(file, line);)
            shown.push_back(line);
        return shown;
    }

private:
    // Removed last: the pipes close first, so that a box still up reads its end and goes.
    TemporaryFolder m_folder;
    std::string m_up = m_folder.Path() + "/up";
    std::string m_release = m_folder.Path() + "/release";
    std::string m_shown = m_folder.Path() + "/shown";
    ScopedEnvironmentVariable m_path{"PATH", m_folder.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
    ScopedEnvironmentVariable m_dialogs{"VQ_DIALOGS", "zenity"};
    ScopedEnvironmentVariable m_upVariable{"HELD_TOOL_UP", m_up};
    ScopedEnvironmentVariable m_releaseVariable{"HELD_TOOL_RELEASE", m_release};
    ScopedEnvironmentVariable m_shownVariable{"HELD_TOOL_SHOWN", m_shown};
    Platform::FileDescriptor m_upEnd;
    Platform::FileDescriptor m_releaseEnd;
};

} // namespace VQ::test
