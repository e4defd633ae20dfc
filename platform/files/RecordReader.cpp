/*
 * Implements RecordReader: a descriptor is opened or duplicated, checked, then read forward with
 * pread in pieces of kPiece bytes into m_buffer. NextLine cuts lines out of m_buffer from
 * m_position and calls Fill only when no line end is left. Fill first drops what was already given
 * out, so the buffer holds the unfinished line plus one piece. Every failure goes through Refuse,
 * which closes the descriptor and empties the buffer, so each later NextLine gives nullopt with
 * Error() set.
 */
#include "RecordReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kPiece = 64 * 1024;

QString TooLarge(int64_t limit)
{
    return QStringLiteral("it is larger than %1 bytes, far more than the installer writes").arg(limit);
}

} // namespace

RecordReader::RecordReader(const std::filesystem::path& file, int64_t limit) : RecordReader(file, limit, Options{}) {}

RecordReader::RecordReader(int fd, const std::filesystem::path& file, int64_t length, Options options)
    : m_file(file), m_limit(length), m_options(options), m_end(length)
{
    // pread reads at m_read, not at the descriptor's offset, so the caller's fd and its offset
    // stay untouched; the duplicate is closed with the reader.
    m_fd = OwnedDescriptor(::dup(fd));
    if (!m_fd.IsOpen())
        Refuse(FileAction::Read, errno);
}

RecordReader::RecordReader(const std::filesystem::path& file, int64_t limit, Options options)
    : m_file(file), m_limit(limit), m_options(options)
{
    // O_NONBLOCK keeps a FIFO with no writer from blocking the open; O_NOFOLLOW makes a link at
    // the last name fail with ELOOP.
    m_fd = OwnedDescriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!m_fd.IsOpen()) {
        Refuse(FileAction::Open, errno, errno == ELOOP ? QStringLiteral("it is a link, not a file") : QString());
        return;
    }
    struct stat& st = m_status;
    // The checks run on the descriptor, so they hold for what was opened even if the path is
    // swapped afterwards.
    if (::fstat(m_fd.Get(), &st) != 0)
        Refuse(FileAction::Stat, errno);
    else if (!S_ISREG(st.st_mode))
        Refuse(FileAction::Open, EINVAL, QStringLiteral("it is not a regular file"));
    else if (m_options.ownedByUser && st.st_uid != ::geteuid())
        Refuse(FileAction::Open, EPERM, QStringLiteral("it belongs to another user"));
    else if (st.st_size > m_limit)
        Refuse(FileAction::Read, EFBIG, TooLarge(m_limit));
    else if (m_options.toSizeAtOpen)
        m_end = st.st_size;
}

void RecordReader::Refuse(FileAction action, int code, const QString& detail)
{
    m_error = FileError{action, code, m_file, detail};
    m_fd.Close();
    m_buffer.clear();
    m_position = 0;
}

bool RecordReader::Fill()
{
    if (!m_fd.IsOpen() || m_atEnd)
        return false;
    m_buffer.erase(0, m_position);
    m_position = 0;
    char piece[kPiece];
    for (;;) {
        // With m_end set, reading stops exactly there: for a length of 100000, pieces of 65536 and
        // 34464 are read, then want is 0 and the end is reached.
        const size_t want = m_end < 0 ? sizeof piece : size_t(std::min<int64_t>(sizeof piece, m_end - m_read));
        const ssize_t got = want == 0 ? 0 : ::pread(m_fd.Get(), piece, want, m_read);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Refuse(FileAction::Read, errno);
            return false;
        }
        // Only when m_end is set, since m_read < -1 is never true: fewer bytes than the given
        // length means a shortened file, not an end.
        if (got == 0 && m_read < m_end) {
            Refuse(FileAction::Read, EIO, QStringLiteral("it was cut short while it was read"));
            return false;
        }
        if (got == 0) {
            m_atEnd = true;
            return false;
        }
        m_read += got;
        // A file that grows while it is read is held to the same bound.
        if (m_read > m_limit) {
            Refuse(FileAction::Read, EFBIG, TooLarge(m_limit));
            return false;
        }
        m_buffer.append(piece, size_t(got));
        return true;
    }
}

std::optional<std::string> RecordReader::NextLine()
{
    for (;;) {
        // The previous line ended with a CR at the buffer's last byte; its LF, if there is one,
        // only arrives with the next piece and is skipped here.
        if (m_afterCr && m_position < m_buffer.size()) {
            m_afterCr = false;
            if (m_buffer[m_position] == '\n')
                ++m_position;
        }
        const size_t end = m_buffer.find_first_of(m_options.lineFeedOnly ? "\n" : "\r\n", m_position);
        // This also bounds an unfinished line, so a line that never ends is refused before the
        // buffer grows much past kLineLimit plus one piece.
        if ((end == std::string::npos ? m_buffer.size() : end) - m_position > kLineLimit) {
            Refuse(FileAction::Read, EFBIG, QStringLiteral("a line is longer than %1 bytes").arg(kLineLimit));
            return std::nullopt;
        }
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(m_position, end - m_position);
            m_lastCut = false;
            m_afterCr = m_buffer[end] == '\r';
            m_position = end + 1;
            return line;
        }
        if (!Fill()) {
            if (m_error.Failed() || m_position >= m_buffer.size())
                return std::nullopt;
            // The last line, without an end.
            std::string line = m_buffer.substr(m_position);
            m_lastCut = true;
            m_position = m_buffer.size();
            return line;
        }
    }
}
