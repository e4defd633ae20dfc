// Counting, copying and deleting folder trees. Each walk holds the folders it
// goes through open and reads each one's listing once, when it enters it: the
// listing belongs to the walk, which knows what it changes itself, so the walk
// is linear in the number of items and depends on no clock. Items are taken
// in the order of their names.
//
// No walk enters a link: a link on the CD is counted as one item and copied
// as a link, so a link to a folder elsewhere brings nothing of it along, and
// a loop of links can neither multiply the content nor keep a walk going.
//
// What a copy walks and a count counts is the source's manifest
// (ContentManifest), read once a pass: the walks list only their
// destinations.
#include "Installer.h"
#include "ContentManifest.h"
#include "CopyObserver.h"
#include "EngineFolders.h"
#include "FileCopy.h"
#include "FileFaults.h"
#include "FileStamp.h"
#include "Interruption.h"
#include "OpenFolder.h"
#include "ReportedCopy.h"
#include "WorkerPool.h"

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace fs = std::filesystem;
using FolderListing::Entry;
using FolderListing::Kind;

namespace {

// The kind of an item as the folder listed it, looked at only when the
// folder did not say.
Kind kindOf(const OpenFolder& folder, const Entry& entry)
{
    return entry.kind == Kind::Unknown ? folder.KindOf(entry.name) : entry.kind;
}

// Whether inner is outer itself or lies inside it, links resolved.
bool IsWithin(const FolderItem& inner, const FolderItem& outer)
{
    const FolderItem in = inner.RealItem(), out = outer.RealItem();
    if (in.IsNil() || out.IsNil())
        return false;
    const fs::path relative = in.NativePath().lexically_relative(out.NativePath());
    return !relative.empty() && *relative.begin() != "..";
}

FileError unreadable(const fs::path& folder, int error)
{
    return FileError(FileAction::ReadFolder, error, folder);
}

// A file of a copy, as the walk hands it to the pool. Run (on the worker or
// on the walk's thread) compares a file standing in the destination with the
// source and copies the data of one that is missing or differs, adding its
// bytes to the bar's as they are written. A held pass begins no file: Run
// waits first, and a stop asked meanwhile leaves the file unbegun.
struct CopyJob {
    const OpenFolder* from = nullptr;
    const OpenFolder* to = nullptr;
    std::string name;
    bool existing = false;        // an item of that name stands in to
    bool link = false;            // a link, copied when named
    bool file = false;            // a file, as the source listed it
    std::uint64_t size = 0;       // a file's, as the manifest read it
    std::int64_t modified = 0;
    PassProgress* bar = nullptr;
    bool stopped = false;         // Run: a stop came before the file was begun
    bool unchanged = false;       // Run: it matches the source, left as it is
    std::uint64_t counted = 0;    // Run: of its bytes, added to the bar's so far
    FileCopy::PreparedFile data;  // Run's copy, named once done
    fs::path target;              // where it goes, once told to the journal
    bool done = false;            // guarded by the pool

