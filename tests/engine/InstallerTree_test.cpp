// Counting, copying and deleting trees: results, what lands where, and the
// bar's Value at every file.
#include "CopyObserver.h"
#include "EngineTestSupport.h"

#include <QStringList>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A tree of 3 files at the top and 2 in a subfolder.
void MakeFiveFileTree(const fs::path& dir)
{
    Sandbox::WriteFile(dir / "a.txt", "A");
    Sandbox::WriteFile(dir / "b.txt", "BB");
    Sandbox::WriteFile(dir / "c.txt", "CCC");
    Sandbox::WriteFile(dir / "sub" / "d.txt", "DDDD");
    Sandbox::WriteFile(dir / "sub" / "e.txt", "EEEEE");
}

struct CountCase {
    const char* name;
    std::function<FolderItem(const fs::path& root)> folder;
    bool recursive;
    int expected;
};

class CountFilesTest : public EngineTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountFilesTest, Counts)
{
    EXPECT_EQ(installer.CountFiles(GetParam().folder(box.root), GetParam().recursive), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Trees, CountFilesTest, ::testing::Values(
    CountCase{"Nil", [](const fs::path&) { return FolderItem(); }, true, 0},
    CountCase{"Missing", [](const fs::path& r) { return FolderItem(r / "nowhere"); }, true, 0},
    CountCase{"Empty", [](const fs::path& r) { fs::create_directories(r / "t"); return FolderItem(r / "t"); }, true, 0},
    CountCase{"OnlyEmptyFolders", [](const fs::path& r) {
        fs::create_directories(r / "t" / "x" / "y");
        fs::create_directories(r / "t" / "z");
        return FolderItem(r / "t"); }, true, 0},
    CountCase{"ThreeAndTwoInSubfolder", [](const fs::path& r) { MakeFiveFileTree(r / "t"); return FolderItem(r / "t"); }, true, 5},
    CountCase{"TopLevelItemsFoldersIncluded", [](const fs::path& r) {
        Sandbox::WriteFile(r / "t" / "1", "");
        Sandbox::WriteFile(r / "t" / "2", "");
        Sandbox::WriteFile(r / "t" / "sub" / "3", "");
        return FolderItem(r / "t"); }, false, 3},
    CountCase{"DeepNesting", [](const fs::path& r) {
        Sandbox::WriteFile(r / "t" / "a" / "b" / "c" / "1", "");
        Sandbox::WriteFile(r / "t" / "a" / "2", "");
        return FolderItem(r / "t"); }, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

using CopyFilesTest = EngineTest;

TEST_F(CopyFilesTest, CopiesEveryFileWithOneStepEach)
{
    MakeFiveFileTree(box.root / "src");
    const FolderItem dest = Folder(box.root / "dest");
    bar.SetValue(0);
    BarRecorder steps(bar, FileOp::Write, box.root / "dest");

    EXPECT_TRUE(installer.CopyFiles(At(box.root / "src"), dest, bar, 1));

    EXPECT_EQ(steps.values, Range(1, 5));
    EXPECT_EQ(bar.Value(), 5);
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), Sandbox::Tree(box.root / "src"));
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "sub" / "e.txt"), "EEEEE");
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "b.txt"), "BB");
}

// A destination below the system volume swapped for a link to a user's
// folder (anywhere on the way) is not entered: the copy fails, and nothing
// is written where the link leads.
TEST_F(CopyFilesTest, ADestinationSwappedForALinkIsNotEntered)
{
    MakeFiveFileTree(box.root / "src");
    Global::osVolume = At(box.volume);
    const fs::path users = box.home / "Pictures";
    Sandbox::WriteFile(users / "b.txt", "the user's b");
    for (const fs::path& link : {box.volume / "Applications" / "Lumora" / "Backgrounds", box.volume / "Applications" / "Lumora"}) {
        SCOPED_TRACE(link.string());
        fs::remove_all(box.volume / "Applications");
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(users, link);
        const FolderItem dest = At(box.volume / "Applications" / "Lumora" / "Backgrounds");

        EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), dest, bar, 1));
        EXPECT_EQ(Sandbox::Tree(users), "b.txt\n");
        EXPECT_EQ(Sandbox::ReadFile(users / "b.txt"), "the user's b");
    }
}

