// The pass's record as it is written during the pass; reading it back is
// PassJournalReader's, undoing it PassJournalUndo's.
#include "PassJournalFile.h"
#include "ContentManifest.h"
#include "FileFaults.h"
#include "FileSupport.h"
#include "Folders.h"
#include "LogFile.h"
#include "PassJournalFormat.h"
#include "PassJournalUndo.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FileSupport;
using namespace PassJournalFormat;
using PassJournalUndo::SyncFolder;
using PassJournalUndo::SyncTouched;
using SystemCalls::Birth;

namespace {

bool WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Names in a folder; empty when it cannot be read.
std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}
} // namespace

// ---- The pass's record ---------------------------------------------------

struct PassJournalFile::Held {
    std::vector<Root> roots;            // paths lexically normal
    std::vector<OpenFolder> open;       // each root, held for the pass
};

PassJournalFile::PassJournalFile() : m_held(std::make_unique<Held>()) {}

fs::path PassJournalFile::InstallerFolder()
{
    return SpecialFolder::Library().NativePath() / "Application Support" / "Lumora Installer";
}

std::vector<PassJournalFile::Root> PassJournalFile::KnownRoots()
{
    std::vector<Root> roots;
    if (const FolderItem library = SpecialFolder::Library(); !library.IsNil() && !library.Parent().IsNil())
        roots.push_back({"volume", library.Parent().NativePath()});
    if (const FolderItem home = HomeFolder(); !home.IsNil())
        roots.push_back({"home", home.NativePath()});
    return roots;
}

fs::path PassJournalFile::RecordIn(const fs::path& folder)
{
    return folder / "pass-record";
}

bool PassJournalFile::RecordLeftIn(const fs::path& folder)
{
    struct stat st;
    return ::lstat(RecordIn(folder).c_str(), &st) == 0 || errno != ENOENT;
}

namespace {

FileResult CannotWriteRecord(const fs::path& file, int error)
{
    return FileResult::failure(FileError(FileAction::Write, error, file, QStringLiteral("the record of the installation")));
}

} // namespace