    void Run()
    {
        if (link)
            return;
        stopped = Interruption::BetweenItems();
        if (stopped)
            return;
        unchanged = existing && file && FileCopy::Compare(size, modified, name, *to) == FileCopy::Match::Same;
        if (unchanged)
            return;
        const std::uint64_t begun = bar->BeginFile(name);
        data = FileCopy::PreparedFile::Write(*from, name, *to, existing, [this](std::uint64_t copied) {
            bar->AddBytes(copied - counted);
            counted = copied;
        });
        bar->EndFile(begun);
    }
    // The bytes of the file not yet on the bar, once it is named: its size
    // as the manifest read it, less what the copy added on the way.
    std::uint64_t Rest() const { return size > counted ? size - counted : 0; }
};

// Copies what is missing or differs (size or modification time) and leaves
// every other item of the destination as it is. The files are compared and
// their data copied in a WorkerPool, two files in flight (its worker, and
// this thread while it waits); this thread walks, steps the bar and names
// the files in order once their data is in.
// Names go by group (a group commit): files are written where no one sees
// them and told to the journal (Naming) as they are done; once enough wait
// (NameFiles, kNameBytes, or the copy's end or first failure) their lines
// are written (LinesDue) and one sync puts the lines and the files' data on
// disk together; only then do they take their names, so that no name can
// reach the disk before its file's data and the line that lets a recovery
// undo it. A group's sync runs beside the copy of the next groups (the disk
// writes one back while the copy fills another); once it is done, this
// thread names the group's files a few at a time whenever the worker has
// files to copy, and copies beside it when it has not. Only when a group is
// complete while kGroupsWaiting still wait is the oldest named at once (its
// sync awaited), and all of them at the copy's end. Per
// file: the bar's step, then the file appears under its name: the bar
// reaches its end with the last file, after every other one is done, and the
// first failure ends the walk there (the files after it are discarded, those
// before it named).
class TreeCopy {
public:
    explicit TreeCopy(PassProgress& bar) : m_bar(bar) {}
    // What ended the copy; not Failed() while nothing has.
    const FileError& Failure() const { return m_failure; }
    // Copies the items of the source's manifest, source being that folder
    // held open.
    bool Copy(const OpenFolder& source, const ManifestItem& content, const OpenFolder& destination,
              bool destinationIsNew);
    // Names the files still waiting; the copy's last step.
    bool Finish() { return nameWaiting(); }

    // Written files waiting for their names, at most, in each group in
    // flight: each holds a descriptor, and each group costs one sync of the
    // file system.
    // (Read as each copy begins, from the process's limit of open files.)
    static size_t NameFiles();
    // Groups whose syncs run or are done while they wait for their names,
    // besides the one being filled: a complete group's sync begins without
    // waiting for the one before it to be named, which is named while the
    // worker copies.
    static constexpr size_t kGroupsWaiting = 2;

private:
    // Files handed to the workers at once: enough to keep them busy, few
    // enough that a failure throws little work away.
    static constexpr size_t kBatch = 64;
    // Files named at a time while the worker copies.
    static constexpr size_t kNameStep = 16;
    static constexpr std::uint64_t kNameBytes = std::uint64_t(64) << 20;

    // Written files told to the journal, waiting for their names, in order;
    // the folders they go to are held open until then (and outlive them).
    struct Group {
        std::vector<std::shared_ptr<const OpenFolder>> heldOpen;
        std::deque<CopyJob> jobs;
        std::vector<int> unsynced;   // their descriptors, for the sync
        std::vector<dev_t> devices;  // of the files in unsynced
        std::uint64_t bytes = 0;
        std::future<int> synced;     // the sync's error, 0 once on disk
        fs::path folder;             // where the group's first file goes
        size_t named = 0;            // of its jobs, once synced
    };

    bool copyFolder(const OpenFolder& source, const ManifestItem& folder, const OpenFolder& destination);
    bool copyFiles(std::deque<CopyJob>& jobs);
    // Tells the journal of the job's written file; false when its copy
    // failed (its Publish says why).
    static bool announce(CopyJob& job, Group& group);
    // The group being filled is complete: its lines are written and its
    // sync begun; when as many groups wait as may, the oldest (whose sync
    // ran meanwhile) is named while this one's sync runs.
    bool groupDue();
    // Names every written file: the waiting groups, then the one being
    // filled, synced now.
    bool nameWaiting();
    // Names every waiting group, each once its sync is done.
    bool nameSynced();
    // Names the oldest waiting group's files once its sync is done: with
    // wait, waiting for it; else at most most of them, and none while the
    // sync still runs.
    bool nameSome(size_t most, bool wait);
    // Whether the group's sync is done (or it had none).
    static bool synced(const Group& group);
    bool nameFrom(Group& group, size_t most);
    bool name(CopyJob& job);
    bool fail(const fs::path& item, const FileError& error);

