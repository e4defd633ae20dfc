/*
 * Records what stands at a path, without following links, so that a later look can tell whether it
 * changed. Of takes a snapshot: the kind, plus size and modification time for a file or the target
 * text for a link. Matches compares two snapshots only by the fields their kind uses. SameBytes
 * compares two regular files byte for byte, through descriptors opened without following links.
 */
#include "FileStamp.h"

#include "FileSupport.h"
#include "OwnedDescriptor.h"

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
    // A nil item gives the stamp as it is default-constructed, and the file system is never asked.
    if (item.IsNil())
        return stamp;
    const std::filesystem::path& path = item.NativePath();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        // A gone entry and a path running through something that is no longer a folder both count
        // as Missing; any other failure, such as a denied search, is Other, so the two never
        // match.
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
        // readlink does not end the text with a zero, so its returned length bounds the string;
        // when readlink fails, linkTarget keeps its default.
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
    // Folders, Missing and Other entries match on their kind alone.
    return true;
}

namespace {

// A regular file opened for reading without following a link; nothing open
// otherwise.
OwnedDescriptor OpenRegular(const FolderItem& item, struct stat& st)
{
    if (item.IsNil())
        return {};
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO in the file's place from
    // blocking the open; a failed open returns the descriptor unopened.
    OwnedDescriptor fd(::open(item.NativePath().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (fd.IsOpen() && (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)))
        return {};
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
        // An error returns -1 even after some bytes were read; the end of the file returns the
        // count gathered so far.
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
    const OwnedDescriptor fdA = OpenRegular(a, stA);
    // b is opened only when a opened, and sizes are compared first, so files of different sizes
    // are never read.
    const OwnedDescriptor fdB = fdA.IsOpen() ? OpenRegular(b, stB) : OwnedDescriptor();
    bool same = fdA.IsOpen() && fdB.IsOpen() && stA.st_size == stB.st_size;
    static constexpr size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> bufferA(new char[kChunk]), bufferB(new char[kChunk]);
    while (same) {
        const ssize_t gotA = ReadFull(fdA.Get(), bufferA.get(), kChunk);
        const ssize_t gotB = ReadFull(fdB.Get(), bufferB.get(), kChunk);
        // At the end of both files each read gives 0, the comparison covers zero bytes and is
        // equal, and the break below ends the loop with same still true; a read error on a gives
        // -1, which makes same false.
        same = gotA >= 0 && gotA == gotB && std::memcmp(bufferA.get(), bufferB.get(), size_t(gotA)) == 0;
        if (gotA <= 0)
            break;
    }
    return same;
}
