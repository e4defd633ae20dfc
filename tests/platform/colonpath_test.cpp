// Colon paths: the round trip from any item to its path and back, the names
// of the volumes, and the paths that name no place.
#include "ColonPath.h"
#include "FolderItem.h"
#include "Folders.h"
#include "Sandbox.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each case pairs a host file name with how that name is written in a colon path. A colon in the
// host name is written as a slash, so "Report: 2004" becomes "Report/ 2004". Slashes cannot occur
// in host names, so the swap can be undone.
struct NameCase {
    const char* label;
    std::string nativeName;
    QString colonName;   // how the name is written in a colon path
};

// Every test that loops over this table runs its checks once per entry, each under a SCOPED_TRACE
// of the label, so a failure names its case.
const NameCase kNames[] = {
    {"plain", "Themes", "Themes"},
    {"spaces", "Lumora Blue Theme.kth", "Lumora Blue Theme.kth"},
    {"colon inside", "Report: 2004", "Report/ 2004"},
    {"only a colon", ":", "/"},
    {"trailing colon", "x:", "x/"},
    {"leading dot", ".hidden", ".hidden"},
    {"two dots and more", "..more", "..more"},
    {"non-ASCII", "Thème Ünïcode ™ 日本", "Thème Ünïcode ™ 日本"},
    {"volume-like name", "Macintosh HD", "Macintosh HD"},
};

// Each test gets a fresh Sandbox and builds on its root, volume, home and media folders. The
// assertions expect the sandbox volume folder to read as "MacHD" in colon paths.
class ColonPathTest : public ::testing::Test {
protected:
    Sandbox box;
};

TEST_F(ColonPathTest, ItemsInsideTheVolumeHaveTheExpectedPathAndComeBack)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.label);
        // The file and the folder share one name under different parents, so each name is checked
        // in both forms.
        const fs::path file = box.volume / "Library" / c.nativeName;
        const fs::path folder = box.volume / "Applications" / c.nativeName;
        Sandbox::WriteFile(file, "x");
        fs::create_directories(folder);

        const FolderItem fileItem(file);
        const FolderItem folderItem(folder);
        EXPECT_EQ(fileItem.AbsolutePath(), "MacHD:Library:" + c.colonName);
        // A folder's colon path ends with a colon, and a file's does not.
        EXPECT_EQ(folderItem.AbsolutePath(), "MacHD:Applications:" + c.colonName + ":");
        EXPECT_EQ(fileItem.Name(), c.colonName);
        EXPECT_TRUE(GetFolderItem(fileItem.AbsolutePath()) == fileItem);
        EXPECT_TRUE(GetFolderItem(folderItem.AbsolutePath()) == folderItem);
        // Going up with Parent and back down with Child by the colon-form Name must land on the
        // same item. This means Child takes names in their colon spelling.
        EXPECT_TRUE(fileItem.Parent().Child(fileItem.Name()) == fileItem);
    }
}

// Items outside the volume are written from "Macintosh HD:", the host root. Missing items must
// round-trip as well, so building a path must not depend on the item existing.
TEST_F(ColonPathTest, ItemsOutsideTheVolumeAndMissingItemsComeBack)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.label);
        const fs::path outside = box.root / "outside" / c.nativeName;
        Sandbox::WriteFile(outside / "inner.txt", "x");
        const FolderItem items[] = {FolderItem(outside), FolderItem(outside / "inner.txt"),
                                    FolderItem(outside / "missing"), FolderItem(box.volume / "missing" / c.nativeName)};
        for (const FolderItem& item : items) {
            const QString path = item.AbsolutePath();
            EXPECT_TRUE(GetFolderItem(path) == item) << path.toStdString();
        }
        EXPECT_TRUE(FolderItem(outside).AbsolutePath().startsWith("Macintosh HD:"));
        EXPECT_TRUE(FolderItem(outside).AbsolutePath().endsWith(c.colonName + ":"));
    }
}

