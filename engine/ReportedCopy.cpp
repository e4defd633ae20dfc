/*
 * Copies one item into a folder recursively and reports each step to CopyEvents. A real folder
 * (not an alias) is created if absent, or merged into an existing folder, and its children are
 * then copied into it. Anything else goes through BeforeWrite and then CopyFileTo. Each failure
 * sends Failed where it arises and is returned upward unchanged.
 */
#include "ReportedCopy.h"
#include "CopyObserver.h"

namespace ReportedCopy {

FileResult Into(const FolderItem& item, const FolderItem& folder)
{
    const FolderItem target = folder.Child(item.Name());
    FileResult result;
    if (item.Directory() && !item.IsAlias()) {
        const bool existed = target.Exists();
        if (!existed) {
            CopyEvents::FolderMaking(target.NativePath());
            result = target.MakeFolder();
        }
        else if (!target.Directory())
            result = FileResult::failure(FileError::Own(FileAction::Copy, FileProblem::FileInPlace, item.NativePath(),
                                                        PathForm::Native, folder.NativePath()));
        if (!result) {
            CopyEvents::Failed(target.NativePath(), result.error);
            return result;
        }
        if (!existed)
            CopyEvents::FolderCreated(target.NativePath());
        // Children are indexed from 1 to Count(); a failed child ends the loop, and its Failed
        // event has already been sent.
        for (int i = 1; i <= item.Count(); ++i) {
            result = Into(item.Item(i), target);
            if (!result)
                return result;
        }
        return result;
    }
    result = CopyEvents::BeforeWrite(target.NativePath(), target.Exists());
    if (result)
        result = item.CopyFileTo(folder);
    if (!result) {
        CopyEvents::Failed(target.NativePath(), result.error);
        return result;
    }
    CopyEvents::FileWritten(target.NativePath());
    return result;
}

} // namespace ReportedCopy
