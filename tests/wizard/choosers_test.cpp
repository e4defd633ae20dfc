// The destination choosers operated directly: the Destination page's
// location buttons, the Office location chooser that copies the add-in, the
// PowerPoint locations page's Browse buttons, and every refusal among them.
#include "WizardFixture.h"

using ChooserTest = WizardFixture;

// ---------------------------------------------------------------------------
// Destination page (Keynote backgrounds)

TEST_F(ChooserTest, DestinationRadioButtonsEnableBrowseAndRecordTheChoice)
{
    mainWindow& w = Wizard();
    w.Pages->SetValue(wizard::Destination);
    EXPECT_FALSE(w.BrowseButton->Enabled());

    w.rbAltLoc_Action();
    EXPECT_TRUE(w.BrowseButton->Enabled());
    EXPECT_EQ(w.instLocation, "alternate");

    w.rbDefaultLoc_Action();
    EXPECT_FALSE(w.BrowseButton->Enabled());
    EXPECT_EQ(w.instLocation, "default");
}

// The chooser is answered three times in a row: an existing folder, then a missing one, then
// nothing. Each answer overwrites Global::alternatLoc, but only the first ever reaches the label.
TEST_F(ChooserTest, BrowseButtonShowsTheBackgroundsFolderAndKeepsEveryLaterAnswer)
{
    mainWindow& w = Wizard();
    // Only this folder is created. "Gone" is never made, so the second answer names a folder that
    // does not exist.
    const fs::path chosen = sb.volume / "Alt Backgrounds";
    fs::create_directories(chosen);
    w.Pages->SetValue(wizard::Destination);
    w.rbAltLoc_Action();
    // The label shows the chosen folder in colon form, with the volume named MacHD, followed by
    // the BrenwickBackgrounds subfolder the backgrounds will go into.
    const QString shown = QStringLiteral("Lumora Backgrounds will be installed to\nMacHD:Alt Backgrounds:BrenwickBackgrounds");

    // Each Answer queues one reply, and the next folder chooser the handler opens takes it.
    Answer({FolderItem(chosen)});
    w.BrowseButton_Action();
    EXPECT_EQ(w.lblAltLocInfo->Text(), shown);
    EXPECT_EQ(Global::alternatLoc, FolderItem(chosen));

    // A folder that does not exist is recorded, but shown nowhere.
    Answer({FolderItem(sb.volume / "Gone")});
    w.BrowseButton_Action();
    EXPECT_EQ(Global::alternatLoc, FolderItem(sb.volume / "Gone"));
    EXPECT_EQ(w.lblAltLocInfo->Text(), shown);

    // A cancel clears the choice; the label still shows the first folder.
    w.BrowseButton_Action();
    // No answer was queued before this Browse, so the chooser came back empty, which is how a
    // cancel is made here. The recorded choice becomes nil, not the previous folder.
    EXPECT_TRUE(Global::alternatLoc.IsNil());
    EXPECT_EQ(w.lblAltLocInfo->Text(), shown);

    EXPECT_TRUE(dialogs.messages.empty());
    // The subfolder is only named in the label. Nothing on disk changes until Continue.
    EXPECT_FALSE(fs::exists(chosen / "BrenwickBackgrounds")) << "choosing must not create the folder";
}

// ---------------------------------------------------------------------------
// Office location page: where the add-in goes

struct Placement {
    const char* name;
    std::vector<const char*> layout;       // folders made below the Office folder
    std::vector<const char*> answers;      // folders chosen, "" for the Office folder itself
    const char* destination;               // where the add-in must arrive, below the Office folder
};

using AddInPlacement = WizardCases<Placement>;

