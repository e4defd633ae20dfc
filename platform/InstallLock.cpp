#include "InstallLock.h"

#include "FileSupport.h"
#include "PassRecord.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

InstallLock::State InstallLock::Take(const fs::path& folder, std::unique_ptr<InstallLock>& lock, QString& reason)
{
    const fs::path file = folder / "lock";
    auto failed = [&](int error) {
        reason = QStringLiteral("Cannot lock %1: %2").arg(FileSupport::Quoted(file), FileSupport::Reason(error));
        return State::Failed;
    };
    if (FileResult made = PassRecord::MakeInstallerFolder(folder); !made) {
        reason = made.message;
        return State::Failed;
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
