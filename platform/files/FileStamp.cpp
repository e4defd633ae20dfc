/*
 * Takes stamps of items and compares their contents, never following a link. Each stamp comes from
 * StampAt, which asks fstatat either for a path or for a name inside an open folder's descriptor,
 * so the OpenFolder forms look the name up only in that folder. Matches compares two stamps by
 * kind, then by size and time or by link target. SameBytes opens both items as regular files only
 * and compares them chunk by chunk.
 */
#include "FileStamp.h"

#include "FileSupport.h"
#include "OpenFolder.h"
#include "OwnedDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

namespace {

// The stamp of name in the folder open as dirfd (AT_FDCWD: name is a path).
FileStamp StampAt(int dirfd, const char* name)
{
    using Kind = FileStamp::Kind;
    FileStamp stamp;
    struct stat st;
    // A path that ends early (no entry, or a part on the way that is not a folder) counts as
    // Missing; any other failure, such as permission, is Other, so it matches no File stamp.
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        stamp.kind = errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Other;
        return stamp;
    }
    if (S_ISREG(st.st_mode)) {
        stamp = FileStamp::OfFile(st);
    } else if (S_ISLNK(st.st_mode)) {
        stamp.kind = Kind::Link;
        char target[PATH_MAX];
        // readlinkat does not end the text with a nul, so the length it returns bounds the copy;
        // if it fails, the link keeps an empty target.
        const ssize_t length = ::readlinkat(dirfd, name, target, sizeof target);
        if (length >= 0)
            stamp.linkTarget = QString::fromUtf8(target, length);
    } else if (S_ISDIR(st.st_mode)) {
        stamp.kind = Kind::Folder;
    } else {
        stamp.kind = Kind::Other;
    }
    return stamp;
}

}

FileStamp FileStamp::Of(const FolderItem& item)
{
    // A nil item is not looked up: the default stamp is Missing.
    return item.IsNil() ? FileStamp() : StampAt(AT_FDCWD, item.NativePath().c_str());
}

FileStamp FileStamp::OfFile(int64_t size, int64_t modified)
{
    FileStamp stamp;
    stamp.kind = Kind::File;
    stamp.size = size;
    stamp.modified = modified;
    return stamp;
}

FileStamp FileStamp::OfFile(const struct stat& st)
{
    return OfFile(st.st_size, FileSupport::Nanoseconds(FileSupport::ModificationTime(st)));
}

FileStamp FileStamp::At(const OpenFolder& folder, const std::string& name)
{
    // A folder that is not open gives the default Missing stamp rather than a lookup through a bad
    // descriptor.
    return folder.IsOpen() ? StampAt(folder.Descriptor(), name.c_str()) : FileStamp();
}

bool FileStamp::Matches(const FileStamp& other) const
{
    if (kind != other.kind)
        return false;
    // Times are compared in nanoseconds, so a file rewritten at the same size within one second
    // still differs where the file system keeps finer times.
    if (kind == Kind::File)
        return size == other.size && modified == other.modified;
    if (kind == Kind::Link)
        return linkTarget == other.linkTarget;
    // Missing, Folder and Other carry nothing more, so two stamps of one of these kinds match by
    // kind alone.
    return true;
}

namespace {

// A regular file opened for reading without following a link (name in the
// folder open as dirfd, or a path with AT_FDCWD); nothing open otherwise.
OwnedDescriptor OpenRegular(int dirfd, const char* name, struct stat& st)
{
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps the open of a FIFO from waiting
    // for a writer; the fstat check then turns away everything but a regular file.
    OwnedDescriptor fd(::openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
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
        // A read cut short by a signal is retried. Any other error gives -1, and end of file gives
        // the bytes gathered so far, e.g. 1000 of a 65536 request.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? -1 : ssize_t(done);
        done += size_t(got);
    }
    return ssize_t(done);
}

// Two open regular files holding the same bytes.
bool SameContent(const OwnedDescriptor& fdA, const struct stat& stA, const OwnedDescriptor& fdB, const struct stat& stB)
{
    // Files of different sizes differ without a read, and an unopened side makes the result false.
    bool same = fdA.IsOpen() && fdB.IsOpen() && stA.st_size == stB.st_size;
    static constexpr size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> bufferA(new char[kChunk]), bufferB(new char[kChunk]);
    while (same) {
        const ssize_t gotA = ReadFull(fdA.Get(), bufferA.get(), kChunk);
        const ssize_t gotB = ReadFull(fdB.Get(), bufferB.get(), kChunk);
        // Both reads ask for the same chunk, so equal files give equal counts; a count of 0 at the
        // end of both leaves same true and stops the loop.
        same = gotA >= 0 && gotA == gotB && std::memcmp(bufferA.get(), bufferB.get(), size_t(gotA)) == 0;
        if (gotA <= 0)
            break;
    }
    return same;
}

}

bool FileStamp::SameBytes(const FolderItem& a, const FolderItem& b)
{
    if (a.IsNil() || b.IsNil())
        return false;
    struct stat stA, stB;
    const OwnedDescriptor fdA = OpenRegular(AT_FDCWD, a.NativePath().c_str(), stA);
    // The second file is opened only when the first was, since the comparison fails anyway without
    // it.
    const OwnedDescriptor fdB = fdA.IsOpen() ? OpenRegular(AT_FDCWD, b.NativePath().c_str(), stB) : OwnedDescriptor();
    return SameContent(fdA, stA, fdB, stB);
}

bool FileStamp::SameBytes(const OpenFolder& folder, const std::string& name, const FolderItem& b)
{
    if (!folder.IsOpen() || b.IsNil())
        return false;
    struct stat stA, stB;
    const OwnedDescriptor fdA = OpenRegular(folder.Descriptor(), name.c_str(), stA);
    const OwnedDescriptor fdB = fdA.IsOpen() ? OpenRegular(AT_FDCWD, b.NativePath().c_str(), stB) : OwnedDescriptor();
    return SameContent(fdA, stA, fdB, stB);
}
