/*
 * Turns a directory stream into a sorted list of names and kinds, opened either by path or from an
 * open folder descriptor; both routes end in readAll, which closes the stream.
 */
#include "FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace FolderListing {

namespace {

Kind kindOf(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK:
        return Kind::Link;
    // Kept apart from Other because the file system gave no type and the caller must look at the
    // item.
    case DT_UNKNOWN:
        return Kind::Unknown;
    default:
        return Kind::Other;
    }
}

// Reads and closes dir.
std::optional<std::vector<Entry>> readAll(DIR* dir)
{
    if (!dir)
        return std::nullopt;
    std::vector<Entry> entries;
    // readdir returns null both at the end and on error, so only a set errno tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            entries.push_back(Entry{std::string(name), kindOf(entry->d_type)});
    }
    const int error = errno;
    ::closedir(dir);
    if (error) {
        // closedir may change errno, so the readdir error is restored.
        errno = error;
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

} // namespace

std::optional<std::vector<Entry>> Read(const fs::path& folder)
{
    return readAll(::opendir(folder.c_str()));
}

std::optional<std::vector<Entry>> ReadAt(int folderDescriptor)
{
    // A descriptor of its own, read from the start: the caller's stays as it was.
    const int own = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        // fdopendir did not take the descriptor, so it is closed here with errno kept.
        const int error = errno;
        ::close(own);
        errno = error;
        return std::nullopt;
    }
    return readAll(dir);
}

} // namespace FolderListing