// A single LMBrowse_Action may open up to three choosers: one for Office, then one each for a
// missing StartUp or Powerpoint level. The add-in lands wherever the last level resolves.
TEST_P(AddInPlacement, CopiesTheAddInAndShowsThePowerPointLocationsPage)
{
    mainWindow& w = Wizard();
    const Placement& p = GetParam();
    // The layout is built before anything is queued, so every answer names a folder that already
    // exists when its chooser opens.
    for (const char* sub : p.layout)
        fs::create_directories(Office() / sub);
    // Answers are queued in row order and taken one per chooser, first to last. A row with more
    // answers than choosers would fail the request count below.
    for (const char* answer : p.answers)
        Answer({FolderItem(Office() / answer)});
    EnterOfficeLocationPage();
    // movingForward is cleared first, so the check at the end shows the chooser itself never sets
    // it.
    w.movingForward = false;

    w.LMBrowse_Action();

    const fs::path destination = Office() / p.destination;
    EXPECT_EQ(Sandbox::Tree(destination), kAddInTree);
    EXPECT_EQ(Global::ppaFolder, FolderItem(destination));
    EXPECT_EQ(dialogs.folderRequests, int(p.answers.size()));
    // GoogleTest evaluates the streamed text only on failure, and failure means the vector is
    // non-empty, so front() is only reached when there is a message to show.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().toStdString();
    EXPECT_EQ(w.lblMicrosoftOfficeLocation->Text(), kOfficePath);
    EXPECT_TRUE(w.MSOfficePath);
    EXPECT_EQ(Page(), wizard::PowerPointLocations);
    EXPECT_FALSE(w.movingForward) << "the chooser is not a Continue";
    // Nothing was left anywhere else in the Office folder.
    const std::string tree = Sandbox::Tree(Office());
    // If the add-in's name appeared twice in the listing, the first and last finds would differ. A
    // single copy gives equal positions.
    EXPECT_EQ(tree.find("Lumora Toolbar.ppa"), tree.rfind("Lumora Toolbar.ppa"));
}

// Trace of StartUpAndPowerpointMissing: Office exists with no StartUp inside, so the second answer
// "Elsewhere" stands in for StartUp. Elsewhere has no Powerpoint, so the third answer "Chosen"
// becomes the destination.
INSTANTIATE_TEST_SUITE_P(
    OfficeLayouts, AddInPlacement,
    ::testing::Values(
        Placement{"Complete", {"Office/StartUp/Powerpoint"}, {""}, "Office/StartUp/Powerpoint"},
        // The second chooser stands in for StartUp; Powerpoint is looked up in it.
        Placement{"StartUpMissing", {"Office", "Elsewhere/Powerpoint"}, {"", "Elsewhere"}, "Elsewhere/Powerpoint"},
        Placement{"StartUpAndPowerpointMissing", {"Office", "Elsewhere", "Chosen"},
                  {"", "Elsewhere", "Chosen"}, "Chosen"},
        // The third chooser's folder is the destination itself.
        Placement{"PowerpointMissing", {"Office/StartUp", "Chosen"}, {"", "Chosen"}, "Chosen"}),
    RowName);

TEST_F(ChooserTest, SecondInstallationReplacesTheAddInAlreadyInPlace)
{
    mainWindow& w = Wizard();
    const fs::path startUp = MakeOffice({"Office/StartUp/Powerpoint"}) / "Office/StartUp/Powerpoint";
    // The old file is longer than the new one. A copy that wrote over it without truncating would
    // leave a trailing tail and fail the exact comparison below.
    Sandbox::WriteFile(startUp / "Lumora Toolbar.ppa", "old add-in, a longer text than the new one");
    Sandbox::WriteFile(startUp / "Lumora Toolbar Resources" / "icons.dat", "old icons");
    // This file is not one of the add-in's items, so it must come through the replacement
    // unchanged.
    Sandbox::WriteFile(startUp / "Other Add-in.ppa", "not ours");
    EnterOfficeLocationPage();
    Answer({FolderItem(Office())});

    w.LMBrowse_Action();

    // "add-in" and "icons" are the texts held on the CD, so equality proves each item was replaced
    // rather than kept.
    EXPECT_EQ(Sandbox::ReadFile(startUp / "Lumora Toolbar.ppa"), "add-in");
    EXPECT_EQ(Sandbox::ReadFile(startUp / "Lumora Toolbar Resources" / "icons.dat"), "icons");
    EXPECT_EQ(Sandbox::ReadFile(startUp / "Other Add-in.ppa"), "not ours");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Page(), wizard::PowerPointLocations);
}

