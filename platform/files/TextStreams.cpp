/*
 * Reads small text files whole and hands them out line by line, and writes text files through a
 * buffered stream that puts its lines in a new file beside the target. CreateTextFile makes that
 * file and returns the stream; WriteLine and WriteBytesLine gather bytes and write them in 64 KiB
 * batches. Close writes the rest, syncs, runs an optional hook and renames the new file over the
 * target, so the target keeps either its old text or all of the new. A stream dropped without
 * Close removes its file and leaves the target alone.
 */
#include "TextStreams.h"
#include "Folders.h"

#include "FileFaults.h"
#include "FileSupport.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FileSupport;

namespace {

// The whole file is read at open: the files read this way are a few lines.
class FileTextInput : public TextInputStream {
public:
    explicit FileTextInput(QString text) : m_text(std::move(text)) {}

    QString ReadLine() override
    {
        if (Eof())
            return QString();
        // A line ends at "\n", "\r" or "\r\n"; for "a\r\nb" the first call returns "a" and moves
        // to 3, the next returns "b". Text ending in "\n" yields no empty last line, since the
        // position then reaches the size.
        qsizetype end = m_position;
        while (end < m_text.size() && m_text[end] != QLatin1Char('\n') && m_text[end] != QLatin1Char('\r'))
            ++end;
        QString line = m_text.mid(m_position, end - m_position);
        if (end < m_text.size() && m_text[end] == QLatin1Char('\r') && end + 1 < m_text.size()
            && m_text[end + 1] == QLatin1Char('\n'))
            ++end;
        m_position = end + 1;
        return line;
    }

    bool Eof() const override { return m_position >= m_text.size(); }

    void Close() override
    {
        m_text.clear();
        m_position = 0;
    }

private:
    QString m_text;
    qsizetype m_position = 0;
};

// Writes go to a new file beside the target, which Close renames over it.
class FileTextOutput : public TextOutputStream {
public:
    FileTextOutput(fs::path target, fs::path temp, int fd)
        : m_target(std::move(target)), m_temp(std::move(temp)), m_fd(fd)
    {
    }

    ~FileTextOutput() override
    {
        // Only a stream never closed still holds its descriptor; its partial file is removed and
        // the target left as it was.
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_temp.c_str());
        }
    }

    void WriteLine(const QString& text) override
    {
        const QByteArray bytes = text.toUtf8();
        WriteBytesLine(std::string_view(bytes.constData(), size_t(bytes.size())));
    }

    void WriteBytesLine(std::string_view bytes) override
    {
        // After a failed write further lines are dropped; the error is reported by Close.
        if (m_fd < 0 || m_error)
            return;
        m_pending.append(bytes.data(), qsizetype(bytes.size()));
        m_pending += '\n';
        if (m_pending.size() >= kFlushSize)
            flush();
    }

    FileResult Close() override
    {
        // A second Close returns the first one's result.
        if (m_fd < 0)
            return m_closed;
        flush();
        GiveToHomeOwner(m_fd, m_target);
        // The data is synced before the rename, so the target's name is given only to data already
        // on disk.
        if (!m_error && ::fsync(m_fd) != 0)
            m_error = errno;
        if (!m_error && m_beforeNaming) {
            // The hook sees the finished, synced file before it has its name; a failure from it
            // drops the file and becomes Close's result.
            if (FileResult noted = m_beforeNaming(m_fd); !noted) {
                ::close(m_fd);
                m_fd = -1;
                ::unlink(m_temp.c_str());
                m_closed = noted;
                return m_closed;
            }
        }
        if (::close(m_fd) != 0 && !m_error)
            m_error = errno;
        m_fd = -1;
        if (!m_error && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
            m_error = errno;
        if (m_error) {
            ::unlink(m_temp.c_str());
            m_closed = FileResult::failure(FileError{FileAction::Write, m_error, m_target, {}});
        }
        return m_closed;
    }

private:
    static constexpr qsizetype kFlushSize = 64 * 1024;

    void flush()
    {
        if (m_error || m_pending.isEmpty())
            return;
        // A fault injected for this target takes the place of a real write error.
        m_error = InjectedFileFault(FileOp::Write, m_target);
        if (m_error)
            return;
        for (qsizetype done = 0; done < m_pending.size();) {
            // Loops over short writes and retries on EINTR until the whole buffer is written.
            const ssize_t put = ::write(m_fd, m_pending.constData() + done, size_t(m_pending.size() - done));
            if (put < 0 && errno != EINTR) {
                m_error = errno;
                return;
            }
            if (put > 0)
                done += put;
        }
        m_pending.clear();
    }

    fs::path m_target;
    fs::path m_temp;
    int m_fd;
    QByteArray m_pending;
    int m_error = 0;
    FileResult m_closed = FileResult::success();
};

} // namespace

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile(QString* why) const
{
    requireNotNil("OpenAsTextFile");
    auto refuse = [&](const QString& reason) -> std::unique_ptr<TextInputStream> {
        if (why)
            *why = QStringLiteral("Cannot read %1: %2").arg(Quoted(*m_path), reason);
        return nullptr;
    };
    // O_NOFOLLOW makes a link fail with ELOOP, reported as such; O_NONBLOCK keeps an open of a
    // FIFO from waiting, and fstat then refuses it as not a regular file.
    const int fd = ::open(m_path->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ELOOP ? QStringLiteral("it is a link, not a file") : Reason(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("it is not a regular file"));
    }
    // Refused by its size before anything is read.
    if (st.st_size > kTextFileLimit) {
        ::close(fd);
        return refuse(QStringLiteral("it is larger than %1 bytes").arg(kTextFileLimit));
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return refuse(Reason(error));
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() > kTextFileLimit) {
            ::close(fd);
            return refuse(QStringLiteral("it is larger than %1 bytes").arg(kTextFileLimit));
        }
    }
    ::close(fd);
    return std::make_unique<FileTextInput>(Decode(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const
{
    FileResult why;
    return CreateTextFile(why);
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile(FileResult& why) const
{
    requireNotNil("CreateTextFile");
    const fs::path& target = *m_path;
    const auto refused = [&](int error) {
        why = FileResult::failure(FileError{FileAction::Write, error, target, {}});
        return nullptr;
    };
    struct stat existing;
    // lstat, so a link at the target is replaced by the rename rather than followed; a missing
    // target just means a new file.
    const bool replacing = ::lstat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return refused(EISDIR);
    fs::path temp;
    // The new file sits beside the target so that Close's rename stays within one folder.
    const int fd = CreateTempBeside(target, 0666, temp);
    if (fd < 0)
        return refused(errno);
    // A replaced file keeps its permission bits.
    if (replacing && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    // why is set on success too, so a reused FileResult does not keep an old failure.
    why = FileResult::success();
    return std::make_unique<FileTextOutput>(target, temp, fd);
}
