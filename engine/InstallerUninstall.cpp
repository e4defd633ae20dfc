// Removing the Keynote content: themes, backgrounds and Keynote templates.
//
// An uninstall deletes what the receipt of the installation lists, each file
// only while it still stands at its recorded place unchanged (same size and
// time, or the same link target), then the folders the installation created,
// when they are empty. Everything else stays: files the user put in those
// folders, files changed since, whatever a link leads to.
//
// Every deletion is made through folders opened one name at a time from the
// system volume (or, for a backgrounds folder of the user's choice, from the
// folder holding it), never passing a link: a content folder, or a folder
// inside it, that has become a link or a file is not entered, nothing beyond
// it is touched, and the run says so. Whatever the receipt and the log name,
// nothing outside the content folders and the folders the installer makes
// above them can be reached.
//
// The install log and the receipts can be edited by anybody who can write
// the home: a receipt is refused whole when anything in it is wrong (see
// ContentReceipts.h), a log naming a folder that is not the receipt's, or
// without a receipt not one this installer installs to, loses nothing, and
// the run says why. A log older than receipts has the CD's own listing of
// that content stand in for the receipt.
//
// The result is true when nothing the installer wrote is left at the recorded
// place (also when that place is gone already), so a second uninstall after a
// partial one finishes the work; false when something of the installer's
// could not be deleted or reached, or a record was refused. What stayed and
// why goes to uninstallNotes.
#include "Installer.h"
#include "EngineFolders.h"
#include "FileSupport.h"
#include "Folders.h"
#include "Global.h"
#include "OpenFolder.h"
#include "ContentReceipts.h"
#include "FileFaults.h"
#include "Warnings.h"
#include "WorkerPool.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <deque>

namespace fs = std::filesystem;

namespace {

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
// (whatever its time); links are not entered. Each folder is listed once.
void ListCd(const OpenFolder& folder, const RelativePath& at, ContentReceipt& receipt)
{
    const auto entries = folder.Entries();
    if (!entries)
        return;
    for (const FolderListing::Entry& entry : *entries) {
        if (!RelativePath::IsName(entry.name))
            continue;
        const FileStamp stamp = FileStamp::At(folder, entry.name);
        if (stamp.kind == FileStamp::Kind::Folder) {
            const RelativePath path = at.Child(entry.name);
            receipt.created.push_back(path);
            ListCd(folder.ChildBeneath(entry.name), path, receipt);
        } else if (stamp.kind == FileStamp::Kind::File || stamp.kind == FileStamp::Kind::Link) {
            receipt.Add(at, entry.name, stamp);
        }
    }
}

// Folders the installation created inside the content folder, innermost
// first; the folder itself is left out.
std::vector<RelativePath> InnermostFirst(const std::vector<RelativePath>& created)
{
    std::vector<RelativePath> inside;
    for (const RelativePath& path : created)
        if (!path.IsRoot())
            inside.push_back(path);
    std::stable_sort(inside.begin(), inside.end(), [](const RelativePath& a, const RelativePath& b) {
        return a.Names().size() > b.Names().size();
    });
    inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
    return inside;
}

// Why a folder on the way could not be entered.
QString NotEntered(const OpenFolder& folder)
{
    const QString where = FileSupport::Quoted(folder.Path());
    if (folder.Error() == ENOTDIR)
        return QStringLiteral("%1 is not a folder (a link or a file stands in its place), so nothing in it was touched")
            .arg(where);
    return QStringLiteral("%1 cannot be opened: %2").arg(where, FileSupport::Reason(folder.Error()));
}

// Items below folder but folders, links not entered.
int CountItems(const OpenFolder& folder)
{
    const auto entries = folder.Entries();
    int count = 0;
    for (const FolderListing::Entry& entry : entries ? *entries : std::vector<FolderListing::Entry>()) {
        const FolderListing::Kind kind =
            entry.kind == FolderListing::Kind::Unknown ? folder.KindOf(entry.name) : entry.kind;
        count += kind == FolderListing::Kind::Folder ? CountItems(folder.ChildBeneath(entry.name)) : 1;
    }
    return count;
}

// Deletes the empty folder at path below base, reached without passing a
// link; true when it went.
bool RemoveEmptyFolder(const OpenFolder& base, const RelativePath& path)
{
    const OpenFolder holder = base.Reach(path.Parent());
    if (!holder.IsOpen() || holder.KindOf(path.Name()) != FolderListing::Kind::Folder
        || !holder.Remove(path.Name(), true))
        return false;
    CopyEvents::Deleted(holder.PathOf(path.Name()));
    return true;
}

struct Removal {
    bool complete = true;
    QStringList notes;
    bool receiptDone = false;            // nothing of the receipt's is left: it may go
    QString receiptFolder;
    std::filesystem::path deletedIn;     // the content folder, when anything was deleted
};

// One file of a receipt, as the removal hands it to the workers: Run looks
// whether the file there is still the one the installer wrote and deletes
// it if so; the removal reports what it found, in the receipt's order.
struct RemoveJob {
    enum class Found { Missing, NotOurs, Deleted, NotDeleted };

