// Removing the Keynote content: themes, backgrounds and Keynote templates.
//
// An uninstall deletes what the receipt of the installation lists, each file
// only while it still stands at its recorded place unchanged (no link along
// the way, same size and time, or the same link target), then the folders the
// installation created, when they are empty. Everything else stays: files the
// user put in those folders, files changed since, whatever a link leads to.
//
// The install log names the folders, and anybody can edit it: a folder that
// is not the receipt's, or without a receipt not one this installer installs
// to, loses nothing, and the run says why. A log older than receipts has the
// CD's own listing of that content stand in for the receipt.
//
// The result is true when nothing the installer wrote is left at the recorded
// place (also when that place is gone already), so a second uninstall after a
// partial one finishes the work; false when something of the installer's
// could not be deleted, or the log names a place the installer does not
// install to (it is not removed, and the run says so). What stayed and why
// goes to uninstallNotes.
#include "Installer.h"
#include "Controls.h"
#include "EngineFolders.h"
#include "Folders.h"
#include "Global.h"
#include "InstallReceipts.h"
#include "PassPump.h"
#include "Warnings.h"

#include <QtGlobal>
#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Where the installer puts each kind of content by itself; an alternate
// backgrounds folder is always called BrenwickBackgrounds.
FolderItem DefaultFolder(Content content)
{
    switch (content) {
    case Content::Themes:
        return EngineFolders::FolderChain(SpecialFolder::Library(), {"Application Support", "Keynote", "Themes", "Lumora"});
    case Content::Backgrounds:
        return EngineFolders::FolderChain(Global::osVolume, {"Applications", "Lumora", "Backgrounds"});
    case Content::KeynoteTemplates:
        return EngineFolders::FolderChain(Global::osVolume, {"Applications", "Lumora", "KeynoteTemplates"});
    }
    return {};
}

bool InstallsInto(Content content, const FolderItem& folder)
{
    if (EngineFolders::SamePlace(folder, DefaultFolder(content)))
        return true;
    return content == Content::Backgrounds && folder.Name() == QLatin1String("BrenwickBackgrounds");
}

FolderItem CdFolder(Content content)
{
    switch (content) {
    case Content::Themes: return Global::cdThemeFolder;
    case Content::Backgrounds: return Global::cdBgFolder;
    case Content::KeynoteTemplates: return Global::cdKeynoteTemplates;
    }
    return {};
}

// The CD's listing of the content as a receipt: what an install from this CD
// wrote. An installed file counts as the CD's while it holds the same bytes
// (whatever its time); links are not entered.
void ListCd(const FolderItem& folder, const QString& prefix, InstallReceipt& receipt)
{
    for (int i = 1; i <= folder.Count(); ++i) {
        const FolderItem item = folder.Item(i);
        const QString path = prefix + QString::fromStdString(item.NativePath().filename().string());
        const FileStamp stamp = FileStamp::Of(item);
        if (stamp.kind == FileStamp::Kind::Folder) {
            receipt.created << path;
            ListCd(item, path + QLatin1Char('/'), receipt);
        } else if (stamp.kind == FileStamp::Kind::File || stamp.kind == FileStamp::Kind::Link) {
            receipt.entries << InstallReceipt::Entry{path, stamp, item};
        }
    }
}

// Whether item's folder is, links resolved, the place the receipt puts it:
// a link swapped in for a folder of ours leads elsewhere.
bool AtRecordedPlace(const FolderItem& item, const fs::path& realFolder, const QString& path)
{
    const FolderItem parent = item.Parent().RealItem();
    if (parent.IsNil())
        return false;
    fs::path target = (realFolder / path.toStdString()).lexically_normal();
    if (!target.has_filename())   // "." leaves a trailing separator
        target = target.parent_path();
    return parent.NativePath().lexically_normal() == target.parent_path();
}

// Folders the installation created, innermost first, the folder's own ones
// before the folder itself and the folders above it.
QStringList InnermostFirst(QStringList created)
{
    auto depth = [](const QString& path) {
        if (path == QLatin1String("."))
            return 0;
        const int names = int(path.count(QLatin1Char('/'))) + 1;
        return path.startsWith(QLatin1String("..")) ? -names : names;
    };
    std::stable_sort(created.begin(), created.end(), [&](const QString& a, const QString& b) { return depth(a) > depth(b); });
    created.removeDuplicates();
    return created;
}

struct Removal {
    bool complete = true;
    QStringList notes;
};

