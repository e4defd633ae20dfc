// Installing the PowerPoint content: backgrounds, templates, fonts and the
// web updater.
#include "EngineTestSupport.h"

#include <sys/stat.h>

#include <functional>

namespace {

class PowerPointTest : public EngineTest {
protected:
    // Builds the sandbox CD first, since every CD path below hangs off box.cd(). Only Backgrounds
    // and Templates get a destination Global. The fonts and the web updater are placed below
    // AppDir() with only osVolume set, as the font and updater tests show.
    void SetUp() override
    {
        EngineTest::SetUp();
        box.MakeCD();
        Global::osVolume = At(box.volume);
        Global::cdLMBackgroundPath = At(box.cd() / "Backgrounds");
        Global::cdLmTemplatePath = At(box.cd() / "Templates");
        Global::cdLMFonts = At(box.cd() / "LumoraFonts");
        Global::cdLMWebUpdater = At(box.cd() / "LumoraWebUpdater");
        Global::LmBackgroundPath = Folder(AppDir() / "Backgrounds");
        Global::LMTemplatePath = Folder(AppDir() / "Templates");
    }
    // Applications/Lumora on the sandbox volume; every destination these tests inspect lies below
    // it.
    fs::path AppDir() const { return box.volume / "Applications" / "Lumora"; }
};

// One operation taking the bar, with the Global property it copies from.
struct Step {
    const char* name;
    // The Installer member that performs the step; Run() calls it on the fixture's installer with
    // the shared bar.
    bool (Installer::*run)(PassProgress&);
    // Points at the Global itself rather than a copy, so NothingOnTheCdFails can clear the real
    // property through it.
    FolderItem* cd;
    const char* folder;   // below Applications:Lumora
    // How many files the CD holds in that folder. Each step is expected to set the bar's Maximum
    // to this count and advance Value by it.
    int files;
};

const Step kSteps[] = {
    {"Backgrounds", &Installer::InstallLMBackground, &Global::cdLMBackgroundPath, "Backgrounds", 3},
    {"Templates", &Installer::InstallLMTemplates, &Global::cdLmTemplatePath, "Templates", 2},
    {"Fonts", &Installer::InstallLMFonts, &Global::cdLMFonts, "LumoraFonts", 2},
};

class PowerPointStepTest : public PowerPointTest, public ::testing::WithParamInterface<Step> {
protected:
    // Calls the step's member through the pointer-to-member and returns its success.
    bool Run() { return (installer.*GetParam().run)(bar); }
    fs::path Dest() const { return AppDir() / GetParam().folder; }
    fs::path Source() const { return GetParam().cd->NativePath(); }
};

TEST_P(PowerPointStepTest, CopiesIntoAnEmptyFolderContinuingTheBar)
{
    bar.SetValue(4);
    EXPECT_TRUE(Run());
    // Maximum becomes this step's own count, not a running total. For Backgrounds, Value goes from
    // 4 to 7 while Maximum ends at 3.
    EXPECT_EQ(bar.Maximum(), GetParam().files);
    EXPECT_EQ(bar.Value(), 4 + GetParam().files);
    EXPECT_EQ(Sandbox::Tree(Dest()), Sandbox::Tree(Source()));
    for (const auto& e : fs::directory_iterator(Source()))
        EXPECT_EQ(Sandbox::ReadFile(Dest() / e.path().filename()), Sandbox::ReadFile(e.path()));
}

// A folder already holding files is completed: what differs from the CD is
// copied again, a user's own file stays.
TEST_P(PowerPointStepTest, AFilledFolderIsCompletedAndKeepsTheUsersFile)
{
    Sandbox::WriteFile(Dest() / "Mine", "mine");
    // Takes whichever CD file the directory walk yields first and plants an older version of it,
    // so it must be overwritten.
    const fs::path first = fs::directory_iterator(Source())->path();
    Sandbox::WriteFile(Dest() / first.filename(), "older");
    // A Maximum of 30 is set beforehand to show the step replaces it rather than keeping it.
    bar.SetMaximum(30);
    bar.SetValue(4);
    EXPECT_TRUE(Run());
    EXPECT_EQ(Sandbox::ReadFile(Dest() / "Mine"), "mine");
    for (const auto& e : fs::directory_iterator(Source()))
        EXPECT_EQ(Sandbox::ReadFile(Dest() / e.path().filename()), Sandbox::ReadFile(e.path()));
    EXPECT_EQ(bar.Maximum(), GetParam().files);
    EXPECT_EQ(bar.Value(), 4 + GetParam().files);
}

TEST_P(PowerPointStepTest, NothingOnTheCdFails)
{
    *GetParam().cd = FolderItem();
    bool result = true;
    EXPECT_NO_THROW(result = Run());
    EXPECT_FALSE(result);
    EXPECT_EQ(Sandbox::Tree(Dest()), "");
}

TEST_P(PowerPointStepTest, FullDiskOnTheSecondFileFails)
{
    bar.SetValue(0);
    // The second write into Dest fails with ENOSPC. The recorded values 1 and 2 show the step is
    // taken before each copy, and only the first file remains.
    BarRecorder copies(bar, FileOp::Write, Dest(), 2, ENOSPC);
    EXPECT_FALSE(Run());
    EXPECT_EQ(copies.values, Range(1, 2));
    EXPECT_EQ(Files(Dest()), 1);
}

TEST_P(PowerPointStepTest, ARefusingFolderFails)
{
    ScopedFileFault refuse([&](FileOp op, const fs::path& target) {
        // Any write below Applications/Lumora is refused as read-only, so not a single file may
        // appear there.
        return op == FileOp::Write && IsInside(target, AppDir()) ? EROFS : 0;
    });
    EXPECT_FALSE(Run());
    EXPECT_EQ(Files(AppDir()), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, PowerPointStepTest, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// The chosen folders must exist: nothing is made for them.
struct MissingCase {
    const char* name;
    // Runs after SetUp, so it can undo or replace the destinations SetUp chose.
    std::function<void(const fs::path& app)> prepare;
};

class MissingDestinationTest : public PowerPointTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingDestinationTest, BackgroundsAndTemplatesFailAndCreateNothing)
{
    GetParam().prepare(AppDir());
    // Snapshots the whole sandbox, proving nothing was created anywhere, not only in the
    // destinations.
    const std::string before = Sandbox::Tree(box.root);
    bool background = true, templates = true;
    EXPECT_NO_THROW(background = installer.InstallLMBackground(bar));
    EXPECT_NO_THROW(templates = installer.InstallLMTemplates(bar));
    EXPECT_FALSE(background);
    EXPECT_FALSE(templates);
    EXPECT_EQ(Sandbox::Tree(box.root), before);
}

INSTANTIATE_TEST_SUITE_P(Destinations, MissingDestinationTest, ::testing::Values(
    MissingCase{"RemovedAfterTheChoice", [](const fs::path& app) { fs::remove_all(app); }},
    MissingCase{"Nil", [](const fs::path&) {
        // The Nil case clears the Globals and leaves the folders on disk.
        Global::LmBackgroundPath = FolderItem();
        Global::LMTemplatePath = FolderItem(); }},
    MissingCase{"AFileNotAFolder", [](const fs::path& app) {
        // Puts a plain file where each destination folder was expected.
        fs::remove_all(app);
        Sandbox::WriteFile(app / "Backgrounds", "file");
        Sandbox::WriteFile(app / "Templates", "file"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second run rewrites only the font that differs from the CD; the one that
// matches stays the very same file.
TEST_F(PowerPointTest, FontsAgainRepairTheDamagedOneAndLeaveTheOther)
{
    // Unlike backgrounds and templates, fonts need no existing destination. The first install
    // creates LumoraFonts itself.
    fs::remove_all(box.volume / "Applications");
    ASSERT_TRUE(installer.InstallLMFonts(bar));
    const fs::path damaged = AppDir() / "LumoraFonts" / "Lumora Sans.ttf";
    const std::string whole = Sandbox::ReadFile(damaged);
    // "cut" differs from the real font in both content and size.
    Sandbox::WriteFile(damaged, "cut");
    // Records the inode and ctime of the untouched font. Replacing the file or rewriting it, even
    // with identical bytes, would change one of them.
    struct stat before {};
    ASSERT_EQ(::stat((AppDir() / "LumoraFonts" / "Lumora Serif.ttf").c_str(), &before), 0);
    bar.SetValue(0);
    EXPECT_TRUE(installer.InstallLMFonts(bar));
    // Both fonts take a step, although only one is rewritten.
    EXPECT_EQ(bar.Value(), 2);
    EXPECT_EQ(Sandbox::ReadFile(damaged), whole);
    struct stat after {};
    ASSERT_EQ(::stat((AppDir() / "LumoraFonts" / "Lumora Serif.ttf").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

TEST_F(PowerPointTest, FontsWithoutAVolumeFail)
{
    Global::osVolume = FolderItem();
    bool result = true;
    EXPECT_NO_THROW(result = installer.InstallLMFonts(bar));
    EXPECT_FALSE(result);
}

TEST_F(PowerPointTest, WebUpdaterArrivesWhole)
{
    fs::remove_all(box.volume / "Applications");
    EXPECT_TRUE(installer.InstallLMWebUpdater());
    // In the Tree listing, folders end with "/" and each entry ends with a newline.
    EXPECT_EQ(Sandbox::Tree(AppDir()), "LumoraWebUpdater/\nLumoraWebUpdater/Lumora Web Updater.app\n");
    EXPECT_EQ(Sandbox::ReadFile(AppDir() / "LumoraWebUpdater" / "Lumora Web Updater.app"), "updater");
}

TEST_F(PowerPointTest, NoWebUpdaterOnTheCdStillMakesTheFolder)
{
    fs::remove_all(box.volume / "Applications");
    // Covers both a nil updater and one pointing nowhere on the CD. Each succeeds and leaves
    // AppDir existing but empty.
    for (FolderItem updater : {FolderItem(), At(box.cd() / "Nowhere")}) {
        Global::cdLMWebUpdater = updater;
        EXPECT_TRUE(installer.InstallLMWebUpdater());
        EXPECT_TRUE(fs::is_directory(AppDir()));
        EXPECT_EQ(Sandbox::Tree(AppDir()), "");
    }
}

TEST_F(PowerPointTest, WebUpdaterThatCannotBeCopiedFails)
{
    ScopedFileFault full([&](FileOp op, const fs::path& target) {
        // Every operation except deletion inside LumoraWebUpdater fails with ENOSPC, so the copy
        // cannot complete.
        return op != FileOp::Delete && IsInside(target, AppDir() / "LumoraWebUpdater") ? ENOSPC : 0;
    });
    EXPECT_FALSE(installer.InstallLMWebUpdater());
}

TEST_F(PowerPointTest, WebUpdaterWithoutAVolumeFails)
{
    // Without a volume there is nowhere to place Applications/Lumora.
    Global::osVolume = FolderItem();
    EXPECT_FALSE(installer.InstallLMWebUpdater());
}

} // namespace
