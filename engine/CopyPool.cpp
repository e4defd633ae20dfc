/*
 * Workers claim jobs of the caller's deque by index under one mutex and write with it released;
 * the walk waits on each job, and End or Cancel must come before the deque is freed.
 */
#include "CopyPool.h"

#include <chrono>

CopyPool::CopyPool(int workers)
{
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { work(); });
}

CopyPool::~CopyPool()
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

void CopyPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Jobs with work false are claimed and marked done too, so the walk waits on every job
        // alike.
        m_work.wait(lock, [this] { return m_quit || (m_batch && m_next < m_batch->size()); });
        if (m_quit)
            return;
        Job& job = (*m_batch)[m_next++];
        ++m_busy;
        lock.unlock();
        if (job.work)
            job.file = FileCopy::PreparedFile::Write(*job.from, job.name, *job.to, job.existing);
        lock.lock();
        --m_busy;
        job.done = true;
        m_done.notify_all();
    }
}

void CopyPool::Start(std::deque<Job>& jobs)
{
    {
        std::lock_guard lock(m_mutex);
        m_batch = &jobs;
        m_next = 0;
    }
    m_work.notify_all();
}

void CopyPool::WaitFor(const Job& job, const std::function<void()>& idle)
{
    std::unique_lock lock(m_mutex);
    // Every 4 ms without the job done, idle runs unlocked so the workers can go on.
    while (!m_done.wait_for(lock, std::chrono::milliseconds(4), [&job] { return job.done; })) {
        lock.unlock();
        idle();
        lock.lock();
    }
}

void CopyPool::End()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_batch = nullptr;
}

void CopyPool::Cancel()
{
    std::unique_lock lock(m_mutex);
    // Moving next past the end leaves the workers nothing more to claim.
    m_next = m_batch ? m_batch->size() : 0;
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_batch = nullptr;
}
