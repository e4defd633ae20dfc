// One installation per volume: the lock is exclusive, ends with its holder,
// is taken on the volume's Library folder without making anything, and is
// refused with its reason when that folder is missing.
#include "InstallLock.h"
#include "Sandbox.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(InstallLock, IsHeldByOneHolderAtATime)
{
    Sandbox box;
    const fs::path library = box.volume / "Library";
    fs::create_directories(library);
    std::unique_ptr<InstallLock> first, second;
    QString reason;
    ASSERT_EQ(InstallLock::Take(library, first, reason), InstallLock::State::Held) << reason.toStdString();
    EXPECT_EQ(Sandbox::Tree(box.volume), "Library/\n") << "taking the lock made something";

    // Another process asks while this one holds it.
    const pid_t child = ::fork();
    if (child == 0) {
        std::unique_ptr<InstallLock> theirs;
        QString theirReason;
        ::_exit(InstallLock::Take(library, theirs, theirReason) == InstallLock::State::Busy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got the lock";

    first.reset();
    EXPECT_EQ(InstallLock::Take(library, second, reason), InstallLock::State::Held);

    // Through a link to the same folder: the same lock.
    const fs::path link = box.root / "Library link";
    fs::create_directory_symlink(library, link);
    std::unique_ptr<InstallLock> third;
    EXPECT_EQ(InstallLock::Take(link, third, reason), InstallLock::State::Busy);
}

TEST(InstallLock, FailsWithItsReasonAndMakesNothing)
{
    struct Case {
        const char* name;
        void (*setUp)(const Sandbox&);
        const char* reason;
    };
    const Case cases[] = {
        {"a volume without Library", [](const Sandbox&) {}, "No such file or directory"},
        {"Library is a file", [](const Sandbox& box) { Sandbox::WriteFile(box.volume / "Library", "x"); },
         "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        c.setUp(box);
        const std::string before = Sandbox::Tree(box.root);
        std::unique_ptr<InstallLock> lock;
        QString reason;
        EXPECT_EQ(InstallLock::Take(box.volume / "Library", lock, reason), InstallLock::State::Failed);
        EXPECT_TRUE(reason.contains(QString::fromStdString((box.volume / "Library").string()))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        EXPECT_EQ(Sandbox::Tree(box.root), before);
    }
}
