#pragma once
// What a folder holds, read at the moment of the call: the names sorted, each
// with the kind of item the folder reports for it. Nothing is kept between
// calls, so an answer never depends on when the folder was last looked at or
// on how fine its file system's clock is. A walk reads each folder once and
// goes through the listing it owns (see OpenFolder), which keeps it linear in
// the number of items however large the folder.
#include <optional>
#include <string>
#include <filesystem>
#include <vector>

namespace FolderListing {

// Unknown: the file system did not say; a look at the item tells.
enum class Kind { File, Folder, Link, Other, Unknown };

struct Entry {
    std::string name;
    Kind kind = Kind::Unknown;
};

// Sorted by name, "." and ".." left out; nullopt (errno set) when the folder
// cannot be read.
std::optional<std::vector<Entry>> Read(const std::filesystem::path& folder);
// The same through an open folder descriptor, which stays open and unmoved.
std::optional<std::vector<Entry>> ReadAt(int folderDescriptor);

} // namespace FolderListing
