#pragma once
// Reads a pass's record (PassJournalFile) back as untrusted input: only a
// regular file owned by this user, of bounded size, whose every line is
// well formed (PassJournalFormat), whose paths are plain relative paths.
// Anything else is refused whole, with the reason.
#include "PassJournalFormat.h"
#include "RelativePath.h"

#include <QString>
#include <cstdint>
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

// Reads the record at file; present says whether anything stands there.
Parsed Read(const std::filesystem::path& file, bool& present);
// Parses the first size bytes of the record open at fd (file names it),
// then text (lines not yet written to it); false (refused set) when that is
// no record or cannot be read.
bool ReadOpen(int fd, const std::filesystem::path& file, off_t size, std::string_view text, Parsed& parsed);

} // namespace PassJournalReader