// An add-in that cannot be copied must not lead on to an installation that
// ends by promising the toolbar. The copy ends at the first item that fails
// (the first in the folder's order) and what it had copied is removed.
TEST_F(ChooserTest, AddInThatCannotBeCopiedIsReportedAndThePageStays)
{
    mainWindow& w = Wizard();
    const fs::path startUp = MakeOffice({"Office/StartUp/Powerpoint"}) / "Office/StartUp/Powerpoint";
    // The fault callback returns an errno for each file operation, and 0 lets it through. rfind
    // with position 0 is a prefix test, so only targets inside startUp fail, with ENOSPC.
    ScopedFileFault full([&](FileOp, const fs::path& target) {
        return target.string().rfind(startUp.string(), 0) == 0 ? ENOSPC : 0;
    });
    EnterOfficeLocationPage();
    Answer({FolderItem(Office())});

    w.LMBrowse_Action();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The first item is a folder: making it is what the full disk refuses.
    FileError refused(FileAction::CreateFolder, ENOSPC, startUp / "Lumora Toolbar Resources");
    refused.form = PathForm::Colon;
    // The message is the colon-form destination, then a newline, then the text of the first failed
    // operation.
    EXPECT_EQ(dialogs.messages.front(), QStringLiteral("The Lumora Toolbar could not be copied to "
                                                       "MacHD:Applications:Microsoft Office 2004:Office:StartUp:Powerpoint:\n")
                                            + refused.Text());
    EXPECT_FALSE(w.MSOfficePath);
    EXPECT_EQ(Page(), wizard::OfficeLocation);
    // Empty: the partial copy was removed, and the folder itself is left in place.
    EXPECT_EQ(Sandbox::Tree(startUp), "");
}

// ---------------------------------------------------------------------------
// Every refusal of the choosers, with its exact text and the state it leaves.

