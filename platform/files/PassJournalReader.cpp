#include "PassJournalReader.h"
#include "FileSupport.h"
#include "PassJournalFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FileSupport;
using namespace PassJournalFormat;

namespace PassJournalReader {

namespace {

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
} // namespace

bool ReadOpen(int fd, off_t size, std::string_view text, Parsed& parsed)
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

// Reads the record at file as untrusted input (see the header).
Parsed Read(const fs::path& file, bool& present)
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
        ReadOpen(fd, st.st_size, {}, parsed);   // no further than its size when it was checked
    ::close(fd);
    return parsed;
}

} // namespace PassJournalReader
