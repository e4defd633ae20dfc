// An installation as a transaction: the journal that records it, the stop
// question, and the end of the pass (commit or rollback).
//
// A pass is stopped by the person (the close box, File > Quit, Escape, each
// answered by the stop question), by a signal, or by a failed step. Either
// way it ends in EndPass: everything the pass made is removed and what it
// replaced put back, the install log and pref.txt are left as they were,
// and the error ending says why and that nothing was changed.
#include "mainWindow.h"
#include "Dialogs.h"
#include "Interruption.h"
#include "mainWindowSupport.h"

namespace {

const QString kStopQuestion = QStringLiteral("Stop the installation? What was copied so far will be removed.");
const QString kNothingChanged = QStringLiteral("Nothing was changed: what this installation had copied was removed "
                                               "and the files it replaced were put back.");
const QString kStepFailed = QStringLiteral("An installation step could not be completed.");

} // namespace

bool mainWindow::OpenJournal(const FolderItem& commitFile, QString& failure)
{
    if (journal && journal->IsOpen() && journal->CommitFile() == commitFile)
        return true;
    journal.reset();   // another installation's: rolled back
    if (commitFile.IsNil()) {
        failure = QStringLiteral("The installation cannot be recorded: the system volume is not known.");
        return false;
    }
    journal = PassJournal::Begin(commitFile, failure);
    return bool(journal);
}

// The close box and Quit arrive here through CancelClose, Escape through
// StopRequested (Escape); the window stays until the pass has rolled back.
void mainWindow::AskToStop(bool thenQuit)
{
    if (Interruption::Requested())
        return;   // already stopping
    if (!Ask(kStopQuestion, QStringLiteral("Stop"), QStringLiteral("Go On")))
        return;
    quitAfterStop = quitAfterStop || thenQuit;
    Interruption::Request(QStringLiteral("The installation was stopped."));
}

bool mainWindow::EndPass(bool ok, const std::function<bool()>& writeCommit, QString& failure)
{
    if (!journal || !journal->IsOpen()) {
        failure = QStringLiteral("The installation could not be recorded.");
        return false;
    }
    if (ok && Interruption::Requested())
        ok = false;
    if (ok) {
        ShowPhase(PassPhase::Finishing);
        FileResult synced;
        {
            // Events run while the data goes to disk: the close box, Quit
            // and Escape ask the stop question as during the copy, and a
            // stop asked meanwhile still undoes the pass.
            wizard::PassGuard running(passRunning);
            synced = journal->SyncData();
        }
        if (synced && Interruption::Requested())
            synced = FileResult::failure(Interruption::Reason());
        ok = synced.ok && writeCommit();
        if (!synced)
            journal->Fail(synced.message);
        else if (!ok && oInstaller && oInstaller->LastFailure().IsSet())
            journal->Fail(oInstaller->LastFailure().message);   // names the file and the system's reason
        else if (!ok)
            journal->Fail(QStringLiteral("Cannot write %1.").arg(journal->CommitFile().AbsolutePath()));
    }
    if (ok) {
        FileResult committed;
        {
            wizard::PassGuard running(passRunning);
            committed = journal->Commit();
        }
        if (committed) {
            journal.reset();
            passCommitted = true;
            return true;
        }
    }
    failure = journal->Failure();
    if (failure.isEmpty() && passFailure.IsSet())
        failure = passFailure.message;   // a step that failed before it copied (a folder it could not make)
    if (failure.isEmpty() && oInstaller && oInstaller->LastFailure().IsSet())
        failure = oInstaller->LastFailure().message;
    if (failure.isEmpty())
        failure = Interruption::Requested() ? Interruption::Reason() : kStepFailed;
    ShowPhase(PassPhase::Stopping);
    const QStringList left = journal->Rollback();
    ShowPhase(left.isEmpty() ? PassPhase::RolledBack : PassPhase::RollbackIncomplete);
    journal.reset();
    passLeft += left;
    if (!Interruption::Signal())
        Interruption::Clear();   // the person's stop is answered; a signal still ends the run
    if (left.isEmpty())
        failure += QChar(10) + kNothingChanged;
    else
        failure += QChar(10) + QStringLiteral("These could not be undone:") + QChar(10) + left.join(QChar(10));
    return false;
}
