#pragma once
// Where the Mac folders are on this machine. Read from the environment at
// every call, so a test can point them at temporary folders:
// - LUMORA_VOLUME: the folder standing for the system volume (default "/").
//   Its name is the volume's name in colon paths ("Macintosh HD" for "/",
//   or the root volume's own name on macOS).
// - HOME: the user's home; its Library/Preferences is the Preferences folder.
// - LUMORA_MEDIA: the folder holding the CD's "Lumora" folder (the installer
//   folder); default the folder of the running program (on macOS the folder
//   holding the application bundle).
#include "FolderItem.h"
#include <QString>

namespace SpecialFolder {
FolderItem Library();            // the system volume's Library folder; its Parent is the volume
}

// The user's home ($HOME); nil when HOME is unset, empty or not a folder:
// the install log is never written anywhere else instead.
FolderItem HomeFolder();
// Why there is no home folder, in a few words ("HOME is not set"); empty
// when HomeFolder() is usable.
QString HomeFolderProblem();
// When root writes in a user's home, what it makes there belongs to the
// home's owner: a run as root with a user's HOME must not leave records that
// the user's next run cannot replace. The item is given by its descriptor
// (at path, which says where it lies) or, not followed if a link, by its
// path. Nothing happens for any other user, outside the home, or in a home
// root owns.
void GiveToHomeOwner(int fd, const std::filesystem::path& path);
void GiveToHomeOwner(const std::filesystem::path& path);
// ~/Library/Preferences, which may not exist: only a writer makes it (a run
// that writes nothing leaves the home as it was); nil without a home.
FolderItem PreferencesFolder();
// The item at a colon path; nil when the path names no place on this machine.
// An empty path gives the installer folder.
FolderItem GetFolderItem(const QString& path, int mode = 0);
