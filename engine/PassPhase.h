#pragma once
// The parts of a pass, around its copying, that the window tells the person
// about (mainWindow::ShowPhase, mainWindowPhase.cpp). Copying has the
// progress line; these are the stretches with no files to count, during
// which the window would otherwise look frozen.
#include <QString>

enum class PassPhase {
    Recovering,          // at start-up: a pass killed on an earlier run is undone
    Recovered,           // that is done; the window is the person's again
    Finishing,           // the copy is done: the data goes to disk and the pass commits
    Stopping,            // a failed or stopped pass is being undone
    RolledBack,          // the undoing is done and left nothing behind
    RollbackIncomplete,  // the undoing is done and some items could not be undone
};

// What the window says during the phase (empty for the ends of the undoing,
// which only decide the note of the end page). stopped: the person asked
// for the stop.
QString PhaseText(PassPhase phase, bool stopped);

namespace PassPhaseText {
inline const QString kRecovering = QStringLiteral("Cleaning up an interrupted installation…");
inline const QString kFinishing = QStringLiteral("Finishing: writing to disk…");
inline const QString kStopping = QStringLiteral("Stopping: removing what was copied…");
inline const QString kUndoing = QStringLiteral("Undoing: removing what was copied…");
// On the Welcome page while another installation holds the volume.
inline const QString kWaitingForVolume = QStringLiteral("Another installation is using this volume: waiting for it to end…");
// On the end page, after a stop that left the disk as it was.
inline const QString kStoppedNote = QStringLiteral("You stopped the installation. Nothing was changed.");
}
