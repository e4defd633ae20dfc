#include "VolumeCheck.h"

#include "InstallLock.h"
#include "PassJournal.h"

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

    const PassRecord::Recovery recovery = PassJournal::Recover(folder);
    const QString problems = recovery.problems.join(QStringLiteral("; "));
    switch (recovery.found) {
    case PassRecord::Found::Nothing:
        break;
    case PassRecord::Found::Refused:
        start.note = problems;
        break;
    case PassRecord::Found::Finished:
        if (!problems.isEmpty())
            start.note = QStringLiteral("The installation that was interrupted last time had finished; ") + problems;
        break;
    case PassRecord::Found::RolledBack:
        if (problems.isEmpty())
            start.note = QStringLiteral("The installation that was interrupted last time has been undone: what it had "
                                        "copied was removed and the files it replaced were put back.");
        else
            start.note = QStringLiteral("The installation that was interrupted last time could not be undone "
                                        "completely. These are left: ") + problems;
        break;
    }
    return start;
}

}