namespace {

// These preset texts let each row show whether the handler replaced the label and reason or left
// them as they were.
const QString kEarlierLabel = QStringLiteral("MacHD:Earlier:");
const QString kEarlierReason = QStringLiteral("what an earlier choice left");

struct Refusal {
    const char* name;
    wizard::Page page;
    // The row's handler is a member-function pointer, called on the wizard after arrange has run.
    void (mainWindow::*handler)();
    std::function<void(ChooserTest&)> arrange;      // folders, chooser answers
    std::vector<std::string> messages;
    // The number of folder choosers the handler is expected to open, each a request whether
    // answered or cancelled.
    int folderRequests;
    std::function<void(const ChooserTest&)> check;  // the state afterwards
};

// The Office location page refused: nothing copied, the page stays.
void OfficeStays(const ChooserTest& t, const QString& label)
{
    EXPECT_FALSE(t.Wizard().MSOfficePath);
    EXPECT_EQ(t.Page(), wizard::OfficeLocation);
    EXPECT_EQ(t.Wizard().lblMicrosoftOfficeLocation->Text(), label);
    // The missing-folder and cancel rows never create the Office folder, so the add-in check only
    // runs when the folder exists.
    if (fs::exists(t.Office())) {
        EXPECT_FALSE(WizardFixture::HoldsAddIn(t.Office())) << Sandbox::Tree(t.Office());
    }
}

// The PowerPoint locations page after a refused or cancelled Browse: no
// choice recorded, rbdDefault still selected, Default where it was.
void LocationsUnchanged(const ChooserTest& t)
{
    // "Earlier" is the folder the parameterized test records for both paths before calling the
    // handler.
    const FolderItem earlier(t.sb.volume / "Earlier");
    EXPECT_FALSE(t.Wizard().LmTempPath);
    EXPECT_FALSE(t.Wizard().LMBckPath);
    EXPECT_EQ(Global::LMTemplatePath, earlier);
    EXPECT_EQ(Global::LmBackgroundPath, earlier);
    EXPECT_TRUE(t.Wizard().rbdDefault->Value());
    // A refusal must not move the default button. It stays on TemplateBrowse, as it was when the
    // page opened.
    EXPECT_TRUE(t.Wizard().TemplateBrowse->Default());
    EXPECT_FALSE(t.Wizard().BcgBrowse->Default());
}

// The two prefixes differ on purpose: the templates text has no space after the colon and the
// backgrounds text has one, matching what the handlers write at 916 and 927.
const QString kTemplatesBefore = QStringLiteral("Templates are installed to :") + kEarlierLabel;
const QString kBackgroundsBefore = QStringLiteral("Backgrounds are installed to : ") + kEarlierLabel;

void ChooseOffice(ChooserTest& t, std::initializer_list<const char*> layout)
{
    t.MakeOffice(layout);
    t.Answer({FolderItem(t.Office())});
}

// "Gone" is never created, so this answer always names a missing folder.
void ChooseMissing(ChooserTest& t) { t.Answer({FolderItem(t.sb.volume / "Gone")}); }

// Nothing is queued, so the chooser's reply is a cancel.
void Cancel(ChooserTest&) {}

const Refusal kRefusals[] = {
    // Turning the chooser away is no mistake: the page stays as it was.
    {"OfficeChooserCancelled", wizard::OfficeLocation, &mainWindow::LMBrowse_Action, Cancel, {}, 1,
     [](const ChooserTest& t) {
         OfficeStays(t, kEarlierLabel);
         EXPECT_EQ(t.Wizard().lblOfficeReason->Text(), kEarlierReason);
     }},
    {"OfficeFolderMissing", wizard::OfficeLocation, &mainWindow::LMBrowse_Action, ChooseMissing, {"Enter a Valid path"}, 1,
     [](const ChooserTest& t) { OfficeStays(t, kEarlierLabel); }},
    {"NoOfficeFolderInside", wizard::OfficeLocation, &mainWindow::LMBrowse_Action,
     [](ChooserTest& t) { ChooseOffice(t, {"StartUp/Powerpoint"}); },
     {"Select Microsoft Office folder"}, 1,
     [](const ChooserTest& t) {
         // The label already shows the chosen folder even though it was refused. ppaFolder keeps
         // the Office/Office path that was looked for.
         OfficeStays(t, kOfficePath);
         EXPECT_EQ(Global::ppaFolder, FolderItem(t.Office() / "Office"));
         EXPECT_EQ(t.Wizard().lblOfficeReason->Text(),
                   "“" + kOfficePath + "” has no Office/StartUp/Powerpoint folder in it: choose the Microsoft Office "
                   "folder itself, such as Applications/Microsoft Office 2004.");
     }},
    {"AddInOnTheCdIsNotAFolder", wizard::OfficeLocation, &mainWindow::LMBrowse_Action,
     [](ChooserTest& t) {
         ChooseOffice(t, {"Office/StartUp/Powerpoint"});
         // PPA.ppa is made as a file, and cdPPA is pointed at it, replacing the folder preset in
         // the test body, because arrange runs after that preset.
         Sandbox::WriteFile(t.sb.cd() / "PPA.ppa", "a file");
         Global::cdPPA = FolderItem(t.sb.cd() / "PPA.ppa");
     },
     {"Enter a Valid path"}, 1,
     [](const ChooserTest& t) {
         OfficeStays(t, kOfficePath);
         EXPECT_EQ(Global::ppaFolder, FolderItem(t.Office() / "Office/StartUp/Powerpoint"));
     }},
    {"NoAddInOnTheCd", wizard::OfficeLocation, &mainWindow::LMBrowse_Action,
     [](ChooserTest& t) {
         ChooseOffice(t, {"Office/StartUp/Powerpoint"});
         // A nil cdPPA means there is no add-in on the CD at all.
         Global::cdPPA = FolderItem();
     },
     {"Enter a Valid path"}, 1, [](const ChooserTest& t) { OfficeStays(t, kOfficePath); }},
    // A second chooser opens for the missing StartUp folder, a third for
    // the missing Powerpoint folder, each in the folder it is missing from
    // and said on the page; cancelling either ends quietly.
    {"StartUpChooserCancelled", wizard::OfficeLocation, &mainWindow::LMBrowse_Action,
     [](ChooserTest& t) { ChooseOffice(t, {"Office"}); }, {}, 2,
     [](const ChooserTest& t) {
         OfficeStays(t, kOfficePath);
         ASSERT_EQ(t.dialogs.requests.size(), 2u);
         EXPECT_EQ(t.dialogs.requests[1].title, QStringLiteral("Choose the Office StartUp folder"));
         // The second chooser opens inside the Office level where StartUp was missing, not in
         // Applications.
         EXPECT_EQ(t.dialogs.requests[1].start, FolderItem(t.Office() / "Office"));
         EXPECT_EQ(t.Wizard().lblOfficeReason->Text(),
                   "“" + kOfficePath + "Office:” has no StartUp folder: choose the folder Office starts its add-ins from.");
     }},
    {"PowerpointChooserCancelled", wizard::OfficeLocation, &mainWindow::LMBrowse_Action,
     [](ChooserTest& t) { ChooseOffice(t, {"Office/StartUp"}); }, {}, 2,
     [](const ChooserTest& t) {
         OfficeStays(t, kOfficePath);
         ASSERT_EQ(t.dialogs.requests.size(), 2u);
         EXPECT_EQ(t.dialogs.requests[1].title, QStringLiteral("Choose the folder for the PowerPoint add-in"));
         // The Powerpoint chooser opens one level deeper, in StartUp.
         EXPECT_EQ(t.dialogs.requests[1].start, FolderItem(t.Office() / "Office" / "StartUp"));
         EXPECT_EQ(t.Wizard().lblOfficeReason->Text(), "“" + kOfficePath
                   + "Office:StartUp:” has no Powerpoint folder: choose the folder PowerPoint loads its add-ins from.");
     }},
    {"TemplatesFolderMissing", wizard::PowerPointLocations, &mainWindow::TemplateBrowse_Action, ChooseMissing,
     {"Please select a valid path"}, 1,
     [](const ChooserTest& t) {
         LocationsUnchanged(t);
         // A missing templates folder empties its own label but leaves the backgrounds label as it
         // was.
         EXPECT_EQ(t.Wizard().lblTemplatePath->Text(), "");
         EXPECT_EQ(t.Wizard().lblBcgPath->Text(), kBackgroundsBefore);
     }},
    {"TemplatesChooserCancelled", wizard::PowerPointLocations, &mainWindow::TemplateBrowse_Action, Cancel, {}, 1,
     [](const ChooserTest& t) {
         LocationsUnchanged(t);
         EXPECT_EQ(t.Wizard().lblTemplatePath->Text(), kTemplatesBefore);
     }},
    {"BackgroundsFolderMissing", wizard::PowerPointLocations, &mainWindow::BcgBrowse_Action, ChooseMissing, {"Enter a Valid Path"}, 1,
     [](const ChooserTest& t) {
         LocationsUnchanged(t);
         // The same holds in mirror for backgrounds. Only its own label is cleared.
         EXPECT_EQ(t.Wizard().lblBcgPath->Text(), "");
         EXPECT_EQ(t.Wizard().lblTemplatePath->Text(), kTemplatesBefore);
     }},
    {"BackgroundsChooserCancelled", wizard::PowerPointLocations, &mainWindow::BcgBrowse_Action, Cancel, {}, 1,
     [](const ChooserTest& t) {
         LocationsUnchanged(t);
         EXPECT_EQ(t.Wizard().lblBcgPath->Text(), kBackgroundsBefore);
     }},
};

} // namespace

