/*
 * Writes and reads the small pieces of a record's lines: an item's identity as
 * "dev:ino:birth:kind", its birth, a root path in the older escaping, and the pass's random token.
 * ParseIdentity accepts three fields (no birth, the oldest format) or four, and Identity::Text
 * always writes four.
 */
#include "PassJournalFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

using SystemCalls::Birth;

namespace PassJournalFormat {

// A root's path on one line: backslash and line feed escaped.
std::string UnescapedRoot(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash escapes the next byte: "\n" becomes a line feed and any other byte stands
        // for itself, so "a\\b" gives "a\b". A lone backslash at the very end is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

bool ParseBirth(std::string_view text, Birth& birth)
{
    birth = {};
    // "-" is the birth field of an item that has none, read back as the reset value.
    if (text == "-")
        return true;
    if (text.size() < 2)
        return false;
    // After the kind character, a generation is a single number, while a time is
    // seconds.nanoseconds: "12.5" gives 12 and 5.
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

} // namespace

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
    // Three fields mean no birth (fields[2] is then the kind). Four put the birth third, and the
    // kind is always last.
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

std::string NewToken()
{
    std::random_device random;
    char text[17];
    // Two 32-bit draws of eight hex digits each make the 16 digits, plus the NUL, of text[17].
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

bool IsToken(std::string_view text)
{
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string Identity::Text() const
{
    // One of these goes with every file a pass writes: built in place.
    std::string text;
    text.reserve(80);
    const auto number = [&text](auto value) {
        // Twenty-four bytes hold any uintmax_t, which has at most 20 decimal digits.
        char digits[24];
        text.append(digits, std::to_chars(digits, std::end(digits), value).ptr);
    };
    number(std::uintmax_t(dev));
    text += ':';
    number(std::uintmax_t(ino));
    text += ':';
    text += char(birth.kind);
    // For any other kind of birth, only its kind character is written.
    if (birth.kind == Birth::Kind::Time || birth.kind == Birth::Kind::Generation)
        number(birth.seconds);
    if (birth.kind == Birth::Kind::Time) {
        text += '.';
        number(birth.nanoseconds);
    }
    text += folder ? ":d" : ":f";
    return text;
}

} // namespace PassJournalFormat
