#pragma once
// Reads a pass's record (PassJournalFile) back as untrusted input: only a
// regular file owned by this user, of bounded size, whose every line is
// well formed (PassJournalFormat), whose paths are plain relative paths.
// Anything else is refused whole, with the reason.
#include "PassJournalFormat.h"
#include "RelativePath.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace PassJournalReader {

using PassJournalFormat::Identity;

struct DeclaredRoot {
    std::string kind;
    Identity identity;
    std::filesystem::path path;
};

// A folder the record names items in, held once however many it names.
struct ItemFolder {
    size_t root;
    RelativePath path;   // below the root
};

// A line naming an item: its folder, its name (a piece of Parsed::names)
// and, for an M line, its identity (in Parsed::identities). A record of a
// hundred thousand items holds each line's name and little else.
struct Line {
    std::uint32_t folder;
    std::uint32_t nameAt;
    std::uint32_t nameSize;
    std::uint32_t identity;
    char kind;
};

struct Parsed {
    std::string token;
    std::vector<DeclaredRoot> roots;
    std::vector<ItemFolder> folders;
    std::string names;                 // the lines' names, one after another
    std::deque<Line> lines;            // grows without moving what it holds
    std::deque<Identity> identities;   // of the M lines
    bool committed = false;
    bool escaped = false;   // the format whose paths are escaped (kHeader)
    // A record of the oldest format (kHeaderBefore): its pass hid a previous
    // version under the token and the whole name, not a short key of it.
    bool setAsideByName = false;
    QString refused;   // why the record cannot be used; empty when it can
    std::int64_t settled = INT64_MAX;   // when the file was last written (nanoseconds)

    size_t Root(const Line& line) const { return folders[line.folder].root; }
    const RelativePath& Folder(const Line& line) const { return folders[line.folder].path; }
    std::string_view NameOf(const Line& line) const { return {names.data() + line.nameAt, line.nameSize}; }
    std::string Name(const Line& line) const { return std::string(NameOf(line)); }
    RelativePath Path(const Line& line) const { return Folder(line).Child(Name(line)); }
    // The hidden name the line's previous version was set aside under.
    std::string SetAsideName(const Line& line) const;
    const Identity& IdentityOf(const Line& line) const { return identities[line.identity]; }
    // Adds a line naming name in folder (the path of it below root, as the
    // record writes it; valid).
    void Add(char kind, size_t root, std::string_view folder, std::string_view name, const Identity* identity);
    // The index of that folder; nullopt when the text is no plain relative
    // path.
    std::optional<std::uint32_t> FolderIndex(size_t root, std::string_view folder);

private:
    std::unordered_map<std::string, std::uint32_t> m_folderIndex;   // "root/folder"
};

// Reads the record at file; present says whether anything stands there.
Parsed Read(const std::filesystem::path& file, bool& present);
// Parses the first size bytes of the record open at fd (file names it),
// then text (lines not yet written to it); false (refused set) when that is
// no record or cannot be read.
bool ReadOpen(int fd, const std::filesystem::path& file, off_t size, std::string_view text, Parsed& parsed);

} // namespace PassJournalReader
