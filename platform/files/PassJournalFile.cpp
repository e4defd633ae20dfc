#include "PassJournalFile.h"
#include "ContentManifest.h"

#include "FileFaults.h"
#include "FileSupport.h"
#include "Folders.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FileSupport;
using SystemCalls::Birth;

namespace {

const char kHeader[] = "LUMORA-PASS 3";
// The format before items kept their birth: still read, its identities
// matched without one (see Matcher).
const char kHeaderBefore[] = "LUMORA-PASS 2";
const char kSetAsidePrefix[] = ".~lumora-previous-";

// Kinds of line: the pass's token, a root, a folder the pass may make, a
// file it may make, a file it replaces, an item it made (with its identity),
// and the commit.
constexpr char kToken = 'T';
constexpr char kRoot = 'D';
constexpr char kFolder = 'F';
constexpr char kNewFile = 'N';
constexpr char kReplaced = 'R';
constexpr char kMade = 'M';
constexpr char kCommitted = 'K';

// A root's path on one line: backslash and line feed escaped.
std::string Escaped(const std::string& text)
{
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
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// An item's identity: device and inode, what tells it from a later item
// given the same inode (its birth), and whether it is a folder.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    Birth birth;
    bool folder = false;

    static Identity Of(const struct stat& st, const Birth& birth) { return {st.st_dev, st.st_ino, birth, S_ISDIR(st.st_mode)}; }
    std::string Text() const
    {
        std::string birthText(1, char(birth.kind));
        if (birth.kind == Birth::Kind::Time)
            birthText += std::to_string(birth.seconds) + "." + std::to_string(birth.nanoseconds);
        else if (birth.kind == Birth::Kind::Generation)
            birthText += std::to_string(birth.seconds);
        return std::to_string(dev) + ":" + std::to_string(ino) + ":" + birthText + (folder ? ":d" : ":f");
    }
};

template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool ParseBirth(std::string_view text, Birth& birth)
{
    birth = {};
    if (text == "-")
        return true;
    if (text.size() < 2)
        return false;
    const std::string_view value = text.substr(1);
    if (text[0] == char(Birth::Kind::Generation)) {
        birth.kind = Birth::Kind::Generation;
        return ParseNumber(value, birth.seconds);
    }
    const size_t dot = value.find('.');
    birth.kind = Birth::Kind::Time;
    return text[0] == char(Birth::Kind::Time) && dot != value.npos && ParseNumber(value.substr(0, dot), birth.seconds)
        && ParseNumber(value.substr(dot + 1), birth.nanoseconds);
}

// "dev:ino:birth:kind"; records of the format before births were kept say
// "dev:ino:kind" (read with no birth).
bool ParseIdentity(std::string_view text, Identity& identity)
{
    std::vector<std::string_view> fields;
    for (size_t at = 0;;) {
        const size_t colon = text.find(':', at);
        fields.push_back(text.substr(at, colon == text.npos ? text.npos : colon - at));
        if (colon == text.npos)
            break;
        at = colon + 1;
    }
    if (fields.size() != 3 && fields.size() != 4)
        return false;
    const std::string_view kind = fields.back();
    if (kind != "d" && kind != "f")
        return false;
    identity.folder = kind == "d";
    identity.birth = {};
    return ParseNumber(fields[0], identity.dev) && ParseNumber(fields[1], identity.ino)
        && (fields.size() == 3 || ParseBirth(fields[2], identity.birth));
}

// Whether what stands now (st, born) is the item the record noted. The
// device is the one the record's root has now (devices can be numbered
// otherwise after a restart). Without a birth on either side the inode could
// have been handed out again since: the item is taken for the record's only
// when nothing has changed it since the record was last written (settled),
// with a little room for the naming that follows a line by microseconds.
struct Matcher {
    std::map<dev_t, dev_t> devices;            // as recorded -> as now
    std::int64_t settled = INT64_MAX;          // nanoseconds; INT64_MAX: in the pass's own process

