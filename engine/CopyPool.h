#pragma once
// Two files in flight: worker threads copy the data of the files a walk hands
// over in batches (FileCopy::PreparedFile::Write: nothing visible, no events,
// no hooks), while the walk's own thread steps the bar, runs the events and
// gives each file its name in order. So everything the disk shows and every
// observer call still happens on the walk's thread, in order; a batch given
// up after a failure leaves nothing, since its unnamed files are discarded.
#include "FileCopy.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CopyPool {
public:
    struct Job {
        const OpenFolder* from = nullptr;
        const OpenFolder* to = nullptr;
        std::string name;
        bool existing = false;        // an item of that name stands in to
        bool unchanged = false;       // it matches the source: left as it is
        bool link = false;            // a link, copied when named
        bool work = false;            // false: nothing for the workers to do
        FileCopy::PreparedFile file;  // the workers' result, read once done
        bool done = false;            // guarded by the pool's mutex
    };

    explicit CopyPool(int workers);
    ~CopyPool();
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Hands a batch to the workers; it stays in place until End or Cancel.
    void Start(std::deque<Job>& jobs);
    // Waits until the job is done, calling idle every few milliseconds.
    void WaitFor(const Job& job, const std::function<void()>& idle);
    // The batch is through: the workers wait for the next one.
    void End();
    // Hands out no more of the batch and waits for the jobs already taken.
    void Cancel();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Job>* m_batch = nullptr;
    size_t m_next = 0;
    int m_busy = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
