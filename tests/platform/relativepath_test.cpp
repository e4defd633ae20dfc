// Paths read back from the installer's records lead only below their root:
// anything that could climb out, start elsewhere or forge a line of a record
// is refused; and a walk from a root never passes through a link.
#include "OpenFolder.h"
#include "RelativePath.h"
#include "Sandbox.h"

#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// Tests that RelativePath::Parse takes only plain names below a root and gives the same text back,
// and refuses anything absolute, climbing, holding "." or an empty name, ending in a slash, or
// holding a line feed, CR or NUL that could forge a line of a record. Each ParseRow pairs a text
// with whether it is accepted, and RelativePathParse runs every row under its name. Further tests
// check the root, parent, child and within rules, and that OpenFolder::Reach walks real folders
// from an opened root but stops at a link or file on the way, reporting where.
struct ParseRow {
    const char* name;
    std::string text;
    bool accepted;
};

class RelativePathParse : public testing::TestWithParam<ParseRow> {};

TEST_P(RelativePathParse, TakesOnlyPlainNamesBelowTheRoot)
{
    const ParseRow& row = GetParam();
    const auto parsed = RelativePath::Parse(row.text);
    // The text is printed with a failed assertion so the misjudged row shows; an accepted text
    // must come back unchanged from Text(), so parsing does not rewrite it.
    ASSERT_EQ(parsed.has_value(), row.accepted) << row.text;
    if (row.accepted) {
        EXPECT_EQ(parsed->Text(), row.text);
    }
}

// Rows print by their name, so names must be valid test names; "DotsInsideAName" shows that only
// whole "." or ".." components are refused, while "a..b" and "..." stay plain names.
INSTANTIATE_TEST_SUITE_P(Rows, RelativePathParse,
    testing::Values(ParseRow{"OneName", "Backgrounds", true},
                    ParseRow{"Nested", "Themes/Lumora Classic/Lumora Onyx.kth", true},
                    ParseRow{"HiddenName", ".hidden/.a", true},
                    ParseRow{"DotsInsideAName", "a..b/...", true},
                    ParseRow{"Empty", "", false},
                    ParseRow{"Absolute", "/etc/passwd", false},
                    ParseRow{"ClimbsOut", "../home/secret", false},
                    ParseRow{"ClimbsOutLater", "a/../../b", false},
                    ParseRow{"Dot", "a/./b", false},
                    ParseRow{"EmptyName", "a//b", false},
                    ParseRow{"TrailingSlash", "a/", false},
                    ParseRow{"Newline", std::string("a\nN /etc/passwd"), false},
                    ParseRow{"CarriageReturn", std::string("a\rb"), false},
                    ParseRow{"Nul", std::string("a\0b", 3), false}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

TEST(RelativePath, RootParentChildAndWithin)
{
    // The second argument lets the empty text stand for the root; without it the empty text is
    // refused, as in the Empty row.
    EXPECT_FALSE(RelativePath::Parse("", false));
    ASSERT_TRUE(RelativePath::Parse("", true));
    EXPECT_TRUE(RelativePath::Parse("", true)->IsRoot());
    const RelativePath path = *RelativePath::Parse("a/b/c");
    EXPECT_EQ(path.Name(), "c");
    EXPECT_EQ(path.Parent().Text(), "a/b");
    EXPECT_EQ(path.Parent().Child("d").Text(), "a/b/d");
    // Containment is by whole components: "a/b/c" is within "a/b" and within the root, but not
    // within "a/bc" though its text begins with that, and "a" is not within the longer path.
    EXPECT_TRUE(path.IsWithin(*RelativePath::Parse("a/b")));
    EXPECT_TRUE(path.IsWithin(RelativePath()));
    EXPECT_FALSE(path.IsWithin(*RelativePath::Parse("a/bc")));
    EXPECT_FALSE(RelativePath::Parse("a")->IsWithin(path));
}

TEST(OpenFolderReach, WalksRealFoldersAndStopsAtALinkWhereverItStands)
{
    Sandbox box;
    fs::create_directories(box.volume / "Applications/Lumora/Backgrounds");
    fs::create_directories(box.home / "Pictures");
    Sandbox::WriteFile(box.home / "Pictures/mine.jpg", "the user's");
    const OpenFolder root = OpenFolder::Open(box.volume);

    const OpenFolder reached = root.Reach(*RelativePath::Parse("Applications/Lumora/Backgrounds"));
    ASSERT_TRUE(reached.IsOpen());
    EXPECT_EQ(reached.Path(), box.volume / "Applications/Lumora/Backgrounds");
    EXPECT_TRUE(root.Reach(RelativePath()).IsOpen());

    // The last folder, then one on the way, swapped for a link elsewhere.
    fs::remove(box.volume / "Applications/Lumora/Backgrounds");
    // With the last folder swapped for a link to the user's pictures, Reach fails with ENOTDIR and
    // reports the link's own path rather than following it.
    fs::create_directory_symlink(box.home / "Pictures", box.volume / "Applications/Lumora/Backgrounds");
    OpenFolder stopped = root.Reach(*RelativePath::Parse("Applications/Lumora/Backgrounds"));
    EXPECT_FALSE(stopped.IsOpen());
    EXPECT_EQ(stopped.Error(), ENOTDIR);
    EXPECT_EQ(stopped.Path(), box.volume / "Applications/Lumora/Backgrounds");

    // Now a folder earlier on the way is a link, and the reported path is that link, not the
    // deeper target.
    fs::rename(box.volume / "Applications/Lumora", box.volume / "Applications/Lumora.real");
    fs::create_directory_symlink(box.volume / "Applications/Lumora.real", box.volume / "Applications/Lumora");
    stopped = root.Reach(*RelativePath::Parse("Applications/Lumora/Backgrounds"));
    EXPECT_FALSE(stopped.IsOpen());
    EXPECT_EQ(stopped.Path(), box.volume / "Applications/Lumora");

    // A file on the way.
    Sandbox::WriteFile(box.volume / "Library", "not a folder");
    // A plain file where a folder should be also stops the walk with ENOTDIR.
    stopped = root.Reach(*RelativePath::Parse("Library/Preferences"));
    EXPECT_EQ(stopped.Error(), ENOTDIR);
    // The user's file the links pointed at must be untouched after every refused walk.
    EXPECT_EQ(Sandbox::ReadFile(box.home / "Pictures/mine.jpg"), "the user's");
}

} // namespace
