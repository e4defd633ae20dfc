// FolderItem: nil and missing items, listings that follow changes, copying
// and deleting with their failures.
#include "FileErrorCheck.h"
#include "FileFaults.h"
#include "FolderItem.h"
#include "Sandbox.h"
#include "TextStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link is described by itself rather than by its target. The check is EXPECT and
// not ASSERT because gtest's ASSERT needs a void function. On a failure the result is all zero.
struct stat statOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Sets the access and modification times to the same value. AT_SYMLINK_NOFOLLOW stamps a link
// itself instead of its target.
void setModificationTime(const fs::path& path, time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Puts back both times from an earlier stat, following links. This lets a folder's changes leave
// its time exactly as it was.
void restoreModificationTime(const fs::path& path, const struct stat& st)
{
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The file's content, permission bits and modification time, as one value.
std::string fingerprint(const fs::path& file)
{
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
    // For a 0751 file stamped 1100000000.123456789 the text ends “mode 489 mtime
    // 1100000000.123456789”. The nanoseconds make a copy that loses sub-second time compare
    // unequal.
    const struct stat st = statOf(file);
    return Sandbox::ReadFile(file) + " mode " + std::to_string(st.st_mode & 07777) + " mtime "
        + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// Items are numbered from 1 to Count inclusive. Only the last path component is kept.
std::vector<std::string> names(const FolderItem& folder)
{
    std::vector<std::string> result;
    for (int i = 1; i <= folder.Count(); ++i)
        result.push_back(folder.Item(i).NativePath().filename().string());
    return result;
}

// Each test gets its own Sandbox, built before the test body and removed after it.
class FolderItemTest : public ::testing::Test {
protected:
    Sandbox box;
};

// ---- nil and missing items ------------------------------------------------

TEST_F(FolderItemTest, EveryOperationOnANilItemThrowsTheNilException)
{
    const FolderItem nil;
    EXPECT_TRUE(nil.IsNil());
    EXPECT_FALSE(bool(nil));
    EXPECT_TRUE(nil == FolderItem());
    EXPECT_FALSE(nil == FolderItem(box.volume));

    // Each entry must throw NilObjectException, including plain queries such as Exists and
    // NativePath. The name is streamed so a failure says which operation did not throw.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"Child", [&] { nil.Child("a"); }},
        {"Exists", [&] { nil.Exists(); }},
        {"Directory", [&] { nil.Directory(); }},
        {"CreateAsFolder", [&] { nil.CreateAsFolder(); }},
        {"Count", [&] { nil.Count(); }},
        {"Item", [&] { nil.Item(1); }},
        {"Name", [&] { nil.Name(); }},
        {"Parent", [&] { nil.Parent(); }},
        {"AbsolutePath", [&] { nil.AbsolutePath(); }},
        {"CopyFileTo", [&] { nil.CopyFileTo(FolderItem(box.volume)); }},
        {"Delete", [&] { nil.Delete(); }},
        {"OpenAsTextFile", [&] { nil.OpenAsTextFile(); }},
        {"CreateTextFile", [&] { nil.CreateTextFile(); }},
        {"NativePath", [&] { nil.NativePath(); }},
    };
    for (const auto& [name, operation] : operations)
        EXPECT_THROW(operation(), NilObjectException) << name;
}

TEST_F(FolderItemTest, AMissingItemGivesPlainAnswers)
{
    // Two levels are missing here, so neither the item nor its parent exists.
    const FolderItem missing(box.volume / "nothing" / "here");
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.Directory());
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_TRUE(missing.Item(1).IsNil());
    EXPECT_FALSE(missing.CreateAsFolder());   // its parent is missing too
    EXPECT_EQ(missing.OpenAsTextFile(), nullptr);
    EXPECT_EQ(missing.CreateTextFile(), nullptr);
    // Deleting something that is not there counts as success.
    EXPECT_TRUE(missing.Delete());

    Sandbox::WriteFile(box.volume / "file.txt", "x");
    const FolderItem file(box.volume / "file.txt");
    // A plain file lists as an empty folder: its count is 0 and Item(1) is nil.
    EXPECT_EQ(file.Count(), 0);
    EXPECT_TRUE(file.Item(1).IsNil());
    EXPECT_FALSE(file.Child("x").Exists());
    EXPECT_FALSE(file.CopyFileTo(missing));
    // A nil destination makes the copy fail with a result rather than throw, unlike a nil item
    // being copied (see the table above).
    EXPECT_FALSE(file.CopyFileTo(FolderItem()));
    EXPECT_FALSE(missing.CopyFileTo(FolderItem(box.volume)));
}

TEST_F(FolderItemTest, CreateAsFolderMakesOneLevel)
{
    const FolderItem folder(box.volume / "Applications");
    EXPECT_TRUE(folder.CreateAsFolder());
    EXPECT_TRUE(folder.Directory());
    EXPECT_TRUE(folder.CreateAsFolder());   // already there
    Sandbox::WriteFile(box.volume / "plain", "x");
    const FolderItem plain(box.volume / "plain");
    // A file already in the place makes this a failure, while an existing folder (just above) is
    // success.
    EXPECT_FALSE(plain.CreateAsFolder());
    // MakeFolder gives the full result. The failure keeps EEXIST with the FileInPlace problem and
    // the colon form.
    const FileError inPlace = plain.MakeFolder().error;
    EXPECT_TRUE(IsFailure(inPlace, {FileAction::CreateFolder, EEXIST, box.volume / "plain", FileProblem::FileInPlace}));
    EXPECT_EQ(inPlace.form, PathForm::Colon);
    {
        // While this fault is in scope, every folder creation fails with EROFS. The failure then
        // carries only the system number, with no problem of the installer's own.
        ScopedFileFault fault([](FileOp op, const fs::path&) { return op == FileOp::CreateFolder ? EROFS : 0; });
        EXPECT_FALSE(folder.Child("Lumora").CreateAsFolder());
        const FileResult refused = folder.Child("Lumora").MakeFolder();
        EXPECT_TRUE(IsFailure(refused.error, {FileAction::CreateFolder, EROFS, box.volume / "Applications" / "Lumora"}));
    }
    // Checked after the fault's scope has ended, to show the refused creation left nothing behind.
    EXPECT_FALSE(folder.Child("Lumora").Exists());
}

// ---- listings ---------------------------------------------------------------

TEST_F(FolderItemTest, ItemsAreSortedByNameWithHiddenFilesCountingFromOne)
{
    for (const char* name : {"b", ".hidden", "A", "a", "Z 1", "é"})
        Sandbox::WriteFile(box.volume / name, name);
    fs::create_directories(box.volume / "Folder");
    const FolderItem volume(box.volume);
    // The order is by bytes: “.hidden” (0x2E) before “A” (0x41), capitals before small letters,
    // and “é”, whose UTF-8 form starts with 0xC3, last. Hidden files are listed like any other.
    EXPECT_EQ(names(volume), (std::vector<std::string>{".hidden", "A", "Folder", "Z 1", "a", "b", "é"}));
    // Indexes outside 1..7 give a nil item rather than throwing.
    EXPECT_TRUE(volume.Item(0).IsNil());
    EXPECT_TRUE(volume.Item(-1).IsNil());
    EXPECT_TRUE(volume.Item(8).IsNil());
    // Item 3 is “Folder”, the only folder, and its parent compares equal to the listed folder.
    EXPECT_TRUE(volume.Item(3).Directory());
    EXPECT_TRUE(volume.Item(3).Parent() == volume);
}

TEST_F(FolderItemTest, DeletingItemOneOverAndOverEmptiesTheFolderInOrder)
{
    // More items than a folder the listing re-reads on every call.
    std::vector<std::string> expected;
    // The names f0000 to f0299 are zero-padded, so their sorted order is also the order of
    // creation, which the expected deletion order relies on.
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        Sandbox::WriteFile(box.volume / name, "x");
        expected.push_back(name);
    }
    const FolderItem volume(box.volume);
    std::vector<std::string> deleted;
    // Always takes Item(1). After each delete the count must be exactly one lower, so a listing
    // that missed a deletion would return a deleted item or a wrong count.
    while (volume.Count() > 0) {
        const FolderItem first = volume.Item(1);
        deleted.push_back(first.NativePath().filename().string());
        ASSERT_TRUE(first.Delete());
        ASSERT_EQ(volume.Count(), int(expected.size() - deleted.size()));
    }
    EXPECT_EQ(deleted, expected);
    EXPECT_TRUE(fs::is_empty(box.volume));
}