TEST_F(CopyFilesTest, StepsContinueFromTheCallersValue)
{
    MakeFiveFileTree(box.root / "src");
    bar.SetValue(7);
    BarRecorder steps(bar, FileOp::Write, box.root / "dest");
    EXPECT_TRUE(installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1));
    EXPECT_EQ(steps.values, Range(8, 12));
}

// Each file's step is made before the file is copied, and the copy runs
// none of the window's events (a timer due all along never fires): the
// wizard runs it on a thread of its own and shows the bar from there.
TEST_F(CopyFilesTest, StepsBeforeEachCopyAndRunsNoEvents)
{
    MakeFiveFileTree(box.root / "src");
    bar.SetValue(0);
    BarRecorder copies(bar, FileOp::Write, box.root / "dest");
    int fired = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();

    EXPECT_TRUE(installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1));
    timer.stop();

    EXPECT_EQ(fired, 0);
    EXPECT_EQ(copies.values, Range(1, 5));
    EXPECT_EQ(bar.Value(), 5);
}

TEST_F(CopyFilesTest, EmptySourceCopiesNothingAndLeavesTheBar)
{
    const FolderItem src = Folder(box.root / "src");
    const FolderItem dest = Folder(box.root / "dest");
    bar.SetValue(3);
    EXPECT_TRUE(installer.CopyFiles(src, dest, bar, 1));
    EXPECT_EQ(bar.Value(), 3);
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "");
}

TEST_F(CopyFilesTest, EmptyFoldersAreRecreatedWithoutSteps)
{
    fs::create_directories(box.root / "src" / "x" / "y");
    fs::create_directories(box.root / "src" / "z");
    bar.SetValue(0);
    EXPECT_TRUE(installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1));
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "x/\nx/y/\nz/\n");
}

TEST_F(CopyFilesTest, ExistingFolderOfTheSameNameIsFilled)
{
    MakeFiveFileTree(box.root / "src");
    Sandbox::WriteFile(box.root / "dest" / "sub" / "mine.txt", "mine");
    Sandbox::WriteFile(box.root / "dest" / "a.txt", "old A, longer than the new one");
    EXPECT_TRUE(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1));
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "a.txt\nb.txt\nc.txt\nsub/\nsub/d.txt\nsub/e.txt\nsub/mine.txt\n");
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "sub" / "mine.txt"), "mine");
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "a.txt"), "A");
}

struct UnusableCase {
    const char* name;
    bool nilSource, missingSource, nilDestination, missingDestination;
};

class CopyFilesUnusable : public EngineTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(CopyFilesUnusable, ReturnsFalseAndCreatesNothing)
{
    const UnusableCase& c = GetParam();
    if (!c.missingSource)
        MakeFiveFileTree(box.root / "src");
    if (!c.missingDestination)
        fs::create_directories(box.root / "dest");
    const FolderItem src = c.nilSource ? FolderItem() : At(box.root / "src");
    const FolderItem dest = c.nilDestination ? FolderItem() : At(box.root / "dest");
    const std::string before = Sandbox::Tree(box.root);
    bar.SetValue(0);

