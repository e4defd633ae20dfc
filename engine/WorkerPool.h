#pragma once
// Two files in flight: worker threads do the disk work of the files a walk
// hands over in batches (a file's data copied where nobody sees it, a file
// deleted), while the walk's own thread steps the progress and takes each
// file's outcome in order. So every observer call still happens
// on the walk's thread, in order, and a batch given up after a failure is
// abandoned where it stands (a copy's unnamed files are discarded).
// Batches, not single files: handing one file over costs about as much as
// copying a small one. WaitFor lets the walk's thread, waiting for a file,
// run the batch's next untaken job itself rather than sleep, so one worker
// and the walk keep two files going with no thread switch per file.
//
// A Job has `void Run()`, called on a worker or on the waiting thread, and
// `bool done`, which the pool sets (under its lock) once Run returned. A
// waiting thread sleeps until it is woken: for the job it waits for, or when
// the batch is through; it never polls.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

template <typename Job>
class WorkerPool {
public:
    explicit WorkerPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~WorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_batch = nullptr;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Hands a batch to the workers; it stays in place until End or Cancel.
    void Start(std::deque<Job>& jobs)
    {
        {
            std::lock_guard lock(m_mutex);
            m_batch = &jobs;
            m_next = 0;
        }
        m_work.notify_all();
    }
    // Waits until the job is done. Meanwhile this thread runs the batch's
    // jobs no worker has taken yet, in order, up to that one.
    void WaitFor(const Job& job)
    {
        std::unique_lock lock(m_mutex);
        m_awaited = &job;
        while (!job.done) {
            if (m_batch && m_next < m_batch->size())
                run(lock, (*m_batch)[m_next++]);
            else
                m_done.wait(lock, [&job] { return job.done; });
        }
        m_awaited = nullptr;
    }
    // Whether the batch holds jobs no thread has taken yet.
    bool Pending()
    {
        std::lock_guard lock(m_mutex);
        return m_batch && m_next < m_batch->size();
    }
    // Waits until every job of the batch is done.
    void WaitForAll()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return allDone(); });
    }
    // The batch is through: the workers wait for the next one.
    void End()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_batch = nullptr;
    }
    // A whole batch on the workers, then each job in order: step (the
    // bar's), then report. With here, no job goes to a worker: each runs on
    // this thread between its step and its report (so a test's fault hook,
    // asked as a job runs, sees them one by one after their steps).
    template <typename Step, typename Report>
    void RunInOrder(std::deque<Job>& jobs, bool here, Step step, Report report)
    {
        if (jobs.empty())
            return;
        if (!here) {
            Start(jobs);
            WaitForAll();
            End();
        }
        for (Job& job : jobs) {
            step();
            if (here)
                job.Run();
            report(job);
        }
    }
    // Hands out no more of the batch and waits for the jobs already taken.
    void Cancel()
    {
        std::unique_lock lock(m_mutex);
        m_next = m_batch ? m_batch->size() : 0;
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_batch = nullptr;
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_quit || (m_batch && m_next < m_batch->size()); });
            if (m_quit)
                return;
            Job& job = (*m_batch)[m_next++];
            run(lock, job);
            // Woken for its own job only, or when the last one is through
            // (WaitForAll, End and Cancel wait for that).
            if (m_awaited == &job || allDone())
                m_done.notify_all();
        }
    }

    // Runs a job just taken, outside the lock.
    void run(std::unique_lock<std::mutex>& lock, Job& job)
    {
        ++m_busy;
        lock.unlock();
        job.Run();
        lock.lock();
        --m_busy;
        job.done = true;
    }

    // Every job handed out and none running; under the lock.
    bool allDone() const { return m_busy == 0 && (!m_batch || m_next >= m_batch->size()); }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Job>* m_batch = nullptr;
    const Job* m_awaited = nullptr;   // the job WaitFor waits for
    size_t m_next = 0;
    int m_busy = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
