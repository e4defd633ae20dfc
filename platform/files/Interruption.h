#pragma once
// A stop asked of the running pass: by the person (the stop question) or by
// a signal whose default action would end the process (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ…): ended by the system the
// process would leave its half copy for the next start, so every one of
// them stops the pass instead. The long operations look at
// it at their check points (between files, between chunks of a big file)
// and end there with ECANCELED; the pass is then undone by its owner.
//
// Signals are caught only after CatchSignals: the handler records the
// signal (async-signal-safe) and wakes the event loop, where onSignal runs
// once per signal for whoever owns the process (to end a run that has no
// pass going on).
#include "FileError.h"

#include <QString>
#include <functional>
#include <vector>

namespace Interruption {

void CatchSignals(std::function<void(int signal)> onSignal);
// The signals CatchSignals catches: every one whose default action ends the
// process, but those the process raises itself on a fault (SIGSEGV, SIGBUS…),
// SIGKILL and SIGPIPE.
std::vector<int> StoppingSignals();
// A closed standard output or error is no reason to end a run that may be
// halfway through an installation: SIGPIPE is ignored from here on, and a
// write to a closed pipe fails with EPIPE instead (the text is dropped; the
// run record says so).
void IgnoreClosedOutput();

void Request();                        // the person's stop, from the event thread
bool Requested();
int Signal();                          // the signal that asked, 0 for none
// The stop as the failure of the pass: ECANCELED (FileProblem::Stopped),
// with the signal that asked.
FileError Stop();
QString Reason();                      // why the pass was stopped: Stop()'s text
void Clear();

// A point where a long operation may stop: true when a stop was asked.
// While a Hold lives it waits there first, until the hold ends or a stop
// is asked.
bool CheckPoint();
// The same between two items of a walk (before a file is begun, before a
// written file takes its name), so a held pass begins and shows nothing
// new. The test hook is not asked here: it holds a run at a point in the
// middle of a file.
bool BetweenItems();

// Holds the running pass at its next check point: the stop question is
// open, and nothing more is copied until the person answers. A stop asked
// meanwhile (the answer, or a signal) lets the pass go at once.
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};
// How many check points wait on a hold now (for tests).
int Waiting();

// Called at every check point before it looks for a stop, on the thread
// that reached it; nullptr for none (the program's own state). Only test
// programs install one: to hold a run at an exact point (in the middle of
// a file) while the test signals or kills it. Install it before any pass
// starts.
using CheckPointHook = void (*)();
void SetCheckPointHook(CheckPointHook hook);

}
