/*
 * Both paths are built by name from the Preferences folder, without touching the disk.
 */
#include "InstallLog.h"
#include "EngineFolders.h"
#include "Folders.h"

namespace InstallLog {

FolderItem Folder()
{
    return EngineFolders::FolderChain(PreferencesFolder(), {kFolderName});
}

FolderItem File()
{
    return EngineFolders::FolderChain(Folder(), {kFileName});
}

} // namespace InstallLog
