#include "PassJournalUndo.h"
#include "FileSupport.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FileSupport;
using namespace PassJournalFormat;
using PassJournalReader::DeclaredRoot;
using PassJournalReader::Line;
using SystemCalls::Birth;

namespace PassJournalUndo {

int SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

namespace {

struct Undoer {
    const Parsed& parsed;
    const std::vector<OpenFolder>& roots;   // closed: a root that could not be found again
    const Matcher& matcher;
    QStringList& problems;
    // The M lines, by folder and name (the last of a name last): what the
    // pass made, found without a path per item.
    std::vector<std::uint32_t> made;
    int removed = 0;
    int putBack = 0;
    // The folders whose entries the undoing changed, to be put on disk
    // before the record goes.
    std::set<fs::path> touched;

    fs::path Shown(const Line& line) const
    {
        return roots[parsed.Root(line)].Path() / parsed.Path(line).Text();
    }
    void Problem(const QString& what, const Line& line, int error)
    {
        problems << QStringLiteral("Cannot %1 %2: %3").arg(what, Quoted(Shown(line)), Reason(error));
    }
    // The folder holding the line's item; closed (with a problem said when
    // it matters) when it cannot be reached without passing a link.
    OpenFolder Parent(const Line& line, const QString& what)
    {
        if (!roots[parsed.Root(line)].IsOpen())
            return {};
        OpenFolder parent = roots[parsed.Root(line)].Reach(parsed.Folder(line));
        if (!parent.IsOpen() && parent.Error() != ENOENT)
            problems << QStringLiteral("Cannot %1 %2: %3 is not a folder of the installation's any more (%4)")
                            .arg(what, Quoted(Shown(line)), QuotedFolder(parent.Path()), Reason(parent.Error()));
        return parent;
    }
    // Whether line a names an item before line b does, by folder and name.
    bool Before(std::uint32_t a, std::uint32_t b) const
    {
        const Line& x = parsed.lines[a];
        const Line& y = parsed.lines[b];
        return x.folder != y.folder ? x.folder < y.folder : parsed.NameOf(x) < parsed.NameOf(y);
    }
    // The indices of the lines of kind, ordered by item, each item's in the
    // record's order.
    std::vector<std::uint32_t> ByItem(char kind) const
    {
        std::vector<std::uint32_t> found;
        for (std::uint32_t i = 0; i < parsed.lines.size(); ++i)
            if (parsed.lines[i].kind == kind)
                found.push_back(i);
        std::stable_sort(found.begin(), found.end(), [this](auto a, auto b) { return Before(a, b); });
        return found;
    }
    // The identity the record's last M line of the line's item gives it.
    const Identity* Ours(const Line& line) const
    {
        const auto at = std::upper_bound(made.begin(), made.end(), line, [this](const Line& l, std::uint32_t m) {
            const Line& x = parsed.lines[m];
            return l.folder != x.folder ? l.folder < x.folder : parsed.NameOf(l) < parsed.NameOf(x);
        });
        if (at == made.begin())
            return nullptr;
        const Line& last = parsed.lines[*(at - 1)];
        return last.folder == line.folder && parsed.NameOf(last) == parsed.NameOf(line) ? &parsed.IdentityOf(last) : nullptr;
    }
    // Each previous version put back once, in the record's order.
    void PutBackAll()
    {
        std::vector<std::uint32_t> replaced = ByItem(kReplaced), first;
        for (size_t i = 0; i < replaced.size(); ++i)
            if (i == 0 || Before(replaced[i - 1], replaced[i]))
                first.push_back(replaced[i]);
        replaced = {};
        std::sort(first.begin(), first.end());
        for (const std::uint32_t i : first)
            PutBack(parsed.lines[i]);
    }

    void Run()
    {
        made = ByItem(kMade);
        if (!parsed.token.empty())
            PutBackAll();
        for (bool folders : {false, true}) {
            for (auto it = parsed.lines.rbegin(); it != parsed.lines.rend(); ++it) {
                if (it->kind == kMade && parsed.IdentityOf(*it).folder == folders)
                    RemoveMade(*it);
                else if (folders && it->kind == kFolder && !Ours(*it))
                    RemovePlannedEmpty(*it);
            }
        }
    }

    // A folder the record planned (it was not there then) but whose making
    // it never noted: the pass was stopped between the two. Removed only
    // while it is an empty folder, which holds nothing to lose; anything
    // else under its name stays without a word, as it may not be ours.
    void RemovePlannedEmpty(const Line& line)
    {
        if (!roots[parsed.Root(line)].IsOpen())
            return;
        const OpenFolder parent = roots[parsed.Root(line)].Reach(parsed.Folder(line));
        struct stat st;
        const std::string name = parsed.Name(line);
        if (!parent.IsOpen() || parent.StatOf(name, st) != 0 || !S_ISDIR(st.st_mode))
            return;
        if (::unlinkat(parent.Descriptor(), name.c_str(), AT_REMOVEDIR) == 0) {
            ++removed;
            touched.insert(parent.Path());
        }
    }

