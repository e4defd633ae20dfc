#pragma once
// A folder held open for a walk. The walk's calls go relative to it (one
// lookup of a name, not of the whole path), the folder cannot be swapped for
// another one under the walk, and its listing is read once, when the walk
// asks, and belongs to the walk: what the walk changes itself it knows.
#include "FolderItem.h"
#include "FolderListing.h"
#include "OwnedDescriptor.h"
#include "RelativePath.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

class OpenFolder {
public:
    OpenFolder() = default;

    // The folder at path (a link to a folder leads to it). Not open, with
    // error() set, when it cannot be opened or is no folder.
    static OpenFolder Open(const std::filesystem::path& path);
    // The folder of that name inside this one; a link leads where it points.
    OpenFolder Child(const std::string& name) const;
    // The folder of that name inside this one, only when it is a folder and
    // not a link to one (Error() ELOOP or ENOTDIR then).
    OpenFolder ChildBeneath(const std::string& name) const;
    // The folder at path below this one, reached one name at a time through
    // ChildBeneath: a link anywhere on the way stops the walk there, so the
    // folder reached is always inside this one. Its Path() is this folder's
    // joined with path.
    OpenFolder Reach(const RelativePath& path) const;

    bool IsOpen() const { return m_fd.IsOpen(); }
    int Error() const { return m_error; }                // errno of a failed open
    int Descriptor() const { return m_fd.Get(); }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path PathOf(const std::string& name) const { return m_path / name; }

    // The items, sorted by name; nullopt (errno set) when unreadable.
    std::optional<std::vector<FolderListing::Entry>> Entries() const;
    // The kind of an item, looked at (links not followed); Unknown when it is
    // not there. For items the folder listed as Unknown.
    FolderListing::Kind KindOf(const std::string& name) const;
    // Whether the item of that name is a folder, following a link; false when
    // it cannot be looked at.
    bool LeadsToFolder(const std::string& name) const;
    // Deletes the item of that name: a file or link, or an empty folder when
    // folder is set. The message names the item and the system's reason. An
    // item already gone counts as deleted.
    FileResult Remove(const std::string& name, bool folder) const;
    // Remove in two halves, for a walk that deletes on worker threads: the
    // deletion alone, asking no fault hook (0 or errno), and the failure it
    // reports for an errno.
    int Unlink(const std::string& name, bool folder) const;
    FileResult RemoveFailure(const std::string& name, int error) const;
    // 0, or errno (the item stays unfilled).
    int StatOf(const std::string& name, struct stat& st, bool followLinks = false) const;

private:
    OpenFolder(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    OwnedDescriptor m_fd;
    int m_error = 0;
    std::filesystem::path m_path;
};