using ChooserRefusal = WizardCases<Refusal>;

// Every row starts from the same preset state on its page, then runs its own arrange, handler and
// checks.
TEST_P(ChooserRefusal, ShowsItsTextAndChangesNothingElse)
{
    mainWindow& w = Wizard();
    const Refusal& r = GetParam();
    // The page is set directly, so no road through earlier pages runs before the handler.
    w.Pages->SetValue(r.page);
    if (r.page == wizard::OfficeLocation) {
        // Global values persist as static state, so the CD add-in and earlier paths are set
        // explicitly for each row.
        Global::cdPPA = FolderItem(sb.cd() / "PPA");
        w.MSOfficePath = true;   // every use of the chooser clears it
        // The label and reason are set to known texts so the row checks can tell kept text from
        // rewritten text.
        w.lblMicrosoftOfficeLocation->SetText(kEarlierLabel);
        w.lblOfficeReason->SetText(kEarlierReason);
    } else {
        w.lblTemplatePath->SetText(kTemplatesBefore);
        w.lblBcgPath->SetText(kBackgroundsBefore);
        // Both paths point at Earlier, so LocationsUnchanged can detect any value the handler
        // writes.
        Global::LMTemplatePath = FolderItem(sb.volume / "Earlier");
        Global::LmBackgroundPath = FolderItem(sb.volume / "Earlier");
    }
    // arrange runs after the presets, so its answers and Global changes take precedence.
    r.arrange(*this);

    (w.*r.handler)();

    // An empty expected vector means no message box may appear.
    EXPECT_EQ(Messages(), r.messages);
    EXPECT_EQ(dialogs.folderRequests, r.folderRequests);
    r.check(*this);
}

