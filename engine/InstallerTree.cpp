// Counting, copying and deleting folder trees. Each walk reads the folder's
// Count before every item and takes items by index: the platform keeps the
// listing per folder, so this stays linear however large the folder is.
#include "Installer.h"
#include "Application.h"
#include "Controls.h"
#include "CopyObserver.h"
#include "EngineFolders.h"


int Installer::CountFiles(const FolderItem& folder, bool recursive)
{
    if (!EngineFolders::IsPresent(folder))
        return 0;
    if (!recursive)
        return folder.Count();
    int files = 0;
    for (int i = 1; i <= folder.Count(); ++i) {
        const FolderItem item = folder.Item(i);
        files += item.Directory() ? CountFiles(item, true) : 1;
    }
    return files;
}

// Stops at the first file or folder that cannot be made in the destination:
// an install that went on would report success with content missing.
bool Installer::CopyFiles(const FolderItem& source, const FolderItem& destination, ProgressBar& bar, int level)
{
    (void)level;   // 1 from callers, 2 inside the tree; nothing depends on it
    if (!EngineFolders::IsPresent(source))
        return Fail(EngineFolders::MissingSourceMessage(source));
    if (!EngineFolders::IsFolder(destination))
        return Fail(EngineFolders::MissingFolderMessage(destination), source.NativePath());
    for (int i = 1; i <= source.Count(); ++i) {
        const FolderItem item = source.Item(i);
        if (item.Directory()) {
            const FolderItem inner = destination.Child(item.Name());
            const bool existed = inner.Exists();
            if (!EngineFolders::MakeFolder(inner)) {
                CopyEvents::Failed(inner.NativePath(), EngineFolders::MissingFolderMessage(inner));
                return false;
            }
            if (!existed)
                CopyEvents::FolderCreated(inner.NativePath());
            if (!CopyFiles(item, inner, bar, 2))
                return false;
        } else {
            bar.SetValue(bar.Value() + 1);
            Application::DoEvents(-1);
            const FolderItem target = destination.Child(item.Name());
            FileResult copied = CopyEvents::BeforeWrite(target.NativePath(), target.Exists());
            if (copied)
                copied = item.CopyFileTo(destination);
            if (!copied) {
                CopyEvents::Failed(target.NativePath(), copied.message);
                return false;
            }
            CopyEvents::FileWritten(target.NativePath());
        }
    }
    return true;
}

// An item that cannot be deleted is passed over and the walk goes on with the
// next one, so the deletion always ends; the caller sees what is left.
void Installer::DeleteFiles(const FolderItem& folder, ProgressBar& bar)
{
    if (!EngineFolders::IsPresent(folder))
        return;
    int next = 1;   // items before this one could not be deleted
    while (next <= folder.Count()) {
        const FolderItem item = folder.Item(next);
        FileResult deleted;
        if (item.Directory() && !item.IsAlias()) {
            DeleteFiles(item, bar);   // deletes and reports the folder itself
            if (item.Exists())
                ++next;               // something in it stayed
            continue;
        } else if (item.Directory()) {
            // A link to a folder goes as a link: what it leads to is not ours.
            deleted = item.Delete();
        } else {
            bar.SetValue(bar.Value() - 1);
            Application::DoEvents(-1);
            deleted = item.Delete();
        }
        if (!deleted) {
            CopyEvents::DeleteFailed(item.NativePath(), deleted.message);
            ++next;
        } else {
            CopyEvents::Deleted(item.NativePath());
        }
    }
    const FileResult deleted = folder.Delete();
    if (!deleted) {
        CopyEvents::DeleteFailed(folder.NativePath(), deleted.message);
    } else {
        CopyEvents::Deleted(folder.NativePath());
    }
}

bool Installer::CopyContent(const FolderItem& source, const FolderItem& destination, ProgressBar& bar)
{
    FailureWatch watch(*this);
    bar.SetMaximum(CountFiles(source, true));
    return CopyFiles(source, destination, bar, 1);
}

bool Installer::CopyIfEmpty(const FolderItem& source, const FolderItem& destination, ProgressBar& bar)
{
    if (!EngineFolders::IsEmptyFolder(destination))
        return true;
    return CopyContent(source, destination, bar);
}
