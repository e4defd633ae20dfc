/*
 * Keeps a journal of one installation pass so that the pass can be undone, or finished off, even
 * after the process dies. Begin creates the record exclusively and syncs it, holding a token and
 * the identity of the commit file. PlanCopy, FolderMade and BeforeWrite then add lines for folders
 * made, files made and files replaced; BeforeWrite also renames each previous version aside under
 * a token-bearing name. SyncData puts the written data on disk, Commit deletes the set-aside files
 * and the record, and Rollback undoes the pass from the lines kept in memory. Recover reads a
 * record left by an earlier run and either finishes or undoes it.
 */
#include "PassRecord.h"

#include "FileSupport.h"
#include "Folders.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FileSupport;

namespace {

// Parse rejects any text whose first line is not exactly this one.
const char kHeader[] = "LUMORA-PASS 1\n";
// A set-aside copy sits beside its target as a hidden name: this prefix, the token, a dot, then
// the target's name.
const char kSetAsidePrefix[] = ".~lumora-previous-";

// Kinds of line: the pass's token, the commit file, a folder the pass makes,
// a file it makes, a file it replaces.
constexpr char kToken = 'T';
constexpr char kCommit = 'C';
constexpr char kFolder = 'F';
constexpr char kNewFile = 'N';
constexpr char kReplaced = 'R';

// A path on one line: backslash and line feed escaped.
std::string Escaped(const std::string& text)
{
    // A backslash becomes two backslashes and a line feed becomes a backslash followed by n, so
    // each path takes exactly one line and Unescaped gives it back.
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end is kept as it is; an escaped character other than n stands
        // for itself.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// The commit file as it stands: "ino mtime" or "absent".
std::string Identity(const fs::path& file)
{
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0)
        return "absent";
    // The result is device, inode and modification time in nanoseconds, joined by colons;
    // replacing the file or changing it gives a different string, which is how Recover tells that
    // a commit happened.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":"
        + std::to_string(Nanoseconds(ModificationTime(st)));
}

int SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Returns 0 on success, or the errno of the open or the fsync that failed.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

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

struct Entry {
    char kind;
    fs::path path;
};

struct Parsed {
    bool valid = false;
    std::string token;
    std::string commitIdentity;
    fs::path commitFile;
    std::vector<Entry> entries;
};

Parsed Parse(const std::string& text)
{
    Parsed parsed;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line + "\n" != kHeader)
        return parsed;
    while (std::getline(in, line)) {
        // A last line with no line feed sets eof and is skipped: from "N /a\nN /b" only /a is
        // named.
        if (in.eof())
            break;   // a last line cut short by a kill names nothing whole
        // A line must have a kind letter, a space and at least one character after it; other lines
        // are ignored.
        if (line.size() < 3 || line[1] != ' ')
            continue;
        const char kind = line[0];
        std::string rest = line.substr(2);
        if (kind == kToken) {
            parsed.token = rest;
        } else if (kind == kCommit) {
            const size_t space = rest.find(' ');
            if (space == std::string::npos)
                continue;
            parsed.commitIdentity = rest.substr(0, space);
            parsed.commitFile = Unescaped(rest.substr(space + 1));
            // A record counts as valid only once its commit line is parsed.
            parsed.valid = true;
        } else if (kind == kFolder || kind == kNewFile || kind == kReplaced) {
            parsed.entries.push_back({kind, fs::path(Unescaped(rest))});
        }
    }
    return parsed;
}

void Problem(QStringList& problems, const QString& what, const fs::path& item, int error)
{
    problems << QStringLiteral("Cannot %1 %2: %3").arg(what, Quoted(item), Reason(error));
}