TEST_F(FolderItemTest, TheListingFollowsChangesMadeBehindItsBack)
{
    for (const char* name : {"b", "d", "f"})
        Sandbox::WriteFile(box.volume / name, "x");
    const FolderItem volume(box.volume);
    ASSERT_EQ(names(volume), (std::vector<std::string>{"b", "d", "f"}));

    ASSERT_TRUE(volume.Item(1).Delete());          // our own change
    Sandbox::WriteFile(box.volume / "a", "x");      // someone else's, right after
    fs::remove(box.volume / "f");
    // “b” is gone through the item, “a” was added and “f” removed directly; the listing must show
    // all three changes.
    EXPECT_EQ(names(volume), (std::vector<std::string>{"a", "d"}));
}

TEST_F(FolderItemTest, AChangeThatLeavesTheFolderTimeAsItWasIsStillSeen)
{
    // A coarse file system clock stamps two quick changes with the same time;
    // putting the time back by hand makes that happen every run.
    Sandbox::WriteFile(box.volume / "a", "x");
    const FolderItem volume(box.volume);
    ASSERT_EQ(volume.Count(), 1);
    // Stamps the folder's time before “b” is added, then puts that time back. The listing must
    // still show “b”, so it cannot rely on the folder's time alone.
    const struct stat before = statOf(box.volume);
    Sandbox::WriteFile(box.volume / "b", "x");
    restoreModificationTime(box.volume, before);
    EXPECT_EQ(names(volume), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FolderItemTest, AFolderReplacedByAnotherOfTheSameNameIsReadAgain)
{
    Sandbox::WriteFile(box.volume / "Themes" / "old", "x");
    const FolderItem themes(box.volume / "Themes");
    ASSERT_EQ(themes.Count(), 1);
    // Moves the folder away and makes a new one under the same name with the old time restored.
    // The listing must show the new folder's content, not the cached “old”.
    const struct stat before = statOf(themes.NativePath());
    fs::rename(themes.NativePath(), box.volume / "Gone");
    Sandbox::WriteFile(box.volume / "Themes" / "new", "x");
    restoreModificationTime(themes.NativePath(), before);
    EXPECT_EQ(names(themes), (std::vector<std::string>{"new"}));
}

// ---- copying ------------------------------------------------------------------

TEST_F(FolderItemTest, CopyingAFileReplacesItByteForByteWithModeAndTime)
{
    const fs::path source = box.media / "Lumora Blue.kth";
    // The explicit length of 11 keeps the embedded NUL byte, which a copy treating the content as
    // a C string would cut off.
    Sandbox::WriteFile(source, std::string("theme\0blue\n", 11));
    fs::permissions(source, fs::perms(0751));
    setModificationTime(source, 1100000000, 123456789);
    const fs::path target = box.volume / "Themes" / "Lumora Blue.kth";
    // The existing target is longer than the source, so a copy that wrote over it without
    // truncating would leave the old tail.
    Sandbox::WriteFile(target, "an older, longer theme file");

    const FolderItem themes(box.volume / "Themes");
    // Lists the folder once before the copy, so the listing checked afterwards must take in a
    // change made by the copy itself.
    ASSERT_EQ(themes.Count(), 1);
    ASSERT_TRUE(FolderItem(source).CopyFileTo(themes));
    EXPECT_EQ(fingerprint(target), fingerprint(source));
    // The tree holds only the theme file, so no temporary file from the copy remains.
    EXPECT_EQ(Sandbox::Tree(themes.NativePath()), "Lumora Blue.kth\n");   // nothing left over
    EXPECT_EQ(themes.Count(), 1);

    Sandbox::WriteFile(box.media / "Lumora Green.kth", "green");
    ASSERT_TRUE(FolderItem(box.media / "Lumora Green.kth").CopyFileTo(themes));
    EXPECT_EQ(names(themes), (std::vector<std::string>{"Lumora Blue.kth", "Lumora Green.kth"}));
}

TEST_F(FolderItemTest, CopyingAFolderMergesItIntoAnExistingOne)
{
    const fs::path source = box.media / "Backgrounds";
    Sandbox::WriteFile(source / "Dawn.jpg", "dawn");
    Sandbox::WriteFile(source / ".DS_Store", "hidden");
    Sandbox::WriteFile(source / "Night" / "Moon.jpg", "moon");
    Sandbox::WriteFile(source / "Night" / ".hidden", "");
    fs::create_directories(source / "Empty");
    fs::permissions(source / "Dawn.jpg", fs::perms(0600));
    setModificationTime(source / "Dawn.jpg", 1000000000, 5);
    setModificationTime(source / "Night" / "Moon.jpg", 1000000001, 999999999);

    const fs::path target = box.volume / "Applications" / "Backgrounds";
    Sandbox::WriteFile(target / "Dawn.jpg", "an old dawn");
    Sandbox::WriteFile(target / "Mine.jpg", "the user's own");
    // The destination already has files of its own: “Mine.jpg” and “Night/Star.jpg” must survive
    // the merge, and “Dawn.jpg” must be replaced.
    Sandbox::WriteFile(target / "Night" / "Star.jpg", "star");

    ASSERT_TRUE(FolderItem(source).CopyFileTo(FolderItem(box.volume / "Applications")));
    // Hidden files and the empty folder are copied too, and the user's files stay beside the
    // copied ones.
    EXPECT_EQ(Sandbox::Tree(target),
              ".DS_Store\nDawn.jpg\nEmpty/\nMine.jpg\nNight/\nNight/.hidden\nNight/Moon.jpg\nNight/Star.jpg\n");
    for (const char* file : {"Dawn.jpg", ".DS_Store", "Night/Moon.jpg", "Night/.hidden"})
        EXPECT_EQ(fingerprint(target / file), fingerprint(source / file)) << file;
    EXPECT_EQ(Sandbox::ReadFile(target / "Mine.jpg"), "the user's own");
}

TEST_F(FolderItemTest, ACopiedFolderKeepsItsModeAndTimeAndStaysWritable)
{
    const fs::path source = box.media / "Fonts";
    Sandbox::WriteFile(source / "Sans.ttf", "sans");
    setModificationTime(source, 1000000000, 42);
    // A source of 0555 has no owner write bit.
    fs::permissions(source, fs::perms(0555));   // as on a CD
    ASSERT_TRUE(FolderItem(source).CopyFileTo(FolderItem(box.volume)));
    const struct stat copied = statOf(box.volume / "Fonts");
    // The copy is 0755: the source's 0555 with the owner's write bit (0200) added, so the
    // installed folder can still be written into.
    EXPECT_EQ(copied.st_mode & 07777, 0755u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 42);
}

TEST_F(FolderItemTest, ABigFileIsCopiedWhole)
{
    // 9 MiB plus 17 bytes, with a pattern that shifts every 4096 bytes, so a chunk written to the
    // wrong offset or dropped would change the content.
    std::string content(9 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 4096);
    Sandbox::WriteFile(box.media / "big.dat", content);
    ASSERT_TRUE(FolderItem(box.media / "big.dat").CopyFileTo(FolderItem(box.volume)));
    EXPECT_TRUE(Sandbox::ReadFile(box.volume / "big.dat") == content);
}

TEST_F(FolderItemTest, SymbolicLinksAreCopiedAsLinks)
{
    Sandbox::WriteFile(box.media / "Pack" / "real.txt", "real");
    fs::create_symlink("real.txt", box.media / "Pack" / "link.txt");
    fs::create_directory_symlink("..", box.media / "Pack" / "up");   // would loop if followed
    ASSERT_TRUE(FolderItem(box.media / "Pack").CopyFileTo(FolderItem(box.volume)));
    // The link keeps its relative target text rather than becoming a copy of the file it points
    // to.
    EXPECT_EQ(fs::read_symlink(box.volume / "Pack" / "link.txt"), "real.txt");
    EXPECT_EQ(fs::read_symlink(box.volume / "Pack" / "up"), "..");
}

TEST_F(FolderItemTest, CopyingAnItemOntoItselfChangesNothing)
{
    Sandbox::WriteFile(box.volume / "Themes" / "a.kth", "a");
    const FolderItem themes(box.volume / "Themes");
    // The file already lies in Themes, so source and destination are the same file. The copy
    // succeeds and the content is untouched.
    EXPECT_TRUE(themes.Child("a.kth").CopyFileTo(themes));
    EXPECT_EQ(Sandbox::ReadFile(box.volume / "Themes" / "a.kth"), "a");
    // Copying Themes into its own parent puts it onto itself and succeeds.
    EXPECT_TRUE(themes.CopyFileTo(FolderItem(box.volume)));

    // Copying a folder into itself is refused with EINVAL and the IntoItself problem, and the tree
    // is unchanged afterwards.
    const FileResult intoItself = themes.CopyFileTo(themes);
    EXPECT_FALSE(intoItself);
    EXPECT_TRUE(IsFailure(intoItself.error, {FileAction::Copy, EINVAL, box.volume / "Themes", FileProblem::IntoItself}));
    EXPECT_EQ(Sandbox::Tree(box.volume), "Themes/\nThemes/a.kth\n");
}

TEST_F(FolderItemTest, AFailedFileCopyNamesTheFileAndReasonAndKeepsTheOldFile)
{
    Sandbox::WriteFile(box.media / "a.kth", "new");
    Sandbox::WriteFile(box.media / "b.kth", "new");
    Sandbox::WriteFile(box.volume / "a.kth", "old");
    // While this fault is in scope, every write fails with ENOSPC.
    ScopedFileFault fault([](FileOp op, const fs::path&) { return op == FileOp::Write ? ENOSPC : 0; });

    const FileResult replacing = FolderItem(box.media / "a.kth").CopyFileTo(FolderItem(box.volume));
    EXPECT_FALSE(replacing);
    EXPECT_TRUE(IsFailure(replacing.error, {FileAction::Copy, ENOSPC, box.media / "a.kth"}));
    // The error names the source file as its path and the destination folder as other.
    EXPECT_EQ(replacing.error.other, box.volume);
    EXPECT_FALSE(FolderItem(box.media / "b.kth").CopyFileTo(FolderItem(box.volume)));
    // The failed copy of b.kth leaves no file behind, and the failed replacement keeps the old
    // a.kth.
    EXPECT_EQ(Sandbox::Tree(box.volume), "a.kth\n");
    EXPECT_EQ(Sandbox::ReadFile(box.volume / "a.kth"), "old");
}

TEST_F(FolderItemTest, AFailureInsideAFolderCopyStopsItAndIsReported)
{
    Sandbox::WriteFile(box.media / "Pack" / "Inner" / "bad.dat", "bad");
    const fs::path bad = box.media / "Pack" / "Inner" / "bad.dat";
    // Only writes to bad.dat fail, so the folder copy gets as far as that file before it stops.
    ScopedFileFault fault([](FileOp op, const fs::path& target) {
        return op == FileOp::Write && target.filename() == "bad.dat" ? EIO : 0;
    });
    const FileResult result = FolderItem(box.media / "Pack").CopyFileTo(FolderItem(box.volume));
    EXPECT_FALSE(result);
    EXPECT_TRUE(IsFailure(result.error, {FileAction::Copy, EIO, bad}));
    // The folder named is the one the failing file was going into, not the top of the copy.
    EXPECT_EQ(result.error.other, box.volume / "Pack" / "Inner");
    EXPECT_FALSE(fs::exists(box.volume / "Pack" / "Inner" / "bad.dat"));
}

TEST_F(FolderItemTest, AFolderThatCannotBeCreatedFailsTheCopy)
{
    Sandbox::WriteFile(box.media / "Pack" / "Inner" / "a.dat", "a");
    Sandbox::WriteFile(box.volume / "Pack" / "Inner", "a file where a folder must go");
    const FileResult blocked = FolderItem(box.media / "Pack").CopyFileTo(FolderItem(box.volume));
    EXPECT_FALSE(blocked);
    // The file in the way of Inner gives EEXIST, reported against the source folder Inner, and the
    // file itself is left as it was.
    EXPECT_TRUE(IsFailure(blocked.error, {FileAction::Copy, EEXIST, box.media / "Pack" / "Inner"}));
    EXPECT_EQ(Sandbox::ReadFile(box.volume / "Pack" / "Inner"), "a file where a folder must go");

    // With folder creation refused, the copy fails at its top folder, Pack, and nothing appears
    // under the root.
    ScopedFileFault fault([](FileOp op, const fs::path&) { return op == FileOp::CreateFolder ? EACCES : 0; });
    const FileResult refused = FolderItem(box.media / "Pack").CopyFileTo(FolderItem(box.root));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(IsFailure(refused.error, {FileAction::Copy, EACCES, box.media / "Pack"}));
    EXPECT_FALSE(fs::exists(box.root / "Pack"));
}

// ---- deleting ------------------------------------------------------------------

TEST_F(FolderItemTest, DeleteRemovesFilesAndEmptyFoldersOnly)
{
    Sandbox::WriteFile(box.volume / "Full" / "a.txt", "a");
    fs::create_directories(box.volume / "Empty");
    Sandbox::WriteFile(box.volume / "file.txt", "x");

    EXPECT_TRUE(FolderItem(box.volume / "file.txt").Delete());
    EXPECT_TRUE(FolderItem(box.volume / "Empty").Delete());
    // Deleting a name that was never there is success.
    EXPECT_TRUE(FolderItem(box.volume / "never there").Delete());
    const FileResult full = FolderItem(box.volume / "Full").Delete();
    EXPECT_FALSE(full);
    // A folder with content is refused with ENOTEMPTY and kept whole, so Delete never removes a
    // tree.
    EXPECT_TRUE(IsFailure(full.error, {FileAction::Delete, ENOTEMPTY, box.volume / "Full"}));
    EXPECT_EQ(Sandbox::Tree(box.volume), "Full/\nFull/a.txt\n");
}

TEST_F(FolderItemTest, ARefusedDeleteLeavesTheItemAndTheListing)
{
    Sandbox::WriteFile(box.volume / "a.txt", "a");
    const FolderItem volume(box.volume);
    ASSERT_EQ(volume.Count(), 1);
    // While this fault is in scope, every delete fails with EPERM.
    ScopedFileFault fault([](FileOp op, const fs::path&) { return op == FileOp::Delete ? EPERM : 0; });
    const FileResult result = volume.Item(1).Delete();
    EXPECT_FALSE(result);
    EXPECT_TRUE(IsFailure(result.error, {FileAction::Delete, EPERM, box.volume / "a.txt"}));
    EXPECT_EQ(Sandbox::ReadFile(box.volume / "a.txt"), "a");
    // The refused delete leaves the file on disk and still counted in the listing.
    EXPECT_EQ(volume.Count(), 1);
}

} // namespace
