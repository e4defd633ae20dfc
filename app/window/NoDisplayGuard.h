#pragma once
// Opening the window needs a display. When the platform cannot open one (no
// DISPLAY, or one that cannot be connected to), Qt ends the process with
// abort() and advice to reinstall the application, which helps no one here.
// While a guard lives (around the creation of the application object in the
// window mode) it holds back the framework's messages; if the platform fails
// to start, it prints one line with the reason and the way to install without
// a display, and ends the process with kExitStatus, which scripts can take as
// the cue to run unattended. Otherwise the held messages are passed on.
#include <QtGlobal>

class NoDisplayGuard {
public:
    static constexpr int kExitStatus = 3;

    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    QtMessageHandler m_previous = nullptr;
};