// Previous versions back, new files out, then the new folders left empty,
// deepest (latest) first.
void Undo(const std::vector<Entry>& entries, const std::string& token, QStringList& problems)
{
    for (const Entry& entry : entries) {
        // A set-aside name needs the token; ENOENT means no previous version was kept for this
        // entry, so there is nothing to put back.
        if (entry.kind != kReplaced || token.empty())
            continue;
        const fs::path kept = PassRecord::SetAsideName(entry.path, token);
        if (::rename(kept.c_str(), entry.path.c_str()) != 0 && errno != ENOENT)
            Problem(problems, QStringLiteral("put back the previous version of"), entry.path, errno);
    }
    // New files and then folders are removed in reverse order, so a folder's contents go before
    // the folder itself.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind == kNewFile && ::unlink(it->path.c_str()) != 0 && errno != ENOENT)
            Problem(problems, QStringLiteral("remove"), it->path, errno);
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // A folder that holds something not ours stays.
        if (it->kind == kFolder && ::rmdir(it->path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY
            && errno != EEXIST)
            Problem(problems, QStringLiteral("remove the folder"), it->path, errno);
    }
}

void DropSetAsides(const Parsed& parsed)
{
    // Without a token no set-aside name can be formed, so nothing is deleted.
    if (parsed.token.empty())
        return;
    for (const Entry& entry : parsed.entries)
        if (entry.kind == kReplaced)
            ::unlink(PassRecord::SetAsideName(entry.path, parsed.token).c_str());
}

std::string NewToken()
{
    std::random_device random;
    char text[17];
    // Two values from random_device, each printed as at least eight hex digits; the buffer holds
    // sixteen digits and the closing zero.
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

} // namespace

fs::path PassRecord::InstallerFolder()
{
    return SpecialFolder::Library().NativePath() / "Application Support" / "Lumora Installer";
}

fs::path PassRecord::RecordIn(const fs::path& folder)
{
    return folder / "pass-record";
}

FileResult PassRecord::MakeInstallerFolder(const fs::path& folder)
{
    // The parent is made first, then the folder itself; EEXIST is accepted at both levels, so
    // calling this again succeeds.
    for (const fs::path& level : {folder.parent_path(), folder}) {
        if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST)
            return FileResult::failure(
                QStringLiteral("Cannot create the folder %1: %2").arg(QuotedFolder(level), Reason(errno)));
    }
    return FileResult::success();
}

fs::path PassRecord::SetAsideName(const fs::path& target, const std::string& token)
{
    // For target /a/b.txt the result is, in /a, the prefix, the token, a dot and then b.txt, so it
    // stays on the target's own file system and a rename is enough.
    return target.parent_path() / (kSetAsidePrefix + token + "." + target.filename().native());
}

fs::path PassRecord::SetAsideName(const fs::path& target) const
{
    return SetAsideName(target, m_token);
}

FileResult PassRecord::Begin(const fs::path& folder, const fs::path& commitFile, std::unique_ptr<PassRecord>& record)
{
    const fs::path file = RecordIn(folder);
    auto failure = [&](int error) {
        return FileResult::failure(QStringLiteral("Cannot keep the record of the installation in %1: %2")
                                       .arg(Quoted(file), Reason(error)));
    };
    if (FileResult made = MakeInstallerFolder(folder); !made)
        return made;
    // With O_EXCL, a record left in place makes Begin fail, so Recover has to remove it first;
    // O_APPEND adds every later line at the end.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(errno);
    std::unique_ptr<PassRecord> started(new PassRecord);
    started->m_file = file;
    started->m_commit = commitFile;
    started->m_fd = fd;
    started->m_token = NewToken();
    started->m_pending = kHeader;
    started->m_pending += std::string(1, kToken) + " " + started->m_token + "\n";
    // This holds the commit file's identity as it stands before the pass, which Recover compares
    // against later.
    started->m_pending += std::string(1, kCommit) + " " + Identity(commitFile) + " " + Escaped(commitFile.native()) + "\n";
    // The record's lines and then its folder entry are synced before Begin returns, so the record
    // is on disk before the pass changes anything.
    FileResult flushed = started->Flush(true);
    if (flushed) {
        if (const int error = SyncFolder(folder))
            flushed = failure(error);
    }
    if (!flushed) {
        // On failure, Drop removes the partly written record and its folder, if that folder is
        // empty.
        started->Drop();
        return flushed;
    }
    record = std::move(started);
    return FileResult::success();
}

PassRecord::~PassRecord()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PassRecord::Append(char kind, const fs::path& path)
{
    m_pending += kind;
    m_pending += ' ';
    m_pending += Escaped(path.native());
    m_pending += '\n';
}

