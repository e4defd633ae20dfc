/*
 * Writes, appends and trims log files through plain POSIX calls, turning each failure into a
 * FileResult that names the file and the errno reason. Append and Create share WriteFile and
 * differ only in O_APPEND versus O_TRUNC. Trim reads the part it keeps with pread, cuts that part
 * at its first whole record, writes the rest to a temporary file beside the log and renames it
 * over the log.
 */
#include "LogFile.h"
#include "FileSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

FileResult Failure(const QString& what, const fs::path& file, int error)
{
    return FileResult::failure(QStringLiteral("%1 %2: %3").arg(what, FileSupport::Quoted(file), FileSupport::Reason(error)));
}

// Writes all of text; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view text)
{
    // A short write leaves the rest of text for the next round; EINTR is retried without losing
    // any bytes.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(size_t(n));
    }
    return true;
}

FileResult WriteFile(const fs::path& file, std::string_view text, int flags)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        return Failure(QStringLiteral("Cannot open the log"), file, errno);
    const bool written = WriteAll(fd, text);
    // errno is saved before close, because close may overwrite it.
    const int error = errno;
    // A failed close is reported only when the write succeeded; otherwise the saved write error is
    // the one reported.
    if (::close(fd) != 0 && written)
        return Failure(QStringLiteral("Cannot write the log"), file, errno);
    if (!written)
        return Failure(QStringLiteral("Cannot write the log"), file, error);
    return FileResult::success();
}

// The offset in tail of the first record that starts there: at a line start
// (tail's first byte counts as one when atLineStart) that begins with marker.
std::string::size_type FirstRecord(const std::string& tail, bool atLineStart, std::string_view marker)
{
    // With marker "== " and tail "== a\nb", a tail that begins a line starts its first record at
    // offset 0.
    if (atLineStart && std::string_view(tail).substr(0, marker.size()) == marker)
        return 0;
    const std::string boundary = "\n" + std::string(marker);
    const std::string::size_type at = tail.find(boundary);
    // When no line in tail starts with marker, the size of tail is returned, so nothing is kept
    // and the log is emptied.
    return at == std::string::npos ? tail.size() : at + 1;
}

} // namespace

namespace LogFile {

FileResult Append(const fs::path& file, std::string_view text)
{
    return WriteFile(file, text, O_APPEND);
}

FileResult Create(const fs::path& file, std::string_view text)
{
    return WriteFile(file, text, O_TRUNC);
}

FileResult Trim(const fs::path& file, std::uintmax_t keep, std::string_view marker)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FileResult::success() : Failure(QStringLiteral("Cannot read the log"), file, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || std::uintmax_t(st.st_size) <= keep) {
        ::close(fd);
        return FileResult::success();
    }
    // The last keep bytes and the one before them, which tells whether the
    // kept part begins at the start of a line.
    const off_t from = off_t(std::uintmax_t(st.st_size) - keep - 1);
    std::string tail(keep + 1, '\0');
    size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, from + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    const int error = errno;
    ::close(fd);
    // Reaching the end of the file early sets no errno, so a read that got some bytes but stopped
    // short reports EIO.
    if (got < tail.size())
        return Failure(QStringLiteral("Cannot read the log"), file, got > 0 ? EIO : error);
    // tail[0] is the byte just before the kept part; a line feed there means the kept part begins
    // at a line start.
    const bool atLineStart = tail[0] == '\n';
    tail.erase(0, 1);
    const std::string kept = tail.substr(FirstRecord(tail, atLineStart, marker));

    fs::path temp;
    const int out = FileSupport::CreateTempBeside(file, 0644, temp);
    if (out < 0)
        return Failure(QStringLiteral("Cannot trim the log"), file, errno);
    const bool written = WriteAll(out, kept);
    const int writeError = errno;
    const bool closed = ::close(out) == 0;
    // The temporary file is removed on any failure, so the log stays as it was; why takes errno
    // from the close or the rename unless the write failed.
    if (!written || !closed || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int why = !written ? writeError : errno;
        ::unlink(temp.c_str());
        return Failure(QStringLiteral("Cannot trim the log"), file, why);
    }
    return FileResult::success();
}

} // namespace LogFile