    bool result = true;
    EXPECT_NO_THROW(result = installer.CopyFiles(src, dest, bar, 1));
    EXPECT_FALSE(result);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(Sandbox::Tree(box.root), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, CopyFilesUnusable, ::testing::Values(
    UnusableCase{"NilSource", true, false, false, false},
    UnusableCase{"MissingSource", false, true, false, false},
    UnusableCase{"NilDestination", false, false, true, false},
    UnusableCase{"MissingDestination", false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills up on the second file as it takes its name: the copy
// stops there and fails (the subfolder, made before the group was named,
// stays for the pass to undo).
TEST_F(CopyFilesTest, FullDiskStopsTheCopyAndFails)
{
    MakeFiveFileTree(box.root / "src");
    bar.SetValue(0);
    BarRecorder steps(bar, FileOp::Write, box.root / "dest", 2, ENOSPC);

    EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1));

    EXPECT_EQ(steps.values, Range(1, 2));
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "a.txt\nsub/\n");
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "a.txt"), "A");
}

TEST_F(CopyFilesTest, FailureInASubfolderEndsTheWholeCopy)
{
    Sandbox::WriteFile(box.root / "src" / "a" / "1.txt", "1");
    Sandbox::WriteFile(box.root / "src" / "a" / "2.txt", "2");
    Sandbox::WriteFile(box.root / "src" / "b.txt", "b");
    BarRecorder steps(bar, FileOp::Write, box.root / "dest", 2, ENOSPC);
    EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1));
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "a/\na/1.txt\n");
}

TEST_F(CopyFilesTest, DestinationThatRefusesWritesFails)
{
    MakeFiveFileTree(box.root / "src");
    const FolderItem dest = Folder(box.root / "dest");
    ScopedFileFault refuse([&](FileOp op, const fs::path& target) {
        return op != FileOp::Delete && IsInside(target, box.root / "dest") ? EACCES : 0;
    });
    EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), dest, bar, 1));
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "");
}

TEST_F(CopyFilesTest, SubfolderThatCannotBeCreatedFails)
{
    Sandbox::WriteFile(box.root / "src" / "sub" / "x.txt", "x");
    ScopedFileFault refuse([&](FileOp op, const fs::path&) { return op == FileOp::CreateFolder ? EROFS : 0; });
    bar.SetValue(0);
    EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1));
    EXPECT_EQ(bar.Value(), 0);
}

