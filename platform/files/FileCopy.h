#pragma once
// Copying files and folders: for FolderItem::CopyFileTo, and for the tree
// walks that hold their folders open and copy item by item.
//
// No file ever stands incomplete under its final name. A new file is written
// with no name at all (O_TMPFILE, SystemCalls::OpenUnnamed) and linked into
// its folder once complete; where the system or its file system cannot do
// that, and for a file that replaces another,
// it is written under a temporary name beside it (FileSupport::TempName) and
// renamed into place. A killed copy leaves at most such a temporary, which
// RemoveStaleTemporaries clears at the next start. A failed copy removes
// what it wrote and leaves an old file whole.
//
// Files keep their permission bits and modification time, and their holes: a
// sparse file is copied region by region (SEEK_DATA/SEEK_HOLE) and stays
// sparse. Symbolic links are copied as links. The first failure ends a copy
// and is reported with the file, the folder and the system's reason.
//
// Events: nothing here runs the event loop. A caller that follows a big file
// as it goes (the progress of a pass, inside a file) hands a BetweenChunks
// callback, which is called between chunks of at most 1 MiB with the bytes
// of the file's data written so far; the caller decides what it does. Every
// chunk is also a check point of Interruption: a held pass waits there and a
// stopped one ends the copy.
#include "FolderItem.h"
#include "OpenFolder.h"
#include "OwnedDescriptor.h"
#include "SystemCalls.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace FileCopy {

// copied: the bytes of this file's data written so far.
using BetweenChunks = std::function<void(std::uint64_t copied)>;

// Copies the item, with all its content when it is a folder, into folder under
// its own name. A file replaces a file of that name; a folder is merged into a
// folder of that name, and one it creates gets the source's permission bits
// (kept writable by its owner) and modification time once its content is in.
FileResult CopyInto(const std::filesystem::path& source, const std::filesystem::path& folder);

// ---- Item by item, for a walk holding both folders open --------------------

// Whether a file of the given size and modification time (in nanoseconds,
// as the source's manifest read them) stands in to under name: a file there
// of the same size and modification time (Differs for anything else there).
enum class Match { Missing, Same, Differs };
Match Compare(std::uint64_t size, std::int64_t modified, const std::string& name, const OpenFolder& to);

// Copies the file name of from into to under that name. existing: an item
// of that name stands in to and is to be replaced; else the name is taken to
// be free, and a file that appears there meanwhile is left alone (the copy
// fails with "File exists").
FileResult CopyFile(const OpenFolder& from, const std::string& name, const OpenFolder& to, bool existing,
                    const BetweenChunks& between = {});
// A file's copy in two halves, for a walk that copies on worker threads and
// names the files on its own thread, in order. Write copies the data where no
// one sees it (a file with no name, or a temporary name beside its target)
// and may run on any thread: it asks no fault hook and runs no events.
// Publish, on the walk's thread, gives the file its final name (or reports
// why it was not written: the fault hook is asked here);
// a file discarded unpublished (destroyed, or Discard) leaves nothing behind.
// Both folders must outlive it.
class PreparedFile {
public:
    PreparedFile() = default;
    ~PreparedFile() { Discard(); }
    // A file moved from has nothing left to discard.
    PreparedFile(PreparedFile&& other) noexcept { *this = std::move(other); }
    PreparedFile& operator=(PreparedFile&& other) noexcept;

    static PreparedFile Write(const OpenFolder& from, const std::string& name, const OpenFolder& to, bool existing,
                              const BetweenChunks& between = {});
    FileResult Publish();
    void Discard();
    // The written file as Write left it, data and times in: its device and
    // inode (it keeps them under its name), size and modification time, and
    // its birth; false when Write failed or could not look at it.
    bool Identity(struct stat& st, SystemCalls::Birth& birth) const;
    // The written file, open until it is published or discarded; -1 then.
    int Descriptor() const { return m_fd.Get(); }

private:
    void write(bool existing, const BetweenChunks& between);

    const OpenFolder* m_from = nullptr;
    const OpenFolder* m_to = nullptr;
    std::string m_name;
    std::string m_temp;   // empty: no name yet (or none needed)
    OwnedDescriptor m_fd;
    std::optional<struct stat> m_written;   // the written file's look, taken by Write
    SystemCalls::Birth m_birth;
    FileResult m_error;   // a failure of Write, reported by Publish
};

// Copies the link name of from into to as a link, replacing any item there.
FileResult CopyLink(const OpenFolder& from, const std::string& name, const OpenFolder& to);
// Makes the folder name in to with mode (less the umask), unless a folder
// (or a link to one) stands there; created tells which.
FileResult MakeFolder(const OpenFolder& to, const std::string& name, mode_t mode, bool& created);

// Removes the temporaries of this copy left in the tree below folder by
// runs that are no longer alive (recognised by their name only: see
// FileSupport::TempName), not following links. Gives how many went.
// inSubfolders false: in folder itself only (a shared folder such as the
// home's Logs, whose other subfolders are none of ours).
int RemoveStaleTemporaries(const std::filesystem::path& folder, bool inSubfolders = true);

} // namespace FileCopy
