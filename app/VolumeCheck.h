#pragma once
// What start-up does on the system volume: it takes the volume's
// installation lock (one installation at a time, held until the process
// ends), then, before anything else changes there, cleans up after a run
// killed earlier: it completes the pass that run left (PassJournal::Recover)
// and removes its copies' temporaries (StaleTemporaries). The window is
// shown between the two, so the person sees the clean-up (Interrupted tells
// whether there is one worth telling about) instead of a start that hangs.
#include <QString>
#include <functional>

namespace VolumeCheck {

inline const QString kBusy = QStringLiteral("Another Lumora installation is running on this volume.");

struct Start {
    bool busy = false;   // another instance holds the volume: change nothing
    bool held = false;   // this process holds the lock: it may clean up
};

Start TakeVolume();
// As TakeVolume, but while another instance holds the volume it waits for
// it to end (waiting is called once, as the wait begins), looking again a
// few times a second; busy only when a stop was asked meanwhile.
Start WaitForVolume(const std::function<void()>& waiting);

// A pass of a killed run left its record: CleanUp has it to undo.
bool Interrupted();

// Unless the volume is busy: what a killed run left is completed or undone
// (the record only with the lock held); gives what the recovery did, for
// the person (empty when nothing).
QString CleanUp(const Start& start);

}