// A copy over a complete copy of itself rewrites nothing, still makes one
// step per file, and completes what is missing or differs.
TEST_F(CopyFilesTest, ACopyOverAnEarlierOneRewritesOnlyWhatIsMissingOrDiffers)
{
    MakeFiveFileTree(box.root / "src");
    ASSERT_TRUE(installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1));
    fs::remove(box.root / "dest" / "sub" / "d.txt");
    Sandbox::WriteFile(box.root / "dest" / "b.txt", "B!");   // same size, a newer time
    struct stat before {};
    ASSERT_EQ(::stat((box.root / "dest" / "a.txt").c_str(), &before), 0);

    bar.SetValue(0);
    BarRecorder writes(bar, FileOp::Write, box.root / "dest");
    EXPECT_TRUE(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1));

    EXPECT_EQ(writes.values, (std::vector<int>{2, 4}));   // b.txt, then sub/d.txt
    EXPECT_EQ(bar.Value(), 5);
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "b.txt"), "BB");
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "sub" / "d.txt"), "DDDD");
    struct stat after {};
    ASSERT_EQ(::stat((box.root / "dest" / "a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

// Nor does a count, however many folders it reads.
using CountEventsTest = EngineTest;

TEST_F(CountEventsTest, RunsNoEventsWhileCounting)
{
    Sandbox::WriteFile(box.root / "t" / "a" / "1", "");
    Sandbox::WriteFile(box.root / "t" / "b" / "2", "");
    int fired = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    EXPECT_EQ(installer.CountFiles(At(box.root / "t"), true), 2);
    EXPECT_EQ(fired, 0);
}

// Links on the CD: each is one item, counted once and copied as a link, so
// nothing it leads to comes along and no loop multiplies the content or
// keeps the walk going.
struct LinkCase {
    const char* name;
    std::function<void(const fs::path& src, const fs::path& root)> make;
    int count;               // CountFiles of src
    std::string copied;      // Tree of the destination after the copy
};

class CopyLinksTest : public EngineTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(CopyLinksTest, CountsAndCopiesALinkAsALink)
{
    const fs::path src = box.root / "src";
    Sandbox::WriteFile(src / "a.txt", "A");
    GetParam().make(src, box.root);
    const FolderItem dest = Folder(box.root / "dest");

    EXPECT_EQ(installer.CountFiles(At(src), true), GetParam().count);
    bar.SetValue(0);
    EXPECT_TRUE(installer.CopyFiles(At(src), dest, bar, 1));
    EXPECT_EQ(bar.Value(), GetParam().count);
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), GetParam().copied);
}

INSTANTIATE_TEST_SUITE_P(Links, CopyLinksTest, ::testing::Values(
    LinkCase{"LinkToAFolderOutside", [](const fs::path& src, const fs::path& root) {
        Sandbox::WriteFile(root / "outside" / "private.txt", "private");
        fs::create_directory_symlink(root / "outside", src / "elsewhere"); }, 2, "a.txt\nelsewhere@\n"},
    LinkCase{"LoopToItsOwnFolder", [](const fs::path& src, const fs::path&) {
        fs::create_directory_symlink(".", src / "loop"); }, 2, "a.txt\nloop@\n"},
    LinkCase{"LoopToAnOuterFolder", [](const fs::path& src, const fs::path&) {
        Sandbox::WriteFile(src / "sub" / "b.txt", "B");
        fs::create_directory_symlink("..", src / "sub" / "up"); }, 3, "a.txt\nsub/\nsub/b.txt\nsub/up@\n"},
    LinkCase{"TwoLinksToEachOther", [](const fs::path& src, const fs::path&) {
        fs::create_symlink("two", src / "one");
        fs::create_symlink("one", src / "two"); }, 3, "a.txt\none@\ntwo@\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder copied into itself, or into a folder inside it, directly or
// through a link: refused before anything is written.
struct SelfCopyCase {
    const char* name;
    fs::path destination;    // relative to the sandbox root
};

class CopyIntoItselfTest : public EngineTest, public ::testing::WithParamInterface<SelfCopyCase> {};

TEST_P(CopyIntoItselfTest, IsRefusedBeforeAnythingIsWritten)
{
    MakeFiveFileTree(box.root / "src");
    fs::create_directory_symlink(box.root / "src" / "sub", box.root / "into-sub");
    const std::string before = Sandbox::Tree(box.root);
    bar.SetValue(0);
    EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), At(box.root / GetParam().destination), bar, 1));
    EXPECT_EQ(Sandbox::Tree(box.root), before);
    EXPECT_EQ(bar.Value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Destinations, CopyIntoItselfTest, ::testing::Values(
    SelfCopyCase{"Itself", "src"},
    SelfCopyCase{"ItsSubfolder", "src/sub"},
    SelfCopyCase{"ItsSubfolderThroughALink", "into-sub"}),
    [](const auto& info) { return std::string(info.param.name); });

// The progress contract while files are copied two at a time: the bar steps
// once per file in the order of the names, each file is complete under its
// name before the next step, so the bar reaches its end only with the last
// file; and the first failure stops the pass there, nothing after it named.
struct ContractCase {
    const char* name;
    int failAt;   // 0: no failure; else the n-th file (1-based) fails
};

class ProgressContractTest : public EngineTest, public ::testing::WithParamInterface<ContractCase> {};

class StepWatch : public CopyObserver {
public:
    explicit StepWatch(const PassProgress& bar) : m_bar(bar) {}
    void FileWritten(const fs::path& target, const FileStamp&) override
    {
        written.push_back(target.filename().string());
        barAtWritten.push_back(m_bar.Value());
    }
    std::vector<std::string> written;
    std::vector<int> barAtWritten;

private:
    const PassProgress& m_bar;
};

TEST_P(ProgressContractTest, StepsInOrderEndsWithTheLastFileAndStopsAtAFailure)
{
    constexpr int kFiles = 150;   // more than one batch for the workers
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        names.push_back(name);
        Sandbox::WriteFile(box.root / "src" / name, std::string(size_t(i) * 97, char('a' + i % 26)));
    }
    const int failAt = GetParam().failAt;
    ScopedFileFault full([&, writes = 0](FileOp op, const fs::path&) mutable {
        return op == FileOp::Write && ++writes == failAt ? ENOSPC : 0;
    });
    StepWatch watch(bar);
    CopyEvents::Listening listening(watch);
    bar.SetMaximum(kFiles);
    bar.SetValue(0);

    const bool copied = installer.CopyFiles(At(box.root / "src"), Folder(box.root / "dest"), bar, 1);

    const int done = failAt ? failAt - 1 : kFiles;
    EXPECT_EQ(copied, failAt == 0);
    EXPECT_EQ(watch.written, std::vector<std::string>(names.begin(), names.begin() + done));
    EXPECT_EQ(watch.barAtWritten, done ? Range(1, done) : std::vector<int>{});
    EXPECT_EQ(bar.Value(), failAt ? failAt : kFiles);
    std::string expected;
    for (int i = 0; i < done; ++i)
        expected += names[size_t(i)] + "\n";
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), expected);   // nothing half-made, no temporary
    for (int i = 0; i < done; ++i)
        ASSERT_EQ(Sandbox::ReadFile(box.root / "dest" / names[size_t(i)]), Sandbox::ReadFile(box.root / "src" / names[size_t(i)]));
}

