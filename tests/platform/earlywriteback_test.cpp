// The early write-out of a pass's data: it goes on by itself while a folder
// is watched, ends with Stop (and with its owner), starts again on the next
// Watch, and a folder that cannot be opened starts nothing.
#include "EarlyWriteback.h"
#include "Sandbox.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Waits (at most a few seconds, for a loaded machine) until the thread has
// made at least rounds rounds.
bool ReachesRounds(const EarlyWriteback& writeback, int rounds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (writeback.Rounds() < rounds && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return writeback.Rounds() >= rounds;
}

} // namespace

TEST(EarlyWriteback, WritesOutWhileWatchedAndNotAfterStop)
{
    Sandbox box;
    EarlyWriteback writeback;
    writeback.Watch(box.volume);
    writeback.Watch(box.volume);   // the same file system: still one thread
    Sandbox::WriteFile(box.volume / "data", std::string(1 << 20, 'x'));
    ASSERT_TRUE(ReachesRounds(writeback, 3));

    writeback.Stop();
    EXPECT_FALSE(writeback.Running()) << "the thread goes on after Stop returned";

    writeback.Watch(box.volume);
    EXPECT_TRUE(ReachesRounds(writeback, 1)) << "Watch after Stop did not start again";
}

TEST(EarlyWriteback, AFolderThatCannotBeOpenedStartsNothing)
{
    Sandbox box;
    Sandbox::WriteFile(box.volume / "file", "not a folder");
    EarlyWriteback writeback;
    for (const fs::path& folder : {box.volume / "missing", box.volume / "file"})
        writeback.Watch(folder);
    EXPECT_FALSE(writeback.Running());
    EXPECT_EQ(writeback.Rounds(), 0);
}
