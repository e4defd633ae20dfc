/*
 * Wraps a native path in a shared, immutable pointer whose absence is the nil item, and every
 * public operation first calls requireNotNil, so a nil item throws instead of being dereferenced.
 * Outside paths are normalized through ColonPath in the constructor. Child, Item and Items build
 * children through Inside, which joins one component without normalizing again. Queries call lstat
 * or stat directly, and listings come fresh from FolderListing on each call. MakeFolder and Delete
 * turn errno values into FileResult failures, asking the file fault hook first.
 */
#include "FolderItem.h"

#include "ColonPath.h"
#include "FileCopy.h"
#include "FileFaults.h"
#include "FileSupport.h"
#include "FolderListing.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file goes with one unlink; only when that meets a folder is the item
// looked at again. 0 or the errno of the failure.
int unlinkOrRemoveFolder(const fs::path& path)
{
    // unlink is tried first, so anything that is not a folder goes in one call; a link to a folder
    // is unlinked, not followed.
    if (::unlink(path.c_str()) == 0)
        return 0;
    // errno is saved because lstat may overwrite it; EISDIR or EPERM leads to rmdir only when
    // lstat confirms a real folder, so EPERM on a file is returned unchanged.
    const int error = errno;
    struct stat st;
    if ((error == EISDIR || error == EPERM) && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ::rmdir(path.c_str()) == 0 ? 0 : errno;
    return error;
}

// 0 when path is gone afterwards, else the errno of the failure.
int removeItem(const fs::path& path)
{
    // With a hook installed, a missing item counts as removed before the hook is asked, so the
    // hook only sees items that exist.
    if (FileFaultHookInstalled()) {
        // The hook is asked about items that exist.
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
        if (const int injected = InjectedFileFault(FileOp::Delete, path))
            return injected;
    }
    const int error = unlinkOrRemoveFolder(path);
    // ENOENT and ENOTDIR mean nothing is at the path, for example when a parent is a file, and
    // that counts as deleted.
    return error == ENOENT || error == ENOTDIR ? 0 : error;
}

} // namespace

FolderItem::FolderItem(fs::path nativePath)
{
    // An empty path names nothing: the item stays nil.
    if (!nativePath.empty())
        m_path = std::make_shared<const fs::path>(ColonPath::Normalized(nativePath));
}

void FolderItem::requireNotNil(const char* operation) const
{
    if (IsNil())
        throw NilObjectException(std::string("FolderItem.") + operation + " used on a nil FolderItem");
}

const fs::path& FolderItem::NativePath() const
{
    requireNotNil("NativePath");
    return *m_path;
}

FolderItem FolderItem::Child(const QString& name) const
{
    requireNotNil("Child");
    const std::optional<std::string> nativeName = ColonPath::NativeName(name);
    if (!nativeName)
        return FolderItem();
    return Inside(*nativeName);
}

FolderItem FolderItem::Inside(const std::string& nativeName) const
{
    // The constructor is bypassed, so the joined path is not normalized; the name must be a single
    // component.
    FolderItem item;
    item.m_path = std::make_shared<const fs::path>(*m_path / nativeName);
    return item;
}

bool FolderItem::Exists() const
{
    requireNotNil("Exists");
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as existing.
    return ::lstat(m_path->c_str(), &st) == 0;
}

bool FolderItem::Directory() const
{
    requireNotNil("Directory");
    struct stat st;
    // stat follows links: a link to a folder counts as a folder, and a dangling link does not.
    return ::stat(m_path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult FolderItem::MakeFolder() const
{
    requireNotNil("MakeFolder");
    if (Directory())
        return FileResult::success();
    // A nonzero injected errno skips mkdir and becomes the failure.
    int error = InjectedFileFault(FileOp::CreateFolder, *m_path);
    if (error == 0) {
        if (::mkdir(m_path->c_str(), 0777) == 0)
            return FileResult::success();
        error = errno;   // kept before Directory() looks again
        // EEXIST with a folder now there counts as success; EEXIST with a file in its place stays
        // a failure.
        if (error == EEXIST && Directory())
            return FileResult::success();   // made meanwhile by someone else
    }
    return FileResult::failure(FileError::FolderNotMade(*m_path, error));
}

int FolderItem::Count() const
{
    requireNotNil("Count");
    const auto entries = FolderListing::Read(*m_path);
    // A listing that cannot be read, such as a file, a missing item or no permission, counts as 0.
    return entries ? int(entries->size()) : 0;
}

FolderItem FolderItem::Item(int index) const
{
    requireNotNil("Item");
    const auto entries = FolderListing::Read(*m_path);
    // With sorted entries a, b, c, Item(3) is c, while Item(0) and Item(4) are nil; the folder is
    // read again on every call.
    if (!entries || index < 1 || size_t(index) > entries->size())
        return FolderItem();
    return Inside((*entries)[size_t(index) - 1].name);
}

std::vector<FolderItem> FolderItem::Items() const
{
    requireNotNil("Items");
    std::vector<FolderItem> items;
    const auto entries = FolderListing::Read(*m_path);
    if (!entries)
        return items;
    items.reserve(entries->size());
    for (const FolderListing::Entry& entry : *entries)
        items.push_back(Inside(entry.name));
    return items;
}

QString FolderItem::Name() const
{
    requireNotNil("Name");
    return ColonPath::ItemName(*m_path);
}

FolderItem FolderItem::Parent() const
{
    requireNotNil("Parent");
    // The parent_path of a root such as "/" is the root itself, so without this test Parent would
    // never reach nil.
    if (*m_path == m_path->root_path())
        return FolderItem();
    return FolderItem(m_path->parent_path());
}

QString FolderItem::AbsolutePath() const
{
    requireNotNil("AbsolutePath");
    return ColonPath::FromNative(*m_path);
}

FileResult FolderItem::CopyFileTo(const FolderItem& folder) const
{
    requireNotNil("CopyFileTo");
    if (folder.IsNil())
        return FileResult::failure(FileError::Own(FileAction::Copy, FileProblem::NoFolder, *m_path));
    return FileCopy::CopyInto(*m_path, *folder.m_path);
}

FileResult FolderItem::Delete() const
{
    requireNotNil("Delete");
    const int error = removeItem(*m_path);
    if (error == 0)
        return FileResult::success();
    return FileResult::failure(FileError{FileAction::Delete, error, *m_path});
}

bool operator==(const FolderItem& a, const FolderItem& b)
{
    if (a.IsNil() || b.IsNil())
        return a.IsNil() && b.IsNil();
    // Paths compare lexically, so two routes to one file through a link are unequal.
    return *a.m_path == *b.m_path;
}

bool FolderItem::IsAlias() const
{
    requireNotNil("IsAlias");
    std::error_code ec;
    return fs::is_symlink(*m_path, ec);
}

FolderItem FolderItem::RealItem() const
{
    requireNotNil("RealItem");
    std::error_code ec;
    // Links and ".." are resolved through the part that exists, and the rest is kept lexically.
    fs::path real = fs::weakly_canonical(*m_path, ec);
    if (ec)
        return {};
    // For example, "/a/b/" becomes "/a/b", so Name sees b; a bare root has no relative path and is
    // kept.
    if (!real.has_filename() && real.has_relative_path())   // a trailing separator
        real = real.parent_path();
    return FolderItem(real);
}