INSTANTIATE_TEST_SUITE_P(Passes, ProgressContractTest, ::testing::Values(
    ContractCase{"AllCopied", 0},
    ContractCase{"FirstFileFails", 1},
    ContractCase{"AFileOfTheSecondBatchFails", 70},
    ContractCase{"LastFileFails", 150}),
    [](const auto& info) { return std::string(info.param.name); });

using DeleteFilesTest = EngineTest;

TEST_F(DeleteFilesTest, DeletesEveryFileWithOneStepBackEach)
{
    MakeFiveFileTree(box.root / "t");
    bar.SetMaximum(5);
    bar.SetValue(5);
    BarRecorder steps(bar, FileOp::Delete, box.root / "t");

    installer.DeleteFiles(At(box.root / "t"), bar);

    EXPECT_EQ(steps.values, Range(4, 0));
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(bar.Maximum(), 5);
    EXPECT_FALSE(fs::exists(box.root / "t"));
}

TEST_F(DeleteFilesTest, NilOrMissingFolderIsLeftAlone)
{
    bar.SetValue(4);
    EXPECT_NO_THROW(installer.DeleteFiles(FolderItem(), bar));
    EXPECT_NO_THROW(installer.DeleteFiles(At(box.root / "nowhere"), bar));
    EXPECT_EQ(bar.Value(), 4);
}

// Without the skip, the undeletable first item would be taken again forever.
TEST_F(DeleteFilesTest, UndeletableItemIsSkippedAndTheRestGoes)
{
    MakeFiveFileTree(box.root / "t");
    ScopedFileFault stuck([&](FileOp op, const fs::path& target) {
        return op == FileOp::Delete && target.filename() == "a.txt" ? EBUSY : 0;
    });
    bar.SetValue(5);
    installer.DeleteFiles(At(box.root / "t"), bar);
    EXPECT_EQ(Sandbox::Tree(box.root / "t"), "a.txt\n");
    EXPECT_EQ(Sandbox::ReadFile(box.root / "t" / "a.txt"), "A");
    EXPECT_EQ(bar.Value(), 0);
}

