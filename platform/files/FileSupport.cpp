/*
 * Turns paths, errors and file bytes into text a person can read, and builds temporary names that
 * carry their process. Native escapes a path through Printable and AppendEscaped, which pass valid
 * UTF-8 through (checked by Utf8Length) and write control characters and stray bytes as escapes.
 * TempName builds hidden names from the process id, a shared counter and a random number;
 * TempNameOwner parses them back with takeNumber, and CreateTempAt retries on name clashes. The
 * rest reads stat times portably, hashes bytes into a short key and reads the wall clock.
 */
#include "FileSupport.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <random>
#include <string_view>
#include <unistd.h>

namespace FileSupport {

QString Native(const std::filesystem::path& path)
{
    return QString::fromStdString(Printable(path.native()));
}

QString Quoted(const std::filesystem::path& path)
{
    return QStringLiteral("“") + Native(path) + QStringLiteral("”");
}

QString QuotedFolder(const std::filesystem::path& path)
{
    QString text = Native(path);
    // A folder always shows with one trailing slash: /a/b and /a/b/ both read “/a/b/”.
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return QStringLiteral("“") + text + QStringLiteral("”");
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Decode(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(view);
    // Bytes that are not valid UTF-8 are taken as Latin-1, one character per byte, so no letter
    // becomes a replacement mark.
    if (utf8.hasError())
        text = QString::fromLatin1(view);
    return text;
}

namespace {
constexpr std::string_view kTempPrefix = ".lumora-";
constexpr std::string_view kTempSuffix = ".tmp";

// Digits, then a '-' unless last (then the end); false otherwise.
bool takeNumber(std::string_view& text, unsigned long long& number, bool last)
{
    size_t digits = 0;
    number = 0;
    // At most 19 digits are taken, which keeps the number within 64 bits; a 20th digit is then
    // neither '-' nor the end, so the parse fails.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 19)
        number = number * 10 + unsigned(text[digits++] - '0');
    if (digits == 0)
        return false;
    if (last) {
        text.remove_prefix(digits);
        return text.empty();
    }
    if (digits >= text.size() || text[digits] != '-')
        return false;
    text.remove_prefix(digits + 1);
    return true;
}
} // namespace

std::string TempName()
{
    static std::atomic<unsigned long> counter{0};
    // Each thread seeds its own generator once, so the random part needs no lock; the atomic
    // counter keeps names of one process apart even when the random parts are equal.
    thread_local std::mt19937_64 random{std::random_device{}()};
    return std::string(kTempPrefix) + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-"
        + std::to_string(random() % 1000000) + std::string(kTempSuffix);
}

pid_t TempNameOwner(const std::string& name)
{
    std::string_view text(name);
    // A name without the prefix or the suffix is not one of ours and has owner 0.
    if (!text.starts_with(kTempPrefix) || !text.ends_with(kTempSuffix))
        return 0;
    text.remove_prefix(kTempPrefix.size());
    text.remove_suffix(kTempSuffix.size());
    unsigned long long pid = 0, count = 0, random = 0;
    // For the middle "123-45-678" the three calls give 123, 45 and 678, and the last must use up
    // the text.
    if (!takeNumber(text, pid, false) || !takeNumber(text, count, false) || !takeNumber(text, random, true))
        return 0;
    // A pid of 0, or one too large for a positive 32-bit pid, also gives 0, so 0 always means no
    // owner.
    return pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

int CreateTempAt(int folder, mode_t mode, std::string& name)
{
    // Only a clash with an existing name leads to another try with a fresh name; after 100 clashes
    // the result is -1 with errno still EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TempName();
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int CreateTempBeside(const std::filesystem::path& target, mode_t mode, std::filesystem::path& temp)
{
    const std::filesystem::path parent = target.parent_path();
    // A target with no folder part is created in the current folder.
    const int folder = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    std::string name;
    const int fd = CreateTempAt(folder, mode, name);
    // errno is saved before close, which may change it, so the caller sees the error of the
    // create; temp is set even on failure.
    const int error = errno;
    ::close(folder);
    temp = parent / name;
    errno = error;
    return fd;
}

int64_t Nanoseconds(const timespec& t)
{
    // For 2 seconds and 5 nanoseconds this gives 2000000005.
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec ModificationTime(const struct stat& st)
{
#ifdef __APPLE__
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}

timespec AccessTime(const struct stat& st)
{
#ifdef __APPLE__
    return st.st_atimespec;
#else
    return st.st_atim;
#endif
}

timespec ChangeTime(const struct stat& st)
{
#ifdef __APPLE__
    return st.st_ctimespec;
#else
    return st.st_ctim;
#endif
}

int64_t NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

std::string ShortKey(std::string_view bytes)
{
    // Each byte is folded in by XOR and then a multiply, the FNV-1a order; the 16 zero-padded hex
    // digits and the nul exactly fill the 17-byte buffer.
    uint64_t key = 14695981039346656037ull;
    for (const char c : bytes) {
        key ^= static_cast<unsigned char>(c);
        key *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

bool IsControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7f;
}

namespace {

// The length of the UTF-8 character at text[at], or 0 when the bytes there
// are no valid UTF-8 (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate or a code point past U+10FFFF).
size_t Utf8Length(std::string_view text, size_t at)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    // The lead byte sets the length and the range the second byte must fall in; every later
    // continuation byte must be 0x80 to 0xbf.
    unsigned char low = 0x80, high = 0xbf;   // the allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xe0 the second byte must be at least 0xa0, turning away overlong forms below
        // U+0800; after 0xed it must be at most 0x9f, turning away the surrogates U+D800 to
        // U+DFFF.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // 0xf0 needs at least 0x90 to turn away overlong four-byte forms, and 0xf4 at most 0x8f so
        // nothing passes U+10FFFF; 0xc0, 0xc1 and 0xf5 and above never lead.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else
        return 0;
    // A sequence that runs past the end of text is invalid, which also keeps the reads of later
    // bytes in range.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = at + 2; i < at + length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char byte)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

} // namespace

void AppendEscaped(std::string& out, std::string_view text, bool backslashes)
{
    // Most of a path is plain printable ASCII: such runs go in whole.
    const auto plain = [backslashes](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7f && !(c == '\\' && backslashes);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        size_t run = i;
        // A run of plain bytes is copied at once; i then points at the first byte that needs a
        // look, and the loop stops if the run reached the end, where text[i] would be out of
        // range.
        while (run < text.size() && plain(text[run]))
            ++run;
        if (run > i) {
            out.append(text.substr(i, run - i));
            i = run;
            if (i == text.size())
                break;
        }
        const char c = text[i];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const size_t length = Utf8Length(text, i);
            if (length == 0)
                AppendHex(out, byte);
            else
                out.append(text.substr(i, length));
            // i is left on the last byte handled, since the loop's ++i moves past it: a three-byte
            // character at 4 leaves i at 6, and an invalid byte at 4 leaves it at 4.
            i += length == 0 ? 0 : length - 1;
        } else if (c == '\\' && backslashes)
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (IsControl(byte))
            AppendHex(out, byte);
        else
            out += c;
    }
}


std::string Printable(std::string_view text)
{
    std::string out;
    // Reserving the input's length fits the common case, where nothing needs escaping.
    out.reserve(text.size());
    AppendEscaped(out, text, false);
    return out;
}

} // namespace FileSupport
