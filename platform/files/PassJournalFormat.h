#pragma once
// The text of a pass's record (PassJournalFile): its header, its kinds of
// line, and how a root's path and an item's identity are written on a line.
// The writer, the reader and the undoing share it, so that what one writes
// the others read.
#include "SystemCalls.h"

#include <charconv>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace PassJournalFormat {

// Paths and roots escaped as the logs escape them (LogFile::Escaped): a
// name on the CD may hold any byte but "/" and NUL, a line break included.
inline constexpr char kHeader[] = "LUMORA-PASS 4";
// The formats before, still read: names plain (no control character) and
// written as they are, a root with only backslash and line feed escaped
// (UnescapedRoot); in the oldest, items kept no birth, their identities
// matched without one (see PassJournalUndo::Matcher).
inline constexpr char kHeaderPlain[] = "LUMORA-PASS 3";
inline constexpr char kHeaderBefore[] = "LUMORA-PASS 2";
inline constexpr char kSetAsidePrefix[] = ".~lumora-previous-";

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

// A root's path as the formats before wrote it: backslash and line feed
// escaped.
std::string UnescapedRoot(const std::string& text);

// An item's identity: device and inode, what tells it from a later item
// given the same inode (its birth), and whether it is a folder.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    SystemCalls::Birth birth;
    bool folder = false;

    static Identity Of(const struct stat& st, const SystemCalls::Birth& birth)
    {
        return {st.st_dev, st.st_ino, birth, S_ISDIR(st.st_mode)};
    }
    // "dev:ino:birth:kind"
    std::string Text() const;
};

// "dev:ino:birth:kind"; records of the format before births were kept say
// "dev:ino:kind" (read with no birth).
bool ParseIdentity(std::string_view text, Identity& identity);

// A whole decimal number and nothing else.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The pass's token: 16 hex digits drawn at random.
std::string NewToken();
bool IsToken(std::string_view text);

} // namespace PassJournalFormat