TEST_F(ColonPathTest, TheVolumeItselfAndTheHostRoot)
{
    const FolderItem volume(box.volume);
    EXPECT_EQ(volume.AbsolutePath(), "MacHD:");
    EXPECT_EQ(volume.Name(), "MacHD");
    EXPECT_TRUE(GetFolderItem("MacHD:") == volume);
    // The volume may be named without its trailing colon.
    EXPECT_TRUE(GetFolderItem("MacHD") == volume);

    const FolderItem root(fs::path("/"));
    EXPECT_EQ(root.AbsolutePath(), "Macintosh HD:");
    EXPECT_EQ(root.Name(), "Macintosh HD");
    // The host root has no parent, so Parent gives a nil item.
    EXPECT_TRUE(root.Parent().IsNil());
    EXPECT_TRUE(GetFolderItem("Macintosh HD:") == root);
    // The volume folder seen from the host root leads to the same place.
    EXPECT_TRUE(GetFolderItem(volume.Parent().AbsolutePath() + "MacHD:") == volume);
}

TEST_F(ColonPathTest, AVolumeAtTheRootIsMacintoshHD)
{
    // The environment is changed after the sandbox set up the volume. With the volume at the host
    // root, the sandbox volume folder becomes an ordinary folder named MacHD under "Macintosh
    // HD:".
    setenv("LUMORA_VOLUME", "/", 1);
    const FolderItem item(box.volume / "a:b");
    Sandbox::WriteFile(item.NativePath(), "x");
    const QString path = item.AbsolutePath();
    EXPECT_TRUE(path.startsWith("Macintosh HD:")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(":MacHD:a/b")) << path.toStdString();
    EXPECT_TRUE(GetFolderItem(path) == item);
    EXPECT_TRUE(SpecialFolder::Library().Parent() == FolderItem(fs::path("/")));
    EXPECT_TRUE(GetFolderItem("MacHD:a/b").IsNil());   // no volume of that name any more
}

TEST_F(ColonPathTest, AVolumeNamedLikeTheHostRootKeepsBothReachable)
{
    const fs::path volume = box.root / "Macintosh HD";
    fs::create_directories(volume / "Library");
    setenv("LUMORA_VOLUME", volume.c_str(), 1);
    const FolderItem inside(volume / "Library");
    const FolderItem outside(box.home);
    EXPECT_EQ(inside.AbsolutePath(), "Macintosh HD:Library:");
    // section(':', 0, 0) takes the first segment of the path, the volume name. The home folder
    // must not be written under the volume's name, or its path would lead into the volume.
    EXPECT_NE(outside.AbsolutePath().section(':', 0, 0), "Macintosh HD");
    EXPECT_TRUE(GetFolderItem(inside.AbsolutePath()) == inside);
    EXPECT_TRUE(GetFolderItem(outside.AbsolutePath()) == outside);
}

TEST_F(ColonPathTest, TheEnvironmentIsReadAtEveryCall)
{
    const FolderItem item(box.volume / "Library");
    // In a fresh sandbox Library does not exist yet, so it is not seen as a folder and its path
    // has no trailing colon.
    EXPECT_EQ(item.AbsolutePath(), "MacHD:Library");
    const fs::path other = box.root / "Other";
    fs::create_directories(other);
    setenv("LUMORA_VOLUME", other.c_str(), 1);
    // The same item is now outside the new volume. Its path is worked out again from the host
    // root, with no cached volume.
    EXPECT_TRUE(item.AbsolutePath().startsWith("Macintosh HD:"));
    EXPECT_TRUE(SpecialFolder::Library() == FolderItem(other / "Library"));
}

