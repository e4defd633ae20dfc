// The space check counts what the copy will write, on a real small volume:
// a re-install that finds everything in place needs nothing, a file the CD
// changed needs its new bytes (the previous version stays until the pass
// ends), and a sparse file needs what the copy writes of it, not its length.
#include "EngineTestSupport.h"
#include "PassPlan.h"
#include "SmallVolume.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

class SpaceCheck : public KeynoteTest {
protected:
    void SetUp() override
    {
        KeynoteTest::SetUp();
        small = std::make_unique<SmallVolume>(box.volume, "4m");
        if (!small->Mounted())
            GTEST_SKIP() << small->Why();
        fs::create_directories(box.volume / "Library");
    }

    QString Shortage() const
    {
        PassPlan plan;
        plan.Add(Global::cdThemeFolder, At(ThemesDir()));
        return plan.SpaceShortage(Global::osVolume);
    }

    std::unique_ptr<SmallVolume> small;
};

TEST_F(SpaceCheck, CountsOnlyTheFilesTheCopyWrites)
{
    const std::string big(2 << 20, 'b');
    Sandbox::WriteFile(box.cd() / "Themes" / "Big.kth", big);
    ASSERT_TRUE(installer.InstallThemes(bar));
    ASSERT_TRUE(small->LeaveFree(1536 * 1024));

    // Everything in place: nothing to write, though the content is 2 MB.
    EXPECT_EQ(Shortage().toStdString(), "");

    // The big theme changed on the CD: its new bytes go beside the old.
    Sandbox::WriteFile(box.cd() / "Themes" / "Big.kth", big + "c");
    EXPECT_TRUE(Shortage().startsWith("Not enough space on MacHD: the chosen content needs 4 MB")) << Shortage().toStdString();
}

TEST_F(SpaceCheck, ASparseFileNeedsWhatItHolds)
{
    const fs::path sparse = box.cd() / "Themes" / "Sparse.kth";
    Sandbox::WriteFile(sparse, "");
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(2) << 30), 0);
    struct stat st {};
    ASSERT_EQ(::stat(sparse.c_str(), &st), 0);
    if (st.st_blocks != 0)
        GTEST_SKIP() << "the CD's file system does not keep holes";

    EXPECT_EQ(Shortage().toStdString(), "");
}

} // namespace
