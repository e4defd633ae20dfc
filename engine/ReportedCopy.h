#pragma once
// Copying one item (a file, or a folder with all its content) into a folder,
// for the copies that move no progress bar: the PowerPoint add-in into
// Office's start-up folder, the web updater. It is the content steps' own
// walk (InstallerTree.cpp), so it tells the copy observers every folder it
// makes, every file before and after it is written, and the failure that
// ends it, and the journal, the receipts and the run record see these files
// too. A file replaces a file of that name unless that one is the same
// (size and modification time); a folder is merged into a folder of that
// name; a link is copied as a link. The first failure ends the copy and is
// returned.
#include "FolderItem.h"

namespace ReportedCopy {

FileResult Into(const FolderItem& item, const FolderItem& folder);
// Each item of source into folder, in the order of one listing of source
// (read once: a folder of thousands of items is not listed again per item).
FileResult EachInto(const FolderItem& source, const FolderItem& folder);

} // namespace ReportedCopy
