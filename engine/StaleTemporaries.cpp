/*
 * Clears stale temporaries by locating the install's record folders, its content folders and the
 * home's Library/Logs, then asking FileCopy to remove them in each. The counts are summed. The
 * content folders are searched only when a pass's record was left behind.
 */
#include "StaleTemporaries.h"

#include "FileCopy.h"
#include "Folders.h"

#include <QStringList>

namespace StaleTemporaries {

namespace {

// Walks down names one child at a time and stops once the folder is nil. For example, a nil
// library gives nil for both library paths.
FolderItem below(FolderItem folder, const QStringList& names)
{
    for (const QString& name : names) {
        if (folder.IsNil())
            break;
        folder = folder.Child(name);
    }
    return folder;
}

} // namespace

int Remove(bool passLeft)
{
    const FolderItem library = SpecialFolder::Library();
    // The system volume is taken as the Library folder's parent, and is nil when no Library is
    // found.
    const FolderItem volume = library.IsNil() ? FolderItem() : library.Parent();
    const FolderItem content[] = {
        below(library, {"Application Support", "Keynote", "Themes", "Lumora"}),
        below(volume, {"Applications", "Lumora"}),
    };
    const FolderItem records[] = {
        below(library, {"Preferences", "Brenwick"}),
        below(HomeFolder(), {"Library", "Preferences", "Brenwick"}),
    };
    int removed = 0;
    for (const FolderItem& place : records) {
        if (!place.IsNil())
            removed += FileCopy::RemoveStaleTemporaries(place.NativePath());
    }
    for (const FolderItem& place : content) {
        if (passLeft && !place.IsNil())
            removed += FileCopy::RemoveStaleTemporaries(place.NativePath());
    }
    // What a trim of the run record left (LogFile::Trim); the folder
    // holds other programs' logs, whose folders are not looked into.
    const FolderItem logs = below(HomeFolder(), {"Library", "Logs"});
    if (!logs.IsNil())
        removed += FileCopy::RemoveStaleTemporaries(logs.NativePath(), false);
    return removed;
}

} // namespace StaleTemporaries
