#include "EarlyWriteback.h"

#include "SystemCalls.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Often enough that the disk never waits long for work; each write-out of a
// running copy takes some milliseconds of the system's time.
constexpr std::chrono::milliseconds kPeriod{20};

// A write-out of much more at once keeps the file system's journal waiting
// for the disk, and every change of a name or a folder meanwhile with it:
// the window's thread stalled 30 to 55 ms while big files were copied. So a
// round is passed over while more than this waits to be written out (the
// big files' data then goes at the final sync, as it would without this).
constexpr long long kMostDirty = 32ll << 20;

}

void EarlyWriteback::Watch(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;   // the final sync reports what cannot be reached
    struct stat st;
    std::lock_guard lock(m_mutex);
    if (::fstat(fd, &st) != 0 || std::find(m_devices.begin(), m_devices.end(), st.st_dev) != m_devices.end()) {
        ::close(fd);
    } else {
        m_devices.push_back(st.st_dev);
        m_folders.push_back(fd);
    }
    if (!m_thread.joinable()) {
        m_stop = false;
        m_rounds = 0;
        m_thread = std::thread([this] { run(); });
    }
}

void EarlyWriteback::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : m_folders)
        ::close(fd);
    m_folders.clear();
    m_devices.clear();
}

int EarlyWriteback::Rounds() const
{
    std::lock_guard lock(m_mutex);
    return m_rounds;
}

bool EarlyWriteback::Running() const
{
    std::lock_guard lock(m_mutex);
    return m_thread.joinable();
}

void EarlyWriteback::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kPeriod, [this] { return m_stop; })) {
        const std::vector<int> folders = m_folders;
        ++m_rounds;
        lock.unlock();
        if (SystemCalls::DirtyBytes() <= kMostDirty) {
            for (int fd : folders)
                SystemCalls::StartWriteOut(fd);
        }
        lock.lock();
    }
}