    const OpenFolder* folder = nullptr;
    const ContentReceipt* receipt = nullptr;
    const ContentReceipt::Entry* entry = nullptr;
    Found found = Found::Missing;
    FileResult deleted;
    bool done = false;   // guarded by the pool

    void Run()
    {
        const std::string name(receipt->NameOf(*entry));
        const FileStamp now = FileStamp::At(*folder, name);
        if (now.kind == FileStamp::Kind::Missing)
            return;
        const FolderItem source = receipt->SourceOf(*entry);
        const bool same = source.IsNil() || now.kind != FileStamp::Kind::File ? now.Matches(receipt->StampOf(*entry))
                                                                              : FileStamp::SameBytes(*folder, name, source);
        if (!same) {
            found = Found::NotOurs;   // not the file the installer wrote: it stays
            return;
        }
        deleted = folder->Remove(name, false);
        found = deleted ? Found::Deleted : Found::NotDeleted;
    }
};

class ContentRemoval {
public:
    ContentRemoval(Content content, ContentReceipt& receipt, const ContentPlace& place)
        : m_content(content), m_receipt(receipt), m_place(place)
    {
    }

    Removal Run(PassProgress& bar, bool countDown, bool fromFile);

private:
    void Note(const QString& text)
    {
        Warn(text);
        m_removal.notes << text;
    }
    // The folder an entry is in, opened from the content folder; the last
    // one is kept, since a receipt lists a folder's files together.
    const OpenFolder& ParentOf(const RelativePath& parent);
    // The files of one folder, in batches, on two workers (a deletion
    // mostly waits for the disk, which takes two as fast as one); each
    // reported in order with its step of the bar once its batch is through.
    // While a fault hook (the tests') is installed they go one by one here.
    void RemoveFiles(std::deque<RemoveJob>& jobs, PassProgress& bar);
    void Report(const RemoveJob& job);
    void RemoveFolders(const OpenFolder& base);