namespace {

// Whether this process made the installer folder's parent (the volume's
// Application Support): it goes again when the record's end leaves it empty.
bool s_madeParent = false;

// Why making the installer's folder stopped at a level that could not be
// entered: a link where a folder belongs is named as such; anything else is
// the failure to make the folder that was to go in it (making).
FileResult NotEntered(const OpenFolder& level, const fs::path& making, const fs::path& folder)
{
    struct stat st;
    if (::lstat(level.Path().c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return FileResult::failure(
            FileError::Own(FileAction::CreateFolder, FileProblem::LinkInPlace, folder, PathForm::Native, level.Path()));
    return FileResult::failure(FileError{FileAction::CreateFolder, level.Error(), making, {}});
}

} // namespace

// Reached from the volume one name at a time, never through a link: a
// Library or Application Support swapped for a link must not receive the
// record (the record's folder is made by the installer, and what it makes
// the undoing may take away again).
FileResult PassJournalFile::MakeInstallerFolder(const fs::path& folder)
{
    const fs::path parent = folder.parent_path(), library = parent.parent_path();
    OpenFolder level = OpenFolder::Open(library.parent_path()).ChildBeneath(library.filename());
    for (const fs::path& path : {parent, folder}) {
        if (!level.IsOpen())
            return NotEntered(level, path, folder);
        if (::mkdirat(level.Descriptor(), path.filename().c_str(), 0755) == 0)
            s_madeParent = s_madeParent || path == parent;
        else if (errno != EEXIST)
            return FileResult::failure(FileError{FileAction::CreateFolder, errno, path, {}});
        level = level.ChildBeneath(path.filename());
    }
    return level.IsOpen() ? FileResult::success() : NotEntered(level, folder, folder);
}

void PassJournalFile::RemoveInstallerFolder(const fs::path& folder)
{
    // Only while empty: the lock's folder, or a parent holding anything
    // else (Keynote's themes), stays.
    if (::rmdir(folder.c_str()) == 0 && s_madeParent && ::rmdir(folder.parent_path().c_str()) == 0)
        s_madeParent = false;
}

std::string PassJournalFile::SetAsideName(const std::string& name, const std::string& token)
{
    return kSetAsidePrefix + token + "-" + FileSupport::ShortKey(name);
}

fs::path PassJournalFile::SetAsideName(const fs::path& target) const
{
    return target.parent_path() / SetAsideName(target.filename().native(), m_token);
}

FileResult PassJournalFile::Begin(const fs::path& folder, const std::vector<Root>& roots, std::unique_ptr<PassJournalFile>& record)
{
    const fs::path file = RecordIn(folder);
    if (FileResult made = MakeInstallerFolder(folder); !made)
        return made;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return CannotWriteRecord(file, errno);
    std::unique_ptr<PassJournalFile> started(new PassJournalFile);
    started->m_file = file;
    started->m_fd = fd;
    started->m_token = NewToken();
    started->m_pending = std::string(kHeader) + "\n";
    started->m_pending += std::string(1, kToken) + " " + started->m_token + "\n";
    FileResult flushed;
    for (const Root& root : roots) {
        OpenFolder open = OpenFolder::Open(root.path);
        struct stat st;
        Birth born;
        const int looked = open.IsOpen() ? SystemCalls::StatWithBirth(open.Descriptor(), {}, st, born) : open.Error();
        if (looked) {
            flushed = FileResult::failure(FileError{FileAction::Open, looked, root.path, {}});
            break;
        }
        const size_t index = started->m_held->roots.size();
        started->m_pending += std::string(1, kRoot) + " " + std::to_string(index) + " " + root.kind + " "
            + Identity::Of(st, born).Text() + " " + LogFile::Escaped(root.path.lexically_normal().native()) + "\n";
        started->m_held->roots.push_back({root.kind, root.path.lexically_normal()});
        started->m_held->open.push_back(std::move(open));
    }
    if (flushed)
        flushed = started->Flush(true);
    if (flushed) {
        if (const int error = SyncFolder(folder))
            flushed = FileResult::failure(FileError{FileAction::Sync, error, folder, {}});
    }
    if (!flushed) {
        started->Drop();
        return flushed;
    }
    record = std::move(started);
    return FileResult::success();
}

PassJournalFile::~PassJournalFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PassJournalFile::Locate(const fs::path& path, size_t& root, RelativePath& relative)
{
    // A copy names file after file of one folder: the folder's place is
    // worked out once.
    const std::string_view native(path.native());
    const size_t slash = native.rfind('/');
    if (slash != std::string_view::npos && !m_locatedFolder.empty() && native.substr(0, slash) == m_locatedFolder
        && RelativePath::IsName(native.substr(slash + 1))) {
        root = m_locatedRoot;
        relative = m_locatedFolderPath.Child(std::string(native.substr(slash + 1)));
        return true;
    }
    if (!LocateFresh(path, root, relative))
        return false;
    if (slash != std::string_view::npos && !relative.IsRoot()) {
        m_locatedFolder = native.substr(0, slash);
        m_locatedRoot = root;
        m_locatedFolderPath = relative.Parent();
    }
    return true;
}

bool PassJournalFile::LocateFresh(const fs::path& path, size_t& root, RelativePath& relative)
{
    const fs::path normal = path.lexically_normal();
    size_t best = SIZE_MAX;
    size_t bestDepth = 0;
    for (size_t i = 0; i < m_held->roots.size(); ++i) {
        const fs::path& rootPath = m_held->roots[i].path;
        const auto [rootEnd, pathAt] = std::mismatch(rootPath.begin(), rootPath.end(), normal.begin(), normal.end());
        const size_t depth = size_t(std::distance(rootPath.begin(), rootPath.end()));
        if (rootEnd == rootPath.end() && (best == SIZE_MAX || depth > bestDepth)) {
            best = i;
            bestDepth = depth;
        }
    }
    if (best == SIZE_MAX) {
        // Somewhere the pass did not name beforehand (the Office folder): its
        // folder becomes a root of its own.
        const fs::path folder = normal.parent_path();
        OpenFolder open = OpenFolder::Open(folder);
        struct stat st;
        Birth born;
        if (!open.IsOpen() || SystemCalls::StatWithBirth(open.Descriptor(), {}, st, born) != 0)
            return false;
        best = m_held->roots.size();
        m_pending += std::string(1, kRoot) + " " + std::to_string(best) + " other " + Identity::Of(st, born).Text() + " "
            + LogFile::Escaped(folder.native()) + "\n";
        m_held->roots.push_back({"other", folder});
        m_held->open.push_back(std::move(open));
    }
    root = best;
    const fs::path below = normal.lexically_relative(m_held->roots[best].path);
    const std::optional<RelativePath> parsed = RelativePath::Parse(below == "." ? std::string() : below.native(), true, true);
    if (!parsed)
        return false;
    relative = *parsed;
    return true;
}

void PassJournalFile::Name(char kind, size_t root, const RelativePath& relative)
{
    m_pending += kind;
    m_pending += ' ';
    m_pending += std::to_string(root);
    m_pending += ' ';
    LogFile::AppendEscaped(m_pending, relative.Text());
    m_pending += '\n';
}

const OpenFolder& PassJournalFile::ParentOf(size_t root, const RelativePath& relative)
{
    const RelativePath parent = relative.Parent();
    if (root != m_parentRoot || !(parent == m_parentPath) || !m_parent.IsOpen()) {
        m_parent = m_held->open[root].Reach(parent);
        m_parentRoot = root;
        m_parentPath = parent;
    }
    return m_parent;
}

void PassJournalFile::NoteMade(size_t root, const RelativePath& relative)
{
    if (relative.IsRoot())
        return;
    const OpenFolder& parent = ParentOf(root, relative);
    struct stat st;
    Birth born;
    if (!parent.IsOpen() || SystemCalls::StatWithBirth(parent.Descriptor(), relative.Name(), st, born) != 0)
        return;
    NameMade(root, relative, Identity::Of(st, born).Text());
    Flush(false);
}

FileResult PassJournalFile::Flush(bool durable, bool commit)
{
    if (m_pending.empty() && (!durable || (m_synced == m_written && !m_writeError)))
        return FileResult::success();
    if (m_writeError) {
        // The file lacks a line: nothing after it may be read as written.
        m_unwritten += m_pending;
        m_pending.clear();
        return CannotWriteRecord(m_file, m_writeError);
    }
    int error = 0;
    // The tests' fault hook may refuse a write, as a full or failing disk
    // would: the commit line (Write) or any other (Append).
    const FileOp op = commit ? FileOp::Write : FileOp::Append;
    const int refused = FileFaultHookInstalled() ? InjectedFileFault(op, m_file) : 0;
    if (refused || !WriteAll(m_fd, m_pending)) {
        error = m_writeError = refused ? refused : errno;
        // Kept for the rollback, but never a commit line: a pass whose
        // commit was not written is not committed.
        if (!commit)
            m_unwritten += m_pending;
    } else {
        m_written += off_t(m_pending.size());
        if (durable && ::fdatasync(m_fd) != 0)
            error = errno;
        else if (durable)
            m_synced = m_written;
    }
    m_pending.clear();
    if (error)
        return CannotWriteRecord(m_file, error);
    return FileResult::success();
}

namespace {

FileResult Unrecordable(const fs::path& path)
{
    return FileResult::failure(FileError{FileAction::Write, EINVAL, path,
                                         QStringLiteral("its name cannot be kept in the record of the installation")});
}

} // namespace

FileResult PassJournalFile::PlanCopy(const fs::path& source, const fs::path& target)
{
    size_t root = 0;
    RelativePath targetPath;
    if (!Locate(target, root, targetPath))
        return Unrecordable(target);
    // Kinds already named keep their first kind: a file this pass made stays
    // a file to remove however often it is written again.
    bool recordable = true;
    auto name = [&](char kind, const RelativePath& path) { NameOnce(kind, root, path); };
    auto child = [&](const RelativePath& path, const char* entry) {
        if (!RelativePath::IsName(entry))
            recordable = false;
        return recordable ? path.Child(entry) : path;
    };
    // The source as the copy will walk it: its manifest, read once a pass.
    const auto manifest = ContentManifest::Of(FolderItem(source));
    const ManifestItem& top = manifest->Top();
    if (top.error && top.kind != FolderListing::Kind::Folder)
        return FileResult::success();   // the copy itself reports a missing source
    struct stat existing;
    const bool targetExists = ::lstat(target.c_str(), &existing) == 0;
    m_copied.push_back(targetExists && S_ISDIR(existing.st_mode) ? target : target.parent_path());
    if (top.kind != FolderListing::Kind::Folder) {
        name(targetExists ? kReplaced : kNewFile, targetPath);
        return Flush(true);
    }
    if (targetExists && !S_ISDIR(existing.st_mode))
        return FileResult::success();   // the copy fails there, making nothing

    // Folders still to plan: source, target, whether the target exists.
    std::vector<std::tuple<const ManifestItem*, fs::path, RelativePath, bool>> folders{
        {&top, source, targetPath, targetExists}};
    while (!folders.empty() && recordable) {
        auto [from, fromPath, to, exists] = folders.back();
        folders.pop_back();
        if (!exists && !to.IsRoot())
            name(kFolder, to);
        const std::set<std::string> there = exists ? NamesIn(m_held->roots[root].path / to.Text()) : std::set<std::string>{};
        for (const ManifestItem& item : from->items) {
            const bool inTarget = there.count(item.name) != 0;
            const RelativePath path = child(to, item.name.c_str());
            if (!recordable)
                return Unrecordable(fromPath / item.name);
            if (item.kind == FolderListing::Kind::Folder)
                folders.emplace_back(&item, fromPath / item.name, path, inTarget);
            else
                name(inTarget ? kReplaced : kNewFile, path);
        }
    }
    return Flush(true);
}

bool PassJournalFile::NameOnce(char kind, size_t root, const RelativePath& relative)
{
    if (!m_planned.Add(root, relative, kind))
        return false;
    Name(kind, root, relative);
    return true;
}

bool PassJournalFile::NameFolder(const fs::path& folder, size_t& root, RelativePath& relative)
{
    if (!Locate(folder, root, relative) || relative.IsRoot())
        return false;
    NameOnce(kFolder, root, relative);
    return true;
}

void PassJournalFile::FolderMaking(const fs::path& folder)
{
    size_t root = 0;
    RelativePath path;
    // On disk before the folder can be: a folder on disk that no line names
    // would outlast a cut. A folder the plan named is on disk already.
    const size_t pending = m_pending.size();
    if (NameFolder(folder, root, path))
        Flush(m_pending.size() > pending);
}

void PassJournalFile::FolderMade(const fs::path& folder)
{
    size_t root = 0;
    RelativePath path;
    if (NameFolder(folder, root, path))
        NoteMade(root, path);
}

void PassJournalFile::Naming(const fs::path& target, bool existed, dev_t device, ino_t inode, const Birth& birth)
{
    size_t root = 0;
    RelativePath path;
    if (!Locate(target, root, path) || path.IsRoot())
        return;
    const char planned = NoteWrite(root, path, existed);
    NameMade(root, path, Identity{device, inode, birth, false}.Text());
    m_namedTargets.emplace(target.native(), planned);
}

FileResult PassJournalFile::NamesDue(std::vector<int> files, const fs::path& folder)
{
    if (files.empty()) {
        NoteDue(folder);
        return Flush(true);
    }
    if (FileResult written = LinesDue(files, folder); !written)
        return written;
    if (const int error = SystemCalls::SyncFiles(files))
        return FileResult::failure(FileError{FileAction::Sync, error, folder, {}});
    m_synced = m_written;
    return FileResult::success();
}

FileResult PassJournalFile::LinesDue(std::vector<int>& sync, const fs::path& folder)
{
    NoteDue(folder);
    if (FileResult written = Flush(false); !written)
        return written;
    sync.push_back(m_fd);
    return FileResult::success();
}

void PassJournalFile::NoteDue(const fs::path& folder)
{
    if (m_dueFolders.insert(folder).second && m_dataSynced)
        m_lastFiles.push_back(folder);
}

void PassJournalFile::FileWritten(const fs::path& target)
{
    if (m_namedTargets.erase(target.native()))
        return;
    size_t root = 0;
    RelativePath path;
    if (Locate(target, root, path))
        NoteMade(root, path);
}

char PassJournalFile::NoteWrite(size_t root, const RelativePath& path, bool existed)
{
    if (const char planned = m_planned.Find(root, path))
        return planned;
    const char kind = existed ? kReplaced : kNewFile;
    m_planned.Add(root, path, kind);
    Name(kind, root, path);
    return kind;
}

void PassJournalFile::NameMade(size_t root, const RelativePath& path, const std::string& identity)
{
    m_pending += kMade;
    m_pending += ' ';
    m_pending += std::to_string(root);
    m_pending += ' ';
    m_pending += identity;
    m_pending += ' ';
    LogFile::AppendEscaped(m_pending, path.Text());
    m_pending += '\n';
}

FileResult PassJournalFile::BeforeWrite(const fs::path& target, bool existed)
{
    // A file told by Naming was noted then: only a previous version to set
    // aside needs more.
    if (const auto told = m_namedTargets.find(target.native());
        told != m_namedTargets.end() && (!existed || told->second == kNewFile))
        return Flush(false);
    size_t root = 0;
    RelativePath path;
    if (!Locate(target, root, path) || path.IsRoot())
        return Unrecordable(target);
    const char planned = NoteWrite(root, path, existed);
    // A file this pass made, or whose previous version is already kept, is
    // simply written again.
    if (!existed || planned == kNewFile)
        return Flush(false);
    const std::string key = std::to_string(root) + "/" + path.Text();
    if (m_setAside.count(key))
        return Flush(false);
    const OpenFolder& parent = ParentOf(root, path);
    if (!parent.IsOpen())
        return FileResult::failure(FileError{FileAction::Open, parent.Error(), parent.Path(), {}});
    // A folder where a file goes is not a previous version: the copy fails
    // on it with its own reason, and it stays where it is.
    struct stat st;
    if (parent.StatOf(path.Name(), st) == 0 && S_ISDIR(st.st_mode))
        return Flush(false);
    // The line that names it replaced is on disk before the file takes its
    // hidden name: a cut in between must not leave it hidden with nothing
    // on disk to tell where it is.
    if (FileResult durable = Flush(true); !durable)
        return durable;
    const std::string hidden = SetAsideName(path.Name(), m_token);
    if (const int error = SystemCalls::RenameNoReplace(parent.Descriptor(), path.Name(), hidden))
        return FileResult::failure(FileError{FileAction::SetAside, error, target, {}});
    m_setAside.insert(key);
    m_setAsideOrder.emplace_back(root, path);
    return FileResult::success();
}

std::string PassJournalFile::Named::FolderKey(size_t root, const RelativePath& path)
{
    // "root/" and the parent's text, built without a copy of the parent.
    std::string key = std::to_string(root);
    key += '/';
    const std::vector<std::string>& names = path.Names();
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        if (i)
            key += '/';
        key += names[i];
    }
    return key;
}

char PassJournalFile::Named::Find(size_t root, const RelativePath& path) const
{
    const auto folder = m_folders.find(FolderKey(root, path));
    if (folder == m_folders.end())
        return 0;
    const Names& names = folder->second;
    const auto at = std::lower_bound(names.begin(), names.end(), path.Name(),
                                     [](const auto& entry, const std::string& name) { return entry.first < name; });
    return at != names.end() && at->first == path.Name() ? at->second : 0;
}

bool PassJournalFile::Named::Add(size_t root, const RelativePath& path, char kind)
{
    Names& names = m_folders[FolderKey(root, path)];
    const std::string& name = path.Name();
    // A plan names a folder's items in the order of their names: at the end.
    auto at = names.end();
    if (!names.empty() && !(names.back().first < name))
        at = std::lower_bound(names.begin(), names.end(), name,
                              [](const auto& entry, const std::string& n) { return entry.first < n; });
    if (at != names.end() && at->first == name)
        return false;
    names.emplace(at, name, kind);
    return true;
}

FileResult PassJournalFile::SyncData()
{
    // A record that lacks a line can undo the pass only from this process:
    // the pass must not go on to its commit.
    if (m_writeError)
        return CannotWriteRecord(m_file, m_writeError);
    // Every file system the pass wrote to, the home's (its log, receipts)
    // too: the commit line must not reach the disk before any of it.
    std::vector<fs::path> places = m_copied;
    places.insert(places.end(), m_dueFolders.begin(), m_dueFolders.end());
    places.push_back(m_file.parent_path());
    fs::path place;
    if (const int error = SystemCalls::SyncWritten(places, place))
        return FileResult::failure(FileError{FileAction::Sync, error, place, {}});
    m_dataSynced = true;
    return FileResult::success();
}

FileResult PassJournalFile::Commit()
{
    // Files written after SyncData go to disk before the commit line.
    fs::path place;
    if (const int error = SystemCalls::SyncWritten(m_lastFiles, place))
        return FileResult::failure(FileError{FileAction::Sync, error, place, {}});
    m_pending += kCommitted;
    m_pending += '\n';
    if (FileResult committed = Flush(true, true); !committed)
        return committed;
    std::set<fs::path> touched;
    for (const auto& [root, path] : m_setAsideOrder) {
        const OpenFolder& parent = ParentOf(root, path);
        if (parent.IsOpen() && ::unlinkat(parent.Descriptor(), SetAsideName(path.Name(), m_token).c_str(), 0) == 0)
            touched.insert(parent.Path());
    }
    // The previous versions' removal is on disk before the record goes;
    // should it fail, the record stays for the next start to finish.
    Drop(SyncTouched(touched) == 0);
    return FileResult::success();
}

QStringList PassJournalFile::Rollback(int* removed, int* putBack)
{
    Flush(false);
    QStringList problems;
    PassJournalReader::Parsed parsed;
    PassJournalReader::ReadOpen(m_fd, m_file, m_written, m_unwritten, parsed);
    if (!parsed.refused.isEmpty()) {
        problems << QStringLiteral("The record of the installation %1 cannot be read back: %2").arg(Quoted(m_file), parsed.refused);
    } else {
        const PassJournalUndo::Matcher matcher;   // this process made them: no inode was handed out again since
        const PassJournalUndo::Undone undone = PassJournalUndo::Undo(parsed, m_held->open, matcher, problems);
        if (removed)
            *removed = undone.removed;
        if (putBack)
            *putBack = undone.putBack;
        if (const int error = undone.syncError) {
            problems << QStringLiteral("The record of the installation %1 was kept: what was undone could not be "
                                       "put on disk (%2)")
                            .arg(Quoted(m_file), Reason(error));
            Drop(false);
            return problems;
        }
    }
    Drop();
    return problems;
}

void PassJournalFile::Drop(bool removeRecord)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (removeRecord) {
        ::unlink(m_file.c_str());
        RemoveInstallerFolder(m_file.parent_path());   // when nothing else (the lock) is in it
    }
    m_unwritten.clear();
    m_planned.Clear();
    m_setAside.clear();
    m_setAsideOrder.clear();
    m_parent = OpenFolder();
}
PassJournalFile::Recovery PassJournalFile::Recover(const fs::path& folder, const std::vector<Root>& roots)
{
    return PassJournalUndo::Recover(folder, roots);
}
