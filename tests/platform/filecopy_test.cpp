// Copying single files: every size around the copy's chunks arrives whole,
// and a destination that is missing or is a file fails with its reason.
#include "FileErrorCheck.h"
#include "FileCopy.h"
#include "FileFaults.h"
#include "FolderItem.h"
#include "OpenFolder.h"
#include "Sandbox.h"
#include "SystemCalls.h"

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct SizeCase {
    const char* name;
    size_t bytes;
};

class FileSizeTest : public ::testing::TestWithParam<SizeCase> {
protected:
    Sandbox box;
};

// Copies a file of the case's size and checks every byte, the mode and the
// modification time of the copy.
void CopyAndCheck(const Sandbox& box, size_t bytes)
{
    std::string content(bytes, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + i / 8191);
    const fs::path source = box.media / "file.dat";
    Sandbox::WriteFile(source, content);
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    const timespec times[2] = {{1200000000, 7}, {1200000000, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    ASSERT_TRUE(FolderItem(source).CopyFileTo(FolderItem(box.volume)));
    const fs::path copy = box.volume / "file.dat";
    EXPECT_TRUE(Sandbox::ReadFile(copy) == content);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 7);
}

TEST_P(FileSizeTest, TheCopyHasEveryByteTheModeAndTheTime)
{
    CopyAndCheck(box, GetParam().bytes);
}

// The portable way, plain reads and writes, as on a system without the
// kernel's in-place copy: the same bytes, mode and time.
TEST_P(FileSizeTest, WithoutTheInPlaceCopyTheCopyIsTheSame)
{
    int asked = 0;
    ScopedFileFault noInPlaceCopy([&asked](FileOp op, const fs::path&) {
        if (op != FileOp::InPlaceCopy)
            return 0;
        ++asked;
        return ENOSYS;
    });
    CopyAndCheck(box, GetParam().bytes);
    EXPECT_EQ(asked, SystemCalls::HasInPlaceCopy() ? 1 : 0)
        << "the copy asks once whether it may copy in place, where the system can";
}

// The in-place copy starts with 256 KiB and doubles while the kernel is quick.
constexpr size_t kMiB = size_t(1) << 20;

INSTANTIATE_TEST_SUITE_P(Sizes, FileSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0}, SizeCase{"OneByte", 1},
                                           SizeCase{"FirstChunk", kMiB / 4}, SizeCase{"FirstChunkAndAByte", kMiB / 4 + 1},
                                           SizeCase{"ThreeChunks", 7 * kMiB / 4},
                                           SizeCase{"ThreeChunksAndAByte", 7 * kMiB / 4 + 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DestinationCase {
    const char* name;
    bool fileInTheWay;   // else the folder is missing
    int code;
};

class FileDestinationTest : public ::testing::TestWithParam<DestinationCase> {
protected:
    Sandbox box;
};

TEST_P(FileDestinationTest, FailsNamingTheFileTheFolderAndTheReason)
{
    Sandbox::WriteFile(box.media / "a.kth", "a");
    const fs::path folder = box.volume / "Themes";
    if (GetParam().fileInTheWay)
        Sandbox::WriteFile(folder, "not a folder");
    const FileResult result = FolderItem(box.media / "a.kth").CopyFileTo(FolderItem(folder));
    EXPECT_FALSE(result);
    EXPECT_TRUE(IsFailure(result.error, {FileAction::Copy, GetParam().code, box.media / "a.kth"}));
    EXPECT_EQ(result.error.other, folder);
    EXPECT_EQ(Sandbox::Tree(box.volume), GetParam().fileInTheWay ? "Themes\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Destinations, FileDestinationTest,
                         ::testing::Values(DestinationCase{"Missing", false, ENOENT},
                                           DestinationCase{"AFile", true, ENOTDIR}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed copy tells which side failed: the source that could not be read
// (gone from the CD) or the destination that could not be written (its
// folder removed while the copy held it open).
struct SideCase {
    const char* name;
    void (*spoil)(const fs::path& source, const fs::path& folder);
    CopySide side;
};

class FileSideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(FileSideTest, AFailedCopySaysWhichSideFailed)
{
    Sandbox box;
    const fs::path source = box.media / "Lumora Dusk.jpg";
    const fs::path folder = box.volume / "Backgrounds";
    Sandbox::WriteFile(source, "a background");
    fs::create_directories(folder);
    const OpenFolder from = OpenFolder::Open(box.media);
    const OpenFolder to = OpenFolder::Open(folder);
    GetParam().spoil(source, folder);

    const FileResult copied = FileCopy::CopyFile(from, "Lumora Dusk.jpg", to, false);
    ASSERT_FALSE(copied);
    // The number is the system's (a removed folder refuses a new file with
    // ENOENT or EPERM, as the file system has it); the side is the copy's.
    EXPECT_EQ(copied.error.action, FileAction::Copy);
    EXPECT_EQ(copied.error.path, source);
    EXPECT_TRUE(copied.error.Failed());
    EXPECT_EQ(copied.error.side, GetParam().side) << copied.error.Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sides, FileSideTest, ::testing::Values(
    SideCase{"TheSourceIsGone", [](const fs::path& s, const fs::path&) { fs::remove(s); }, CopySide::Reading},
    SideCase{"TheDestinationIsGone", [](const fs::path&, const fs::path& f) { fs::remove(f); }, CopySide::Writing}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A source that changes while it is read (cut short, grown, replaced under
// its name) fails the copy, and nothing stands under its name afterwards:
// it would otherwise be installed as it happened to be, at a wrong size.
struct ChangeCase {
    const char* name;
    void (*change)(const fs::path& source);
};

class SourceChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SourceChangeTest, FailsTheCopyAndLeavesNothing)
{
    Sandbox box;
    const fs::path source = box.media / "big.dat";
    Sandbox::WriteFile(source, std::string(3 << 20, 'x'));
    fs::create_directories(box.volume / "to");
    const OpenFolder from = OpenFolder::Open(box.media);
    const OpenFolder to = OpenFolder::Open(box.volume / "to");
    bool changed = false;
    FileCopy::PreparedFile file = FileCopy::PreparedFile::Write(from, "big.dat", to, false, [&](std::uint64_t) {
        if (!std::exchange(changed, true))
            GetParam().change(source);
    });
    ASSERT_TRUE(changed) << "the copy never paused between chunks";
    const FileResult published = file.Publish();
    EXPECT_FALSE(published);
    EXPECT_TRUE(IsFailure(published.error, {FileAction::Copy, EAGAIN, source, FileProblem::Changed}));
    EXPECT_EQ(Sandbox::Tree(box.volume / "to"), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, SourceChangeTest,
    ::testing::Values(ChangeCase{"CutShort", [](const fs::path& s) { fs::resize_file(s, 1 << 20); }},
                      ChangeCase{"Grown", [](const fs::path& s) { fs::resize_file(s, 5 << 20); }},
                      ChangeCase{"ReplacedUnderItsName", [](const fs::path& s) {
                          Sandbox::WriteFile(s.parent_path() / "other", std::string(3 << 20, 'y'));
                          fs::rename(s.parent_path() / "other", s);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
