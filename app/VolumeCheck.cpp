#include "VolumeCheck.h"

#include "Folders.h"
#include "InstallLock.h"
#include "PassJournal.h"
#include "Warnings.h"

#include <memory>

namespace VolumeCheck {

Start TakeVolume()
{
    static std::unique_ptr<InstallLock> lock;   // until the process ends
    Start start;
    const std::filesystem::path folder = PassRecord::InstallerFolder();
    QString reason;
    switch (InstallLock::Take(SpecialFolder::Library().NativePath(), lock, reason)) {
    case InstallLock::State::Busy:
        start.busy = true;
        return start;
    case InstallLock::State::Failed:
        // Without the volume's Library no record can be kept there either:
        // a pass fails with its own reason before it changes anything. The
        // warning is the administrator's (unattended stderr) as much as the
        // developer's.
        Warn(reason);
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
