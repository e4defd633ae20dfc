#pragma once
// One installation at a time on a system volume: an exclusive flock on a
// file in the installer's own folder there, held for the life of the
// process. The system drops it when the process ends, however it ends, so a
// killed run never leaves the volume locked.
#include "FolderItem.h"

#include <filesystem>
#include <memory>

class InstallLock {
public:
    enum class State { Held, Busy, Failed };

    // Takes the lock in folder (PassRecord::MakeInstallerFolder). Busy: another process
    // holds it. Failed: the lock file cannot be made; reason says why.
    static State Take(const std::filesystem::path& folder, std::unique_ptr<InstallLock>& lock, QString& reason);
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

private:
    explicit InstallLock(int fd) : m_fd(fd) {}
    int m_fd;
};