FileResult PassRecord::Flush(bool durable)
{
    // A durable flush with nothing pending still syncs lines that were written earlier without a
    // sync.
    if (m_pending.empty() && !durable)
        return FileResult::success();
    int error = 0;
    if (!WriteAll(m_fd, m_pending))
        error = errno;
    else if (durable && ::fdatasync(m_fd) != 0)
        error = errno;
    // Pending lines join m_all even when the write fails, so Rollback still undoes everything this
    // process named.
    m_all += m_pending;
    m_pending.clear();
    if (error)
        return FileResult::failure(
            QStringLiteral("Cannot write the record of the installation %1: %2").arg(Quoted(m_file), Reason(error)));
    return FileResult::success();
}

FileResult PassRecord::PlanCopy(const fs::path& source, const fs::path& target)
{
    // Kinds already named keep their first kind: a file this pass made stays
    // a file to remove however often it is written again.
    auto name = [this](char kind, const fs::path& path) {
        // emplace does nothing for a path that is already named, so the first kind stays and no
        // second line is written.
        if (m_planned.emplace(path.native(), kind).second)
            Append(kind, path);
    };
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0)
        return FileResult::success();   // the copy itself reports a missing source
    struct stat existing;
    const bool targetExists = ::lstat(target.c_str(), &existing) == 0;
    // The place the copy's changes land is the target itself when it is an existing folder,
    // otherwise its parent; SyncData syncs each of these places.
    m_roots.push_back(targetExists && S_ISDIR(existing.st_mode) ? target : target.parent_path());
    if (!S_ISDIR(st.st_mode)) {
        name(targetExists ? kReplaced : kNewFile, target);
        return Flush(true);
    }
    if (targetExists && !S_ISDIR(existing.st_mode))
        return FileResult::success();   // the copy fails there, making nothing

    // Folders still to plan: source, target, whether the target exists.
    std::vector<std::tuple<fs::path, fs::path, bool>> folders{{source, target, targetExists}};
    while (!folders.empty()) {
        auto [from, to, exists] = folders.back();
        folders.pop_back();
        if (!exists)
            name(kFolder, to);
        // Names already present in an existing target folder mark entries as replaced rather than
        // new; a folder that does not exist yet holds nothing.
        const std::set<std::string> there = exists ? NamesIn(to) : std::set<std::string>{};
        DIR* dir = ::opendir(from.c_str());
        if (!dir)
            continue;   // the copy reports an unreadable folder
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view entryName(entry->d_name);
            if (entryName == "." || entryName == "..")
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            // Some file systems leave the entry type unknown; lstat then decides, and a link to a
            // folder counts as a file.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat child;
                isFolder = ::lstat((from / entry->d_name).c_str(), &child) == 0 && S_ISDIR(child.st_mode);
            }
            const bool inTarget = there.count(entry->d_name) != 0;
            if (isFolder)
                folders.emplace_back(from / entry->d_name, to / entry->d_name, inTarget);
            else
                name(inTarget ? kReplaced : kNewFile, to / entry->d_name);
        }
        ::closedir(dir);
    }
    FileResult flushed = Flush(true);
    if (flushed)
        m_writeback.Watch(m_roots.back());
    return flushed;
}

void PassRecord::FolderMade(const fs::path& folder)
{
    // Each folder is named only once, and written without a sync.
    if (m_planned.emplace(folder.native(), kFolder).second) {
        Append(kFolder, folder);
        Flush(false);
    }
}

