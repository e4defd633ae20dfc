#include "InstallLock.h"

#include "FileSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

InstallLock::State InstallLock::Take(const fs::path& library, std::unique_ptr<InstallLock>& lock, QString& reason)
{
    auto failed = [&](int error) {
        reason = QStringLiteral("Cannot lock the volume's folder %1 for this installation: %2")
                     .arg(FileSupport::QuotedFolder(library), FileSupport::Reason(error));
        return State::Failed;
    };
    // A link is followed: the lock guards the folder the run's paths lead
    // to, and taking it changes nothing there.
    const int fd = ::open(library.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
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