TEST_F(DeleteFilesTest, UndeletableFolderIsEmptiedAndSkipped)
{
    MakeFiveFileTree(box.root / "t");
    Sandbox::WriteFile(box.root / "t" / "zzz.txt", "last");
    ScopedFileFault stuck([&](FileOp op, const fs::path& target) {
        return op == FileOp::Delete && target.filename() == "sub" ? EPERM : 0;
    });
    installer.DeleteFiles(At(box.root / "t"), bar);
    EXPECT_EQ(Sandbox::Tree(box.root / "t"), "sub/\n");
}

// A file the system really refuses to delete: immutable, which even root
// cannot unlink. Not every file system has the flag (tmpfs has not).
class ImmutableFile {
public:
    explicit ImmutableFile(const fs::path& file) : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
    {
        m_set = m_fd >= 0 && setFlag(true);
    }
    ~ImmutableFile()
    {
        if (m_set)
            setFlag(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsSet() const { return m_set; }

private:
    bool setFlag(bool on)
    {
        int flags = 0;
        if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int m_fd;
    bool m_set = false;
};

class DeleteWatch : public CopyObserver {
public:
    explicit DeleteWatch(const PassProgress& bar) : m_bar(bar) {}
    void Deleted(const fs::path& item) override
    {
        deleted.push_back(item.filename().string());
        barAtDeleted.push_back(m_bar.Value());
    }
    void DeleteFailed(const fs::path& item, const FileError& reason) override
    {
        kept.push_back(item.filename().string());
        reasons.push_back(reason);
    }
    std::vector<std::string> deleted, kept;
    std::vector<int> barAtDeleted;
    std::vector<FileError> reasons;

private:
    const PassProgress& m_bar;
};

// Files deleted on the workers (no fault hook, more than one batch): each is
// told in the order of the names, after its own step back of the bar; the
// one the system refuses is told with its reason and stays, the rest go.
TEST_F(DeleteFilesTest, WorkersDeleteInOrderAndPassOverAFileTheSystemRefuses)
{
    constexpr int kFiles = 150;
    constexpr int kStuck = 70;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        names.push_back(name);
        Sandbox::WriteFile(box.root / "t" / name, name);
    }
    ImmutableFile stuck(box.root / "t" / names[kStuck]);
    if (!stuck.IsSet())
        GTEST_SKIP() << "this file system cannot make a file immutable here (needs root and ext4 or the like)";
    DeleteWatch watch(bar);
    CopyEvents::Listening listening(watch);
    bar.SetMaximum(kFiles);
    bar.SetValue(kFiles);

    installer.DeleteFiles(At(box.root / "t"), bar);

    std::vector<std::string> gone = names;
    gone.erase(gone.begin() + kStuck);
    std::vector<int> steps = Range(kFiles - 1, 0);
    steps.erase(steps.begin() + kStuck);
    EXPECT_EQ(watch.deleted, gone);
    EXPECT_EQ(watch.barAtDeleted, steps);
    EXPECT_EQ(watch.kept, std::vector<std::string>({names[kStuck], "t"}));
    ASSERT_EQ(watch.reasons.size(), 2u);
    EXPECT_TRUE(IsFailure(watch.reasons[0], {FileAction::Delete, EPERM, box.root / "t" / names[kStuck]}));
    EXPECT_TRUE(IsFailure(watch.reasons[1], {FileAction::Delete, ENOTEMPTY, box.root / "t"}));
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(Sandbox::Tree(box.root / "t"), names[kStuck] + "\n");
}

TEST_F(DeleteFilesTest, LinkedFolderGoesAsALinkAndWhatItLeadsToStays)
{
    Sandbox::WriteFile(box.root / "keep" / "precious.txt", "precious");
    Sandbox::WriteFile(box.root / "t" / "a.txt", "A");
    fs::create_directory_symlink(box.root / "keep", box.root / "t" / "link");
    installer.DeleteFiles(At(box.root / "t"), bar);
    EXPECT_FALSE(fs::exists(fs::symlink_status(box.root / "t")));
    EXPECT_EQ(Sandbox::ReadFile(box.root / "keep" / "precious.txt"), "precious");
}

} // namespace
