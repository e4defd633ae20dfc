#include "VolumeCheck.h"

#include "InstallLock.h"
#include "PassJournal.h"
#include "StaleTemporaries.h"

#include <QtGlobal>
#include <memory>

namespace VolumeCheck {

Start TakeVolume()
{
    static std::unique_ptr<InstallLock> lock;   // until the process ends
    Start start;
    const std::filesystem::path folder = PassRecord::InstallerFolder();
    QString reason;
    switch (InstallLock::Take(folder, lock, reason)) {
    case InstallLock::State::Busy:
        start.busy = true;
        return start;
    case InstallLock::State::Failed:
        // No lock and no record can be kept there: a pass will fail with
        // that reason before it changes anything.
        qWarning("%s", qUtf8Printable(reason));
        return start;
    case InstallLock::State::Held:
        break;
    }

    // A run killed while copying left its temporaries beside their targets
    // (only the holder of the lock may take them away); they go first, so
    // that undoing that run finds the folders it made empty and removes them.
    StaleTemporaries::Remove();
    const PassRecord::Recovery recovery = PassJournal::Recover(folder);
    if (recovery.found != PassRecord::Found::RolledBack)
        return start;
    start.note = QStringLiteral("The installation that was interrupted last time has been undone: what it had "
                                "copied was removed and the files it replaced were put back.");
    if (!recovery.problems.isEmpty())
        start.note += QStringLiteral(" These could not be undone: ") + recovery.problems.join(QStringLiteral("; "));
    return start;
}

}
