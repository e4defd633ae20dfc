#pragma once
// One installation at a time on a system volume: an exclusive flock on the
// volume's Library folder itself, held for the life of the process. Taking
// it creates nothing (a run refused before its pass leaves the volume as it
// found it), and the system drops it when the process ends, however it
// ends, so a killed run never leaves the volume locked.
#include "FolderItem.h"

#include <filesystem>
#include <memory>

class InstallLock {
public:
    enum class State { Held, Busy, Failed };

    // Takes the lock on library, the volume's Library folder (or the folder
    // a link there leads to). Busy: another process holds it. Failed: the
    // folder cannot be opened or locked; reason names it and says why.
    static State Take(const std::filesystem::path& library, std::unique_ptr<InstallLock>& lock, QString& reason);
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

private:
    explicit InstallLock(int fd) : m_fd(fd) {}
    int m_fd;
};
