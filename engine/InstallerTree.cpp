// Counting, copying and deleting folder trees. Each walk reads the folder's
// Count before every item and takes items by index: the platform keeps the
// listing per folder, so this stays linear however large the folder is.
//
// No walk enters a link: a link on the CD is counted as one item and copied
// as a link, so a link to a folder elsewhere brings nothing of it along, and
// a loop of links can neither multiply the content nor keep a walk going.
#include "Installer.h"
#include "Application.h"
#include "Controls.h"
#include "CopyObserver.h"
#include "EngineFolders.h"

#include <QtGlobal>

namespace {

// A folder that is not a link. Directory() answers for files from the
// listing; only a folder costs the look at the link.
bool IsRealFolder(const FolderItem& item)
{
    return item.Directory() && !item.IsAlias();
}

// Whether inner is outer itself or lies inside it, links resolved.
bool IsWithin(const FolderItem& inner, const FolderItem& outer)
{
    const FolderItem in = inner.RealItem(), out = outer.RealItem();
    if (in.IsNil() || out.IsNil())
        return false;
    const std::filesystem::path relative = in.NativePath().lexically_relative(out.NativePath());
    return !relative.empty() && *relative.begin() != "..";
}

}

int Installer::CountFiles(const FolderItem& folder, bool recursive)
{
    if (!EngineFolders::IsPresent(folder))
        return 0;
    if (!recursive)
        return folder.Count();
    int files = 0;
    for (int i = 1; i <= folder.Count(); ++i) {
        const FolderItem item = folder.Item(i);
        files += IsRealFolder(item) ? CountFiles(item, true) : 1;
    }
    return files;
}

// Stops at the first file or folder that cannot be made in the destination:
// an install that went on would report success with content missing.
bool Installer::CopyFiles(const FolderItem& source, const FolderItem& destination, ProgressBar& bar, int level)
{
    if (!EngineFolders::IsPresent(source))
        return false;
    if (destination.IsNil() || !destination.Directory()) {
        qWarning("Cannot copy %s: the destination %s is not a folder", qUtf8Printable(source.AbsolutePath()),
                 destination.IsNil() ? "(none)" : qUtf8Printable(destination.AbsolutePath()));
        return false;
    }
    // A folder copied into itself would find its own copies as it goes.
    // Inside the tree (level 2) no link is entered, so the check at the top
    // covers the whole walk.
    if (level == 1 && IsWithin(destination, source)) {
        qWarning("Cannot copy %s into %s: the destination lies inside the folder copied",
                 qUtf8Printable(source.AbsolutePath()), qUtf8Printable(destination.AbsolutePath()));
        return false;
    }
    for (int i = 1; i <= source.Count(); ++i) {
        const FolderItem item = source.Item(i);
        if (IsRealFolder(item)) {
            const FolderItem inner = destination.Child(item.Name());
            const bool existed = inner.Exists();
            if (!EngineFolders::MakeFolder(inner)) {
                CopyEvents::Failed(inner.NativePath(), QStringLiteral("Could not create the folder %1").arg(inner.AbsolutePath()));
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
                qWarning("%s", qUtf8Printable(copied.message));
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
            qWarning("%s", qUtf8Printable(deleted.message));
            ++next;
        } else {
            CopyEvents::Deleted(item.NativePath());
        }
    }
    const FileResult deleted = folder.Delete();
    if (!deleted) {
        CopyEvents::DeleteFailed(folder.NativePath(), deleted.message);
        qWarning("%s", qUtf8Printable(deleted.message));
    } else {
        CopyEvents::Deleted(folder.NativePath());
    }
}

bool Installer::CopyContent(const FolderItem& source, const FolderItem& destination, ProgressBar& bar)
{
    bar.SetMaximum(CountFiles(source, true));
    return CopyFiles(source, destination, bar, 1);
}
