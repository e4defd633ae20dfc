// The PowerPoint progress page, entered by Continue from the PowerPoint
// locations page as the Office location chooser leaves it.
#include "WizardFixture.h"

namespace {

const QString kToolbar = QStringLiteral("Lumora Toolbar will be available the next time you open PowerPoint®");
const QString kErrorHeading = QStringLiteral("Error occured during Installation");

class PowerPointProgress : public WizardFixture {};

TEST_F(PowerPointProgress, DefaultLocationsInstallEverythingAndFinish)
{
    ToPowerPointLocations();
    mainWindow& w = Wizard();
    ASSERT_EQ(Page(), wizard::PowerPointLocations);
    EXPECT_EQ(w.LMDefaultLocat->Text(), QStringLiteral("Installation path MacHD:/Applications/Lumora"));
    EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Install"));
    EXPECT_TRUE(w.rbdDefault->Value());

    Continue();
    ASSERT_EQ(Page(), wizard::PowerPointProgress);
    EXPECT_EQ(w.mainHeading->Text(), QStringLiteral("Installation completed sucessfully"));
    EXPECT_EQ(w.lblFinishstmt->Text(), kToolbar);
    EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Finish"));
    EXPECT_FALSE(w.backButton->Enabled());
    EXPECT_FALSE(w.installLMProgress->Visible());
    EXPECT_EQ(w.indicators[4]->FillColor(), kCurrentStep);

    EXPECT_EQ(Global::LmBackgroundPath, FolderItem(LumoraApp() / "Backgrounds"));
    EXPECT_EQ(Global::LMTemplatePath, FolderItem(LumoraApp() / "Templates"));
    EXPECT_TRUE(SameTree(sb.cd() / "Backgrounds", LumoraApp() / "Backgrounds"));
    EXPECT_TRUE(SameTree(sb.cd() / "Templates", LumoraApp() / "Templates"));
    EXPECT_TRUE(SameTree(sb.cd() / "LumoraFonts", LumoraApp() / "LumoraFonts"));
    EXPECT_TRUE(SameTree(sb.cd() / "LumoraWebUpdater", LumoraApp() / "LumoraWebUpdater"));
    EXPECT_EQ(Sandbox::ReadFile(PrefFile()),
              "MacHD:Applications:Lumora:Backgrounds\nMacHD:Applications:Lumora:Templates\n");

    Continue();   // "Finish"
    Flush();
    EXPECT_FALSE(mainWindow::IsOpen());
}

// A failed background, templates or fonts step, or a web updater the CD
// has that cannot be installed, ends the page as an error that
// Continue does not paper over, and Continue then closes the window. The
// pass is rolled back whichever step failed: none of its content, no web
// updater and no pref.txt stay, and the statement says why and that nothing
// was changed.
struct PowerPointFailure {
    const char* name;
    const char* removedFromCD;
    const char* fileInTheWay;   // below Applications:Lumora, "" for none
};
void PrintTo(const PowerPointFailure& c, std::ostream* os) { *os << c.name; }


using PowerPointStepFailure = WizardCases<PowerPointFailure>;

TEST_P(PowerPointStepFailure, EndsWithTheErrorAndClose)
{
    const PowerPointFailure& c = GetParam();
    if (*c.removedFromCD)
        fs::remove_all(sb.cd() / c.removedFromCD);
    if (*c.fileInTheWay)
        Sandbox::WriteFile(LumoraApp() / c.fileInTheWay, "the user's");
    ToPowerPointLocations();
    mainWindow& w = Wizard();
    Continue();
    ASSERT_EQ(Page(), wizard::PowerPointProgress);
    EXPECT_EQ(w.mainHeading->Text(), kErrorHeading);
    // The content the CD lacks, or the user's file where the updater's folder goes.
    if (*c.removedFromCD)
        EXPECT_TRUE(IsFailure(w.passFailure, {FileAction::Copy, ENOENT, {}, FileProblem::NotOnCD}));
    else
        EXPECT_TRUE(IsFailure(w.passFailure, {FileAction::CreateFolder, EEXIST, LumoraApp() / "LumoraWebUpdater", FileProblem::FileInPlace}));
    EXPECT_TRUE(w.lblFinishstmt->Text().contains(QStringLiteral("Nothing was changed"))) << w.lblFinishstmt->Text();
    EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Close"));
    EXPECT_FALSE(w.backButton->Enabled());

    if (*c.fileInTheWay) {
        EXPECT_EQ(Sandbox::ReadFile(LumoraApp() / c.fileInTheWay), "the user's");
        EXPECT_EQ(Sandbox::Tree(LumoraApp()), std::string(c.fileInTheWay) + "\n");
    } else {
        EXPECT_FALSE(fs::exists(LumoraApp()));
    }
    EXPECT_FALSE(fs::exists(PrefFile()));

    Continue();   // "Close"
    Flush();
    EXPECT_FALSE(mainWindow::IsOpen());
}

INSTANTIATE_TEST_SUITE_P(, PowerPointStepFailure, ::testing::Values(
    PowerPointFailure{"BackgroundsFail", "Backgrounds", ""},
    PowerPointFailure{"TemplatesFail", "Templates", ""},
    PowerPointFailure{"FontsFail", "LumoraFonts", ""},
    PowerPointFailure{"WebUpdaterBlockedByAFile", "", "LumoraWebUpdater"}),
    RowName);

// A folder holding something is no proof of an installation: what the CD
// has is completed there, and the user's own picture stays.
TEST_F(PowerPointProgress, BackgroundsAlreadyThereAreCompletedAndTheUsersOwnKept)
{
    Sandbox::WriteFile(LumoraApp() / "Backgrounds" / "Mine.jpg", "mine");
    ToPowerPointLocations();
    Continue();
    EXPECT_EQ(Wizard().mainHeading->Text(), QStringLiteral("Installation completed sucessfully"));
    EXPECT_EQ(Sandbox::Tree(LumoraApp() / "Backgrounds"), "Dawn.jpg\nDusk.jpg\nMine.jpg\nNoon.jpg\n");
    EXPECT_EQ(Sandbox::ReadFile(LumoraApp() / "Backgrounds" / "Mine.jpg"), "mine");
    EXPECT_TRUE(SameTree(sb.cd() / "Templates", LumoraApp() / "Templates"));
}

// pref.txt is how the toolbar finds the content: a pass that could not write
// it is not a success, even though every copy went through.
TEST_F(PowerPointProgress, UnwritablePreferenceFileEndsAsAnError)
{
    // A file where pref.txt's folder should be.
    Sandbox::WriteFile(sb.volume / "Library" / "Preferences" / "Brenwick", "not a folder");
    ToPowerPointLocations();
    mainWindow& w = Wizard();
    Continue();
    ASSERT_EQ(Page(), wizard::PowerPointProgress);
    // pref.txt is the commit of the pass: without it the pass is rolled back.
    EXPECT_FALSE(fs::exists(LumoraApp()));
    EXPECT_FALSE(fs::exists(PrefFile()));
    EXPECT_EQ(w.mainHeading->Text(), kErrorHeading);
    // The folder named, a file in its place, and the file it kept from being written.
    const fs::path brenwick = sb.volume / "Library" / "Preferences" / "Brenwick";
    EXPECT_TRUE(IsFailure(w.passFailure, {FileAction::CreateFolder, EEXIST, brenwick, FileProblem::FileInPlace}));
    EXPECT_EQ(w.passFailure.writing, PrefFile());
    EXPECT_TRUE(w.lblFinishstmt->Text().startsWith(QStringLiteral(
        "Cannot write pref.txt: Cannot create the folder “MacHD:Library:Preferences:Brenwick”: a file of that name is in its place")))
        << w.lblFinishstmt->Text();
    EXPECT_TRUE(w.lblFinishstmt->Text().contains(QStringLiteral("Nothing was changed"))) << w.lblFinishstmt->Text();
    EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Close"));
    Continue();
    Flush();
    EXPECT_FALSE(mainWindow::IsOpen());
}

// Without a system volume the pass does not start: the page says so, and
// Continue repeats it and stays.
TEST_F(PowerPointProgress, MissingSystemVolumeIsShownAndThePassDoesNotStart)
{
    setenv("LUMORA_VOLUME", (sb.root / "no-such-volume").c_str(), 1);   // the Sandbox restores it
    ToPowerPointLocations();
    mainWindow& w = Wizard();
    EXPECT_TRUE(Global::osVolume.IsNil());
    EXPECT_EQ(w.LMDefaultLocat->Text(), QStringLiteral("Cannot find OS Volume. Select alternate location."));

    Continue();
    EXPECT_EQ(Page(), wizard::PowerPointLocations);
    EXPECT_EQ(dialogs.messages, std::vector<QString>{QStringLiteral("Cannot find OS Volume. Select alternate location.")});
    EXPECT_EQ(w.LMDefaultLocat->Text(), QStringLiteral("Cannot find OS Volume. Select alternate location."));
    EXPECT_FALSE(fs::exists(sb.root / "no-such-volume"));
}

TEST_F(PowerPointProgress, ChosenFoldersAreUsedWhenBothWereChosen)
{
    const fs::path templates = sb.root / "chosen" / "T";
    const fs::path backgrounds = sb.root / "chosen" / "B";
    fs::create_directories(templates);
    fs::create_directories(backgrounds);
    ToPowerPointLocations();
    mainWindow& w = Wizard();
    // As the two Browse buttons leave things.
    Global::LMTemplatePath = FolderItem(templates);
    Global::LmBackgroundPath = FolderItem(backgrounds);
    w.LmTempPath = w.LMBckPath = true;
    w.rbdDefault->SetValue(false);

    Continue();
    ASSERT_EQ(Page(), wizard::PowerPointProgress);
    EXPECT_EQ(w.mainHeading->Text(), QStringLiteral("Installation completed sucessfully"));
    EXPECT_TRUE(SameTree(sb.cd() / "Templates", templates));
    EXPECT_TRUE(SameTree(sb.cd() / "Backgrounds", backgrounds));
    EXPECT_FALSE(fs::exists(LumoraApp() / "Backgrounds"));
    EXPECT_FALSE(w.backButton->Enabled());
}

} // namespace