FileResult PassRecord::BeforeWrite(const fs::path& target, bool existed)
{
    const auto planned = m_planned.find(target.native());
    // A new file is named before it is written, so a record left after a kill still names it for
    // removal.
    if (!existed) {
        if (planned == m_planned.end()) {
            m_planned.emplace(target.native(), kNewFile);
            Append(kNewFile, target);
            return Flush(false);
        }
        return FileResult::success();
    }
    // A file this pass made, or whose previous version is already kept, is
    // simply written again.
    if ((planned != m_planned.end() && planned->second == kNewFile) || m_setAside.count(target.native()))
        return FileResult::success();
    // An existing file not yet named is named as replaced before its previous version is moved; a
    // kill between the two leaves a line with no set-aside copy, which Undo accepts through
    // ENOENT.
    if (planned == m_planned.end()) {
        m_planned.emplace(target.native(), kReplaced);
        Append(kReplaced, target);
        if (FileResult flushed = Flush(false); !flushed)
            return flushed;
    }
    // A folder where a file goes is not a previous version: the copy fails
    // on it with its own reason, and it stays where it is.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return FileResult::success();
    const fs::path kept = SetAsideName(target);
    // The rename fails rather than overwrite an entry already at the set-aside name; a nonzero
    // result is an errno.
    if (const int error = SystemCalls::RenameNoReplace(target, kept))
        return FileResult::failure(QStringLiteral("Cannot keep the previous version of %1 while it is replaced: %2")
                                       .arg(Quoted(target), Reason(error)));
    // m_setAside answers lookups by path, while m_setAsideOrder gives Commit each target once, in
    // the order it was set aside.
    m_setAside.insert(target.native());
    m_setAsideOrder.push_back(target);
    return FileResult::success();
}

FileResult PassRecord::SyncData()
{
    // The write-out thread is stopped first, then every landing place and the record's folder are
    // synced in one call; place names the one that failed.
    m_writeback.Stop();
    std::vector<fs::path> places = m_roots;
    places.push_back(m_file.parent_path());
    fs::path place;
    if (const int error = SystemCalls::SyncWritten(places, place))
        return FileResult::failure(
            QStringLiteral("Cannot put the installed files on disk in %1: %2").arg(QuotedFolder(place), Reason(error)));
    return FileResult::success();
}

void PassRecord::Commit()
{
    // The commit file's folder is synced before any previous version is deleted.
    SyncFolder(m_commit.parent_path());
    for (const fs::path& target : m_setAsideOrder)
        ::unlink(SetAsideName(target).c_str());
    Drop();
}

QStringList PassRecord::Rollback()
{
    m_writeback.Stop();
    // Pending lines are moved into m_all, so they are undone too.
    Flush(false);
    QStringList problems;
    // In the process the previous versions kept are known one by one.
    std::vector<Entry> entries = Parse(m_all).entries;
    // Only the replaced entries this process actually set aside are put back.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [this](const Entry& e) { return e.kind == kReplaced && !m_setAside.count(e.path.native()); }),
                  entries.end());
    Undo(entries, m_token, problems);
    Drop();
    return problems;
}

void PassRecord::Drop()
{
    m_writeback.Stop();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    ::unlink(m_file.c_str());
    ::rmdir(m_file.parent_path().c_str());   // when nothing else (the lock) is in it
    // The plan and the set-aside sets are cleared, but the token stays.
    m_planned.clear();
    m_setAside.clear();
    m_setAsideOrder.clear();
}

PassRecord::Recovery PassRecord::Recover(const fs::path& folder)
{
    Recovery recovery;
    const fs::path file = RecordIn(folder);
    // Only a record of ours: a regular file, not reached through a link, and
    // opened without waiting, so a FIFO or a device in its place can neither
    // hang the start nor flood it. Anything else is left where it is (the
    // next pass then refuses to begin, naming it).
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return recovery;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return recovery;
    }
    std::string text;
    char buffer[1 << 16];
    // Reading runs until the end of the file or an error, retrying on EINTR.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            text.append(buffer, size_t(n));
    ::close(fd);

    const Parsed parsed = Parse(text);
    // If Begin saw the commit file as absent and it now exists, the identities differ and the pass
    // counts as finished; an unchanged identity, or a record with no commit line, leads to undoing
    // the entries.
    if (parsed.valid && Identity(parsed.commitFile) != parsed.commitIdentity) {
        DropSetAsides(parsed);
        recovery.found = Found::Finished;
    } else {
        // A record without its commit line was cut short before the pass
        // changed anything.
        Undo(parsed.entries, parsed.token, recovery.problems);
        recovery.found = Found::RolledBack;
    }
    ::unlink(file.c_str());
    SyncFolder(folder);
    return recovery;
}
