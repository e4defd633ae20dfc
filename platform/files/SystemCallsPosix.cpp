// The system calls of SystemCalls.h in plain POSIX, for the systems that
// have no file of their own here (and for LUMORA_PORTABLE builds on Linux).
#include "SystemCalls.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace SystemCalls {

int OpenUnnamed(int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

int LinkUnnamed(int, int, const std::string&)
{
    return -1;
}

bool HasInPlaceCopy()
{
    return false;
}

ssize_t CopyInPlace(int, int, size_t)
{
    errno = ENOSYS;
    return -1;
}

void StartWriteBack(int) {}

namespace {

using Identity = std::pair<dev_t, ino_t>;

// 0 or errno. A file system that cannot sync a folder (EINVAL) has nothing
// to put on disk for it.
int syncDescriptor(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

// fsync of the folder fd, and of every file and folder below it, each once
// (synced). Items that cannot be opened were not written here. fd is closed.
int syncTree(int fd, std::set<Identity>& synced, int depth)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !synced.insert({st.st_dev, st.st_ino}).second || depth > 64) {
        ::close(fd);
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        const int error = syncDescriptor(fd);
        ::close(fd);
        return error;
    }
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return 0;
    }
    int error = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const int child = ::openat(::dirfd(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (child < 0)
            continue;
        error = syncTree(child, synced, depth + 1);
        if (error)
            break;
    }
    if (!error)
        error = syncDescriptor(::dirfd(folder));
    ::closedir(folder);
    return error;
}

// fsync of each folder above place: their entries for the folders the pass
// made may be new.
int syncAbove(const fs::path& place, std::set<Identity>& synced)
{
    for (fs::path folder = place.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st;
            int error = 0;
            if (::fstat(fd, &st) == 0 && synced.insert({st.st_dev, st.st_ino}).second)
                error = syncDescriptor(fd);
            ::close(fd);
            if (error)
                return error;
        }
        if (folder == folder.root_path())
            break;
    }
    return 0;
}

} // namespace

int SyncWritten(const std::vector<fs::path>& places, fs::path& failed)
{
    std::set<Identity> synced;
    for (const fs::path& place : places) {
        // A folder no longer there (a deletion removed it): its entry's
        // removal is in the folders above.
        const int fd = ::open(place.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int error = fd < 0 ? 0 : syncTree(fd, synced, 0);
        if (!error)
            error = syncAbove(place, synced);
        if (error) {
            failed = place;
            return error;
        }
    }
    return 0;
}

bool SyncFilesBySystem()
{
    return false;
}

int SyncFiles(const std::vector<int>& fds)
{
    for (const int fd : fds)
        if (const int error = syncDescriptor(fd))
            return error;
    return 0;
}

int StatWithBirth(int folderFd, const std::string& name, struct stat& st, Birth& birth)
{
    const int looked = name.empty() ? ::fstat(folderFd, &st) : ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (looked != 0)
        return errno;
    birth = {};
#if defined(__APPLE__)
    birth = {Birth::Kind::Time, std::int64_t(st.st_birthtimespec.tv_sec), std::uint32_t(st.st_birthtimespec.tv_nsec)};
#elif defined(__FreeBSD__) || defined(__NetBSD__)
    birth = {Birth::Kind::Time, std::int64_t(st.st_birthtim.tv_sec), std::uint32_t(st.st_birthtim.tv_nsec)};
#endif
    return 0;
}

int RenameNoReplace(int folderFd, const std::string& from, const std::string& to)
{
    if (::linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) != 0)
        return errno;
    if (::unlinkat(folderFd, from.c_str(), 0) != 0) {
        const int error = errno;
        ::unlinkat(folderFd, to.c_str(), 0);
        return error;
    }
    return 0;
}

int MakePipe(int ends[2])
{
    if (::pipe(ends) != 0)
        return errno;
    for (int i = 0; i < 2; ++i) {
        if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0
            || ::fcntl(ends[i], F_SETFL, ::fcntl(ends[i], F_GETFL) | O_NONBLOCK) != 0) {
            const int error = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            return error;
        }
    }
    return 0;
}

const char* SignalName(int signal)
{
    static const std::pair<int, const char*> kNames[] = {
        {SIGHUP, "HUP"},   {SIGINT, "INT"},   {SIGQUIT, "QUIT"}, {SIGILL, "ILL"},   {SIGTRAP, "TRAP"},
        {SIGABRT, "ABRT"}, {SIGBUS, "BUS"},   {SIGFPE, "FPE"},   {SIGKILL, "KILL"}, {SIGUSR1, "USR1"},
        {SIGSEGV, "SEGV"}, {SIGUSR2, "USR2"}, {SIGPIPE, "PIPE"}, {SIGALRM, "ALRM"}, {SIGTERM, "TERM"},
        {SIGCHLD, "CHLD"}, {SIGCONT, "CONT"}, {SIGSTOP, "STOP"}, {SIGTSTP, "TSTP"}, {SIGTTIN, "TTIN"},
        {SIGTTOU, "TTOU"}, {SIGURG, "URG"},   {SIGXCPU, "XCPU"}, {SIGXFSZ, "XFSZ"}, {SIGVTALRM, "VTALRM"},
        {SIGPROF, "PROF"}, {SIGWINCH, "WINCH"}, {SIGSYS, "SYS"},
    };
    for (const auto& [number, name] : kNames)
        if (number == signal)
            return name;
    return "?";
}

fs::path RunningProgram()
{
    return {};
}

} // namespace SystemCalls
