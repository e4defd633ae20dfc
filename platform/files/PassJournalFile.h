#pragma once
// The on-disk record of an installation pass, so that a pass that does not
// finish can be undone, in this process or at the next start after a kill or
// a power cut.
//
// Roots: every item the record names is a path below one of the pass's
// roots (the system volume, the home, and any other folder a copy goes to,
// such as the Office folder), kept with the root's device and inode. Undoing
// reaches each item from its root one name at a time without following a
// link (OpenFolder::Reach), so a folder swapped for a link, before or after
// a kill, is never entered: what lies beyond it stays, and is reported.
//
// What is recorded: before a copy starts, the plan of everything it may make
// (new folders, new files, files it will replace), written in one write and
// made durable with one fdatasync; a file the pass replaces is first renamed
// to a hidden name beside it (SetAside), where it waits until the pass ends.
// Each item the pass makes is noted with its device, inode and birth (what
// tells it from a later item the file system gives the same inode), so
// undoing removes only what this pass made; a file that someone else put
// under a planned name, or saved after a kill in the freed inode, is left
// alone.
//
// Order on disk, so that a power cut at any instant leaves a record that
// describes every change that reached the disk: a line naming a change is
// on disk before the change can be. A batch of copied files is written
// under no final name, its lines appended, then one sync puts the lines and
// the files' data on disk together (NamesDue) before the batch takes its
// names; a file goes to its hidden name only once the line naming it
// replaced is on disk; a folder is made only once its line is. Undoing puts
// its work on disk before the record goes.
//
// The commit: once the pass's data and its last files (install log,
// receipts, pref.txt, written inside the pass like any file) are on disk, a
// commit line is appended and synced. A record with that line belongs to a
// pass that finished: finishing it only drops the previous versions. Any
// other record is undone: previous versions put back, the files this pass
// made removed, then the folders it made once empty, deepest first.
//
// A record is read back as untrusted input: only a regular file owned by
// this user, of bounded size, whose every line is well formed, whose paths
// are plain relative paths (RelativePath) and whose roots are still the
// folders the pass wrote to. Anything else is refused whole and left where
// it is, with the reason; nothing is done with it.
//
// This class writes the record; its lines are PassJournalFormat's, reading
// it back is PassJournalReader's, undoing or finishing it PassJournalUndo's.
#include "FolderItem.h"
#include "OpenFolder.h"
#include "RelativePath.h"
#include "SystemCalls.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <sys/types.h>

class PassJournalFile {
public:
    // The installer's own folder on the system volume (Library:Application
    // Support:Lumora Installer), which holds the record and the lock.
    static std::filesystem::path InstallerFolder();
    static std::filesystem::path RecordIn(const std::filesystem::path& folder);
    // Whether anything stands where a pass keeps its record in folder: a
    // pass that did not end (killed, or its machine stopped) left it.
    static bool RecordLeftIn(const std::filesystem::path& folder);
    // Makes the installer's folder and its parent, one level at a time from
    // the volume, never through a link (a link where one of them or the
    // volume's Library belongs is refused, naming it); the Library must
    // exist: it is not ours.
    static FileResult MakeInstallerFolder(const std::filesystem::path& folder);
    // Removes the installer's folder when a record's end leaves it empty,
    // and its parent too when this process made that and it is empty then.
    static void RemoveInstallerFolder(const std::filesystem::path& folder);
    // The largest record read back: far above what a pass of a hundred
    // thousand files writes.
    static constexpr off_t kMaxRecordBytes = 64 << 20;

    // A folder the pass writes below, named by kind ("volume", "home") so
    // that a recovery finds it again as the folder of that kind it knows
    // then, checked by device and inode. Items outside the named roots get a
    // root of their own (their folder, kind "other"), found again by path.
    struct Root {
        std::string kind;
        std::filesystem::path path;
    };

    // The volume (the parent of SpecialFolder::Library) and the home, as
    // this run knows them; those it does not know are left out.
    static std::vector<Root> KnownRoots();

    // Starts a record in folder (made by MakeInstallerFolder; an earlier
    // record there must have been recovered first).
    static FileResult Begin(const std::filesystem::path& folder, const std::vector<Root>& roots,
                            std::unique_ptr<PassJournalFile>& record);
    ~PassJournalFile();
    PassJournalFile(const PassJournalFile&) = delete;
    PassJournalFile& operator=(const PassJournalFile&) = delete;

    // Adds to the record, durably, what copying source to target may make
    // (folders merged, files replaced); source may be a file or a folder.
    FileResult PlanCopy(const std::filesystem::path& source, const std::filesystem::path& target);
    // A folder the pass is about to make outside a planned copy: named in
    // the record first (an F line), so that a kill before FolderMade still
    // leaves it to be undone (as an empty folder the record planned).
    void FolderMaking(const std::filesystem::path& folder);
    // A folder the pass made (a copy's, or a destination folder).
    void FolderMade(const std::filesystem::path& folder);
    // Before target is written: keeps a file standing there beside it, once
    // per pass, and makes sure a new target is in the record.
    FileResult BeforeWrite(const std::filesystem::path& target, bool existed);
    // The file of that device, inode and birth is about to take the name
    // target (existed: a file stands there now, to be kept by BeforeWrite):
    // noted as this pass's. Nothing is written yet: NamesDue does.
    void Naming(const std::filesystem::path& target, bool existed, dev_t device, ino_t inode,
                const SystemCalls::Birth& birth);
    // The files told by Naming are about to take their names in folder:
    // their lines and the data of files (open descriptors, not yet named)
    // put on disk in one sync. With no files (each was synced by its
    // writer), the record alone.
    FileResult NamesDue(std::vector<int> files, const std::filesystem::path& folder);
    // The first half of NamesDue with files, for a caller that syncs by
    // itself: the lines written, the record's descriptor added to sync.
    FileResult LinesDue(std::vector<int>& sync, const std::filesystem::path& folder);
    // Target stands complete under its name: noted as this pass's (unless
    // Naming already did).
    void FileWritten(const std::filesystem::path& target);