    bool Is(const Identity& noted, const struct stat& st, const Birth& born) const
    {
        const auto moved = devices.find(noted.dev);
        const dev_t device = moved == devices.end() ? noted.dev : moved->second;
        if (st.st_dev != device || st.st_ino != noted.ino)
            return false;
        if (noted.birth.kind != Birth::Kind::None)
            return noted.birth == born;
        constexpr std::int64_t kRoom = std::int64_t(2) * 1000 * 1000 * 1000;
        return settled == INT64_MAX || Nanoseconds(ChangeTime(st)) <= settled + kRoom;
    }
};

int SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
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

std::string NewToken()
{
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

bool IsToken(std::string_view text)
{
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// ---- The record as read back -------------------------------------------

struct DeclaredRoot {
    std::string kind;
    Identity identity;
    fs::path path;
};

struct Line {
    char kind;
    size_t root;
    RelativePath path;
    Identity identity;   // kMade only
};

struct Parsed {
    std::string token;
    std::vector<DeclaredRoot> roots;
    std::vector<Line> lines;
    bool committed = false;
    QString refused;   // why the record cannot be used; empty when it can
    std::int64_t settled = INT64_MAX;   // when the file was last written (nanoseconds)
};

// Reads one whole line of the record into parsed; false (refused set) for
// anything that is not a line this program writes.
bool ParseLine(std::string_view line, Parsed& parsed)
{
    auto refuse = [&parsed](const char* why) {
        parsed.refused = QString::fromLatin1(why);
        return false;
    };
    if (parsed.committed)
        return refuse("it goes on after its commit line");
    if (line.size() == 1 && line[0] == kCommitted) {
        parsed.committed = true;
        return true;
    }
    if (line.size() < 3 || line[1] != ' ')
        return refuse("a line of it is not of the installer's");
    const char kind = line[0];
    std::string_view rest = line.substr(2);
    if (kind == kToken) {
        if (!parsed.token.empty() || !IsToken(rest))
            return refuse("its token is damaged");
        parsed.token = rest;
        return true;
    }
    // The fields before the path, separated by single spaces.
    auto field = [&rest](std::string_view& value) {
        const size_t space = rest.find(' ');
        if (space == rest.npos)
            return false;
        value = rest.substr(0, space);
        rest.remove_prefix(space + 1);
        return true;
    };
    std::string_view index;
    size_t root = 0;
    if (!field(index) || !ParseNumber(index, root))
        return refuse("a line of it names no root");
    if (kind == kRoot) {
        DeclaredRoot declared;
        std::string_view rootKind, identity;
        if (root != parsed.roots.size() || !field(rootKind) || !field(identity)
            || !ParseIdentity(identity, declared.identity) || !declared.identity.folder || rest.empty())
            return refuse("a root of it is damaged");
        declared.kind = rootKind;
        declared.path = Unescaped(std::string(rest));
        if (!declared.path.is_absolute())
            return refuse("a root of it is not an absolute path");
        parsed.roots.push_back(std::move(declared));
        return true;
    }
    if (root >= parsed.roots.size())
        return refuse("a line of it names a root it does not declare");
    Line entry{kind, root, {}, {}};
    if (kind == kMade) {
        std::string_view identity;
        if (!field(identity) || !ParseIdentity(identity, entry.identity))
            return refuse("an item's identity in it is damaged");
    } else if (kind != kFolder && kind != kNewFile && kind != kReplaced) {
        return refuse("a line of it is not of the installer's");
    }
    const std::optional<RelativePath> path = RelativePath::Parse(rest);
    if (!path)
        return refuse("it names a path that does not lie below its root");
    entry.path = *path;
    parsed.lines.push_back(std::move(entry));
    return true;
}

// Feeds text into the parse; the part after the last line feed stays in
// carry for the next piece. At the end, a line cut short (by a kill, in the
// middle of a write) names nothing and is passed over.
bool ParsePiece(std::string& carry, std::string_view piece, Parsed& parsed, bool& headerSeen)
{
    carry.append(piece);
    size_t start = 0;
    for (size_t end; (end = carry.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line(carry.data() + start, end - start);
        if (!headerSeen) {
            if (line != kHeader && line != kHeaderBefore) {
                parsed.refused = QStringLiteral("it is not a record of this installer");
                return false;
            }
            headerSeen = true;
        } else if (!ParseLine(line, parsed)) {
            return false;
        }
    }
    carry.erase(0, start);
    return true;
}

// Parses the first size bytes of the file open at fd, in pieces, then text;
// false (refused set) when that is no record or cannot be read.
bool ParseDescriptor(int fd, off_t size, std::string_view text, Parsed& parsed)
{
    std::string carry;
    bool headerSeen = false;
    char buffer[1 << 16];
    for (off_t at = 0; at < size;) {
        const ssize_t n = ::pread(fd, buffer, size_t(std::min<off_t>(sizeof buffer, size - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            parsed.refused = n == 0 ? QStringLiteral("it was cut short while it was read") : Reason(errno);
            return false;
        }
        at += n;
        if (!ParsePiece(carry, std::string_view(buffer, size_t(n)), parsed, headerSeen))
            return false;
    }
    if (!ParsePiece(carry, text, parsed, headerSeen))
        return false;
    // Cut before its first line was whole (a power cut just after the file
    // was made): a record that names nothing, as one with no lines.
    if (!headerSeen && std::string_view(kHeader).substr(0, carry.size()) != carry) {
        parsed.refused = QStringLiteral("it is not a record of this installer");
        return false;
    }
    return true;
}

// ---- Undoing, one name at a time from the roots --------------------------

struct Undoer {
    const Parsed& parsed;
    const std::vector<OpenFolder>& roots;   // closed: a root that could not be found again
    const Matcher& matcher;
    QStringList& problems;
    std::map<std::pair<size_t, std::string>, Identity> made;
    int removed = 0;
    int putBack = 0;
    // The folders whose entries the undoing changed, to be put on disk
    // before the record goes.
    std::set<fs::path> touched;

    fs::path Shown(const Line& line) const
    {
        return roots[line.root].Path() / line.path.Text();
    }
    void Problem(const QString& what, const Line& line, int error)
    {
        problems << QStringLiteral("Cannot %1 %2: %3").arg(what, Quoted(Shown(line)), Reason(error));
    }
    // The folder holding the line's item; closed (with a problem said when
    // it matters) when it cannot be reached without passing a link.
    OpenFolder Parent(const Line& line, const QString& what)
    {
        if (!roots[line.root].IsOpen())
            return {};
        OpenFolder parent = roots[line.root].Reach(line.path.Parent());
        if (!parent.IsOpen() && parent.Error() != ENOENT)
            problems << QStringLiteral("Cannot %1 %2: %3 is not a folder of the installation's any more (%4)")
                            .arg(what, Quoted(Shown(line)), QuotedFolder(parent.Path()), Reason(parent.Error()));
        return parent;
    }
    const Identity* Ours(const Line& line) const
    {
        const auto found = made.find({line.root, line.path.Text()});
        return found == made.end() ? nullptr : &found->second;
    }

    void Run()
    {
        for (const Line& line : parsed.lines)
            if (line.kind == kMade)
                made[{line.root, line.path.Text()}] = line.identity;
        if (!parsed.token.empty()) {
            std::set<std::pair<size_t, std::string>> done;
            for (const Line& line : parsed.lines)
                if (line.kind == kReplaced && done.insert({line.root, line.path.Text()}).second)
                    PutBack(line);
        }
        for (bool folders : {false, true}) {
            for (auto it = parsed.lines.rbegin(); it != parsed.lines.rend(); ++it) {
                if (it->kind == kMade && it->identity.folder == folders)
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
        if (!roots[line.root].IsOpen())
            return;
        const OpenFolder parent = roots[line.root].Reach(line.path.Parent());
        struct stat st;
        if (!parent.IsOpen() || parent.StatOf(line.path.Name(), st) != 0 || !S_ISDIR(st.st_mode))
            return;
        if (::unlinkat(parent.Descriptor(), line.path.Name().c_str(), AT_REMOVEDIR) == 0) {
            ++removed;
            touched.insert(parent.Path());
        }
    }

    // In a root not found again nothing is put back (FindRoots says so);
    // a previous version the pass put aside there is held only by its
    // hidden name, which the person is told.
    void LeftAside(const Line& line)
    {
        const fs::path item = parsed.roots[line.root].path / line.path.Text();
        problems << QStringLiteral("The previous version of %1 may still be under the hidden name %2")
                        .arg(Quoted(item), Quoted(item.parent_path() / PassJournalFile::SetAsideName(line.path.Name(), parsed.token)));
    }

    void PutBack(const Line& line)
    {
        if (!roots[line.root].IsOpen())
            return LeftAside(line);
        const QString what = QStringLiteral("put back the previous version of");
        const OpenFolder parent = Parent(line, what);
        if (!parent.IsOpen())
            return;
        const std::string hidden = PassJournalFile::SetAsideName(line.path.Name(), parsed.token);
        struct stat kept, standing;
        Birth born;
        if (parent.StatOf(hidden, kept) != 0)
            return;   // never set aside, or put back already
        if (SystemCalls::StatWithBirth(parent.Descriptor(), line.path.Name(), standing, born) == 0) {
            const Identity* ours = Ours(line);
            if (!ours || !matcher.Is(*ours, standing, born)) {
                problems << QStringLiteral("The previous version of %1 was left under the hidden name %2: a file "
                                           "this installation did not write stands in its place")
                                .arg(Quoted(Shown(line)), Quoted(parent.PathOf(hidden)));
                return;
            }
        }
        if (::renameat(parent.Descriptor(), hidden.c_str(), parent.Descriptor(), line.path.Name().c_str()) != 0) {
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
        const QString what = line.identity.folder ? QStringLiteral("remove the folder") : QStringLiteral("remove");
        const OpenFolder parent = Parent(line, what);
        if (!parent.IsOpen())
            return;
        struct stat st;
        Birth born;
        if (SystemCalls::StatWithBirth(parent.Descriptor(), line.path.Name(), st, born) != 0
            || !matcher.Is(line.identity, st, born))
            return;
        const int flags = line.identity.folder ? AT_REMOVEDIR : 0;
        if (::unlinkat(parent.Descriptor(), line.path.Name().c_str(), flags) == 0) {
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
        if (line.kind != kReplaced || !roots[line.root].IsOpen())
            continue;
        const OpenFolder parent = roots[line.root].Reach(line.path.Parent());
        if (parent.IsOpen()
            && ::unlinkat(parent.Descriptor(), PassJournalFile::SetAsideName(line.path.Name(), parsed.token).c_str(), 0) == 0)
            touched.insert(parent.Path());
    }
}

// Puts on disk the changes to the folders in touched, before the record
// that describes them goes: a record gone while its work is not on disk
// would leave that work half done for good. 0 or errno.
int SyncTouched(const std::set<fs::path>& touched)
{
    fs::path failed;
    return touched.empty() ? 0 : SystemCalls::SyncWritten({touched.begin(), touched.end()}, failed);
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
        if (!roots[line.root].IsOpen())
            return line.root;
    return SIZE_MAX;
}

// Reads the record at file as untrusted input (see the header).
Parsed ReadRecord(const fs::path& file, bool& present)
{
    Parsed parsed;
    present = false;
    // Opened without waiting and without following a link, so a FIFO or a
    // device in its place can neither hang the start nor flood it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            present = true;
            parsed.refused = errno == ELOOP ? QStringLiteral("it is a link") : Reason(errno);
        }
        return parsed;
    }
    present = true;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        parsed.refused = QStringLiteral("it is not a plain file");
    else if (st.st_uid != ::geteuid())
        parsed.refused = QStringLiteral("it belongs to another user");
    else if (st.st_size > PassJournalFile::kMaxRecordBytes)
        parsed.refused = QStringLiteral("it is larger than any record this installer writes");
    parsed.settled = Nanoseconds(ModificationTime(st));
    if (parsed.refused.isEmpty())
        ParseDescriptor(fd, st.st_size, {}, parsed);   // no further than its size when it was checked
    ::close(fd);
    return parsed;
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
            + Identity::Of(st, born).Text() + " " + Escaped(root.path.lexically_normal().native()) + "\n";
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
        && RelativePath::IsPlainName(native.substr(slash + 1))) {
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
            + Escaped(folder.native()) + "\n";
        m_held->roots.push_back({"other", folder});
        m_held->open.push_back(std::move(open));
    }
    root = best;
    const fs::path below = normal.lexically_relative(m_held->roots[best].path);
    const std::optional<RelativePath> parsed = RelativePath::Parse(below == "." ? std::string() : below.native(), true);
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
    m_pending += relative.Text();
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
        if (!RelativePath::IsPlainName(entry))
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
    NoteWrite(root, path, existed);
    NameMade(root, path, Identity{device, inode, birth, false}.Text());
    m_namedTargets.insert(target.native());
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
    m_pending += ' ' + std::to_string(root) + ' ' + identity + ' ' + path.Text() + '\n';
}

FileResult PassJournalFile::BeforeWrite(const fs::path& target, bool existed)
{
    size_t root = 0;
    RelativePath path;
    if (!Locate(target, root, path) || path.IsRoot())
        return Unrecordable(target);
    const char planned = NoteWrite(root, path, existed);
    // A file this pass made, or whose previous version is already kept, is
    // simply written again.
    const std::string key = std::to_string(root) + "/" + path.Text();
    if (!existed || planned == kNewFile || m_setAside.count(key))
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
    return std::to_string(root) + "/" + path.Parent().Text();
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
    Parsed parsed;
    ParseDescriptor(m_fd, m_written, m_unwritten, parsed);
    if (!parsed.refused.isEmpty()) {
        problems << QStringLiteral("The record of the installation %1 cannot be read back: %2").arg(Quoted(m_file), parsed.refused);
    } else {
        const Matcher matcher;   // this process made them: no inode was handed out again since
        Undoer undoer{parsed, m_held->open, matcher, problems, {}, 0, 0, {}};
        undoer.Run();
        if (removed)
            *removed = undoer.removed;
        if (putBack)
            *putBack = undoer.putBack;
        if (const int error = SyncTouched(undoer.touched)) {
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
    Recovery recovery;
    const fs::path file = RecordIn(folder);
    bool present = false;
    const Parsed parsed = ReadRecord(file, present);
    if (!present)
        return recovery;
    if (!parsed.refused.isEmpty()) {
        // Left where it is for a person to look at; the next pass refuses
        // to begin while it is there.
        recovery.found = Found::Refused;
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
        recovery.found = Found::Empty;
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
        recovery.found = Found::Refused;
        recovery.problems << QStringLiteral("The record of an interrupted installation %1 was kept: the folder %2 it "
                                            "wrote to was not found as it was. Nothing was changed; attach that disk "
                                            "and start again, or remove the record to install again.")
                                 .arg(Quoted(file), QuotedFolder(parsed.roots[unfound].path));
        return recovery;
    }
    Undoer undoer{parsed, open, matcher, recovery.problems, {}, 0, 0, {}};
    if (parsed.committed) {
        DropSetAsides(parsed, open, undoer.touched);
        recovery.found = Found::Finished;
    } else {
        undoer.Run();
        recovery.found = Found::RolledBack;
    }
    if (const int error = SyncTouched(undoer.touched)) {
        recovery.problems << QStringLiteral("The record of the interrupted installation %1 was kept: what was undone "
                                            "could not be put on disk (%2)")
                                 .arg(Quoted(file), Reason(error));
        return recovery;
    }
    ::unlink(file.c_str());
    SyncFolder(folder);
    RemoveInstallerFolder(folder);
    return recovery;
}
