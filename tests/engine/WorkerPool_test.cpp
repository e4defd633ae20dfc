// The pool the tree walks copy and delete with: every job of a batch runs
// exactly once, on a worker or on the thread that waits for it; the waiting
// thread takes the untaken jobs in order; a cancelled batch hands out nothing
// more.
#include "WorkerPool.h"

#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace {

struct CountedJob {
    int runs = 0;
    bool onWaiter = false;       // ran on the thread that waited
    std::thread::id waiter;
    bool done = false;

    void Run()
    {
        ++runs;
        onWaiter = std::this_thread::get_id() == waiter;
    }
};

std::deque<CountedJob> Batch(size_t size)
{
    std::deque<CountedJob> jobs(size);
    for (CountedJob& job : jobs)
        job.waiter = std::this_thread::get_id();
    return jobs;
}

TEST(WorkerPoolTest, TheWaitingThreadRunsTheUntakenJobsInOrderUpToTheOneItWaitsFor)
{
    WorkerPool<CountedJob> pool(0);   // nobody else: the waiter does it all
    auto jobs = Batch(5);
    pool.Start(jobs);
    pool.WaitFor(jobs[2]);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].runs, i <= 2 ? 1 : 0);
        EXPECT_EQ(jobs[i].done, i <= 2);
    }
    EXPECT_TRUE(jobs[0].onWaiter);
    pool.Cancel();
    EXPECT_EQ(jobs[3].runs + jobs[4].runs, 0) << "a cancelled batch hands out nothing more";
}

// Many small batches, each awaited job by job, as a copy of a big flat
// folder goes: a job run twice or never, or done before its Run ended,
// shows here.
TEST(WorkerPoolTest, WithAWorkerEveryJobRunsOnceAndIsDoneOnlyAfterItRan)
{
    WorkerPool<CountedJob> pool(1);
    int onWorker = 0, onWaiter = 0;
    for (int batch = 0; batch < 300; ++batch) {
        auto jobs = Batch(64);
        pool.Start(jobs);
        for (CountedJob& job : jobs) {
            pool.WaitFor(job);
            ASSERT_EQ(job.runs, 1);
        }
        pool.End();
        for (const CountedJob& job : jobs) {
            ASSERT_EQ(job.runs, 1);
            (job.onWaiter ? onWaiter : onWorker) += 1;
        }
    }
    EXPECT_EQ(onWorker + onWaiter, 300 * 64);
}

TEST(WorkerPoolTest, CancelWaitsForTheJobsTakenAndHandsOutNoMore)
{
    auto jobs = Batch(64);
    auto pool = std::make_unique<WorkerPool<CountedJob>>(1);
    pool->Start(jobs);
    pool->WaitFor(jobs[0]);
    pool->Cancel();
    int ran = 0;
    for (const CountedJob& job : jobs) {
        EXPECT_EQ(job.done, job.runs == 1) << "a job taken before the cancel is through when Cancel returns";
        ran += job.runs;
    }
    // Its workers have ended once it is gone: whatever they would still take
    // has run by then.
    pool.reset();
    int later = 0;
    for (const CountedJob& job : jobs)
        later += job.runs;
    EXPECT_EQ(later, ran) << "nothing ran after Cancel returned";
}

} // namespace
