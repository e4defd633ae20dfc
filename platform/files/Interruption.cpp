/*
 * Records stop requests from the person through Request and from signals through Handle, and
 * Requested reads both. While any Hold lives, check points block. The handler only stores the
 * signal number and writes one byte to a pipe. A QSocketNotifier on the read end drains the pipe
 * on the event thread, wakes held check points and calls the owner's callback. Holds are an atomic
 * count, and waiters sleep on a condition variable that Release, Request and each Hold's end
 * notify under the mutex.
 */
#include "Interruption.h"

#include "SystemCalls.h"

#include <QSocketNotifier>
#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Interruption {

namespace {

volatile std::sig_atomic_t s_signal = 0;
std::atomic<bool> s_requested{false};
int s_wakeUp[2] = {-1, -1};
std::function<void(int)> s_onSignal;

void Handle(int signal)
{
    // errno is restored because the interrupted code may be reading it; write is
    // async-signal-safe, and its result is ignored since s_signal already holds the stop.
    const int saved = errno;
    s_signal = signal;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(s_wakeUp[1], &byte, 1);
    errno = saved;
}

std::atomic<CheckPointHook> s_hook{nullptr};

// The holds: a count, and the check points waiting on them.
std::mutex s_holdLock;
std::condition_variable s_released;
std::atomic<int> s_holds{0};
int s_waiting = 0;

void Release()
{
    // Notifying under the mutex means a waiter between its predicate check and its sleep cannot
    // miss the release.
    std::lock_guard lock(s_holdLock);
    s_released.notify_all();
}

} // namespace

void CatchSignals(std::function<void(int)> onSignal)
{
    s_onSignal = std::move(onSignal);
    // The pipe and notifier are made only once; later calls replace the callback and install the
    // handlers again.
    if (s_wakeUp[0] < 0) {
        if (SystemCalls::MakePipe(s_wakeUp) != 0)
            return;
        auto* notifier = new QSocketNotifier(s_wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char bytes[16];
            while (::read(s_wakeUp[0], bytes, sizeof bytes) > 0) {
            }
            // Several queued bytes lead to one callback, with the latest recorded signal.
            Release();   // a held pass sees the signal's stop
            if (s_onSignal && s_signal)
                s_onSignal(s_signal);
        });
    }
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : StoppingSignals())
        ::sigaction(signal, &action, nullptr);
}

std::vector<int> StoppingSignals()
{
    std::vector<int> stopping{SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                             SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
#ifdef SIGPOLL   // where it ends the process; BSD's SIGIO is ignored by default
    stopping.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
    stopping.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    stopping.push_back(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
    // SIGRTMIN and SIGRTMAX need not be constants, so the range is walked at run time.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        stopping.push_back(signal);
#endif
    return stopping;
}

void IgnoreClosedOutput()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void Request()
{
    s_requested = true;
    Release();
}

bool Requested()
{
    return s_requested || s_signal != 0;
}

int Signal()
{
    return s_signal;
}

FileError Stop()
{
    FileError stop = FileError::Own(FileAction::None, FileProblem::Stopped);
    stop.signal = s_signal;
    return stop;
}

QString Reason()
{
    return Stop().Text();
}

void Clear()
{
    s_signal = 0;
    s_requested = false;
}

bool CheckPoint()
{
    if (const CheckPointHook hook = s_hook.load(std::memory_order_relaxed))
        hook();
    return BetweenItems();
}

bool BetweenItems()
{
    if (s_holds.load() > 0) {
        std::unique_lock lock(s_holdLock);
        ++s_waiting;
        // The predicate is checked on every wake, so a stop releases the check point even while
        // holds remain.
        s_released.wait(lock, [] { return s_holds.load() == 0 || Requested(); });
        --s_waiting;
    }
    return Requested();
}

Hold::Hold()
{
    ++s_holds;
}

Hold::~Hold()
{
    --s_holds;
    // The count is lowered first, so a waiter that wakes sees it.
    Release();
}

int Waiting()
{
    std::lock_guard lock(s_holdLock);
    return s_waiting;
}

void SetCheckPointHook(CheckPointHook hook)
{
    s_hook.store(hook);
}

}
