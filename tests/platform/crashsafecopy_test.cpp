// A file copy never leaves a partial file under the final name: while it is
// written the name holds the old file or nothing, a copy killed half-way
// leaves at most a temporary of ours, and the next start clears those (only
// those). Sparse files keep their holes.
#include "FileCopy.h"
#include "FileSupport.h"
#include "FolderItem.h"
#include "OpenFolder.h"
#include "Sandbox.h"

#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMiB = size_t(1) << 20;

std::string pattern(size_t bytes)
{
    std::string content(bytes, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 131 + i / 4099);
    return content;
}

struct PartialCase {
    const char* name;
    bool replacing;   // an older file stands under the final name
};

class PartialFileTest : public ::testing::TestWithParam<PartialCase> {
protected:
    void SetUp() override
    {
        Sandbox::WriteFile(box.media / "big.dat", content);
        fs::create_directories(box.volume);
        if (GetParam().replacing)
            Sandbox::WriteFile(box.volume / "big.dat", "old");
    }
    // What the final name holds while the copy is not done.
    std::string before() const { return GetParam().replacing ? "old" : "(nothing)"; }
    std::string finalName() const
    {
        return fs::exists(box.volume / "big.dat") ? Sandbox::ReadFile(box.volume / "big.dat") : "(nothing)";
    }

    Sandbox box;
    const std::string content = pattern(6 * kMiB + 5);
};

TEST_P(PartialFileTest, TheFinalNameHoldsTheOldFileOrNothingUntilTheCopyIsComplete)
{
    const OpenFolder from = OpenFolder::Open(box.media);
    const OpenFolder to = OpenFolder::Open(box.volume);
    int looks = 0;
    const FileResult copied = FileCopy::CopyFile(from, "big.dat", to, GetParam().replacing, [&](std::uint64_t) {
        ++looks;
        EXPECT_EQ(finalName(), before());
    });
    ASSERT_TRUE(copied) << copied.error.Text().toStdString();
    EXPECT_GT(looks, 1);
    EXPECT_TRUE(finalName() == content);
    EXPECT_EQ(Sandbox::Tree(box.volume), "big.dat\n");
}

