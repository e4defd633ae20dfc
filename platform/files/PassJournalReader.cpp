#include "PassJournalReader.h"
#include "FileSupport.h"
#include "LogFile.h"
#include "PassJournalFile.h"
#include "RecordReader.h"

#include <cerrno>
#include <optional>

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
        declared.path = parsed.escaped ? LogFile::Unescaped(rest) : UnescapedRoot(std::string(rest));
        if (!declared.path.is_absolute())
            return refuse("a root of it is not an absolute path");
        parsed.roots.push_back(std::move(declared));
        return true;
    }
    if (root >= parsed.roots.size())
        return refuse("a line of it names a root it does not declare");
    Identity identity;
    if (kind == kMade) {
        std::string_view text;
        if (!field(text) || !ParseIdentity(text, identity))
            return refuse("an item's identity in it is damaged");
    } else if (kind != kFolder && kind != kNewFile && kind != kReplaced) {
        return refuse("a line of it is not of the installer's");
    }
    const std::string unescaped = parsed.escaped ? LogFile::Unescaped(rest) : std::string();
    if (parsed.escaped)
        rest = unescaped;
    const size_t slash = rest.rfind('/');
    const std::string_view folder = slash == rest.npos ? std::string_view() : rest.substr(0, slash);
    const std::string_view name = slash == rest.npos ? rest : rest.substr(slash + 1);
    const bool named = parsed.escaped ? RelativePath::IsName(name) : RelativePath::IsPlainName(name);
    if (!named || !parsed.FolderIndex(root, folder))
        return refuse("it names a path that does not lie below its root");
    parsed.Add(kind, root, folder, name, kind == kMade ? &identity : nullptr);
    return true;
}

} // namespace

std::optional<std::uint32_t> Parsed::FolderIndex(size_t root, std::string_view folder)
{
    std::string key = std::to_string(root) + "/";
    key += folder;
    if (const auto found = m_folderIndex.find(key); found != m_folderIndex.end())
        return found->second;
    const std::optional<RelativePath> path = RelativePath::Parse(folder, true, escaped);
    if (!path)
        return std::nullopt;
    folders.push_back({root, *path});
    return m_folderIndex[key] = std::uint32_t(folders.size() - 1);
}

void Parsed::Add(char kind, size_t root, std::string_view folder, std::string_view name, const Identity* identity)
{
    Line line{*FolderIndex(root, folder), std::uint32_t(names.size()), std::uint32_t(name.size()), 0, kind};
    names += name;
    if (identity) {
        line.identity = std::uint32_t(identities.size());
        identities.push_back(*identity);
    }
    lines.push_back(line);
}

std::string Parsed::SetAsideName(const Line& line) const
{
    if (setAsideByName)
        return kSetAsidePrefix + token + "." + Name(line);
    return PassJournalFile::SetAsideName(Name(line), token);
}

namespace {

// One whole line of the record, the header first.
bool ParseWhole(std::string_view line, Parsed& parsed, bool& headerSeen)
{
    if (headerSeen)
        return ParseLine(line, parsed);
    if (line != kHeader && line != kHeaderPlain && line != kHeaderBefore) {
        parsed.refused = QStringLiteral("it is not a record of this installer");
        return false;
    }
    headerSeen = true;
    parsed.escaped = line == kHeader;
    parsed.setAsideByName = line == kHeaderBefore;
    return true;
}

// The lines of text; the part after its last line feed is left in cut.
bool ParseText(std::string_view text, Parsed& parsed, bool& headerSeen, std::string& cut)
{
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != text.npos; start = end + 1)
        if (!ParseWhole(text.substr(start, end - start), parsed, headerSeen))
            return false;
    cut = text.substr(start);
    return true;
}

// The lines of the file; a last line cut short (by a kill, in the middle of
// a write) is left in cut.
bool ParseFile(RecordReader& reader, Parsed& parsed, bool& headerSeen, std::string& cut)
{
    while (std::optional<std::string> line = reader.NextLine()) {
        if (reader.LastLineCut())
            cut = std::move(*line);
        else if (!ParseWhole(*line, parsed, headerSeen))
            return false;
    }
    if (reader.Error().Failed()) {
        parsed.refused = reader.Error().detail.isEmpty() ? Reason(reader.Error().code) : reader.Error().detail;
        return false;
    }
    return true;
}

// The record's lines read, then text (lines not yet written to it); a line
// cut short at the end names nothing and is passed over.
bool ParseRecord(RecordReader& reader, std::string_view text, Parsed& parsed)
{
    bool headerSeen = false;
    std::string cut;
    if (!ParseFile(reader, parsed, headerSeen, cut))
        return false;
    if (!text.empty() && !ParseText(cut + std::string(text), parsed, headerSeen, cut))
        return false;
    // Cut before its first line was whole (a power cut just after the file
    // was made): a record that names nothing, as one with no lines.
    if (!headerSeen && std::string_view(kHeader).substr(0, cut.size()) != cut) {
        parsed.refused = QStringLiteral("it is not a record of this installer");
        return false;
    }
    return true;
}

// Lines end with a line feed alone: a carriage return is a byte of a name.
constexpr RecordReader::Options kLines{.ownedByUser = true, .lineFeedOnly = true, .toSizeAtOpen = true};

} // namespace

bool ReadOpen(int fd, const fs::path& file, off_t size, std::string_view text, Parsed& parsed)
{
    RecordReader reader(fd, file, size, kLines);
    parsed.names.reserve(size_t(size) + text.size());   // taken only as it is written
    return ParseRecord(reader, text, parsed);
}

// Reads the record at file as untrusted input (see the header): opened
// without waiting and without following a link, so a FIFO or a device in its
// place can neither hang the start nor flood it, and read no further than
// its size when it was checked.
Parsed Read(const fs::path& file, bool& present)
{
    Parsed parsed;
    RecordReader reader(file, PassJournalFile::kMaxRecordBytes, kLines);
    present = !(reader.Error().action == FileAction::Open && reader.Error().code == ENOENT);
    parsed.settled = Nanoseconds(ModificationTime(reader.Status()));
    if (present && !reader.Error().Failed())
        parsed.names.reserve(size_t(reader.Status().st_size));   // taken only as it is written
    if (present)
        ParseRecord(reader, {}, parsed);
    return parsed;
}

} // namespace PassJournalReader