INSTANTIATE_TEST_SUITE_P(FailureTable, ChooserRefusal, ::testing::ValuesIn(kRefusals),
                         RowName);

// ---------------------------------------------------------------------------
// PowerPoint locations page

TEST_F(ChooserTest, AlternateAndDefaultLocationShowAndHideTheFolderControls)
{
    mainWindow& w = Wizard();
    w.Pages->SetValue(wizard::PowerPointLocations);
    w.lblTemplatePath->SetText(QStringLiteral("old templates"));
    w.lblBcgPath->SetText(QStringLiteral("old backgrounds"));
    w.LmTempPath = true;
    w.LMBckPath = true;
    // These four controls are shown and hidden together by the two location buttons.
    const std::vector<Control*> folderControls = {w.chkTemplate, w.chkBackgrounds, w.TemplateBrowse, w.BcgBrowse};

    w.rbdAlternateLocation->SetValue(true);
    // SetValue followed by the handler reproduces a click on a control the layout keeps hidden.
    w.rbdAlternateLocation_Action();
    for (Control* c : folderControls)
        EXPECT_TRUE(c->Visible()) << c->Name().toStdString();
    // Switching to alternate also clears both path labels, even though the flags below stay set.
    EXPECT_EQ(w.lblTemplatePath->Text(), "");
    EXPECT_EQ(w.lblBcgPath->Text(), "");
    EXPECT_FALSE(w.RctPath->Visible()) << "the container is not shown by the radio button";
    EXPECT_TRUE(w.rbdDefault->Value()) << "the two radio buttons are not one group";

    // New texts and a visible container are set up so the default action's hiding and clearing can
    // be observed.
    w.lblTemplatePath->SetText(QStringLiteral("chosen templates"));
    w.lblBcgPath->SetText(QStringLiteral("chosen backgrounds"));
    w.RctPath->SetVisible(true);
    // rbdDefault still reads true here (see 862), so its action runs rather than returning early.
    w.rbdDefault_Action();
    for (Control* c : folderControls)
        EXPECT_FALSE(c->Visible()) << c->Name().toStdString();
    EXPECT_EQ(w.lblTemplatePath->Text(), "");
    EXPECT_EQ(w.lblBcgPath->Text(), "");
    EXPECT_FALSE(w.RctPath->Visible());
    // The default action hides and clears controls but leaves the chosen-folder flags as they
    // were.
    EXPECT_TRUE(w.LmTempPath);
    EXPECT_TRUE(w.LMBckPath);

    // Deselected, the alternate button hides the controls and clears the
    // default location's text.
    for (Control* c : folderControls)
        c->SetVisible(true);
    // The default-location text is filled in first, so clearing it is visible when the alternate
    // button is deselected.
    w.LMDefaultLocat->SetText(QStringLiteral("Installation path somewhere"));
    w.rbdAlternateLocation->SetValue(false);
    w.rbdAlternateLocation_Action();
    for (Control* c : folderControls)
        EXPECT_FALSE(c->Visible()) << c->Name().toStdString();
    EXPECT_EQ(w.LMDefaultLocat->Text(), "");
}

TEST_F(ChooserTest, DefaultLocationButtonDoesNothingWhileNotSelected)
{
    mainWindow& w = Wizard();
    w.Pages->SetValue(wizard::PowerPointLocations);
    w.rbdAlternateLocation->SetValue(true);
    w.rbdAlternateLocation_Action();
    w.lblTemplatePath->SetText(QStringLiteral("chosen templates"));
    // With rbdDefault unselected, its action returns without touching the controls or labels.
    w.rbdDefault->SetValue(false);

    w.rbdDefault_Action();

    EXPECT_TRUE(w.TemplateBrowse->Visible());
    EXPECT_EQ(w.lblTemplatePath->Text(), "chosen templates");
}