    PassProgress& m_bar;
    FileError m_failure;
    // One worker: this thread copies too while it waits (a second worker on
    // two cores made the copy slower).
    WorkerPool<CopyJob> m_pool{1};
    const size_t m_nameFiles = NameFiles();
    Group m_filling;
    // Groups told and their syncs begun, in order: the first is named
    // first, once its sync is done. At most kGroupsWaiting; the one being
    // named is taken out meanwhile.
    std::deque<Group> m_syncing;
    bool m_naming = false;   // a synced group is being named
};

size_t TreeCopy::NameFiles()
{
    struct rlimit limit {};
    const rlim_t open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 256;
    return size_t(std::clamp<rlim_t>(open / 8, 16, 1024));
}

bool TreeCopy::fail(const fs::path& item, const FileError& error)
{
    // Those before the failure are named; a failure while a group is named
    // names nothing more: the rest of that group, the groups waiting after
    // it and the group being filled are discarded.
    if (m_naming) {
        m_filling = Group{};
        m_syncing.clear();
    }
    else
        nameWaiting();
    m_failure = error;
    CopyEvents::Failed(item, error);   // the installer's FailureWatch keeps it for the person
    return false;
}
bool TreeCopy::Copy(const OpenFolder& source, const ManifestItem& content, const OpenFolder& destination,
                    bool destinationIsNew)
{
    if (content.error)
        return fail(source.Path(), unreadable(source.Path(), content.error));
    if (!source.IsOpen())
        return fail(source.Path(), unreadable(source.Path(), source.Error()));
    // What the destination held when the walk came in; nothing else changes
    // it while the walk is inside, so a name not in it is free.
    std::vector<Entry> there;
    if (!destinationIsNew) {
        auto listed = destination.IsOpen() ? destination.Entries() : std::nullopt;
        if (!listed)
            return fail(destination.Path(), unreadable(destination.Path(), destination.IsOpen() ? errno : destination.Error()));
        there = std::move(*listed);
    }
    const auto holds = [&there](const std::string& name) {
        const auto at = std::lower_bound(there.begin(), there.end(), name,
                                         [](const Entry& e, const std::string& n) { return e.name < n; });
        return at != there.end() && at->name == name;
    };

    std::deque<CopyJob> jobs;
    for (const ManifestItem& item : content.items) {
        const Kind kind = item.kind;
        if (kind == Kind::Folder || jobs.size() == kBatch) {
            if (!copyFiles(jobs))
                return false;
            jobs.clear();
        }
        if (kind == Kind::Folder) {
            if (!copyFolder(source, item, destination))
                return false;
            continue;
        }
        CopyJob& job = jobs.emplace_back();
        job.from = &source;
        job.to = &destination;
        job.name = item.name;
        job.existing = holds(item.name);
        job.link = kind == Kind::Link;
        job.file = kind == Kind::File;
        job.size = item.size;
        job.modified = item.modified;
        job.bar = &m_bar;
    }
    return copyFiles(jobs);
}

bool TreeCopy::copyFolder(const OpenFolder& source, const ManifestItem& folder, const OpenFolder& destination)
{
    const std::string& name = folder.name;
    bool created = false;
    // Named in the record before it is made: a copy no plan went before
    // (the add-in's) leaves no folder a kill could hide from the recovery.
    CopyEvents::FolderMaking(destination.PathOf(name));
    const FileResult made = FileCopy::MakeFolder(destination, name, 0777, created);
    if (!made)
        return fail(destination.PathOf(name), made.error);
    if (created)
        CopyEvents::FolderCreated(destination.PathOf(name));
    const auto from = std::make_shared<const OpenFolder>(source.ChildBeneath(name));
    const auto to = std::make_shared<const OpenFolder>(destination.ChildBeneath(name));
    if (!to->IsOpen())
        return fail(to->Path(), unreadable(to->Path(), to->Error()));
    const bool copied = Copy(*from, folder, *to, created);
    const auto hold = [&](Group& group) {
        if (!group.jobs.empty())
            group.heldOpen.insert(group.heldOpen.end(), {from, to});
    };
    hold(m_filling);
    for (Group& group : m_syncing)
        hold(group);
    return copied;
}

bool TreeCopy::copyFiles(std::deque<CopyJob>& jobs)
{
    if (jobs.empty())
        return true;
    m_pool.Start(jobs);
    // While the worker has files to copy, this thread names the synced
    // group a few files at a time (only it can); once the worker has taken
    // the batch's last file, it copies beside it.
    while (m_pool.Pending() && !m_syncing.empty() && synced(m_syncing.front())) {
        if (!nameSome(kNameStep, false)) {
            m_pool.Cancel();
            return false;
        }
    }
    // The files to name: those before the first that failed, and that one,
    // whose naming reports its failure.
    size_t done = 0;
    bool failed = false;
    while (done < jobs.size() && !failed) {
        CopyJob& job = jobs[done++];
        m_pool.WaitFor(job);
        failed = !announce(job, m_filling);
    }
    if (failed)
        m_pool.Cancel();
    else
        m_pool.End();
    for (size_t i = 0; i < done; ++i) {
        m_filling.bytes += jobs[i].unchanged ? 0 : jobs[i].size;
        m_filling.jobs.push_back(std::move(jobs[i]));
    }
    if (failed)
        return nameWaiting();
    if (m_filling.jobs.size() >= m_nameFiles || m_filling.bytes >= kNameBytes)
        return groupDue();
    return true;
}

bool TreeCopy::groupDue()
{
    if (m_filling.jobs.empty())
        return nameSynced();
    Group group = std::exchange(m_filling, Group{});
    group.folder = group.jobs.front().to->Path();
    if (!group.unsynced.empty()) {
        std::vector<int> sync = group.unsynced;
        if (const FileResult written = CopyEvents::LinesDue(sync, group.folder); !written)
            return fail(group.folder, written.error);
        // The tests' fault hook may refuse the sync, as a failing disk would.
        const int refused = FileFaultHookInstalled() ? InjectedFileFault(FileOp::Sync, group.folder) : 0;
        group.synced = std::async(std::launch::async, [sync = std::move(sync), refused] {
            return refused ? refused : SystemCalls::SyncFiles(sync);
        });
    }
    // The oldest waiting group is named while this one's sync runs, when
    // as many wait as may; should that fail, this one is discarded unnamed.
    while (m_syncing.size() >= kGroupsWaiting) {
        if (!nameSome(SIZE_MAX, true))
            return false;
    }
    m_syncing.push_back(std::move(group));
    return true;
}

bool TreeCopy::nameWaiting()
{
    return groupDue() && nameSynced();
}

bool TreeCopy::nameSynced()
{
    while (!m_syncing.empty()) {
        if (!nameSome(SIZE_MAX, true))
            return false;
    }
    return true;
}

bool TreeCopy::synced(const Group& group)
{
    return !group.synced.valid() || group.synced.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool TreeCopy::nameSome(size_t most, bool wait)
{
    if (m_syncing.empty())
        return true;
    if (!wait && !synced(m_syncing.front()))
        return true;
    // Taken out while named: a failure on the way drops the groups after it.
    Group group = std::move(m_syncing.front());
    m_syncing.pop_front();
    m_naming = true;
    const bool named = nameFrom(group, most);
    m_naming = false;
    if (named && group.named < group.jobs.size())
        m_syncing.push_front(std::move(group));
    return named;
}

bool TreeCopy::nameFrom(Group& group, size_t most)
{
    if (group.synced.valid()) {
        if (const int error = group.synced.get())
            return fail(group.folder, FileError{FileAction::Sync, error, group.folder, {}});
    }
    for (size_t n = 0; n < most && group.named < group.jobs.size(); ++n) {
        CopyJob& job = group.jobs[group.named++];
        m_bar.SetValue(m_bar.Value() + 1);
        if (!name(job))
            return false;
    }
    return true;
}

bool TreeCopy::announce(CopyJob& job, Group& group)
{
    if (job.unchanged || job.link)
        return true;
    struct stat written;
    SystemCalls::Birth birth;
    if (!job.data.Identity(written, birth))
        return false;
    job.target = job.to->PathOf(job.name);
    CopyEvents::Naming(job.target, job.existing, written.st_dev, written.st_ino, birth);
    // Where the sync covers whole file systems, one file of each will do.
    if (SystemCalls::SyncFilesBySystem()) {
        if (std::find(group.devices.begin(), group.devices.end(), written.st_dev) != group.devices.end())
            return true;
        group.devices.push_back(written.st_dev);
    }
    group.unsynced.push_back(job.data.Descriptor());
    return true;
}

bool TreeCopy::name(CopyJob& job)
{
    const fs::path target = job.target.empty() ? job.to->PathOf(job.name) : std::move(job.target);
    // Held, a written file waits here for its name: the question's answer
    // decides whether it is shown at all.
    if (job.stopped || Interruption::BetweenItems())
        return fail(target, Interruption::Stop());
    if (job.unchanged) {
        m_bar.AddBytes(job.size);
        CopyEvents::FileUnchanged(target, FileStamp::OfFile(std::int64_t(job.size), job.modified));
        return true;
    }
    FileResult copied = CopyEvents::BeforeWrite(target, job.existing);
    // The written file's own look, taken once by its writer: its size and
    // time go into the receipts.
    struct stat written {};
    SystemCalls::Birth birth;
    FileStamp stamp;
    if (copied && !job.link && job.data.Identity(written, birth))
        stamp = FileStamp::OfFile(written);
    if (copied)
        copied = job.link ? FileCopy::CopyLink(*job.from, job.name, *job.to) : job.data.Publish();
    if (!copied)
        return fail(target, copied.error);
    m_bar.AddBytes(job.Rest());
    CopyEvents::FileWritten(target, stamp);
    return true;
}

// A file of a deletion, as the walk hands it to the workers.
struct DeleteJob {
    const OpenFolder* folder = nullptr;
    std::string name;
    FileResult deleted;   // what the deletion said
    bool done = false;    // guarded by the pool

    void Run() { deleted = folder->Remove(name, false); }
};

// Deletes a tree, the files of each folder on a WorkerPool's workers, two at
// a time (a deletion mostly waits for the disk, which takes two as fast as
// one), in batches: this thread waits while a batch goes, then
// steps the bar back once per file and reports each file deleted, or not, in
// the order of the names (woken once a batch, not once a file). A fault hook
// (the tests' FileFaults) is asked on this thread just after the file's
// step, so while one is installed the files go one by one here.
class TreeDelete {
public:
    explicit TreeDelete(PassProgress& bar) : m_bar(bar) {}
    void Empty(const OpenFolder& folder);
    // Tells the observers how the deletion of item went.
    static void report(const fs::path& item, const FileResult& deleted);

private:
    static constexpr size_t kBatch = 64;

    void removeFiles(std::deque<DeleteJob>& jobs);

    PassProgress& m_bar;
    WorkerPool<DeleteJob> m_pool{2};
};

// An item that cannot be deleted is passed over and the walk goes on with the
// next one, so the deletion always ends; the caller sees what is left.
void TreeDelete::Empty(const OpenFolder& folder)
{
    const auto entries = folder.Entries();
    if (!entries) {
        CopyEvents::DeleteFailed(folder.Path(), unreadable(folder.Path(), errno));
        return;
    }
    std::deque<DeleteJob> jobs;
    for (const Entry& entry : *entries) {
        const bool isFolder = kindOf(folder, entry) == Kind::Folder;
        if (isFolder || jobs.size() == kBatch) {
            removeFiles(jobs);
            jobs.clear();
        }
        if (isFolder) {
            // A link to a folder is not one: it goes as a link, what it leads to is not ours.
            Empty(folder.ChildBeneath(entry.name));
            report(folder.PathOf(entry.name), folder.Remove(entry.name, true));
            continue;
        }
        DeleteJob& job = jobs.emplace_back();
        job.folder = &folder;
        job.name = entry.name;
    }
    removeFiles(jobs);
}

void TreeDelete::removeFiles(std::deque<DeleteJob>& jobs)
{
    m_pool.RunInOrder(jobs, FileFaultHookInstalled(), [this] { m_bar.SetValue(m_bar.Value() - 1); },
                      [](const DeleteJob& job) { report(job.folder->PathOf(job.name), job.deleted); });
}

void TreeDelete::report(const fs::path& item, const FileResult& deleted)
{
    if (deleted)
        CopyEvents::Deleted(item);
    else
        CopyEvents::DeleteFailed(item, deleted.error);
}

} // namespace

int Installer::DescriptorsHeld()
{
    // The groups in flight, and a few hundred for the folders held open
    // and the journal's and receipts' own.
    return int((TreeCopy::kGroupsWaiting + 1) * TreeCopy::NameFiles() + 256);
}

int Installer::CountFiles(const FolderItem& folder, bool recursive)
{
    if (!EngineFolders::IsPresent(folder))
        return 0;
    if (!recursive)
        return folder.Count();
    const auto manifest = ContentManifest::Of(folder);
    return manifest->Top().kind == Kind::Folder ? manifest->Items() : 0;
}

namespace {

// Tells the observers what a copy is about to make; a refusal (the record of
// the pass cannot be written) ends the copy before anything is made.
bool AnnounceCopy(const FolderItem& source, const FolderItem& target)
{
    const FileResult announced = CopyEvents::CopyStarting(source.NativePath(), target.NativePath());
    if (!announced) {
        CopyEvents::Failed(target.NativePath(), announced.error);
        qWarning("%s", qUtf8Printable(announced.error.Text()));
    }
    return announced.ok;
}

}

// Stops at the first file or folder that cannot be made in the destination:
// an install that went on would report success with content missing.
bool Installer::CopyFiles(const FolderItem& source, const FolderItem& destination, PassProgress& bar, int level)
{
    Q_UNUSED(level);   // 1 from callers; the walk inside the tree is its own
    if (!EngineFolders::IsPresent(source))
        return Fail(EngineFolders::MissingSource(source));
    if (!EngineFolders::IsFolder(destination))
        return Fail(EngineFolders::MissingFolder(destination));
    // A folder copied into itself would find its own copies as it goes.
    // Inside the tree no link is entered, so the check at the top covers the
    // whole walk.
    if (IsWithin(destination, source))
        return Fail(FileError::Own(FileAction::Copy, FileProblem::InsideSource, source.NativePath(), PathForm::Colon,
                                   destination.NativePath()));
    // Read here only when no count read it first.
    const auto content = ContentManifest::Of(source);
    const OpenFolder from = OpenFolder::Open(source.NativePath());
    const OpenFolder to = EngineFolders::OpenDestination(destination);
    TreeCopy copy(bar);
    return copy.Copy(from, content->Top(), to, false) && copy.Finish();   // a folder that did not open fails with its reason
}

void Installer::DeleteFiles(const FolderItem& folder, PassProgress& bar)
{
    if (!EngineFolders::IsPresent(folder))
        return;
    TreeDelete deletion(bar);
    if (!folder.IsAlias() && folder.Directory())
        deletion.Empty(OpenFolder::Open(folder.NativePath()));
    TreeDelete::report(folder.NativePath(), folder.Delete());
}

bool Installer::CopyContent(const FolderItem& source, const FolderItem& destination, PassProgress& bar)
{
    FailureWatch watch(*this);
    bar.SetMaximum(CountFiles(source, true));
    if (EngineFolders::IsPresent(source) && EngineFolders::IsFolder(destination) && !AnnounceCopy(source, destination))
        return false;
    return CopyFiles(source, destination, bar, 1);
}

FileResult ReportedCopy::EachInto(const FolderItem& source, const FolderItem& folder)
{
    for (const FolderItem& item : source.Items())
        if (const FileResult copied = Into(item, folder); !copied)
            return copied;
    return FileResult::success();
}

// One item into a folder, by the walk that copies the content steps: the
// item stands as the one entry of its folder's content.
FileResult ReportedCopy::Into(const FolderItem& item, const FolderItem& folder)
{
    ManifestItem parent;
    parent.kind = Kind::Folder;
    if (item.IsAlias()) {
        ManifestItem& link = parent.items.emplace_back();
        link.name = item.NativePath().filename().string();
        link.kind = Kind::Link;
    } else {
        parent.items.push_back(ContentManifest::Of(item)->Top());
        if (parent.items.back().error)
            return FileResult::failure(unreadable(item.NativePath(), parent.items.back().error));
    }
    PassProgress unseen;   // these copies move no bar
    TreeCopy copy(unseen);
    const OpenFolder from = OpenFolder::Open(item.NativePath().parent_path());
    const OpenFolder to = EngineFolders::OpenDestination(folder);
    if (copy.Copy(from, parent, to, false) && copy.Finish())
        return FileResult::success();
    return FileResult::failure(copy.Failure());
}
