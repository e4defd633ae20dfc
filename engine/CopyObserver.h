#pragma once
// What a copy or a deletion does to the disk, item by item, told to whoever
// listens for the pass: the pass's transaction journal, the uninstall
// receipts, the per-run record, the progress line. The tree walks keep no
// record of their own; they only report here.
//
// Contract for the walks that report (and must keep reporting, whatever
// they become):
// - Every call is made on the thread that runs the pass, in the order the
//   events happen on disk, and before the walk goes on to the next item.
// - CopyStarting comes before a copy makes anything: source (a file or a
//   folder) is about to be copied to target, folders merged. A failure it
//   returns ends the copy with that reason, nothing made.
// - BeforeWrite comes before a file is written under its final name, new or
//   replacing; a failure it returns ends the copy with that reason (the
//   journal could not keep the previous version, say), nothing written.
// - FileWritten comes once the file stands complete under its final name,
//   with its stamp as the copy left it (size and time read from the written
//   file itself), or a Missing stamp where the writer did not look.
// - FileUnchanged: a file already at the destination matched the source and
//   was left as it was; a later uninstall may still count it as ours. Its
//   stamp is what the comparison found there.
// - Failed: the walk ends at this item (the file or folder it was making)
//   with this failure, the value the call that failed reported.
// Paths are native, absolute.
#include "FileStamp.h"
#include "FolderItem.h"
#include "SystemCalls.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <sys/types.h>
#include <vector>

class CopyObserver {
public:
    virtual ~CopyObserver() = default;

    virtual FileResult CopyStarting(const std::filesystem::path& source, const std::filesystem::path& target)
    {
        (void)source;
        (void)target;
        return FileResult::success();
    }
    // A folder is about to be made outside a planned copy (a destination,
    // the install log's folder): the journal names it first, so a kill
    // between the making and FolderCreated leaves nothing it does not know.
    virtual void FolderMaking(const std::filesystem::path& folder) { (void)folder; }
    // A folder the copy made; it did not exist before.
    virtual void FolderCreated(const std::filesystem::path& folder) { (void)folder; }
    // A file is about to be written; existed says whether one stands there now.
    virtual FileResult BeforeWrite(const std::filesystem::path& target, bool existed)
    {
        (void)target;
        (void)existed;
        return FileResult::success();
    }
    // The file about to take the name target (existed: one stands there
    // now) is the one of that device, inode and birth: the journal notes it,
    // to put on disk at NamesDue, before the file can appear there.
    virtual void Naming(const std::filesystem::path& target, bool existed, dev_t device, ino_t inode,
                        const SystemCalls::Birth& birth)
    {
        (void)target;
        (void)existed;
        (void)device;
        (void)inode;
        (void)birth;
    }
    // The files told by Naming are about to take their names in folder (then
    // BeforeWrite and the name each): files holds those not yet synced, open,
    // whose data goes to disk now with what was noted, in one sync; empty
    // when their writer synced each. A failure ends the copy, none named.
    virtual FileResult NamesDue(const std::vector<int>& files, const std::filesystem::path& folder)
    {
        (void)files;
        (void)folder;
        return FileResult::success();
    }
    // NamesDue in two halves, for a caller that syncs by itself (the tree
    // copy syncs a group while it copies the next): what Naming noted is
    // written, and the descriptors whose sync makes it durable are added to
    // sync. The caller puts them on disk in one sync with the files' data
    // (SystemCalls::SyncFiles) before any of the files takes its name. A
    // failure ends the copy, none named.
    virtual FileResult LinesDue(std::vector<int>& sync, const std::filesystem::path& folder)
    {
        (void)sync;
        (void)folder;
        return FileResult::success();
    }
    virtual void FileWritten(const std::filesystem::path& target, const FileStamp& stamp)
    {
        (void)target;
        (void)stamp;
    }
    virtual void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp)
    {
        (void)target;
        (void)stamp;
    }
    virtual void Failed(const std::filesystem::path& item, const FileError& error)
    {
        (void)item;
        (void)error;
    }
    // A pass was undone: removed items it had made, put back files it had
    // replaced; left names what it could not undo or found not its own.
    virtual void RolledBack(int removed, int putBack, const QStringList& left)
    {
        (void)removed;
        (void)putBack;
        (void)left;
    }
    // A file or folder a deletion removed.
    virtual void Deleted(const std::filesystem::path& item) { (void)item; }
    // An item a deletion could not remove; the deletion goes on without it.
    virtual void DeleteFailed(const std::filesystem::path& item, const FileError& error)
    {
        (void)item;
        (void)error;
    }
};

// The observers of the running pass. The walks call these fan-out functions;
// with nobody listening each is a test of an empty list.
namespace CopyEvents {

void Add(CopyObserver* observer);
// Told before every other observer (the pass's journal: what it notes must
// be on record before anything else happens).
void AddFirst(CopyObserver* observer);
void Remove(CopyObserver* observer);

FileResult CopyStarting(const std::filesystem::path& source, const std::filesystem::path& target);
void FolderMaking(const std::filesystem::path& folder);
void FolderCreated(const std::filesystem::path& folder);
FileResult BeforeWrite(const std::filesystem::path& target, bool existed);
void Naming(const std::filesystem::path& target, bool existed, dev_t device, ino_t inode, const SystemCalls::Birth& birth);
FileResult NamesDue(const std::vector<int>& files, const std::filesystem::path& folder);
FileResult LinesDue(std::vector<int>& sync, const std::filesystem::path& folder);
// For a file its writer put on disk, open at fd, about to take the name
// target: Naming, then NamesDue for it alone.
FileResult NamingSynced(const std::filesystem::path& target, bool existed, int fd);
void FileWritten(const std::filesystem::path& target, const FileStamp& stamp = {});
void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp);
void Failed(const std::filesystem::path& item, const FileError& error);
void RolledBack(int removed, int putBack, const QStringList& left);
void Deleted(const std::filesystem::path& item);
void DeleteFailed(const std::filesystem::path& item, const FileError& error);

// Listens for as long as it lives.
class Listening {
public:
    explicit Listening(CopyObserver& observer, bool first = false) : m_observer(&observer)
    {
        if (first)
            AddFirst(m_observer);
        else
            Add(m_observer);
    }
    ~Listening() { Remove(m_observer); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

private:
    CopyObserver* m_observer;
};

}
