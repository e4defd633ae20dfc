// Continue and Go Back from every page: one table, a row per case. Each row
// drives the real window to its page, presses the real button once and
// checks the page reached and what else the press must have done.
#include "WizardFixture.h"
#include <functional>

namespace {

// Sentinel for expectedPage; the test body checks for it before comparing pages, so it never
// reaches Page().
constexpr int kClosed = -1;

struct NavCase {
    const char* name;
    // Puts the window on the page under test; it runs before the single press.
    std::function<void(WizardFixture&)> arrange;
    bool pressContinue;
    int expectedPage;                                  // a wizard::Page, or kClosed: the window is gone
    // Optional further checks after the press; left empty, the test body skips them.
    std::function<void(WizardFixture&)> check = {};
};
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

using Navigation = WizardCases<NavCase>;

// Shorthand for the fixture's accessor, so row lambdas can reach the window without a fixture
// argument.
mainWindow& W() { return WizardFixture::Wizard(); }

void ExpectDialog(const QString& text)
{
    // ASSERT in a void helper returns only from this helper, so the calling test goes on with its
    // later checks.
    ASSERT_TRUE(messageWindow::IsOpen());
    EXPECT_EQ(messageWindow::instance().lblMessage->Text(), text);
    // Dismisses the message with OK and flushes, so the test can check that the message window is
    // closed.
    WizardFixture::Click(messageWindow::instance().okButton);
    WizardFixture::Flush();
    EXPECT_FALSE(messageWindow::IsOpen());
}

void UntickThemesAndBackgrounds(WizardFixture& f)
{
    // Both boxes start ticked (instTheme and instBg start true), so one click on each unticks
    // them.
    f.ToKeynoteOptions();
    WizardFixture::Click(W().chkInstTheme);
    WizardFixture::Click(W().chkInstBg);
}

void PreviousInstallation(WizardFixture& f)
{
    // A log with both themes and backgrounds installed, which the uninstall rows need for their
    // choices to apply.
    f.WriteLog("Brenwick Keynote Installer\nThemes=yes\nthmpath=MacHD:Library:Application Support:Keynote:Themes:Lumora:\n"
               "Backgrounds=yes\nbgpath=MacHD:Applications:Lumora:Backgrounds:\n");
}

TEST_P(Navigation, PressGoesWhereItShould)
{
    const NavCase& c = GetParam();
    c.arrange(*this);
    // The arrange step must leave the window open and raise no unhandled error; otherwise the
    // press would test nothing.
    ASSERT_TRUE(mainWindow::IsOpen());
    ASSERT_TRUE(unhandled.empty());

    if (c.pressContinue)
        Continue();
    else
        Back();
    Flush();

    if (c.expectedPage == kClosed) {
        EXPECT_FALSE(mainWindow::IsOpen());
    } else {
        ASSERT_TRUE(mainWindow::IsOpen());
        EXPECT_EQ(Page(), c.expectedPage);
        // Continue leaves movingForward true and Go Back leaves it false, on every page that stays
        // open.
        EXPECT_EQ(W().movingForward, c.pressContinue);
    }
    if (c.check)
        c.check(*this);
}

const NavCase kCases[] = {
    // ---- Continue ----
    {"Welcome_Continue", [](auto&) { W(); }, true, wizard::ProgramChoice},
    {"ProgramChoice_NothingSelected", [](auto& f) { f.ToProgramChoice(); }, true, wizard::ProgramChoice,
     [](auto&) {
         // Continue with no program chosen stays on the page and shows a hint.
         EXPECT_EQ(W().txtinform->Text(), QStringLiteral("Select an option to continue."));
         EXPECT_EQ(W().backButton->Caption(), QStringLiteral("Go Back"));
     }},
    {"ProgramChoice_Keynote",
     [](auto& f) { f.ToProgramChoice(); WizardFixture::Continue(); WizardFixture::Click(W().rbdKeyNote); }, true, wizard::KeynoteOptions,
     [](auto&) {
         EXPECT_EQ(W().Title(), QStringLiteral("Install for Keynote"));
         EXPECT_EQ(W().txtinform->Text(), QString());
         EXPECT_EQ(W().backButton->Caption(), QStringLiteral("Go Back"));
     }},
    {"ProgramChoice_PowerPoint", [](auto& f) { f.ToProgramChoice(); WizardFixture::Click(W().rbdLumora); }, true, wizard::PowerPointIntro,
     [](auto&) {
         EXPECT_EQ(W().Title(), QStringLiteral("Install for PowerPoint"));
         EXPECT_EQ(W().mainHeading->Text(), QStringLiteral("Lumora"));
         EXPECT_EQ(W().backButton->Caption(), QStringLiteral("Go Back"));
     }},
    {"KeynoteOptions_NoThemesNoBackgrounds", UntickThemesAndBackgrounds, true, wizard::KeynoteOptions,
     [](auto&) { ExpectDialog(QStringLiteral("Select items to Install.")); }},
    {"KeynoteOptions_UninstallNothingChosen",
     [](auto& f) {
         PreviousInstallation(f);
         f.ToKeynoteOptions();
         // Each SetValue is followed by its action handler, so the window's state follows the
         // controls before Continue is pressed.
         W().rbUninstall->SetValue(true);
         W().rbUninstall_Action();
         W().chkUnistTheme->SetValue(false);
         W().chkUnistTheme_Action();
         W().chkUnistBg->SetValue(false);
         W().chkUnistBg_Action();
     },
     true, wizard::KeynoteOptions, [](auto&) { ExpectDialog(QStringLiteral("Select items to uninstall.")); }},
    {"KeynoteOptions_WithBackgrounds", [](auto& f) { f.ToKeynoteOptions(); }, true, wizard::Destination},
    {"KeynoteOptions_WithoutBackgroundsSkipsDestination",
     [](auto& f) { f.ToKeynoteOptions(); WizardFixture::Click(W().chkInstBg); }, true, wizard::Finish,
     [](auto&) {
         EXPECT_TRUE(Global::bgInstallFolder.IsNil());
         EXPECT_EQ(W().mainHeading->Text(), QStringLiteral("Installation Successful"));
     }},
    {"KeynoteOptions_UninstallSkipsDestination",
     [](auto& f) {
         PreviousInstallation(f);
         f.ToKeynoteOptions();
         W().rbUninstall->SetValue(true);
         W().rbUninstall_Action();
     },
     true, wizard::Finish, [](auto&) { EXPECT_TRUE(Global::bgInstallFolder.IsNil()); }},
    {"Destination_Default",
     [](auto& f) {
         // A file in a sibling folder under Applications checks that copying to the default place
         // leaves other content alone.
         Sandbox::WriteFile(f.sb.volume / "Applications" / "Other" / "keep.txt", "keep");
         f.ToDestination();
     },
     true, wizard::Finish,
     [](auto& f) {
         EXPECT_EQ(Global::bgInstallFolder, FolderItem(f.LumoraApp() / "Backgrounds"));
         EXPECT_EQ(Sandbox::ReadFile(f.sb.volume / "Applications" / "Other" / "keep.txt"), "keep");
         // The installed Backgrounds folder must match the CD's Backgrounds tree.
         EXPECT_TRUE(WizardFixture::SameTree(f.sb.cd() / "Backgrounds", f.LumoraApp() / "Backgrounds"));
     }},
    {"Destination_DefaultWithoutSystemVolume",
     [](auto& f) {
         // With no system volume, the default destination cannot be used: the page stays put,
         // shows the reason in its label and sends the same text as exactly one message.
         setenv("LUMORA_VOLUME", (f.sb.root / "no-such-volume").c_str(), 1);
         f.ToDestination();
     },
     true, wizard::Destination,
     [](auto& f) {
         EXPECT_EQ(W().lblDefLocInfo->Text(), QStringLiteral("Cannot find OS Volume. Select alternate location."));
         ASSERT_EQ(f.dialogs.messages.size(), 1u);
         EXPECT_EQ(f.dialogs.messages[0], QStringLiteral("Cannot find OS Volume. Select alternate location."));
         EXPECT_TRUE(Global::bgInstallFolder.IsNil());
     }},
    {"Destination_AlternateNotChosen",
     [](auto& f) { f.ToDestination(); W().instLocation = QStringLiteral("alternate"); }, true, wizard::Destination,
     [](auto& f) {
         ASSERT_EQ(f.dialogs.messages.size(), 1u);
         EXPECT_EQ(f.dialogs.messages[0], QStringLiteral("Select a location for Lumora Backgrounds"));
         EXPECT_TRUE(Global::bgInstallFolder.IsNil());
     }},
    {"Destination_AlternateChosen",
     [](auto& f) {
         fs::create_directories(f.sb.root / "alt");
         f.ToDestination();
         // Capitalised here while the row above uses lower case, so instLocation is matched in
         // either case.
         W().instLocation = QStringLiteral("Alternate");
         Global::alternatLoc = FolderItem(f.sb.root / "alt");
     },
     true, wizard::Finish,
     [](auto& f) {
         // Backgrounds go into a new subfolder of the chosen folder, and the default location is
         // not created.
         EXPECT_EQ(Global::bgInstallFolder, FolderItem(f.sb.root / "alt" / "BrenwickBackgrounds"));
         EXPECT_TRUE(WizardFixture::SameTree(f.sb.cd() / "Backgrounds", f.sb.root / "alt" / "BrenwickBackgrounds"));
         EXPECT_FALSE(fs::exists(f.LumoraApp() / "Backgrounds"));
     }},
    {"Finish_Closes", [](auto& f) { f.ToDestination(); WizardFixture::Continue(); }, true, kClosed},
    {"CaptionCloseInAnyCase_Closes",
     [](auto& f) { f.ToProgramChoice(); W().continueButton->SetCaption(QStringLiteral("cLoSe")); }, true, kClosed},
    {"PowerPointIntro_Continue", [](auto& f) { f.ToPowerPointIntro(); }, true, wizard::OfficeLocation,
     [](auto&) {
         EXPECT_EQ(W().mainHeading->Text(), QStringLiteral("Choose your Microsoft Office location"));
         EXPECT_EQ(W().continueButton->Caption(), QStringLiteral("Install"));
         // Reaching the Office location page records the CD's PPA folder.
         EXPECT_FALSE(Global::cdPPA.IsNil());
     }},
    {"OfficeLocation_Stays", [](auto& f) { f.ToOfficeLocation(); }, true, wizard::OfficeLocation,
     [](auto&) { EXPECT_FALSE(W().MSOfficePath); }},
    {"PowerPointLocations_Default", [](auto& f) { f.ToPowerPointLocations(); }, true, wizard::PowerPointProgress,
     [](auto&) {
         EXPECT_EQ(W().mainHeading->Text(), QStringLiteral("Installation completed sucessfully"));
         EXPECT_FALSE(W().backButton->Enabled());
     }},
    {"PowerPointLocations_OneFolderNoDefault",
     [](auto& f) {
         f.ToPowerPointLocations();
         W().rbdDefault->SetValue(false);
         // With the default turned off and only LmTempPath set, Continue stays on the page, shows
         // no message and creates no Lumora folder.
         W().LmTempPath = true;
     },
     true, wizard::PowerPointLocations, [](auto& f) { EXPECT_TRUE(f.dialogs.messages.empty()); EXPECT_FALSE(fs::exists(f.LumoraApp())); }},
    // ---- Go Back ----
    {"Welcome_Back_Quits", [](auto&) { W(); }, false, kClosed},
    {"ProgramChoice_Back", [](auto& f) { f.ToProgramChoice(); }, false, wizard::Welcome,
     [](auto&) { EXPECT_EQ(W().backButton->Caption(), QStringLiteral("Cancel")); }},
    {"KeynoteOptions_Back", [](auto& f) { f.ToKeynoteOptions(); }, false, wizard::Welcome,
     [](auto&) { EXPECT_EQ(W().Title(), QStringLiteral("Install for Keynote")); }},
    {"Destination_Back", [](auto& f) { f.ToDestination(); }, false, wizard::KeynoteOptions,
     [](auto&) {
         EXPECT_EQ(W().mainHeading->Text(), QStringLiteral("Select Install/Uninstall Type"));
         // Going back re-marks step 1 as the current step.
         EXPECT_EQ(W().indicators[1]->FillColor(), kCurrentStep);
     }},
    {"PowerPointIntro_Back", [](auto& f) { f.ToPowerPointIntro(); }, false, wizard::Welcome},
    {"OfficeLocation_Back", [](auto& f) { f.ToOfficeLocation(); }, false, wizard::PowerPointIntro,
     [](auto&) { EXPECT_EQ(W().backButton->Caption(), QStringLiteral("Cancel")); }},
    {"PowerPointLocations_Back", [](auto& f) { f.ToPowerPointLocations(); }, false, wizard::OfficeLocation,
     [](auto&) { EXPECT_FALSE(W().MSOfficePath); }},
};

INSTANTIATE_TEST_SUITE_P(, Navigation, ::testing::ValuesIn(kCases),
                         RowName);

TEST_F(WizardFixture, WindowOpensOnTheWelcomePageWithCancel)
{
    mainWindow& w = Wizard();
    EXPECT_EQ(Page(), wizard::Welcome);
    EXPECT_EQ(w.backButton->Caption(), QStringLiteral("Cancel"));
    EXPECT_EQ(w.indicators[0]->FillColor(), kCurrentStep);
}

} // namespace
