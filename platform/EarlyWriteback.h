#pragma once
// Starts writing a pass's data to disk while the pass still copies, so that
// the sync it ends with (before its commit) finds little left to wait for.
// The system writes dirty data out on its own only some 30 s later, so a
// copy that must be durable at its end otherwise pays for all of it at once.
// A thread of its own asks for the file systems of the folders watched to
// be written out every few milliseconds (SystemCalls::StartWriteOut: syncfs
// on Linux, nothing where a system has no such call), which also sets the
// disk working in parallel with the copy, unless much is waiting (a big
// file's data), which would stall the copy's other work. It never reports:
// the final sync does.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

class EarlyWriteback {
public:
    EarlyWriteback() = default;
    ~EarlyWriteback() { Stop(); }
    EarlyWriteback(const EarlyWriteback&) = delete;
    EarlyWriteback& operator=(const EarlyWriteback&) = delete;

    // Adds the file system folder lies on (once per file system) and starts
    // the thread if it is not running.
    void Watch(const std::filesystem::path& folder);
    // Ends the thread, waiting for a write-out it has begun. Watch starts it
    // again.
    void Stop();
    // How many rounds the thread has made since it started.
    int Rounds() const;
    // Whether the thread is running (from Watch until Stop).
    bool Running() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<int> m_folders;   // one open folder per file system
    std::vector<dev_t> m_devices;
    std::thread m_thread;
    bool m_stop = false;
    int m_rounds = 0;
};
