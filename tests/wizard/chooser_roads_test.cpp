// The roads through the destination choosers by the real buttons, from the
// Welcome page to the closed window: PowerPoint into the default and into
// chosen folders, and Keynote backgrounds into an alternate folder.
#include "WizardFixture.h"

namespace {

class RoadTest : public WizardFixture {
protected:
    // Welcome page to the Office location page, choosing PowerPoint.
    void ToOfficeLocationPage()
    {
        ASSERT_EQ(Page(), wizard::Welcome);
        Click(Wizard().continueButton);
        ASSERT_EQ(Page(), wizard::ProgramChoice);
        Click(Wizard().rbdLumora);
        Click(Wizard().continueButton);
        ASSERT_EQ(Page(), wizard::PowerPointIntro);
        Click(Wizard().continueButton);
        ASSERT_EQ(Page(), wizard::OfficeLocation);
    }

    // Welcome page to the PowerPoint locations page, the add-in copied by
    // the Office location chooser into the start-up folder it returns.
    fs::path ToLocationsWithTheAddIn()
    {
        const fs::path startUp = MakeOffice({"Office/StartUp/Powerpoint"}) / "Office/StartUp/Powerpoint";
        ToOfficeLocationPage();
        Answer({FolderItem(Office())});
        Click(Wizard().LMBrowse);
        EXPECT_EQ(Page(), wizard::PowerPointLocations);
        return startUp;
    }

    // Welcome page to the Destination page, choosing Keynote.
    void ToDestinationPage()
    {
        Click(Wizard().continueButton);
        Click(Wizard().rbdKeyNote);
        Click(Wizard().continueButton);
        ASSERT_EQ(Page(), wizard::KeynoteOptions);
        Click(Wizard().continueButton);
        ASSERT_EQ(Page(), wizard::Destination);
    }

    // The last Continue closes the wizard, which is then deleted.
    void FinishAndClose()
    {
        ASSERT_EQ(Wizard().continueButton->Caption(), "Finish");
        Click(Wizard().continueButton);
        Flush();
        EXPECT_FALSE(mainWindow::IsOpen());
    }

