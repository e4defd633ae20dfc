// The manifest of a CD folder: what it counts (files by their bytes, links
// as themselves, folders below), what it holds for the copy to walk, what it
// says of what it could not read, and how long a pass keeps it.
#include "ContentManifest.h"
#include "Sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using FolderListing::Kind;

namespace {

class ContentManifestTest : public ::testing::Test {
protected:
    void TearDown() override { ContentManifest::EndPass(); }

    // t/a.txt (3 bytes), t/sub/b.txt (5), t/sub/deeper/ (empty),
    // t/link -> a folder outside with a file in it.
    fs::path MakeTree()
    {
        const fs::path t = box.root / "t";
        Sandbox::WriteFile(t / "a.txt", "AAA");
        Sandbox::WriteFile(t / "sub" / "b.txt", "BBBBB");
        fs::create_directories(t / "sub" / "deeper");
        Sandbox::WriteFile(box.root / "elsewhere" / "big.bin", std::string(1000, 'x'));
        fs::create_directory_symlink(box.root / "elsewhere", t / "link");
        return t;
    }

    Sandbox box;
};

TEST_F(ContentManifestTest, CountsFilesAndLinksAndHoldsTheTreeInNameOrder)
{
    const auto manifest = ContentManifest::Of(FolderItem(MakeTree()));
    const ContentSize& size = manifest->Size();
    EXPECT_EQ(size.files, 2u);
    EXPECT_EQ(size.bytes, 8u) << "the link's folder is not followed";
    EXPECT_EQ(size.links, 1u);
    EXPECT_EQ(size.folders, 2u);
    EXPECT_EQ(manifest->Items(), 3) << "files and links, not folders";

    const ManifestItem& top = manifest->Top();
    ASSERT_EQ(top.kind, Kind::Folder);
    ASSERT_EQ(top.items.size(), 3u);
    EXPECT_EQ(top.items[0].name, "a.txt");
    EXPECT_EQ(top.items[0].size, 3u);
    EXPECT_EQ(top.items[1].name, "link");
    EXPECT_EQ(top.items[1].kind, Kind::Link);
    EXPECT_TRUE(top.items[1].items.empty());
    EXPECT_EQ(top.items[2].name, "sub");
    ASSERT_EQ(top.items[2].items.size(), 2u);
    EXPECT_EQ(top.items[2].items[0].name, "b.txt");
    EXPECT_EQ(top.items[2].items[1].kind, Kind::Folder);
}

TEST_F(ContentManifestTest, WhatCannotBeReadSaysWhyAndCountsAsEmpty)
{
    const auto missing = ContentManifest::Of(FolderItem(box.root / "nothing"));
    EXPECT_EQ(missing->Top().error, ENOENT);
    EXPECT_EQ(missing->Items(), 0);

    const auto file = ContentManifest::Of(FolderItem(MakeTree() / "a.txt"));
    EXPECT_EQ(file->Top().kind, Kind::File);
    EXPECT_EQ(file->Size().bytes, 3u);

    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a folder whatever its mode";
    ::chmod((box.root / "t" / "sub").c_str(), 0);
    const auto locked = ContentManifest::Of(FolderItem(box.root / "t"));
    ::chmod((box.root / "t" / "sub").c_str(), 0755);
    const ManifestItem& sub = locked->Top().items[2];
    EXPECT_EQ(sub.error, EACCES);
    EXPECT_EQ(locked->Size().files, 1u);
}

TEST_F(ContentManifestTest, APassReadsAFolderOnceAndTheNextPassReadsItAgain)
{
    const fs::path t = MakeTree();
    const auto outside = ContentManifest::Of(FolderItem(t));
    Sandbox::WriteFile(t / "c.txt", "C");
    EXPECT_NE(ContentManifest::Of(FolderItem(t)), outside) << "outside a pass every call reads afresh";

    ContentManifest::BeginPass();
    const auto first = ContentManifest::Of(FolderItem(t));
    Sandbox::WriteFile(t / "d.txt", "D");
    EXPECT_EQ(ContentManifest::Of(FolderItem(t)), first);
    EXPECT_EQ(first->Items(), 4) << "what the pass first saw";

    ContentManifest::BeginPass();
    EXPECT_EQ(ContentManifest::Of(FolderItem(t))->Items(), 5);
    ContentManifest::EndPass();
    EXPECT_FALSE(ContentManifest::InPass());
}

// Several folders read at once are the manifests the pass then hands out,
// each as a read of its own would have made it; one kept already is not
// read again, and outside a pass nothing is kept.
TEST_F(ContentManifestTest, FoldersReadAheadAreKeptForThePass)
{
    const fs::path t = MakeTree();
    const fs::path other = box.root / "other";
    Sandbox::WriteFile(other / "x" / "y.txt", "YY");
    const fs::path missing = box.root / "missing";

    ContentManifest::ReadAhead({FolderItem(t), FolderItem(other)});
    EXPECT_FALSE(ContentManifest::InPass()) << "nothing kept outside a pass";

    ContentManifest::BeginPass();
    const auto kept = ContentManifest::Of(FolderItem(t));
    ContentManifest::ReadAhead({FolderItem(t), FolderItem(other), FolderItem(missing), FolderItem(other)});
    Sandbox::WriteFile(other / "z.txt", "Z");

    EXPECT_EQ(ContentManifest::Of(FolderItem(t)), kept);
    const auto ahead = ContentManifest::Of(FolderItem(other));
    EXPECT_EQ(ahead->Items(), 1) << "what the read ahead saw";
    EXPECT_EQ(ahead->Size().bytes, 2u);
    ASSERT_EQ(ahead->Top().items.size(), 1u);
    EXPECT_EQ(ahead->Top().items[0].items[0].name, "y.txt");
    EXPECT_EQ(ContentManifest::Of(FolderItem(missing))->Top().error, ENOENT);
}

// What was read early is what the next pass takes and keeps; a pass that
// ends drops what it did not take. (That the pass reads no folder again is
// counted on the built program: app.CDReads.)
TEST_F(ContentManifestTest, FoldersReadEarlyGoToTheNextPass)
{
    const fs::path t = MakeTree();
    const fs::path other = box.root / "other";
    Sandbox::WriteFile(other / "y.txt", "YY");

    ContentManifest::ReadEarly({FolderItem(t), FolderItem(other)});
    EXPECT_FALSE(ContentManifest::InPass());
    ContentManifest::BeginPass();
    const auto taken = ContentManifest::Of(FolderItem(t));
    EXPECT_EQ(taken->Items(), 3);
    Sandbox::WriteFile(t / "c.txt", "C");
    EXPECT_EQ(ContentManifest::Of(FolderItem(t)), taken);
    ContentManifest::ReadAhead({FolderItem(other)});
    EXPECT_EQ(ContentManifest::Of(FolderItem(other))->Size().bytes, 2u);
    ContentManifest::EndPass();

    ContentManifest::ReadEarly({FolderItem(t)});
    ContentManifest::EndPass();   // waits for the read, and drops it
    Sandbox::WriteFile(t / "d.txt", "D");
    ContentManifest::BeginPass();
    EXPECT_EQ(ContentManifest::Of(FolderItem(t))->Items(), 5) << "read afresh, not taken from before";
}

} // namespace