    // Puts the data of the pass on disk, one syncfs per volume it wrote to
    // (and the record's). The wizard writes its last files (the install log,
    // receipts, pref.txt) first, so that this one sync takes them too.
    FileResult SyncData();
    // Puts on disk what was written after SyncData, if anything (one sync
    // per folder), then the commit line; once that is durable the pass has
    // happened. Then drops the previous versions and the record. A failure
    // before the commit line leaves the pass to be rolled back.
    FileResult Commit();
    // Undoes the pass and drops the record. A message for each item that
    // could not be put back or removed, or was left because it is not this
    // pass's (empty when the disk is as the pass found it).
    // removed and putBack, when given, count what it undid.
    QStringList Rollback(int* removed = nullptr, int* putBack = nullptr);

    // Empty: a record of a pass that changed nothing (cut before its first
    // change), removed with a note.
    enum class Found { Nothing, Finished, RolledBack, Refused, Empty };
    struct Recovery {
        Found found = Found::Nothing;
        QStringList problems;   // items left; for Refused, why the record was not used
    };
    // At start-up: completes whatever a killed pass left in folder; roots
    // are the folders of each kind as this run knows them.
    static Recovery Recover(const std::filesystem::path& folder, const std::vector<Root>& roots);

    // The hidden name a replaced file waits under, beside it. It carries a
    // token drawn for the pass, so a file of that shape that is not this
    // pass's own is never taken for a previous version, and a fixed-length
    // key of the file's name, not the name itself: it fits the system's
    // limit for any name that does, and the record's line of the file (its
    // name and the pass's token) leads back to it.
    std::filesystem::path SetAsideName(const std::filesystem::path& target) const;
    static std::string SetAsideName(const std::string& name, const std::string& token);

    // Parsed record; public for the implementation's helpers only.
    struct Held;

private:
    PassJournalFile();
    FileResult Flush(bool durable, bool commit = false);   // commit: the pending line is the commit line
    void NoteDue(const std::filesystem::path& folder);      // files are about to be named there
    // Closes the record and, unless asked not to, removes it.
    void Drop(bool removeRecord = true);
    // The root index and path below it of an absolute path; a root of kind
    // "other" is added for a path below none (its folder).
    bool Locate(const std::filesystem::path& path, size_t& root, RelativePath& relative);
    bool LocateFresh(const std::filesystem::path& path, size_t& root, RelativePath& relative);
    void Name(char kind, size_t root, const RelativePath& relative);
    // Names the item with kind unless the pass named it already: a file this
    // pass made stays a file to remove however often it is written again.
    // Whether it was named now.
    bool NameOnce(char kind, size_t root, const RelativePath& relative);
    // Where folder is below its root, named as a folder of the pass unless
    // it was; false when it is no place the record can name.
    bool NameFolder(const std::filesystem::path& folder, size_t& root, RelativePath& relative);
    // Notes the identity of the item at relative, as it stands now.
    void NoteMade(size_t root, const RelativePath& relative);
    // Names the item as a new file or a replaced one unless the pass named
    // it already; the kind it is named with.
    char NoteWrite(size_t root, const RelativePath& path, bool existed);
    // An M line: the item at path is the pass's, identity as the record writes it.
    void NameMade(size_t root, const RelativePath& path, const std::string& identity);
    const OpenFolder& ParentOf(size_t root, const RelativePath& relative);

    std::unique_ptr<Held> m_held;
    std::filesystem::path m_file;
    std::string m_token;
    int m_fd = -1;
    std::string m_pending;                     // lines not yet written
    // An in-process rollback reads the record back from its file, so memory
    // does not grow with the pass: the bytes written in whole lines, then,
    // once a write has failed, every later line, kept here in order.
    off_t m_written = 0;
    off_t m_synced = 0;   // of those, the bytes known to be on disk
    int m_writeError = 0;
    std::string m_unwritten;
    // The kind the record names each item with, by folder: a name of a
    // hundred thousand is held once, beside its folder's few, not as a
    // whole path of its own.
    class Named {
    public:
        char Find(size_t root, const RelativePath& path) const;   // 0: not named
        bool Add(size_t root, const RelativePath& path, char kind);   // false: named already
        void Clear() { m_folders.clear(); }
    private:
        using Names = std::vector<std::pair<std::string, char>>;   // sorted by name
        static std::string FolderKey(size_t root, const RelativePath& path);
        std::unordered_map<std::string, Names> m_folders;   // "root/folder"
    };
    Named m_planned;
    std::unordered_set<std::string> m_setAside;
    std::vector<std::pair<size_t, RelativePath>> m_setAsideOrder;
    std::unordered_map<std::string, char> m_namedTargets;   // told by Naming, not yet written: how planned
    std::set<std::filesystem::path> m_dueFolders;       // where named files went, to sync at the end
    std::vector<std::filesystem::path> m_copied;        // copy targets, to find the volumes to sync
    // The folders of the files written since the data was synced (the
    // pass's last files), synced at the commit.
    std::vector<std::filesystem::path> m_lastFiles;
    bool m_dataSynced = false;
    // The folder the last item was looked at in, kept open: a copy writes
    // folder by folder.
    std::string m_locatedFolder;   // the folder Locate placed last, as named
    size_t m_locatedRoot = 0;
    RelativePath m_locatedFolderPath;
    size_t m_parentRoot = SIZE_MAX;
    RelativePath m_parentPath;
    OpenFolder m_parent;
};
