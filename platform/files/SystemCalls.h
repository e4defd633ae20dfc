#pragma once
// The system calls that not every system has, behind one small interface so
// that the rest of the platform layer is written once. Each system has one
// file: SystemCallsLinux.cpp uses what Linux offers (files with no name,
// the kernel's in-place copy, syncfs, renameat2, pipe2, sigabbrev_np,
// /proc); SystemCallsPosix.cpp stands in with plain POSIX wherever another
// system (macOS) builds, or when LUMORA_PORTABLE asks for it on Linux. The
// build compiles exactly one of them; the next system is a new file.
//
// Where the POSIX file cannot do something at all it says so (ENOSYS,
// EOPNOTSUPP, false), and the caller takes its portable way: a temporary
// name and a rename instead of a file with no name, reads and writes
// instead of the in-place copy.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace SystemCalls {

// ---- files with no name ---------------------------------------------------

// Opens a new file with no name in the folder folderFd, for writing, with
// mode. -1 with errno when it cannot be made; EOPNOTSUPP, EISDIR or EINVAL
// when the system or its file system has no such files (write it under a
// temporary name instead).
int OpenUnnamed(int folderFd, mode_t mode);
// Gives the unnamed file fd the name name in folderFd. 0, errno, or -1 when
// the system cannot link such files at all.
int LinkUnnamed(int fd, int folderFd, const std::string& name);

// ---- the data of a file ---------------------------------------------------

// Whether the kernel can copy between two files in place.
bool HasInPlaceCopy();
// Copies up to most bytes from in to out at their positions, in the kernel.
// Bytes copied, 0 at the end, or -1 with errno (ENOSYS without it).
ssize_t CopyInPlace(int in, int out, size_t most);

// ---- putting data on disk ---------------------------------------------------

// Starts putting the file's written data on disk and returns without waiting
// (Linux: sync_file_range); nothing where the system has no such call. A
// big file's data then goes to disk while the copy goes on, instead of all
// at the sync before the commit. Only a head start: nothing is durable
// until SyncWritten.
void StartWriteBack(int fd);

// Puts on disk everything written in and below each folder of places (and
// the folders above them, whose entries may be new): on Linux one syncfs per
// file system, elsewhere an fsync of each file and folder there, not
// following links. A folder of places that no longer stands (a deletion
// took it away) puts its removal on disk: the folders above it are synced.
// 0 or errno; failed then names the folder in question.
int SyncWritten(const std::vector<std::filesystem::path>& places, std::filesystem::path& failed);

// Puts on disk the data of the open files fds (and the records of their
// names): on Linux one syncfs per file system among them, elsewhere an fsync
// of each. For a batch of files written under no final name yet: once this
// returns, giving them their names cannot leave a name without its data.
// 0 or errno.
int SyncFiles(const std::vector<int>& fds);

// Whether SyncFiles puts whole file systems on disk (Linux), so that one
// descriptor of each file system among a batch does for all of its files;
// otherwise every file's descriptor must be passed. A caller that knows its
// files' devices then spares the sync a look at each.
bool SyncFilesBySystem();

// ---- identities -------------------------------------------------------------

// What tells an item apart from one made after it under the same device and
// inode (a file system hands a freed inode out again): the birth time where
// the file system keeps one, else the inode's generation. None where the
// system tells neither; a caller then has to decide without it.
struct Birth {
    enum class Kind : char { None = '-', Time = 'b', Generation = 'g' };
    Kind kind = Kind::None;
    std::int64_t seconds = 0;      // Time: seconds; Generation: the generation
    std::uint32_t nanoseconds = 0;
    bool operator==(const Birth&) const = default;
};

// Looks at the item name in the folder folderFd without following a link
// (name empty: folderFd's own item), as fstatat does, and at its birth.
// 0 or errno.
int StatWithBirth(int folderFd, const std::string& name, struct stat& st, Birth& birth);

// ---- names ------------------------------------------------------------------

// Renames from to to in the folder folderFd unless something stands at to
// (EEXIST then). 0 or errno. Only for files and links: elsewhere it is a
// new link and an unlink.
int RenameNoReplace(int folderFd, const std::string& from, const std::string& to);

// ---- processes --------------------------------------------------------------

// A pipe whose ends are closed on exec and do not block. 0 or errno.
int MakePipe(int ends[2]);
// The signal's short name without "SIG" ("TERM"); "?" for one unknown here.
const char* SignalName(int signal);
// The running program's file, for when no QCoreApplication can tell; empty
// when the system does not say.
std::filesystem::path RunningProgram();
// Raises the process's soft limit of open files to its hard limit: a copy
// holds its written files open until they take their names, in groups as
// large as the limit allows (a desktop's default soft limit, 1,024, would
// make them small). Nothing happens where the limit cannot be raised.
void RaiseOpenFileLimit();
// Grows the process's table of descriptors at once to hold count of them
// (fewer where the limit is lower). To be called before any thread starts:
// the table otherwise grows by doubling as files are opened, and each growth
// while threads share it waits for an RCU grace period of the kernel, during
// which every thread that opens a file stands still (10 to 25 ms each on a
// virtual machine, several times in a large copy's first folder).
void ReserveDescriptors(int count);

} // namespace SystemCalls
