// The top-level windows of the X server that DISPLAY names, found by their titles as the server holds
// them, whatever this process's locale: _NET_WM_NAME in UTF-8 first, else WM_NAME, whose Latin-1 is
// read as such and any other encoding as its bytes. (A name search through the locale misses a
// WM_NAME that a UTF-8 locale labelled.)
//
// Connect before starting what may fork: SDL's message box forks a child that opens a connection of
// its own, and a connection being opened on another thread at that moment leaves Xlib's global lock
// held in the child for ever. Searching takes no global lock.
#pragma once

#include <chrono>
#include <string>

struct _XDisplay;

namespace VQ::test {

class TopLevelWindows {
public:
    TopLevelWindows();
    ~TopLevelWindows();
    TopLevelWindows(const TopLevelWindows&) = delete;
    TopLevelWindows& operator=(const TopLevelWindows&) = delete;

    bool IsConnected() const { return m_display != nullptr; }
    // The X id of a viewable top-level window titled exactly title, once one shows; 0 when none did
    // by the deadline or there is no connection. Windows that close while they are read are passed
    // over. One thread at a time.
    unsigned long WaitFor(const std::string& title, std::chrono::steady_clock::time_point deadline);

private:
    unsigned long FindViewable(const std::string& title);
    std::string Title(unsigned long window);

    _XDisplay* m_display = nullptr;
    unsigned long m_netWmName = 0;
};

} // namespace VQ::test