    fs::path Lumora() const { return sb.volume / "Applications" / "Lumora"; }
    std::string Pref() const
    {
        return Sandbox::ReadFile(sb.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt");
    }
};

TEST_F(RoadTest, PowerPointFromWelcomeToClosedWindow)
{
    mainWindow& w = Wizard();
    const fs::path startUp = MakeOffice({"Office/StartUp/Powerpoint"}) / "Office/StartUp/Powerpoint";
    ToOfficeLocationPage();
    EXPECT_EQ(w.mainHeading->Text(), "Choose your Microsoft Office location");

    // Continue alone never leaves the Office location page.
    Click(w.continueButton);
    EXPECT_EQ(Page(), wizard::OfficeLocation);
    EXPECT_FALSE(HoldsAddIn(Office()));

    Answer({FolderItem(Office())});
    Click(w.LMBrowse);
    EXPECT_EQ(Sandbox::Tree(startUp), kAddInTree);
    EXPECT_EQ(w.lblMicrosoftOfficeLocation->Text(), kOfficePath);
    ASSERT_EQ(Page(), wizard::PowerPointLocations);
    EXPECT_TRUE(w.rbdDefault->Value());

    Click(w.continueButton);
    ASSERT_EQ(Page(), wizard::PowerPointProgress);
    EXPECT_EQ(w.mainHeading->Text(), "Installation completed sucessfully");
    EXPECT_EQ(w.lblFinishstmt->Text(), "Lumora Toolbar will be available the next time you open PowerPoint®");
    EXPECT_FALSE(w.backButton->Enabled());
    EXPECT_EQ(Sandbox::Tree(Lumora()),
              "Backgrounds/\n"
              "Backgrounds/Dawn.jpg\n"
              "Backgrounds/Dusk.jpg\n"
              "Backgrounds/Noon.jpg\n"
              "LumoraFonts/\n"
              "LumoraFonts/Lumora Sans.ttf\n"
              "LumoraFonts/Lumora Serif.ttf\n"
              "LumoraWebUpdater/\n"
              "LumoraWebUpdater/Lumora Web Updater.app\n"
              "Templates/\n"
              "Templates/Lumora Pitch.pot\n"
              "Templates/Lumora Report.pot\n");
    EXPECT_EQ(Pref(), "MacHD:Applications:Lumora:Backgrounds\nMacHD:Applications:Lumora:Templates\n");
    EXPECT_TRUE(dialogs.messages.empty());

    FinishAndClose();
}

TEST_F(RoadTest, PowerPointIntoChosenFolders)
{
    mainWindow& w = Wizard();
    MakeOffice({"Office/StartUp/Powerpoint"});
    const fs::path templates = sb.volume / "Chosen Templates";
    const fs::path backgrounds = sb.volume / "Chosen Backgrounds";
    fs::create_directories(templates);
    fs::create_directories(backgrounds);
    ToOfficeLocationPage();
    Answer({FolderItem(Office())});
    Click(w.LMBrowse);
    ASSERT_EQ(Page(), wizard::PowerPointLocations);

    // The alternate controls are laid out hidden; they are operated directly.
    w.rbdAlternateLocation->SetValue(true);
    w.rbdAlternateLocation_Action();
    Answer({FolderItem(templates), FolderItem(backgrounds)});
    w.TemplateBrowse_Action();
    w.BcgBrowse_Action();
    ASSERT_FALSE(w.rbdDefault->Value());

    Click(w.continueButton);
    ASSERT_EQ(Page(), wizard::PowerPointProgress);
    EXPECT_EQ(Sandbox::Tree(templates), "Lumora Pitch.pot\nLumora Report.pot\n");
    EXPECT_EQ(Sandbox::Tree(backgrounds), "Dawn.jpg\nDusk.jpg\nNoon.jpg\n");
    EXPECT_FALSE(fs::exists(Lumora() / "Backgrounds"));
    EXPECT_FALSE(fs::exists(Lumora() / "Templates"));
    EXPECT_EQ(Pref(), "MacHD:Chosen Backgrounds\nMacHD:Chosen Templates\n");

    FinishAndClose();
}

TEST_F(RoadTest, PowerPointAlternateWithoutFoldersInstallsToTheDefaults)
{
    mainWindow& w = Wizard();
    MakeOffice({"Office/StartUp/Powerpoint"});
    const fs::path templates = sb.volume / "Chosen Templates";
    fs::create_directories(templates);
    ToOfficeLocationPage();
    Answer({FolderItem(Office())});
    Click(w.LMBrowse);
    w.rbdAlternateLocation->SetValue(true);
    w.rbdAlternateLocation_Action();
    ASSERT_TRUE(w.rbdDefault->Value());

    Click(w.continueButton);

    ASSERT_EQ(Page(), wizard::PowerPointProgress);
    EXPECT_EQ(Sandbox::Tree(Lumora() / "Templates"), "Lumora Pitch.pot\nLumora Report.pot\n");
    EXPECT_EQ(Sandbox::Tree(templates), "");
    FinishAndClose();
}

TEST_F(RoadTest, OfficeLocatedAgainAfterGoingBack)
{
    mainWindow& w = Wizard();
    const fs::path startUp = ToLocationsWithTheAddIn();

    Click(w.backButton);
    ASSERT_EQ(Page(), wizard::OfficeLocation);
    EXPECT_FALSE(w.MSOfficePath);

    // A cancel on the second visit leaves the page where and as it is.
    Click(w.LMBrowse);
    EXPECT_EQ(Page(), wizard::OfficeLocation);
    EXPECT_EQ(w.lblMicrosoftOfficeLocation->Text(), kOfficePath);

    Answer({FolderItem(Office())});
    Click(w.LMBrowse);
    EXPECT_EQ(Page(), wizard::PowerPointLocations);
    EXPECT_EQ(Sandbox::Tree(startUp), kAddInTree);
}

// The add-in copied on the PowerPoint road begins a pass; left for the
// Keynote road, whose Destination page then finds the themes gone from the
// CD, that pass is undone: the add-in goes, and the error ending says what
// the undoing did.
TEST_F(RoadTest, AnAddInLeftForTheKeynoteRoadIsUndone)
{
    mainWindow& w = Wizard();
    const fs::path startUp = ToLocationsWithTheAddIn();
    ASSERT_TRUE(HoldsAddIn(startUp));
    for (int page = 0; page < 3 && Page() != wizard::Welcome; ++page)
        Click(w.backButton);
    ASSERT_EQ(Page(), wizard::Welcome);

    Click(w.continueButton);
    Click(w.rbdKeyNote);
    Click(w.continueButton);
    ASSERT_EQ(Page(), wizard::KeynoteOptions);
    fs::remove_all(sb.cd() / "Themes");
    Click(w.continueButton);

    ASSERT_EQ(Page(), wizard::Finish);
    EXPECT_EQ(w.mainHeading->Text(), "Error occured during Installation");
    EXPECT_EQ(w.continueButton->Caption(), "Close");
    EXPECT_FALSE(HoldsAddIn(startUp));
    EXPECT_FALSE(w.journal);
    EXPECT_TRUE(w.passUndone);
    EXPECT_TRUE(w.lblFinishNote->Text().contains("Nothing was changed")) << w.lblFinishNote->Text();
    EXPECT_FALSE(fs::exists(PrefFile()));
}

TEST_F(RoadTest, KeynoteBackgroundsIntoAnAlternateFolder)
{
    mainWindow& w = Wizard();
    const fs::path chosen = sb.volume / "Alt Backgrounds";
    fs::create_directories(chosen);
    ToDestinationPage();

    // The alternate controls are laid out hidden; they are operated directly.
    w.rbAltLoc->SetValue(true);
    w.rbAltLoc_Action();
    Answer({FolderItem(chosen)});
    w.BrowseButton_Action();
    EXPECT_EQ(w.lblAltLocInfo->Text(),
              "Lumora Backgrounds will be installed to\nMacHD:Alt Backgrounds:BrenwickBackgrounds");

    Click(w.continueButton);
    ASSERT_EQ(Page(), wizard::Finish);
    EXPECT_EQ(w.mainHeading->Text(), "Installation Successful");
    EXPECT_EQ(Sandbox::Tree(chosen / "BrenwickBackgrounds"), "Dawn.jpg\nDusk.jpg\nNoon.jpg\n");
    EXPECT_FALSE(fs::exists(sb.volume / "Applications" / "Lumora" / "Backgrounds"));
    EXPECT_TRUE(w.lblFinishNote->Text().endsWith(
        QStringLiteral("Lumora Backgrounds are installed to \nMacHD:Alt Backgrounds:BrenwickBackgrounds:")))
        << w.lblFinishNote->Text().toStdString();
    EXPECT_TRUE(dialogs.messages.empty());

    FinishAndClose();
}

TEST_F(RoadTest, KeynoteCancelledAlternateAsksAgainAndDefaultStillWorks)
{
    mainWindow& w = Wizard();
    const fs::path chosen = sb.volume / "Alt Backgrounds";
    fs::create_directories(chosen);
    ToDestinationPage();
    w.rbAltLoc->SetValue(true);
    w.rbAltLoc_Action();
    Answer({FolderItem(chosen)});
    w.BrowseButton_Action();
    w.BrowseButton_Action();   // cancelled

    Click(w.continueButton);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Select a location for Lumora Backgrounds"});
    ASSERT_EQ(Page(), wizard::Destination);

    // Back to the default location: the folder chosen earlier plays no part.
    Answer({FolderItem(chosen)});
    w.BrowseButton_Action();
    w.rbDefaultLoc->SetValue(true);
    w.rbDefaultLoc_Action();
    Click(w.continueButton);
    ASSERT_EQ(Page(), wizard::Finish);
    EXPECT_EQ(Sandbox::Tree(sb.volume / "Applications" / "Lumora" / "Backgrounds"), "Dawn.jpg\nDusk.jpg\nNoon.jpg\n");
    EXPECT_FALSE(fs::exists(chosen / "BrenwickBackgrounds"));

    FinishAndClose();
}

} // namespace