    // In a root not found again nothing is put back (FindRoots says so);
    // a previous version the pass put aside there is held only by its
    // hidden name, which the person is told.
    void LeftAside(const Line& line)
    {
        const fs::path item = parsed.roots[parsed.Root(line)].path / parsed.Path(line).Text();
        problems << QStringLiteral("The previous version of %1 may still be under the hidden name %2")
                        .arg(Quoted(item), Quoted(item.parent_path() / parsed.SetAsideName(line)));
    }

    void PutBack(const Line& line)
    {
        if (!roots[parsed.Root(line)].IsOpen())
            return LeftAside(line);
        const QString what = QStringLiteral("put back the previous version of");
        const OpenFolder parent = Parent(line, what);
        if (!parent.IsOpen())
            return;
        const std::string name = parsed.Name(line);
        const std::string hidden = parsed.SetAsideName(line);
        struct stat kept, standing;
        Birth born;
        if (parent.StatOf(hidden, kept) != 0)
            return;   // never set aside, or put back already
        if (SystemCalls::StatWithBirth(parent.Descriptor(), name, standing, born) == 0) {
            const Identity* ours = Ours(line);
            if (!ours || !matcher.Is(*ours, standing, born)) {
                problems << QStringLiteral("The previous version of %1 was left under the hidden name %2: a file "
                                           "this installation did not write stands in its place")
                                .arg(Quoted(Shown(line)), Quoted(parent.PathOf(hidden)));
                return;
            }
        }
        if (::renameat(parent.Descriptor(), hidden.c_str(), parent.Descriptor(), name.c_str()) != 0) {
            Problem(what, line, errno);
            return;
        }
        ++putBack;
        touched.insert(parent.Path());
    }

