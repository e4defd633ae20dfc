#pragma once
// The one place a pass lets the window's events through: the tree walks call
// Due() where an event may be handled (after a file's progress step and
// before its copy or deletion, while a file's data is being copied, while
// counting, as a deletion enters a folder), and nowhere else does the
// engine or the platform run events during a pass.
// A full pass of the event loop (Application::DoEvents) runs when at least
// kInterval has passed since the last one, and always at the first call: the
// window costs the same however small the files are, and a click or a repaint
// waits a few milliseconds at most. A walk ends with a pass of its own, so
// what it leaves (the bar's last step) is shown before the next work begins.
#include <chrono>

class PassPump {
public:
    static constexpr std::chrono::milliseconds kInterval{5};

    // Runs the events when due.
    void Due();
    // Runs them now: at the end of a walk, so the window shows where it ended.
    void Now();

private:
    std::chrono::steady_clock::time_point m_last{};
};