// A ".." in a path a person gives goes where the system's walk goes: from
// where a link before it leads. Spelled by text alone, "link/.." would be
// the link's own folder, and an install would land beside the one meant.
TEST_F(ColonPathTest, ADotDotInAGivenPathIsTakenAsTheSystemTakesIt)
{
    const fs::path real = box.root / "real" / "home";
    fs::create_directories(real / "inner");
    fs::create_directory_symlink(real / "inner", box.root / "link");
    fs::create_directory_symlink(real, box.root / "home-link");
    // Where the system's walk ends, should the temporary folder itself be
    // reached through a link.
    const fs::path top = fs::canonical(box.root);
    struct Case {
        const char* name;
        fs::path given;
        fs::path expected;
    };
    // Results that pass through a link come back under the canonical top. A path with no ".." is
    // returned as given, link included. Where nothing exists, ".." removes the previous name by
    // text alone.
    const Case cases[] = {
        {"a link, then ..", box.root / "link" / "..", top / "real" / "home"},
        {"a link, .., then a name", box.root / "link" / ".." / "inner", top / "real" / "home" / "inner"},
        {"a link after the last .. stays a link", box.root / "real" / ".." / "home-link", top / "home-link"},
        {"no .. at all, a link kept", box.root / "home-link" / "", box.root / "home-link"},
        {"a plain folder, then ..", real / "inner" / "..", top / "real" / "home"},
        {"nothing there: by text", box.root / "missing" / ".." / "x", box.root / "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColonPath::Resolved(c.given), c.expected);
    }
    // The environment is read the same way.
    setenv("LUMORA_VOLUME", (box.root / "link" / "..").c_str(), 1);
    // SystemVolumeRoot resolves LUMORA_VOLUME by the same rule: link/.. leads to real/home, not to
    // the sandbox root.
    EXPECT_EQ(ColonPath::SystemVolumeRoot(), top / "real" / "home");
    setenv("HOME", (box.root / "link" / ".." / "inner" / "..").c_str(), 1);
    EXPECT_EQ(HomeFolder().NativePath(), top / "real" / "home");
}

TEST_F(ColonPathTest, PathsThatNameNoPlaceGiveNil)
{
    // These are rejected for different reasons: an unknown volume, an empty segment, a "." or ".."
    // segment, a doubled trailing colon, a leading colon, a lone colon, and a host path with
    // slashes.
    const char* bad[] = {
        "Nowhere:Library:", "MacHD::Library", "MacHD:.:Library", "MacHD:..:Library", "MacHD:Library:..",
        "MacHD:Library::", ":MacHD:Library", ":", "/tmp",
    };
    for (const char* path : bad)
        EXPECT_TRUE(GetFolderItem(path).IsNil()) << path;
}

TEST_F(ColonPathTest, ARelativePathAppendedToAFolderPathResolves)
{
    // Naming the Preferences folder makes nothing: only a writer makes it.
    EXPECT_FALSE(PreferencesFolder().Exists());
    EXPECT_FALSE(fs::exists(box.home / "Library"));
    fs::create_directories(box.home / "Library" / "Preferences");
    const FolderItem preferences = PreferencesFolder();
    ASSERT_TRUE(preferences.Directory());
    EXPECT_TRUE(preferences == FolderItem(box.home / "Library" / "Preferences"));
    // The folder's colon path ends with a colon, so a relative part can be appended directly. The
    // subfolder and the log need not exist to be named.
    const FolderItem log = GetFolderItem(preferences.AbsolutePath() + "Brenwick:ThemeInstallLog.log");
    EXPECT_TRUE(log == FolderItem(box.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"));
}

TEST_F(ColonPathTest, LibraryIsOnTheVolumeEvenBeforeItExists)
{
    const FolderItem library = SpecialFolder::Library();
    EXPECT_FALSE(library.Exists());
    // The Library item is placed on the volume by its path alone, before anything is created.
    EXPECT_TRUE(library.Parent() == FolderItem(box.volume));
    EXPECT_EQ(library.Parent().AbsolutePath(), "MacHD:");
}

TEST_F(ColonPathTest, AnEmptyPathIsTheInstallerFolder)
{
    // The test expects the sandbox to point LUMORA_MEDIA at its media folder. An empty path then
    // gives that folder.
    EXPECT_TRUE(GetFolderItem("") == FolderItem(box.media));
    unsetenv("LUMORA_MEDIA");
    // Once LUMORA_MEDIA is unset, an empty path falls back to the application's own folder.
    EXPECT_TRUE(GetFolderItem("") == FolderItem(QCoreApplication::applicationDirPath().toStdString()));
}

TEST_F(ColonPathTest, ChildNamesCannotLeaveTheFolder)
{
    const FolderItem volume(box.volume);
    // An empty name, "." and ".." would name the folder itself or its parent, so each of them
    // gives nil.
    EXPECT_TRUE(volume.Child("").IsNil());
    EXPECT_TRUE(volume.Child(".").IsNil());
    EXPECT_TRUE(volume.Child("..").IsNil());
    // A slash in a child name stands for a colon in the host name. So "../etc" is one child named
    // "..:etc" inside the volume, not a step up.
    EXPECT_TRUE(volume.Child("../etc") == FolderItem(box.volume / "..:etc"));
    EXPECT_TRUE(volume.Child("a/b") == FolderItem(box.volume / "a:b"));
    // Because the slash names a single child, the parent of "a/b" is the volume itself.
    EXPECT_TRUE(volume.Child("a/b").Parent() == volume);
}

} // namespace