TEST_F(ChooserTest, AcceptedFoldersAreShownAndMoveTheDefaultButton)
{
    mainWindow& w = Wizard();
    const fs::path templates = sb.volume / "My Templates";
    const fs::path backgrounds = sb.volume / "My Backgrounds";
    fs::create_directories(templates);
    fs::create_directories(backgrounds);
    w.Pages->SetValue(wizard::PowerPointLocations);
    // On a fresh page the templates button is the default, as LocationsUnchanged also expects.
    ASSERT_TRUE(w.TemplateBrowse->Default());
    ASSERT_FALSE(w.BcgBrowse->Default());

    Answer({FolderItem(templates)});
    w.TemplateBrowse_Action();
    EXPECT_EQ(w.lblTemplatePath->Text(), "Templates are installed to :MacHD:My Templates:");
    EXPECT_EQ(Global::LMTemplatePath, FolderItem(templates));
    EXPECT_TRUE(w.LmTempPath);
    EXPECT_FALSE(w.LMBckPath);
    // Accepting a folder deselects rbdDefault, since the two buttons are not one group.
    EXPECT_FALSE(w.rbdDefault->Value());
    EXPECT_FALSE(w.TemplateBrowse->Default());
    EXPECT_TRUE(w.BcgBrowse->Default()) << "the backgrounds button is the next to use";

    // rbdDefault is reselected so the check at 930 shows the backgrounds choice clears it again on
    // its own.
    w.rbdDefault->SetValue(true);
    Answer({FolderItem(backgrounds)});
    w.BcgBrowse_Action();
    EXPECT_EQ(w.lblBcgPath->Text(), "Backgrounds are installed to : MacHD:My Backgrounds:");
    EXPECT_EQ(Global::LmBackgroundPath, FolderItem(backgrounds));
    EXPECT_TRUE(w.LMBckPath);
    EXPECT_FALSE(w.rbdDefault->Value());
    EXPECT_FALSE(w.TemplateBrowse->Default());
    // Once both folders are chosen, neither Browse button stays the default.
    EXPECT_FALSE(w.BcgBrowse->Default());

    EXPECT_TRUE(dialogs.messages.empty());
    // The answer is used as the destination itself; no Lumora subfolder is created inside it.
    EXPECT_FALSE(fs::exists(templates / "Lumora")) << "the chosen folder is used as it is";
}

TEST_F(ChooserTest, BackgroundsFirstLeavesTheTemplatesButtonDefault)
{
    mainWindow& w = Wizard();
    const fs::path backgrounds = sb.volume / "My Backgrounds";
    fs::create_directories(backgrounds);
    w.Pages->SetValue(wizard::PowerPointLocations);

    Answer({FolderItem(backgrounds)});
    w.BcgBrowse_Action();

    // The default only moves from templates to backgrounds. A backgrounds choice made first leaves
    // templates as the default.
    EXPECT_TRUE(w.TemplateBrowse->Default());
    EXPECT_FALSE(w.BcgBrowse->Default());
    EXPECT_TRUE(w.LMBckPath);
    EXPECT_FALSE(w.LmTempPath);
}

// Install before any folder was chosen says what to do, in the design's
// red text and the line under it, and stays on the page.
TEST_F(WizardFixture, InstallBeforeChoosingSaysWhatToDo)
{
    ToOfficeLocation();
    ASSERT_EQ(Wizard().continueButton->Caption(), QStringLiteral("Install"));
    // The button reads "Install" here, but with no folder chosen the page stays put and explains
    // why.
    Continue();
    EXPECT_EQ(Page(), wizard::OfficeLocation);
    EXPECT_EQ(Wizard().lblMicrosoftOfficeLocation->Text(), QStringLiteral("Select a Valid Path"));
    EXPECT_EQ(Wizard().lblOfficeReason->Text(), QStringLiteral("Click Browse and choose the folder Microsoft Office is "
                                                               "installed in (usually in Applications) first."));
    // A folder chosen then clears the advice.
    MakeOffice({"Office/StartUp/Powerpoint"});
    Answer({FolderItem(Office())});
    // The advice is replaced as soon as a valid Office folder is chosen and the add-in copied.
    Click(Wizard().LMBrowse);
    EXPECT_EQ(Page(), wizard::PowerPointLocations);
}

