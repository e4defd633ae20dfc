#pragma once
// An installation pass as a transaction. While the journal listens (from
// Begin to Commit or Rollback), every copy the engine makes is planned in
// the pass's record before it starts, and each file it replaces is kept
// beside it until the pass ends (PassJournalFile). The pass ends in one of two
// ways:
// - Commit, once the data is on disk (SyncData) and the pass's last files
//   (the install log and receipts, or pref.txt) have been written inside
//   it: a commit line in the record, then the previous versions go.
// - Rollback, when a step failed or the pass was stopped: what the pass made
//   is removed and what it replaced (the last files too) is put back, so the
//   disk is as the pass found it.
// A journal destroyed while open rolls back. A process killed meanwhile
// leaves the record, which Recover completes at the next start.
//
// A stop asked (Interruption) makes the next file refuse to start, so the
// copy ends at once; Reason tells what ended the pass.
#include "CopyObserver.h"
#include "PassJournalFile.h"

#include <QStringList>
#include <memory>
#include <optional>

class Installer;

class PassJournal : public CopyObserver {
public:
    // Begins a pass whose last file is commitFile (the install log, or
    // pref.txt: it tells one installation's journal from another's), its
    // record kept in the installer's folder (PassJournalFile::InstallerFolder by
    // default).
    static std::unique_ptr<PassJournal> Begin(const FolderItem& commitFile, FileError& failure);
    static std::unique_ptr<PassJournal> Begin(const FolderItem& commitFile, const std::filesystem::path& recordFolder,
                                              FileError& failure);
    ~PassJournal() override;

    const FolderItem& CommitFile() const { return m_commitFile; }
    bool IsOpen() const { return bool(m_record); }

    // The first failure of the pass (a copy's, the record's, or the stop),
    // not Failed() while all went well.
    const FileError& Failure() const { return m_failure; }
    void Fail(const FileError& error);

    // Puts the data of the pass on disk: seconds on a slow disk, so the
    // wizard calls it on the pass's own thread, as it does the copies that
    // plan (CopyStarting), with its pass guard up: nothing may end the
    // journal meanwhile.
    FileResult SyncData();
    // Ends the pass as done; a failure (the commit line could not be put on
    // disk) leaves it open, to be rolled back.
    FileResult Commit();
    // Undoes the pass; the items that could not be undone, if any.
    QStringList Rollback();

    // At start-up, in the installer's folder: a record left by a killed pass
    // is completed (rolled back, or its commit finished).
    static PassJournalFile::Recovery Recover();
    static PassJournalFile::Recovery Recover(const std::filesystem::path& recordFolder);

    // CopyObserver
    FileResult CopyStarting(const std::filesystem::path& source, const std::filesystem::path& target) override;
    void FolderMaking(const std::filesystem::path& folder) override;
    void FolderCreated(const std::filesystem::path& folder) override;
    FileResult BeforeWrite(const std::filesystem::path& target, bool existed) override;
    void Naming(const std::filesystem::path& target, bool existed, dev_t device, ino_t inode,
                const SystemCalls::Birth& birth) override;
    FileResult NamesDue(const std::vector<int>& files, const std::filesystem::path& folder) override;
    FileResult LinesDue(std::vector<int>& sync, const std::filesystem::path& folder) override;
    void FileWritten(const std::filesystem::path& target, const FileStamp& stamp) override;
    void Failed(const std::filesystem::path& item, const FileError& error) override;

private:
    PassJournal(FolderItem commitFile, std::unique_ptr<PassJournalFile> record);
    FileResult Refused(FileResult result);

    FolderItem m_commitFile;
    std::unique_ptr<PassJournalFile> m_record;
    std::optional<CopyEvents::Listening> m_listening;
    FileError m_failure;
};

// Why a pass failed: its own first failure (a copy's, the record's, the
// stop), or else that of the step that failed before it copied (a folder it
// could not make), or else the last installer's. The window's pages and the
// road's runner tell a failure the same way.
FileError PassReason(const PassJournal& journal, const FileError& firstStep, const Installer* installer);
