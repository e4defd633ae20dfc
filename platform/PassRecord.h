#pragma once
// The on-disk record of an installation pass, so that a pass that does not
// finish can be undone, in this process or at the next start after a kill or
// a power cut.
//
// What is recorded: before a copy starts, the plan of everything it may make
// (new folders, new files, files it will replace), written in one write and
// made durable with one fdatasync; a file the pass replaces is first renamed
// to a hidden name beside it (SetAside), where it waits until the pass ends.
// Nothing is written per file while copying, so the record costs a listing
// of each source and destination folder, not a system call per file.
//
// The commit: the record names a file the pass writes last (the install log
// or pref.txt) with its identity when the pass began. A record whose commit
// file has changed belongs to a pass that finished: finishing it only drops
// the previous versions. Otherwise the pass is undone: previous versions put
// back, new files removed, then the new folders that are empty, deepest
// first. Only items named by the record are touched.
#include "EarlyWriteback.h"
#include "FolderItem.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PassRecord {
public:
    // The installer's own folder on the system volume (Library:Application
    // Support:Lumora Installer), which holds the record and the lock.
    static std::filesystem::path InstallerFolder();
    static std::filesystem::path RecordIn(const std::filesystem::path& folder);
    // Makes the installer's folder and its parent, one level at a time; the
    // level above them (the volume's Library) must exist: it is not ours.
    static FileResult MakeInstallerFolder(const std::filesystem::path& folder);

    // Starts a record in folder (made by MakeInstallerFolder; an
    // earlier record there must have been recovered first). commitFile is
    // the file whose replacement ends the pass.
    static FileResult Begin(const std::filesystem::path& folder, const std::filesystem::path& commitFile,
                            std::unique_ptr<PassRecord>& record);
    ~PassRecord();
    PassRecord(const PassRecord&) = delete;
    PassRecord& operator=(const PassRecord&) = delete;

    // Adds to the record, durably, what copying source to target may make
    // (folders merged, files replaced); source may be a file or a folder.
    FileResult PlanCopy(const std::filesystem::path& source, const std::filesystem::path& target);
    // A folder made outside a planned copy (the destination folders).
    void FolderMade(const std::filesystem::path& folder);
    // Before target is written: keeps a file standing there beside it, once
    // per pass, and makes sure a new target is in the record.
    FileResult BeforeWrite(const std::filesystem::path& target, bool existed);

    // Puts the data of the pass on disk, one syncfs per volume it wrote to
    // (and the record's), before the commit file is written. From the first
    // planned copy on, the data is being written out while the pass goes
    // on (EarlyWriteback), so this mostly waits for the last of it.
    FileResult SyncData();
    // After the commit file was written: makes that durable, drops the
    // previous versions and the record.
    void Commit();
    // Undoes the pass and drops the record. A message for each item that
    // could not be put back or removed (empty when all went).
    QStringList Rollback();

    enum class Found { Nothing, Finished, RolledBack };
    struct Recovery {
        Found found = Found::Nothing;
        QStringList problems;   // items that could not be put back or removed
    };
    // At start-up: completes whatever a killed pass left in folder.
    static Recovery Recover(const std::filesystem::path& folder);

    // The hidden name a replaced file waits under, beside it. It carries a
    // token drawn for the pass, so a file of that shape that is not this
    // pass's own is never taken for a previous version.
    std::filesystem::path SetAsideName(const std::filesystem::path& target) const;
    static std::filesystem::path SetAsideName(const std::filesystem::path& target, const std::string& token);

private:
    PassRecord() = default;
    void Append(char kind, const std::filesystem::path& path);
    FileResult Flush(bool durable);
    void Drop();

    std::filesystem::path m_file;
    std::filesystem::path m_commit;
    std::string m_token;
    int m_fd = -1;
    std::string m_pending;                     // lines not yet written
    std::string m_all;                         // every line, for an in-process rollback
    std::unordered_map<std::string, char> m_planned;   // target -> kind the record names it with
    std::unordered_set<std::string> m_setAside;
    std::vector<std::filesystem::path> m_setAsideOrder;
    std::vector<std::filesystem::path> m_roots;         // copy targets, to find the volumes to sync
    EarlyWriteback m_writeback;                          // of the volumes of m_roots
};
