/*
 * Runs the window's events when at least kInterval has passed since the last run; Now runs them at
 * once.
 */
#include "PassPump.h"

#include "Application.h"

void PassPump::Due()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last >= kInterval)
        Now();
}

void PassPump::Now()
{
    Application::DoEvents(-1);
    // The time is taken after the events have run, so their own duration does not count toward the
    // next interval.
    m_last = std::chrono::steady_clock::now();
}