    Content m_content;
    ContentReceipt& m_receipt;
    ContentPlace m_place;
    Removal m_removal;
    OpenFolder m_folder;   // the content folder
    std::optional<RelativePath> m_reached;
    OpenFolder m_parent;
    std::vector<ContentReceipt::Entry> m_left;   // the installer's, still there
    int m_undeleted = 0;                         // of those, deletions that failed
    FileError m_failure;                         // the last of them
    WorkerPool<RemoveJob> m_pool{2};
};

const OpenFolder& ContentRemoval::ParentOf(const RelativePath& parent)
{
    if (m_reached == parent)
        return m_parent;
    m_reached = parent;
    m_parent = m_folder.Reach(parent);
    if (!m_parent.IsOpen() && m_parent.Error() != ENOENT) {
        Note(QStringLiteral("Nothing deleted beyond %1").arg(NotEntered(m_parent)));
        m_removal.complete = false;
    }
    return m_parent;
}

void ContentRemoval::RemoveFiles(std::deque<RemoveJob>& jobs, PassProgress& bar)
{
    m_pool.RunInOrder(jobs, FileFaultHookInstalled(), [&bar] { bar.SetValue(bar.Value() - 1); },
                      [this](const RemoveJob& job) { Report(job); });
    jobs.clear();
}

void ContentRemoval::Report(const RemoveJob& job)
{
    const fs::path item = job.folder->PathOf(std::string(m_receipt.NameOf(*job.entry)));
    if (job.found == RemoveJob::Found::Deleted) {
        CopyEvents::Deleted(item);
    } else if (job.found == RemoveJob::Found::NotDeleted) {
        CopyEvents::DeleteFailed(item, job.deleted.error);
        m_left.push_back(*job.entry);
        ++m_undeleted;
        m_failure = job.deleted.error;
    }
}

// The folders the installation made, innermost first: inside the content
// folder, the folder itself, then those above it that the installer makes.
void ContentRemoval::RemoveFolders(const OpenFolder& base)
{
    for (const RelativePath& path : InnermostFirst(m_receipt.created))
        RemoveEmptyFolder(m_folder, path);
    const bool madeFolder = std::any_of(m_receipt.created.begin(), m_receipt.created.end(),
                                        [](const RelativePath& path) { return path.IsRoot(); });
    if (!madeFolder)
        return;
    RelativePath path = m_place.path;
    const int above = std::min(m_receipt.createdAbove, m_place.above);
    for (int step = 0; step <= above && !path.IsRoot(); ++step, path = path.Parent())
        if (!RemoveEmptyFolder(base, path))
            return;
}

Removal ContentRemoval::Run(PassProgress& bar, bool countDown, bool fromFile)
{
    const FolderItem folder = m_receipt.Folder();
    const OpenFolder base = OpenFolder::Open(m_place.base.NativePath());
    m_folder = base.Reach(m_place.path);
    if (!m_folder.IsOpen()) {
        if (m_folder.Error() == ENOENT) {
            m_removal.receiptDone = fromFile;
            return m_removal;   // gone already: nothing of ours is left
        }
        Note(QStringLiteral("Nothing deleted for the %1: %2").arg(ContentName(m_content), NotEntered(m_folder)));
        m_removal.complete = false;
        return m_removal;
    }
    if (const QString why = EngineFolders::Untouchable(folder); !why.isEmpty()) {
        Note(QStringLiteral("Nothing deleted in %1: %2").arg(folder.AbsolutePath(), why));
        m_removal.complete = false;
        return m_removal;
    }

    const int count = int(m_receipt.entries.size());
    bar.SetMaximum(count);
    if (countDown)
        bar.SetValue(count);
    constexpr size_t kBatch = 64;
    std::deque<RemoveJob> jobs;
    for (const ContentReceipt::Entry& entry : m_receipt.entries) {
        // A batch holds one folder's files: the next folder is opened
        // only once the last one's are through.
        const RelativePath& folder = m_receipt.FolderOf(entry);
        if (jobs.size() == kBatch || (!jobs.empty() && m_reached != folder))
            RemoveFiles(jobs, bar);
        const OpenFolder& parent = ParentOf(folder);
        if (parent.IsOpen()) {
            RemoveJob& job = jobs.emplace_back();
            job.folder = &parent;
            job.receipt = &m_receipt;
            job.entry = &entry;
            continue;
        }
        bar.SetValue(bar.Value() - 1);
        if (parent.Error() != ENOENT)
            m_left.push_back(entry);   // beyond a link: it may still stand there
    }
    RemoveFiles(jobs, bar);
    RemoveFolders(base);
    m_removal.deletedIn = folder.NativePath();

    // Whatever is left in the folder but the installer's own undeleted files
    // stays because the installer did not write it, or it changed since.
    const OpenFolder stillThere = base.Reach(m_place.path);
    const int kept = (stillThere.IsOpen() ? CountItems(stillThere) : 0) - m_undeleted;
    if (kept > 0)
        Note(kept == 1 ? QStringLiteral("Kept 1 file in %1: the installer did not write it, or it changed since")
                             .arg(folder.AbsolutePath())
                       : QStringLiteral("Kept %1 files in %2: the installer did not write them, or they changed since")
                             .arg(kept)
                             .arg(folder.AbsolutePath()));
    if (m_undeleted > 0) {
        Note(QStringLiteral("%1 of the installer's %2 could not be deleted from %3 (%4); they stay recorded "
                            "for the next uninstall")
                 .arg(m_undeleted)
                 .arg(ContentName(m_content), folder.AbsolutePath(), m_failure.Text()));
        m_removal.complete = false;
    }
    if (m_left.empty()) {
        m_removal.receiptDone = fromFile;
        return m_removal;
    }
    m_receipt.entries = std::move(m_left);
    if (const FileResult saved = m_receipt.Save(m_content); !saved) {
        Note(saved.error.Text());
        m_removal.complete = false;
    }
    return m_removal;
}

Removal Remove(Content content, const FolderItem& logged, PassProgress& bar, bool countDown)
{
    Removal removal;
    const QString what = ContentName(content);
    auto refuse = [&removal](const QString& text) {
        Warn(text);
        removal.notes << text;
        removal.complete = false;
        return removal;
    };

    FileResult refused;
    std::optional<ContentReceipt> receipt = ContentReceipt::Load(content, refused);
    const bool fromFile = receipt.has_value();
    if (!refused)
        return refuse(QStringLiteral("Nothing deleted for the %1: %2").arg(what, refused.error.Text()));
    // Other volumes' receipts stay, and the run says so. Without one of this
    // volume, the installation the log tells of was made on another volume:
    // the CD's listing does not stand in for its receipt here.
    const QStringList others = ContentReceipt::OthersKept(content);
    for (const QString& kept : others) {
        Warn(kept);
        removal.notes << kept;
    }
    if (!receipt && !others.isEmpty())
        return refuse(QStringLiteral("Nothing deleted for the %1 on this volume: the installer has no receipt of "
                                     "them here")
                          .arg(what));
    if (receipt) {
        if (!logged.IsNil() && !EngineFolders::SamePlace(logged, receipt->Folder())) {
            const QString text = QStringLiteral("The install log names %1 for the %2, but the installer put them in "
                                                "%3: nothing deleted in %1")
                                     .arg(logged.AbsolutePath(), what, receipt->folder);
            Warn(text);
            removal.notes << text;
        }
    } else {
        if (logged.IsNil() || !logged.Exists())
            return removal;   // nothing there, nothing of ours left
        if (!ContentPlace::Of(content, logged))
            return refuse(QStringLiteral("Nothing deleted in %1: the installer never puts its %2 there")
                              .arg(logged.AbsolutePath(), what));
        const FolderItem cd = CdFolder(content);
        if (!EngineFolders::IsPresent(cd))
            return refuse(QStringLiteral("Nothing deleted in %1: without the installation CD the installer cannot "
                                         "tell its %2 from other files there")
                              .arg(logged.AbsolutePath(), what));
        receipt.emplace();
        receipt->folder = logged.AbsolutePath();
        receipt->created.push_back(RelativePath());
        receipt->source = cd.NativePath();
        ListCd(OpenFolder::Open(cd.NativePath()), RelativePath(), *receipt);
    }
    const std::optional<ContentPlace> place = ContentPlace::Of(content, receipt->Folder());
    if (!place)   // a receipt's folder was checked when it was read
        return refuse(QStringLiteral("Nothing deleted in %1: the installer never puts its %2 there")
                          .arg(receipt->folder, what));
    Removal done = ContentRemoval(content, *receipt, *place).Run(bar, countDown, fromFile);
    done.receiptFolder = receipt->folder;
    done.complete = done.complete && removal.complete;
    done.notes = removal.notes + done.notes;
    return done;
}

bool HasReceipt(Content content)
{
    return ContentReceipt::AnyThere(content);
}

} // namespace