    // Removes an item this pass made while it is still that item; anything
    // else under its name now is someone else's and stays.
    void RemoveMade(const Line& line)
    {
        const Identity& identity = parsed.IdentityOf(line);
        const QString what = identity.folder ? QStringLiteral("remove the folder") : QStringLiteral("remove");
        const OpenFolder parent = Parent(line, what);
        if (!parent.IsOpen())
            return;
        struct stat st;
        Birth born;
        const std::string name = parsed.Name(line);
        if (SystemCalls::StatWithBirth(parent.Descriptor(), name, st, born) != 0 || !matcher.Is(identity, st, born))
            return;
        const int flags = identity.folder ? AT_REMOVEDIR : 0;
        if (::unlinkat(parent.Descriptor(), name.c_str(), flags) == 0) {
            ++removed;
            touched.insert(parent.Path());
            return;
        }
        if (errno == ENOENT)
            return;
        if (errno == ENOTEMPTY || errno == EEXIST)
            problems << QStringLiteral("The folder %1 stays: it holds items this installation did not make")
                            .arg(QuotedFolder(Shown(line)));
        else
            Problem(what, line, errno);
    }
};

// The previous versions of a committed pass dropped; the folders they were
// in go into touched.
void DropSetAsides(const Parsed& parsed, const std::vector<OpenFolder>& roots, std::set<fs::path>& touched)
{
    if (parsed.token.empty())
        return;
    for (const Line& line : parsed.lines) {
        if (line.kind != kReplaced || !roots[parsed.Root(line)].IsOpen())
            continue;
        const OpenFolder parent = roots[parsed.Root(line)].Reach(parsed.Folder(line));
        if (parent.IsOpen()
            && ::unlinkat(parent.Descriptor(), parsed.SetAsideName(line).c_str(), 0) == 0)
            touched.insert(parent.Path());
    }
}

// Whether the folder standing now (st, born) is the declared root. Under
// another device number (a restart may number the disks otherwise) only its
// birth can tell it is the same folder.
bool SameRoot(const Identity& declared, const struct stat& st, const Birth& born)
{
    if (st.st_ino != declared.ino || !S_ISDIR(st.st_mode))
        return false;
    if (declared.birth.kind != Birth::Kind::None)
        return declared.birth == born;
    return st.st_dev == declared.dev;
}

// The declared roots found again: one of a named kind is this run's folder
// of that kind, another is found by its path; each must still be the folder
// the pass wrote to. The device each has now goes into matcher. A root not
// found is left closed.
std::vector<OpenFolder> FindRoots(const Parsed& parsed, const std::vector<PassJournalFile::Root>& known, Matcher& matcher)
{
    std::vector<OpenFolder> roots;
    for (const DeclaredRoot& declared : parsed.roots) {
        fs::path path = declared.path;
        if (declared.kind != "other") {
            const auto it = std::find_if(known.begin(), known.end(),
                                         [&](const PassJournalFile::Root& r) { return r.kind == declared.kind; });
            path = it == known.end() ? fs::path() : it->path;
        }
        OpenFolder root = path.empty() ? OpenFolder() : OpenFolder::Open(path);
        struct stat st;
        Birth born;
        if (root.IsOpen() && SystemCalls::StatWithBirth(root.Descriptor(), {}, st, born) == 0
            && SameRoot(declared.identity, st, born))
            matcher.devices[declared.identity.dev] = st.st_dev;
        else
            root = OpenFolder();
        roots.push_back(std::move(root));
    }
    return roots;
}

// The first declared root that a line of the record lies below and that was
// not found again; SIZE_MAX when every such root was.
size_t UnfoundRoot(const Parsed& parsed, const std::vector<OpenFolder>& roots)
{
    for (const Line& line : parsed.lines)
        if (!roots[parsed.Root(line)].IsOpen())
            return parsed.Root(line);
    return SIZE_MAX;
}


} // namespace

int SyncTouched(const std::set<fs::path>& touched)
{
    fs::path failed;
    return touched.empty() ? 0 : SystemCalls::SyncWritten({touched.begin(), touched.end()}, failed);
}

Undone Undo(const Parsed& parsed, const std::vector<OpenFolder>& roots, const Matcher& matcher, QStringList& problems)
{
    Undoer undoer{parsed, roots, matcher, problems, {}, 0, 0, {}};
    undoer.Run();
    return {undoer.removed, undoer.putBack, SyncTouched(undoer.touched)};
}

PassJournalFile::Recovery Recover(const fs::path& folder, const std::vector<PassJournalFile::Root>& roots)
{
    PassJournalFile::Recovery recovery;
    const fs::path file = PassJournalFile::RecordIn(folder);
    bool present = false;
    const Parsed parsed = PassJournalReader::Read(file, present);
    if (!present)
        return recovery;
    if (!parsed.refused.isEmpty()) {
        // Left where it is for a person to look at; the next pass refuses
        // to begin while it is there.
        recovery.found = PassJournalFile::Found::Refused;
        recovery.problems << QStringLiteral("The record of an interrupted installation %1 was not used: %2. Nothing "
                                            "was changed; remove it to install again.")
                                 .arg(Quoted(file), parsed.refused);
        return recovery;
    }
    if (parsed.lines.empty() && !parsed.committed) {
        // Begin puts the record's opening on disk before the pass changes
        // anything, and each change comes after a line naming it: a record
        // with no such line (empty, or cut in its opening) changed nothing.
        ::unlink(file.c_str());
        SyncFolder(folder);
        recovery.found = PassJournalFile::Found::Empty;
        recovery.problems << QStringLiteral("The record of an installation that had not begun %1 was removed: it "
                                            "names nothing that installation changed.")
                                 .arg(Quoted(file));
        return recovery;
    }
    Matcher matcher;
    matcher.settled = parsed.settled;
    const std::vector<OpenFolder> open = FindRoots(parsed, roots, matcher);
    if (const size_t unfound = UnfoundRoot(parsed, open); unfound != SIZE_MAX) {
        // Its work is half done in a place this run cannot find (a disk not
        // attached, a folder replaced): kept, to be completed once it can.
        recovery.found = PassJournalFile::Found::Refused;
        recovery.problems << QStringLiteral("The record of an interrupted installation %1 was kept: the folder %2 it "
                                            "wrote to was not found as it was. Nothing was changed; attach that disk "
                                            "and start again, or remove the record to install again.")
                                 .arg(Quoted(file), QuotedFolder(parsed.roots[unfound].path));
        return recovery;
    }
    Undoer undoer{parsed, open, matcher, recovery.problems, {}, 0, 0, {}};
    if (parsed.committed) {
        DropSetAsides(parsed, open, undoer.touched);
        recovery.found = PassJournalFile::Found::Finished;
    } else {
        undoer.Run();
        recovery.found = PassJournalFile::Found::RolledBack;
    }
    if (const int error = SyncTouched(undoer.touched)) {
        recovery.problems << QStringLiteral("The record of the interrupted installation %1 was kept: what was undone "
                                            "could not be put on disk (%2)")
                                 .arg(Quoted(file), Reason(error));
        return recovery;
    }
    ::unlink(file.c_str());
    SyncFolder(folder);
    PassJournalFile::RemoveInstallerFolder(folder);
    return recovery;
}

} // namespace PassJournalUndo
