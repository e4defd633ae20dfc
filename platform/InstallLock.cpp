/*
 * Takes an exclusive, non-blocking flock on the given folder itself, opened without following a
 * link, and keeps the descriptor in an InstallLock whose destructor closes it, which releases the
 * lock.
 */
#include "InstallLock.h"

#include "FileSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

InstallLock::State InstallLock::Take(const fs::path& library, std::unique_ptr<InstallLock>& lock, QString& reason)
{
    // When the open or the lock fails, the path is looked at again, so a link in the folder's
    // place is named as such instead of being reported only as an error code.
    auto failed = [&](int error) {
        struct stat st {};
        const bool link = ::lstat(library.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        reason = QStringLiteral("Cannot lock the volume's folder %1 for this installation: %2")
                     .arg(FileSupport::QuotedFolder(library),
                          link ? QStringLiteral("it is a symbolic link, which is not followed") : FileSupport::Reason(error));
        return State::Failed;
    };
    const int fd = ::open(library.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // EWOULDBLOCK means another descriptor holds the lock; this is reported as Busy, with no
        // reason.
        if (error == EWOULDBLOCK)
            return State::Busy;
        return failed(error);
    }
    lock.reset(new InstallLock(fd));
    return State::Held;
}

InstallLock::~InstallLock()
{
    ::close(m_fd);
}
