#pragma once
// Folder helpers the Installer operations and the wizard share: the one
// place where a chain of folder names is walked or made.
#include "FolderItem.h"
#include "OpenFolder.h"
#include <QStringList>
#include <optional>

namespace EngineFolders {

// The item reached from base through each name in turn, without touching the
// disk. Nil only when base is nil.
FolderItem FolderChain(const FolderItem& base, const QStringList& names);

// As FolderChain, creating every level that does not exist before taking the
// next. Nil only when base is nil. The result may still be missing when a
// level could not be created: made, when given, then names the first such
// level and why (the levels below it were not tried), so a
// caller that must explain the failure has the cause and not only its
// effect. Each level it makes is reported to the copy's listeners as a
// folder created, so the pass knows what it added.
FolderItem CreateFolderChain(const FolderItem& base, const QStringList& names, FileResult* made = nullptr);

// Creates the folder when it is not there (its parent must exist); the
// failure names the folder and why. A folder made is told to
// the observers of the pass (CopyEvents::FolderCreated).
FileResult MakeFolder(const FolderItem& folder);

// Where folder lies below the system volume; nullopt when it does not (or
// either is not known).
std::optional<RelativePath> BelowVolume(const FolderItem& folder);

// The folder open for a copy into it. Below the system volume it is
// reached from the volume one name at a time, never through a link, so a
// destination swapped for a link to elsewhere is not entered (Error() then
// says ENOTDIR); elsewhere (the Office folder the person chose) as named.
OpenFolder OpenDestination(const FolderItem& folder);

// For a folder that should be there and is not: the failure naming it and
// what stands in the way (no folder known, no folder above it, a file in its
// place, or a folder missing that could not be made), in the colon form.
FileError MissingFolder(const FolderItem& folder);
// For content to copy that is not there: the failure naming it.
FileError MissingSource(const FolderItem& item);

// The item of that name in the CD's "Lumora" folder, or nil when the content
// folder or the item is missing. The installer folder is resolved anew for
// each lookup, so a CD changed between calls is seen as it is now.
FolderItem CdContent(const QString& name);

// Set, and there (a file or a folder).
bool IsPresent(const FolderItem& item);

// Set and an existing folder.
bool IsFolder(const FolderItem& item);

// A folder holding no item at all, file or folder.
bool IsEmptyFolder(const FolderItem& folder);

// Why an uninstall must delete nothing in this folder, or empty when it may
// go ahead: the folder is a volume, is or holds the home folder, the system
// volume or the installer folder, lies on the installer's own media, or its
// real location (links and ".." resolved) cannot be found.
QString Untouchable(const FolderItem& folder);

// The same place once links and ".." are resolved on both sides.
bool SamePlace(const FolderItem& a, const FolderItem& b);

}
