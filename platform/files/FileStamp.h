#pragma once
// What stands at a path, looked at without following a link: its kind, and
// for a file its size and modification time, for a link its target. An
// uninstall compares this with what the install recorded, so that a file
// changed or replaced since (by the user, or by a link put in its place) is
// told apart from the one the installer wrote.
#include "FolderItem.h"

#include <string>
#include <sys/stat.h>

class OpenFolder;

#include <QString>
#include <cstdint>

struct FileStamp {
    enum class Kind { Missing, File, Link, Folder, Other };

    Kind kind = Kind::Missing;
    int64_t size = 0;            // bytes, for a file
    int64_t modified = 0;        // nanoseconds since the epoch, for a file
    QString linkTarget;          // for a link, as it was written

    static FileStamp Of(const FolderItem& item);   // Missing for nil
    // A file of that size and time (nanoseconds since the epoch).
    static FileStamp OfFile(int64_t size, int64_t modified);
    // A file as a look at it (stat) found it.
    static FileStamp OfFile(const struct stat& st);
    // The item of that name in an open folder: one lookup in that folder,
    // whatever happens to the path that led to it.
    static FileStamp At(const OpenFolder& folder, const std::string& name);

    // Same kind and, for a file, same size and time; for a link, same target.
    bool Matches(const FileStamp& other) const;

    // Two regular files (no links) holding the same bytes.
    static bool SameBytes(const FolderItem& a, const FolderItem& b);
    // The same, for the item of that name in an open folder.
    static bool SameBytes(const OpenFolder& folder, const std::string& name, const FolderItem& b);
};
