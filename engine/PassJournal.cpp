/*
 * Wraps a PassJournalFile record as a CopyObserver. Begin opens the record in a folder and builds
 * the journal only if that works, and the constructor then starts listening to copy events. Each
 * observer call goes to the record; those that return a FileResult pass through Refused, which
 * keeps the first failure in m_failure. Before a copy or a write, a requested stop becomes a
 * refusal. Commit or Rollback drop the listener and the record, so IsOpen turns false, and the
 * destructor rolls back a journal still open. PassReason picks the reason a pass failed, in a
 * fixed order.
 */
#include "PassJournal.h"

#include "Installer.h"
#include "Interruption.h"

#include <QtGlobal>

std::unique_ptr<PassJournal> PassJournal::Begin(const FolderItem& commitFile, FileError& failure)
{
    return Begin(commitFile, PassJournalFile::InstallerFolder(), failure);
}

std::unique_ptr<PassJournal> PassJournal::Begin(const FolderItem& commitFile, const std::filesystem::path& recordFolder,
                                                FileError& failure)
{
    std::unique_ptr<PassJournalFile> record;
    // When the record cannot start, no journal is built: the caller gets nullptr, failure is
    // filled in and the warning is logged.
    const FileResult begun = PassJournalFile::Begin(recordFolder, PassJournalFile::KnownRoots(), record);
    if (!begun) {
        failure = begun.error;
        qWarning("%s", qUtf8Printable(failure.Text()));
        return nullptr;
    }
    return std::unique_ptr<PassJournal>(new PassJournal(commitFile, std::move(record)));
}

PassJournal::PassJournal(FolderItem commitFile, std::unique_ptr<PassJournalFile> record)
    : m_commitFile(std::move(commitFile)), m_record(std::move(record))
{
    // Listening is kept in an optional so that Commit and Rollback can end it by resetting it.
    m_listening.emplace(*this, true);
}

PassJournal::~PassJournal()
{
    // A journal whose record was neither committed nor rolled back is undone here, including one
    // whose Commit failed.
    if (IsOpen())
        Rollback();
}

void PassJournal::Fail(const FileError& error)
{
    // Only the first failure is kept: once m_failure has Failed(), later calls leave it unchanged.
    if (!m_failure.Failed())
        m_failure = error;
}

FileResult PassJournal::Refused(FileResult result)
{
    // The result is returned unchanged and is recorded as the pass's failure only when it failed.
    if (!result)
        Fail(result.error);
    return result;
}

FileResult PassJournal::CopyStarting(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // A requested stop refuses the next copy before the record plans it, so a stopped pass starts
    // no new file.
    if (Interruption::Requested())
        return Refused(FileResult::failure(Interruption::Stop()));
    return Refused(m_record->PlanCopy(source, target));
}

void PassJournal::FolderMaking(const std::filesystem::path& folder)
{
    m_record->FolderMaking(folder);
}

void PassJournal::FolderCreated(const std::filesystem::path& folder)
{
    m_record->FolderMade(folder);
}

FileResult PassJournal::BeforeWrite(const std::filesystem::path& target, bool existed)
{
    if (Interruption::Requested())
        return Refused(FileResult::failure(Interruption::Stop()));
    return Refused(m_record->BeforeWrite(target, existed));
}

void PassJournal::Naming(const std::filesystem::path& target, bool existed, dev_t device, ino_t inode,
                         const SystemCalls::Birth& birth)
{
    m_record->Naming(target, existed, device, inode, birth);
}

FileResult PassJournal::NamesDue(const std::vector<int>& files, const std::filesystem::path& folder)
{
    return Refused(m_record->NamesDue(files, folder));
}

FileResult PassJournal::LinesDue(std::vector<int>& sync, const std::filesystem::path& folder)
{
    return Refused(m_record->LinesDue(sync, folder));
}

void PassJournal::FileWritten(const std::filesystem::path& target, const FileStamp&)
{
    m_record->FileWritten(target);
}

void PassJournal::Failed(const std::filesystem::path& item, const FileError& error)
{
    (void)item;
    // A copy cut short by a stop reports ECANCELED; the stop is the reason.
    Fail(Interruption::Requested() ? Interruption::Stop() : error);
}

FileResult PassJournal::SyncData()
{
    // After Commit or Rollback there is no record, so a further sync or commit succeeds without
    // doing anything.
    if (!m_record)
        return FileResult::success();
    return Refused(m_record->SyncData());
}

FileResult PassJournal::Commit()
{
    if (!m_record)
        return FileResult::success();
    const FileResult committed = Refused(m_record->Commit());
    // Only a successful commit ends listening and drops the record; a failed one leaves IsOpen
    // true, so Rollback or the destructor still undoes the pass.
    if (committed) {
        m_listening.reset();
        m_record.reset();
    }
    return committed;
}

QStringList PassJournal::Rollback()
{
    // Listening ends first, even when there is no record left, so no copy event reaches the
    // journal during or after the undo.
    m_listening.reset();
    if (!m_record)
        return {};
    int removed = 0, putBack = 0;
    QStringList problems = m_record->Rollback(&removed, &putBack);
    m_record.reset();
    // The counts and problems go to the listeners, and each problem is also logged before the list
    // is returned.
    CopyEvents::RolledBack(removed, putBack, problems);
    for (const QString& problem : problems)
        qWarning("%s", qUtf8Printable(problem));
    return problems;
}

PassJournalFile::Recovery PassJournal::Recover()
{
    return Recover(PassJournalFile::InstallerFolder());
}

PassJournalFile::Recovery PassJournal::Recover(const std::filesystem::path& recordFolder)
{
    return PassJournalFile::Recover(recordFolder, PassJournalFile::KnownRoots());
}

FileError PassReason(const PassJournal& journal, const FileError& firstStep, const Installer* installer)
{
    // The order is the journal's first failure, then firstStep's, then the installer's last, then
    // a pending stop. For example, a stop that made a copy refuse already sits in the journal's
    // failure, so it wins over an installer failure. When nothing has failed, a generic StepFailed
    // error is returned.
    if (journal.Failure().Failed())
        return journal.Failure();
    if (firstStep.Failed())
        return firstStep;
    if (installer && installer->LastFailure().Failed())
        return installer->LastFailure();
    if (Interruption::Requested())
        return Interruption::Stop();
    return FileError::Own(FileAction::None, FileProblem::StepFailed);
}