// A child process copies and is killed half-way through the file.
TEST_P(PartialFileTest, AKilledCopyLeavesOnlyATemporaryThatTheNextStartRemoves)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const OpenFolder from = OpenFolder::Open(box.media);
        const OpenFolder to = OpenFolder::Open(box.volume);
        int chunks = 0;
        FileCopy::CopyFile(from, "big.dat", to, GetParam().replacing, [&](std::uint64_t) {
            if (++chunks == 3)
                ::raise(SIGKILL);
        });
        ::_exit(0);   // not reached when the copy is long enough
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the copy ended before it was killed";

    EXPECT_EQ(finalName(), before());
    for (const auto& item : fs::directory_iterator(box.volume)) {
        const std::string name = item.path().filename().string();
        EXPECT_TRUE(name == "big.dat" || FileSupport::TempNameOwner(name) == child) << name;
    }
    FileCopy::RemoveStaleTemporaries(box.volume);
    EXPECT_EQ(Sandbox::Tree(box.volume), GetParam().replacing ? "big.dat\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Targets, PartialFileTest,
                         ::testing::Values(PartialCase{"NewFile", false}, PartialCase{"Replacement", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A process that has ended: its pid names no running process.
pid_t deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(StaleTemporaries, OnlyOurNamesOfRunsNoLongerAliveGo)
{
    Sandbox box;
    const std::string dead = std::to_string(deadProcess());
    const fs::path tree = box.volume / "Applications" / "Lumora";
    // Ours, of a dead run: go, at any depth, file or link.
    Sandbox::WriteFile(tree / (".lumora-" + dead + "-1-123.tmp"), "half");
    Sandbox::WriteFile(tree / "Backgrounds" / (".lumora-" + dead + "-2-7.tmp"), "half");
    fs::create_symlink("nowhere", tree / (".lumora-" + dead + "-3-9.tmp"));
    // Stay: a running process's, names that only look alike, a folder, and
    // anything behind a link.
    Sandbox::WriteFile(tree / ".lumora-1-1-1.tmp", "init is alive");
    Sandbox::WriteFile(tree / ".lumora-notes.tmp", "the user's");
    Sandbox::WriteFile(tree / (".lumora-" + dead + "-1-123.tmp.bak"), "the user's");
    Sandbox::WriteFile(tree / ("x.lumora-" + dead + "-1-1.tmp"), "the user's");
    Sandbox::WriteFile(tree / (".lumora-" + dead + "-1.tmp"), "the user's");
    fs::create_directories(tree / (".lumora-" + dead + "-4-4.tmp"));
    Sandbox::WriteFile(box.root / "elsewhere" / (".lumora-" + dead + "-5-5.tmp"), "not below");
    fs::create_directory_symlink(box.root / "elsewhere", tree / "link");

    EXPECT_EQ(FileCopy::RemoveStaleTemporaries(tree), 3);
    EXPECT_TRUE(fs::exists(box.root / "elsewhere" / (".lumora-" + dead + "-5-5.tmp")));
    fs::remove(tree / "link");
    EXPECT_EQ(Sandbox::Tree(tree), ".lumora-1-1-1.tmp\n.lumora-" + dead + "-1-123.tmp.bak\n" + ".lumora-" + dead
                                       + "-1.tmp\n" + ".lumora-" + dead + "-4-4.tmp/\n"
                                       + ".lumora-notes.tmp\nBackgrounds/\nx.lumora-" + dead + "-1-1.tmp\n");
}

struct SparseCase {
    const char* name;
    std::vector<off_t> dataAt;   // 4 KiB of data at each offset
    off_t size;
};

class SparseFileTest : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseFileTest, TheCopyKeepsTheHolesAndEveryByte)
{
    Sandbox box;
    const fs::path source = box.media / "sparse.img";
    fs::create_directories(box.media);
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block = pattern(4096);
    for (const off_t at : GetParam().dataAt)
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), at), ssize_t(block.size()));
    ASSERT_EQ(::ftruncate(fd, GetParam().size), 0);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::stat(source.c_str(), &st), 0);
    if (off_t(st.st_blocks) * 512 >= st.st_size)
        GTEST_SKIP() << "this file system keeps no holes";

    ASSERT_TRUE(FolderItem(source).CopyFileTo(FolderItem(box.volume)));
    const fs::path copy = box.volume / "sparse.img";
    EXPECT_TRUE(Sandbox::ReadFile(copy) == Sandbox::ReadFile(source));
    struct stat copied {};
    ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
    EXPECT_EQ(copied.st_size, GetParam().size);
    EXPECT_LE(copied.st_blocks, st.st_blocks + 64) << "the holes were written out";
}

constexpr off_t k8MiB = off_t(8) << 20;

INSTANTIATE_TEST_SUITE_P(Shapes, SparseFileTest, ::testing::Values(
    SparseCase{"HoleAtBothEnds", {off_t(4) << 20}, k8MiB},
    SparseCase{"DataAtBothEnds", {0, k8MiB - 4096}, k8MiB},
    SparseCase{"OnlyAHole", {}, k8MiB},
    SparseCase{"ManyRegions", {0, off_t(1) << 20, off_t(3) << 20, off_t(5) << 20}, k8MiB}),
    [](const auto& info) { return std::string(info.param.name); });

// The platform runs no events of its own: a copy called outside a pass
// (the add-in, the updater) lets no click in.
TEST(CopyEvents, CopyFileToRunsNoEvents)
{
    Sandbox box;
    Sandbox::WriteFile(box.media / "big.dat", pattern(8 * kMiB));
    fs::create_directories(box.volume);
    int fired = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    ASSERT_TRUE(FolderItem(box.media / "big.dat").CopyFileTo(FolderItem(box.volume)));
    EXPECT_EQ(fired, 0);
}

} // namespace
