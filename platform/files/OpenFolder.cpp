/*
 * Works through a held folder descriptor: opening, descending by name with or without following a
 * final link, walking a relative path one name at a time, listing, looking at items and deleting
 * them. Every OpenFolder that fails to open keeps the errno and the path it tried, and Reach hands
 * them on, so a walk that stops early still says where and why.
 */
#include "OpenFolder.h"

#include "FileFaults.h"
#include "FileSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

FolderListing::Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderListing::Kind::File;
    if (S_ISDIR(mode))
        return FolderListing::Kind::Folder;
    if (S_ISLNK(mode))
        return FolderListing::Kind::Link;
    return FolderListing::Kind::Other;
}

// O_DIRECTORY makes opening anything but a folder fail with ENOTDIR; O_CLOEXEC keeps the
// descriptor out of programs started later.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

OpenFolder OpenFolder::Open(const fs::path& path)
{
    const int fd = ::open(path.c_str(), kFolderFlags);
    OpenFolder folder(fd, path);
    if (fd < 0)
        folder.m_error = errno;
    return folder;
}

OpenFolder OpenFolder::Child(const std::string& name) const
{
    const int fd = ::openat(m_fd.Get(), name.c_str(), kFolderFlags);
    OpenFolder folder(fd, m_path / name);
    if (fd < 0)
        folder.m_error = errno;
    return folder;
}

OpenFolder OpenFolder::ChildBeneath(const std::string& name) const
{
    const int fd = ::openat(m_fd.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    OpenFolder folder(fd, m_path / name);
    if (fd < 0)
        folder.m_error = errno == ENOTDIR || errno == ELOOP ? ENOTDIR : errno;
    return folder;
}

OpenFolder OpenFolder::Reach(const RelativePath& path) const
{
    // The walk starts from a duplicate, so reassigning folder below closes only the levels passed
    // through, never this folder's descriptor.
    OpenFolder folder(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0), m_path);
    if (!folder.IsOpen())
        folder.m_error = IsOpen() ? errno : m_error;
    for (const std::string& name : path.Names()) {
        if (!folder.IsOpen())
            break;
        folder = folder.ChildBeneath(name);
    }
    return folder;
}

std::optional<std::vector<FolderListing::Entry>> OpenFolder::Entries() const
{
    if (!IsOpen()) {
        // A default-constructed folder has no error of its own, hence EBADF.
        errno = m_error ? m_error : EBADF;
        return std::nullopt;
    }
    return FolderListing::ReadAt(m_fd.Get());
}

int OpenFolder::StatOf(const std::string& name, struct stat& st, bool followLinks) const
{
    return ::fstatat(m_fd.Get(), name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

FolderListing::Kind OpenFolder::KindOf(const std::string& name) const
{
    struct stat st;
    // Any fstatat failure, not only a missing item, gives Unknown.
    return StatOf(name, st) == 0 ? kindOfMode(st.st_mode) : FolderListing::Kind::Unknown;
}

bool OpenFolder::LeadsToFolder(const std::string& name) const
{
    struct stat st;
    return StatOf(name, st, true) == 0 && S_ISDIR(st.st_mode);
}

FileResult OpenFolder::Remove(const std::string& name, bool folder) const
{
    int error = 0;
    if (FileFaultHookInstalled())
        error = InjectedFileFault(FileOp::Delete, PathOf(name));
    if (!error)
        error = Unlink(name, folder);
    return error ? RemoveFailure(name, error) : FileResult::success();
}

int OpenFolder::Unlink(const std::string& name, bool folder) const
{
    // ENOENT is success, so deleting twice is not an error.
    if (::unlinkat(m_fd.Get(), name.c_str(), folder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

FileResult OpenFolder::RemoveFailure(const std::string& name, int error) const
{
    return FileResult::failure(FileError{FileAction::Delete, error, PathOf(name)});
}
