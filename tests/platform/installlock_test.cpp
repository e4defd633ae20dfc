// One installation per volume: the lock is exclusive, ends with its holder,
// and is refused without making the volume's Library.
#include "InstallLock.h"
#include "Sandbox.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(InstallLock, IsHeldByOneHolderAtATime)
{
    Sandbox box;
    fs::create_directories(box.volume / "Library");
    const fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
    std::unique_ptr<InstallLock> first, second;
    QString reason;
    ASSERT_EQ(InstallLock::Take(folder, first, reason), InstallLock::State::Held) << reason.toStdString();

    // Another process asks while this one holds it.
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<InstallLock> theirs;
        QString theirReason;
        ::_exit(InstallLock::Take(folder, theirs, theirReason) == InstallLock::State::Busy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got the lock";

    first.reset();
    EXPECT_EQ(InstallLock::Take(folder, second, reason), InstallLock::State::Held);
}

TEST(InstallLock, FailsWithItsReasonOnAVolumeWithoutLibrary)
{
    Sandbox box;
    std::unique_ptr<InstallLock> lock;
    QString reason;
    EXPECT_EQ(InstallLock::Take(box.volume / "Library" / "Application Support" / "Lumora Installer", lock, reason),
              InstallLock::State::Failed);
    EXPECT_TRUE(reason.contains("Application Support")) << reason.toStdString();
    EXPECT_FALSE(fs::exists(box.volume / "Library"));
}
