#include "VolumeCheck.h"

#include "Folders.h"
#include "InstallLock.h"
#include "Installer.h"
#include "Interruption.h"
#include "PassJournal.h"
#include "StaleTemporaries.h"
#include "Warnings.h"

#include <memory>
#include <chrono>
#include <system_error>
#include <thread>

namespace VolumeCheck {

Start TakeVolume()
{
    static std::unique_ptr<InstallLock> lock;   // until the process ends
    Start start;
    const std::filesystem::path folder = PassJournalFile::InstallerFolder();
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
        start.held = true;
        break;
    }
    return start;
}

Start WaitForVolume(const std::function<void()>& waiting)
{
    Start start = TakeVolume();
    if (start.busy && waiting)
        waiting();
    while (start.busy && !Interruption::Requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        start = TakeVolume();
    }
    return start;
}

bool Interrupted()
{
    std::error_code error;
    return std::filesystem::exists(PassJournalFile::RecordIn(PassJournalFile::InstallerFolder()), error);
}

QString CleanUp(const Start& start)
{
    if (start.busy || !start.held)
        return {};
    // A run killed while copying left its temporaries beside their targets
    // (only the holder of the lock may take them away); they go first, so
    // that the folders the killed pass made are empty when it is undone.
    StaleTemporaries::Remove(PassJournalFile::RecordLeftIn(PassJournalFile::InstallerFolder()));
    const PassJournalFile::Recovery recovery = PassJournal::Recover(PassJournalFile::InstallerFolder());
    Installer::FinishUninstalls();
    const QString problems = recovery.problems.join(QStringLiteral("; "));
    switch (recovery.found) {
    case PassJournalFile::Found::Nothing:
        return {};
    case PassJournalFile::Found::Refused:
    case PassJournalFile::Found::Empty:
        return problems;
    case PassJournalFile::Found::Finished:
        if (problems.isEmpty())
            return {};
        return QStringLiteral("The installation that was interrupted last time had finished; ") + problems;
    case PassJournalFile::Found::RolledBack:
        break;
    }
    if (problems.isEmpty())
        return QStringLiteral("The installation that was interrupted last time has been undone: what it had "
                              "copied was removed and the files it replaced were put back.");
    return QStringLiteral("The installation that was interrupted last time could not be undone completely. "
                          "These are left: ") + problems;
}

}
