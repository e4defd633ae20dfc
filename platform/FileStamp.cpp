#include "FileStamp.h"

#include "FileSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

FileStamp FileStamp::Of(const FolderItem& item)
{
    FileStamp stamp;
    if (item.IsNil())
        return stamp;
    const std::filesystem::path& path = item.NativePath();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        stamp.kind = errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Other;
        return stamp;
    }
    if (S_ISREG(st.st_mode)) {
        stamp.kind = Kind::File;
        stamp.size = st.st_size;
        stamp.modified = FileSupport::Nanoseconds(FileSupport::ModificationTime(st));
    } else if (S_ISLNK(st.st_mode)) {
        stamp.kind = Kind::Link;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length >= 0)
            stamp.linkTarget = QString::fromUtf8(target, length);
    } else if (S_ISDIR(st.st_mode)) {
        stamp.kind = Kind::Folder;
    } else {
        stamp.kind = Kind::Other;
    }
    return stamp;
}

bool FileStamp::Matches(const FileStamp& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == Kind::File)
        return size == other.size && modified == other.modified;
    if (kind == Kind::Link)
        return linkTarget == other.linkTarget;
    return true;
}

namespace {

// A regular file opened for reading without following a link; -1 otherwise.
int OpenRegular(const FolderItem& item, struct stat& st)
{
    if (item.IsNil())
        return -1;
    const int fd = ::open(item.NativePath().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to size bytes; the count read, short only at the end of the file.
ssize_t ReadFull(int fd, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? -1 : ssize_t(done);
        done += size_t(got);
    }
    return ssize_t(done);
}

}

bool FileStamp::SameBytes(const FolderItem& a, const FolderItem& b)
{
    struct stat stA, stB;
    const int fdA = OpenRegular(a, stA);
    const int fdB = fdA < 0 ? -1 : OpenRegular(b, stB);
    bool same = fdA >= 0 && fdB >= 0 && stA.st_size == stB.st_size;
    static constexpr size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> bufferA(new char[kChunk]), bufferB(new char[kChunk]);
    while (same) {
        const ssize_t gotA = ReadFull(fdA, bufferA.get(), kChunk);
        const ssize_t gotB = ReadFull(fdB, bufferB.get(), kChunk);
        same = gotA >= 0 && gotA == gotB && std::memcmp(bufferA.get(), bufferB.get(), size_t(gotA)) == 0;
        if (gotA <= 0)
            break;
    }
    if (fdA >= 0)
        ::close(fdA);
    if (fdB >= 0)
        ::close(fdB);
    return same;
}