bool Installer::RemoveContent(Content content, const FolderItem& logged, PassProgress& bar, bool countDown)
{
    const Removal removal = Remove(content, logged, bar, countDown);
    uninstallNotes << removal.notes;
    if (removal.receiptDone)
        m_receiptsDone.contents.emplace_back(content, removal.receiptFolder);
    if (!removal.deletedIn.empty())
        m_receiptsDone.deletedIn.push_back(removal.deletedIn);
    return removal.complete;
}

bool Installer::UninstallThemes(PassProgress& bar)
{
    if (Global::themeInstalledFolder.IsNil() && !HasReceipt(Content::Themes))
        return false;
    return RemoveContent(Content::Themes, Global::themeInstalledFolder, bar, true);
}

bool Installer::UninstallBackgrounds(PassProgress& bar)
{
    if (Global::bgInstalledFolder.IsNil() && !HasReceipt(Content::Backgrounds))
        return false;
    return RemoveContent(Content::Backgrounds, Global::bgInstalledFolder, bar, true);
}

// The bar counts down from where the caller left it.
bool Installer::uninstallKeynoteTemplates(PassProgress& bar)
{
    if (Global::osVolume.IsNil())
        return false;
    return RemoveContent(Content::KeynoteTemplates, ContentPlace::DefaultFolder(Content::KeynoteTemplates), bar, false);
}