Removal Remove(Installer& installer, Content content, const FolderItem& logged, ProgressBar& bar, bool countDown)
{
    Removal removal;
    const QString what = ContentName(content);
    auto note = [&removal](const QString& text) {
        Warn(text);
        removal.notes << text;
    };

    std::optional<InstallReceipt> receipt = InstallReceipt::Load(content);
    if (receipt) {
        if (!logged.IsNil() && !EngineFolders::SamePlace(logged, receipt->Folder()))
            note(QStringLiteral("The install log names %1 for the %2, but the installer put them in %3: nothing "
                                "deleted in %1")
                     .arg(logged.AbsolutePath(), what, receipt->folder));
    } else {
        if (logged.IsNil() || !logged.Exists())
            return removal;   // nothing there, nothing of ours left
        if (!InstallsInto(content, logged)) {
            note(QStringLiteral("Nothing deleted in %1: the installer never puts its %2 there")
                     .arg(logged.AbsolutePath(), what));
            removal.complete = false;
            return removal;
        }
        const FolderItem cd = CdFolder(content);
        if (!EngineFolders::IsPresent(cd)) {
            note(QStringLiteral("Nothing deleted in %1: without the installation CD the installer cannot tell "
                                "its %2 from other files there")
                     .arg(logged.AbsolutePath(), what));
            removal.complete = false;
            return removal;
        }
        receipt.emplace();
        receipt->folder = logged.AbsolutePath();
        receipt->created << QStringLiteral(".");
        ListCd(cd, QString(), *receipt);
    }

    const FolderItem folder = receipt->Folder();
    if (folder.IsNil() || !folder.Exists()) {
        if (receipt)
            InstallReceipt::Remove(content);
        return removal;   // gone already: nothing of ours is left
    }
    if (const QString why = EngineFolders::Untouchable(folder); !why.isEmpty()) {
        note(QStringLiteral("Nothing deleted in %1: %2").arg(folder.AbsolutePath(), why));
        removal.complete = false;
        return removal;
    }
    const fs::path realFolder = folder.RealItem().NativePath();

    const int count = int(receipt->entries.size());
    bar.SetMaximum(count);
    if (countDown)
        bar.SetValue(count);
    QList<InstallReceipt::Entry> left;
    QString failure;
    PassPump pump;
    for (const InstallReceipt::Entry& entry : receipt->entries) {
        bar.SetValue(bar.Value() - 1);
        pump.Due();
        const FolderItem item = receipt->At(entry.path);
        const FileStamp now = FileStamp::Of(item);
        if (now.kind == FileStamp::Kind::Missing)
            continue;
        const bool same = entry.source.IsNil() || now.kind != FileStamp::Kind::File
            ? now.Matches(entry.stamp)
            : FileStamp::SameBytes(item, entry.source);
        if (!same || !AtRecordedPlace(item, realFolder, entry.path))
            continue;   // not the file the installer wrote: it stays
        const FileResult deleted = item.Delete();
        if (deleted) {
            CopyEvents::Deleted(item.NativePath());
        } else {
            CopyEvents::DeleteFailed(item.NativePath(), deleted.message);
            left << entry;
            failure = deleted.message;
        }
    }

    pump.Now();
    for (const QString& path : InnermostFirst(receipt->created)) {
        const FolderItem created = receipt->At(path);
        if (FileStamp::Of(created).kind != FileStamp::Kind::Folder || created.Count() != 0)
            continue;
        if (path.startsWith(QLatin1String("..")) ? !EngineFolders::Untouchable(created).isEmpty()
                                                 : !AtRecordedPlace(created, realFolder, path))
            continue;
        if (created.Delete())
            CopyEvents::Deleted(created.NativePath());
    }

    // Whatever is left in the folder but the installer's own undeleted files
    // stays because the installer did not write it, or it changed since.
    const int kept = installer.CountFiles(folder, true) - int(left.size());
    if (kept > 0)
        note(kept == 1 ? QStringLiteral("Kept 1 file in %1: the installer did not write it, or it changed since")
                             .arg(folder.AbsolutePath())
                       : QStringLiteral("Kept %1 files in %2: the installer did not write them, or they changed since")
                             .arg(kept)
                             .arg(folder.AbsolutePath()));
    if (!left.isEmpty()) {
        note(QStringLiteral("%1 of the installer's %2 could not be deleted from %3 (%4); they stay recorded "
                            "for the next uninstall")
                 .arg(left.size())
                 .arg(what, folder.AbsolutePath(), failure));
        receipt->entries = left;
        receipt->Save(content);
        removal.complete = false;
    } else {
        InstallReceipt::Remove(content);
    }
    return removal;
}

bool HasReceipt(Content content)
{
    const FolderItem file = InstallReceipt::File(content);
    return !file.IsNil() && file.Exists();
}

} // namespace

bool Installer::RemoveContent(Content content, const FolderItem& logged, ProgressBar& bar, bool countDown)
{
    const Removal removal = Remove(*this, content, logged, bar, countDown);
    uninstallNotes << removal.notes;
    return removal.complete;
}

bool Installer::UninstallThemes(ProgressBar& bar)
{
    if (Global::themeInstalledFolder.IsNil() && !HasReceipt(Content::Themes))
        return false;
    return RemoveContent(Content::Themes, Global::themeInstalledFolder, bar, true);
}

bool Installer::UninstallBackgrounds(ProgressBar& bar)
{
    if (Global::bgInstalledFolder.IsNil() && !HasReceipt(Content::Backgrounds))
        return false;
    return RemoveContent(Content::Backgrounds, Global::bgInstalledFolder, bar, true);
}

// The bar counts down from where the caller left it.
bool Installer::uninstallKeynoteTemplates(ProgressBar& bar)
{
    if (Global::osVolume.IsNil())
        return false;
    return RemoveContent(Content::KeynoteTemplates, DefaultFolder(Content::KeynoteTemplates), bar, false);
}
