// The system calls of SystemCalls.h as Linux has them.
#include "SystemCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <linux/fs.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace SystemCalls {

namespace {

// Whether this system refused to link an unnamed file by its descriptor
// alone (AT_EMPTY_PATH): before Linux 6.10 only privileged users may.
std::atomic<bool> emptyPathRefused{false};

} // namespace

int OpenUnnamed(int folderFd, mode_t mode)
{
    return ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// By the descriptor itself first: a name through /proc costs a lookup of
// four more names, some 3 µs a file.
int LinkUnnamed(int fd, int folderFd, const std::string& name)
{
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != EPERM && errno != ENOENT && errno != EINVAL)
            return errno;
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return errno;
    return -1;   // neither way here
}

bool HasInPlaceCopy()
{
    return true;
}

ssize_t CopyInPlace(int in, int out, size_t most)
{
    return ::copy_file_range(in, nullptr, out, nullptr, most, 0);
}

void StartWriteBack(int fd)
{
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int SyncWritten(const std::vector<fs::path>& places, fs::path& failed)
{
    std::set<dev_t> synced;
    for (const fs::path& place : places) {
        // A folder no longer there (a deletion removed it) is synced by the
        // nearest folder above it that stands: its file system.
        int fd = -1;
        for (fs::path standing = place; fd < 0 && !standing.empty(); standing = standing.parent_path()) {
            fd = ::open(standing.c_str(), O_RDONLY | O_CLOEXEC);
            if (standing == standing.root_path())
                break;
        }
        if (fd < 0)
            continue;
        struct stat st;
        int error = 0;
        if (::fstat(fd, &st) == 0 && synced.insert(st.st_dev).second && ::syncfs(fd) != 0)
            error = errno;
        ::close(fd);
        if (error) {
            failed = place;
            return error;
        }
    }
    return 0;
}

bool SyncFilesBySystem()
{
    return true;
}

int SyncFiles(const std::vector<int>& fds)
{
    std::set<dev_t> synced;
    for (const int fd : fds) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return errno;
        if (synced.insert(st.st_dev).second && ::syncfs(fd) != 0)
            return errno;
    }
    return 0;
}

namespace {

timespec Time(const statx_timestamp& t)
{
    return {time_t(t.tv_sec), long(t.tv_nsec)};
}

// The struct stat that fstatat would have given, from statx's answer.
void Fill(const struct statx& x, struct stat& st)
{
    st = {};
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_mode = x.stx_mode;
    st.st_nlink = x.stx_nlink;
    st.st_uid = x.stx_uid;
    st.st_gid = x.stx_gid;
    st.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    st.st_size = off_t(x.stx_size);
    st.st_blksize = blksize_t(x.stx_blksize);
    st.st_blocks = blkcnt_t(x.stx_blocks);
    st.st_atim = Time(x.stx_atime);
    st.st_mtim = Time(x.stx_mtime);
    st.st_ctim = Time(x.stx_ctime);
}

// The inode's generation, for file systems that keep no birth time (ext4
// made with small inodes, ext2/3); None where there is none either.
Birth Generation(int folderFd, const std::string& name)
{
    const int fd = name.empty() ? folderFd
                                : ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    int generation = 0;
    const bool told = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
    if (fd != folderFd)
        ::close(fd);
    if (!told)
        return {};
    return {Birth::Kind::Generation, std::int64_t(unsigned(generation)), 0};
}

} // namespace

int StatWithBirth(int folderFd, const std::string& name, struct stat& st, Birth& birth)
{
    struct statx x;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(folderFd, name.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &x) != 0)
        return errno;
    Fill(x, st);
    if (x.stx_mask & STATX_BTIME)
        birth = {Birth::Kind::Time, std::int64_t(x.stx_btime.tv_sec), x.stx_btime.tv_nsec};
    else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        birth = Generation(folderFd, name);
    else
        birth = {};
    return 0;
}

int RenameNoReplace(int folderFd, const std::string& from, const std::string& to)
{
    return ::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int MakePipe(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0 ? 0 : errno;
}

const char* SignalName(int signal)
{
    if (const char* name = ::sigabbrev_np(signal))
        return name;
    // The real-time signals have no name of their own: as kill -l tells them.
    static const std::vector<std::string> realTime = [] {
        std::vector<std::string> names;
        for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
            names.push_back(number == SIGRTMIN ? std::string("RTMIN") : "RTMIN+" + std::to_string(number - SIGRTMIN));
        return names;
    }();
    if (signal >= SIGRTMIN && signal <= SIGRTMAX)
        return realTime[size_t(signal - SIGRTMIN)].c_str();
    return "?";
}

fs::path RunningProgram()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

} // namespace SystemCalls
