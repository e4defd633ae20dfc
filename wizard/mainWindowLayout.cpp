// The wizard's controls: where each one sits, how it reads and what state it
// starts in, and which handler each event runs.
//
// Every page has a background rectangle that is created first on its page
// and holds the page's other controls, so it lies beneath them and is the
// radio group of the page's radio buttons. Two controls sit on the page
// itself instead: StaticText3 (above page 5's rectangle) and
// rbdAlternateLocation (so it is not grouped with rbdDefault).
// Coordinates are the window's content coordinates throughout.
#include "mainWindow.h"
#include <initializer_list>

namespace {

// QColor::fromRgb with a QRgb takes red, green and blue from the value and gives an opaque colour,
// so the fills below need no alpha byte.
QColor Rgb(QRgb rgb) { return QColor::fromRgb(rgb); }

const QColor kInstallPageFill = Rgb(0xBFBFBF);    // pages 0 to 4
const QColor kProgramPageFill = Rgb(0xAAAAAA);    // pages 5 to 9
const QColor kStepMarkerFill = Rgb(0x00BAFF);     // until Open marks the steps
const QColor kWarningRed = Rgb(0xFF0900);

// How a control's text reads. Font size 0 is the system's size.
struct Look {
    int size = 0;
    bool bold = false;
    QColor color = Qt::black;
    // Check boxes and radio buttons pass through Styled, so a Look's align and multiline never
    // reach them and they keep their own alignment.
    TextAlign align = TextAlign::Left;
    bool multiline = false;
};

// The control pointer comes back unchanged, so these helpers nest (Checked(Styled(new ...))) and
// the result can be stored straight into the window's member.
template <class C>
C* Styled(C* control, Look look)
{
    control->SetTextSize(look.size);
    control->SetBold(look.bold);
    control->SetTextColor(look.color);
    return control;
}

// With the default Look a label is single-line, left-aligned, not bold, black and at the system
// size.
template <class T>
T* Label(T* label, const QString& text, Look look = {})
{
    Styled(label, look);
    label->SetAlignment(look.align);
    label->SetMultiline(look.multiline);
    label->SetText(text);
    return label;
}

// Sets only the starting value. Every handler in this file is attached after all the starting
// values on its page are set.
template <class C>
C* Checked(C* control, bool value)
{
    control->SetValue(value);
    return control;
}

// Hide and Disable are independent. A hidden control stays enabled unless Disable is also called,
// as it is for the uninstall section, BrowseButton and the step markers.
void Hide(Control* control) { control->SetVisible(false); }
void Disable(Control* control) { control->SetEnabled(false); }

// Every page's rectangle has the same frame; only the fill differs between the install pages and
// the program pages.
Rectangle* Background(Container* page, const char* name, QColor fill)
{
    // The rectangle spans x 170 to 600 and y 56 to 372. It ends 10 short of the panel's right edge
    // at 610 and flush with its bottom at 372 (49 + 323).
    auto* rect = new Rectangle(page, name, 170, 56, 430, 316);
    rect->SetFillColor(fill);
    return rect;
}

void BuildWelcomePage(mainWindow& w)
{
    // The chained assignment stores the rectangle in the window and also makes it the parent of
    // every control created after it in this function.
    auto* page = w.Rectangle1 = Background(w.Pages->Page(0), "Rectangle1", kInstallPageFill);
    w.StaticText1 = Label(new StaticText(page, "StaticText1", 182, 66, 407, 120),
        "Welcome to the Tessaly, Inc. Lumora™ Installer. \r\rYou will be guided through the necessary "
        "steps to install Lumora for either Apple® KeyNote® or Microsoft® PowerPoint®.",
        {.multiline = true});
    // The label starts empty. Its bottom, 330 + 20 = 350, stays inside the rectangle's bottom at
    // 372.
    w.lblStartPhase = Label(new StaticText(page, "lblStartPhase", 182, 330, 407, 20), "", {.size = 11});
}

void BuildKeynoteOptionsPage(mainWindow& w)
{
    auto* page = w.Rectangle2 = Background(w.Pages->Page(1), "Rectangle2", kInstallPageFill);
    // Right alignment lines up the size figures at x 461 + 65 = 526 whatever their width.
    const Look figure{.align = TextAlign::Right};

    // rbInstall starts selected and the four install boxes start ticked, so the page opens with a
    // full install offered.
    w.rbInstall = Checked(new RadioButton(page, "rbInstall", 182, 71, 282, 20, "Lumora for KeyNote® Options"), true);
    w.chkInstTheme = Checked(new CheckBox(page, "chkInstTheme", 220, 103, 152, 20, "Install Themes"), true);
    w.StaticText6 = Label(new StaticText(page, "StaticText6", 384, 103, 65, 20), ".kth files");
    w.StaticText11 = Label(new StaticText(page, "StaticText11", 461, 103, 65, 20), "141 MB", figure);
    w.chkInstBg = Checked(new CheckBox(page, "chkInstBg", 220, 134, 152, 20, "Install Backgrounds"), true);
    w.StaticText4 = Label(new StaticText(page, "StaticText4", 384, 134, 65, 20), ".jpg files");
    w.StaticText9 = Label(new StaticText(page, "StaticText9", 461, 134, 65, 20), "181 MB", figure);
    // Only the templates and fonts boxes get size 12; the themes and backgrounds boxes keep the
    // system size.
    w.chkInstallKeyTemplates = Checked(Styled(new CheckBox(page, "chkInstallKeyTemplates", 220, 165, 152, 20,
        "Install Templates"), {.size = 12}), true);
    w.StaticText5 = Label(new StaticText(page, "StaticText5", 384, 165, 65, 20), ".key files");
    w.StaticText10 = Label(new StaticText(page, "StaticText10", 461, 165, 65, 20), "177 MB", figure);
    w.ChkInstallLMFonts = Checked(Styled(new CheckBox(page, "ChkInstallLMFonts", 220, 197, 152, 20,
        "Install Fonts"), {.size = 12}), true);
    w.StaticText8 = Label(new StaticText(page, "StaticText8", 384, 197, 65, 20), ".ttf files");
    w.StaticText12 = Label(new StaticText(page, "StaticText12", 461, 197, 65, 20), "3 MB", figure);

    // The uninstall section is laid out but never shown.
    w.rbUninstall = Checked(new RadioButton(page, "rbUninstall", 187, 241, 161, 20, "Uninstall"), false);
    // The hidden uninstall boxes still start ticked.
    w.chkUnistTheme = Checked(new CheckBox(page, "chkUnistTheme", 220, 273, 161, 20, "Uninstall Themes"), true);
    w.chkUnistBg = Checked(new CheckBox(page, "chkUnistBg", 220, 305, 205, 20, "Uninstall Background Images"), true);
    w.chkuninstallKeynoteTempl = Checked(Styled(new CheckBox(page, "chkuninstallKeynoteTempl", 220, 337, 208, 18,
        "Uninstall Keynote Templates"), {.size = 12}), true);
    // The members have different pointer types (RadioButton, CheckBox), so the list's element type
    // is spelled out; each pointer converts to Control* and a braced list of mixed types could not
    // be deduced.
    for (Control* c : std::initializer_list<Control*>{w.rbUninstall, w.chkUnistTheme, w.chkUnistBg,
                                                       w.chkuninstallKeynoteTempl}) {
        Hide(c);
        Disable(c);
    }

    // Every handler captures the window by reference, so these controls must not outlive the
    // window whose BuildLayout created them.
    w.rbInstall->Action = [&w] { w.rbInstall_Action(); };
    w.chkInstTheme->Action = [&w] { w.chkInstTheme_Action(); };
    w.chkInstBg->Action = [&w] { w.chkInstBg_Action(); };
    w.chkInstallKeyTemplates->Action = [&w] { w.chkInstallKeyTemplates_Action(); };
    w.ChkInstallLMFonts->Action = [&w] { w.ChkInstallLMFonts_Action(); };
    w.rbUninstall->Action = [&w] { w.rbUninstall_Action(); };
    w.chkUnistTheme->Action = [&w] { w.chkUnistTheme_Action(); };
    w.chkUnistBg->Action = [&w] { w.chkUnistBg_Action(); };
    w.chkuninstallKeynoteTempl->Action = [&w] { w.chkuninstallKeynoteTempl_Action(); };
}

void BuildDestinationPage(mainWindow& w)
{
    auto* page = w.Rectangle3 = Background(w.Pages->Page(2), "Rectangle3", kInstallPageFill);
    w.StaticText2 = Label(new StaticText(page, "StaticText2", 182, 66, 407, 19), "", {.multiline = true});
    // The default location starts selected. The alternate radio button starts off and hidden, so
    // the page shows only the default choice.
    w.rbDefaultLoc = Checked(new RadioButton(page, "rbDefaultLoc", 178, 97, 411, 23,
        "Location of Lumora Backgrounds and  KeynoteTemplates"), true);
    w.lblDefLocInfo = Label(new StaticText(page, "lblDefLocInfo", 210, 143, 373, 36),
        "Lumora backgrounds and KeynoteTemplates will be installed to \"/Applications/Lumora/\"",
        {.size = 12, .multiline = true});
    w.rbAltLoc = Checked(new RadioButton(page, "rbAltLoc", 184, 177, 152, 20, "Alternate Location"), false);
    Hide(w.rbAltLoc);
    w.lblAltLocInfo = Label(new StaticText(page, "lblAltLocInfo", 210, 201, 373, 49), "",
        {.size = 11, .multiline = true});
    // BrowseButton is both hidden and disabled, while its handler is still attached below.
    w.BrowseButton = Styled(new PushButton(page, "BrowseButton", 488, 261, 85, 22, "Browse"), {.size = 12});
    Hide(w.BrowseButton);
    Disable(w.BrowseButton);

    w.rbDefaultLoc->Action = [&w] { w.rbDefaultLoc_Action(); };
    w.rbAltLoc->Action = [&w] { w.rbAltLoc_Action(); };
    w.BrowseButton->Action = [&w] { w.BrowseButton_Action(); };
}

void BuildKeynoteProgressPage(mainWindow& w)
{
    auto* page = w.Rectangle4 = Background(w.Pages->Page(3), "Rectangle4", kInstallPageFill);
    w.lblInstallStatus = Label(new StaticText(page, "lblInstallStatus", 194, 159, 327, 20), "Installing Themes",
        {.size = 13, .bold = true});
    // The bar spans x 194 to 576. A maximum of 100 makes its value a percentage, starting at 0.
    w.installProgress = new ProgressBar(page, "installProgress", 194, 187, 382, 18);
    w.installProgress->SetMaximum(100);
    w.installProgress->SetValue(0);
    w.lblProgressLine = Label(new StaticText(page, "lblProgressLine", 194, 211, 382, 30), "",
        {.size = 11, .multiline = true});
    // Right of the status line, flush with the bar's right end.
    w.StopButton = new PushButton(page, "StopButton", 524, 159, 52, 20, "Stop");
    Hide(w.StopButton);
    // Both stop buttons, this one and LMStopButton, run the same StopRequested.
    w.StopButton->Action = [&w] { w.StopRequested(); };
}

void BuildFinishPage(mainWindow& w)
{
    auto* page = w.Rectangle5 = Background(w.Pages->Page(4), "Rectangle5", kInstallPageFill);
    // Both labels start empty; the page has no controls besides them.
    w.lblFinishMessage = Label(new StaticText(page, "lblFinishMessage", 182, 66, 407, 40), "", {.multiline = true});
    w.lblFinishNote = Label(new StaticText(page, "lblFinishNote", 182, 126, 407, 70), "",
        {.size = 11, .multiline = true});
}

void BuildProgramChoicePage(mainWindow& w)
{
    // The page container is kept because StaticText3 is placed on it directly, not on the
    // rectangle.
    Container* panelPage = w.Pages->Page(5);
    auto* page = w.Rectangle6 = Background(panelPage, "Rectangle6", kProgramPageFill);
    w.staticSelect = Label(new StaticText(page, "staticSelect", 184, 69, 410, 39),
        "What presentation software do you use?", {.size = 14, .bold = true, .multiline = true});
    // The hidden heading occupies y 69 to 108, inside the area StaticText3 covers from 75 to 190.
    Hide(w.staticSelect);
    w.StaticText3 = Label(new StaticText(panelPage, "StaticText3", 184, 75, 377, 115),
        "Lumora™ installs Templates and Backgrounds into both Apple® KeyNote® and Microsoft® PowerPoint®. "
        "You can choose one at this time; to install to both simply run this installer again.\r\r"
        "Make sure to close Apple® KeyNote® or Microsoft® PowerPoint® prior to installation.",
        {.multiline = true});
    // Both choices start off and share the rectangle as their group, so the page opens with no
    // program chosen.
    w.rbdKeyNote = Checked(Styled(new RadioButton(page, "rbdKeyNote", 197, 231, 173, 29, "Install for KeyNote®"),
        {.size = 12, .bold = true}), false);
    w.rbdLumora = Checked(Styled(new RadioButton(page, "rbdLumora", 401, 231, 173, 29, "Install for PowerPoint®"),
        {.size = 12, .bold = true}), false);
    // The red warning line starts empty.
    w.txtinform = Label(new StaticText(page, "txtinform", 197, 272, 377, 36), "",
        {.size = 12, .bold = true, .color = kWarningRed});
}

void BuildPowerPointIntroPage(mainWindow& w)
{
    // This rectangle uses the same Background helper and frame as the others, only under a
    // different member name.
    auto* page = w.RectLMHome = Background(w.Pages->Page(6), "RectLMHome", kProgramPageFill);
    w.staticLmDescription = Label(new StaticText(page, "staticLmDescription", 184, 78, 407, 120),
        "The following screen will require you to locate where Microsoft® Office® X or Microsoft® Office® 2004 "
        "is installed.  \r\rYou will be guided through the steps necessary to properly install Lumora for "
        "Microsoft® PowerPoint®. ",
        {.size = 12, .multiline = true});
}

void BuildOfficeLocationPage(mainWindow& w)
{
    auto* page = w.Rectangle7 = Background(w.Pages->Page(7), "Rectangle7", kProgramPageFill);
    w.StaticText7 = Label(new StaticText(page, "StaticText7", 184, 72, 407, 109),
        "Click the Browse button below to locate your Microsoft® Office® directory.\r\r"
        "In most cases, the default location for Microsoft® Office® is found in the Applications directory.",
        {.multiline = true});
    w.LMBrowse = Styled(new PushButton(page, "LMBrowse", 363, 181, 64, 22, "Browse"), {.size = 10});
    w.LMBrowse->SetDefault(true);
    // Both controls start checked or selected, then are hidden and get no handler here.
    w.chkSelectofficeLoc = Checked(Styled(new CheckBox(page, "chkSelectofficeLoc", 326, 207, 181, 28,
        "Select Microsoft Office Location"), {.size = 10}), true);
    Hide(w.chkSelectofficeLoc);
    w.rbdInstallLM = Checked(Styled(new RadioButton(page, "rbdInstallLM", 201, 208, 113, 26, "Install"),
        {.size = 12}), true);
    Hide(w.rbdInstallLM);
    w.lblMicrosoftOfficeLocation = Label(new StaticText(page, "lblMicrosoftOfficeLocation", 183, 227, 406, 62), "",
        {.size = 12, .color = kWarningRed});
    // In the free space under it: why a folder will not do.
    w.lblOfficeReason = Label(new StaticText(page, "lblOfficeReason", 183, 295, 406, 60), "",
        {.size = 11, .multiline = true});

    // LMBrowse is the only control on this page given a handler.
    w.LMBrowse->Action = [&w] { w.LMBrowse_Action(); };
}

void BuildPowerPointLocationsPage(mainWindow& w)
{
    // The page container is kept for rbdAlternateLocation, which sits on the page outside the
    // rectangle's group.
    Container* panelPage = w.Pages->Page(8);
    auto* page = w.Rectangle8 = Background(panelPage, "Rectangle8", kProgramPageFill);
    w.rbdDefault = Checked(Styled(new RadioButton(page, "rbdDefault", 259, 70, 293, 32,
        "Location for Templates and Backgrounds"), {.size = 10}), true);
    w.LMDefaultLocat = Label(new StaticText(page, "LMDefaultLocat", 187, 116, 399, 25), "",
        {.size = 12, .multiline = true});
    w.rbdAlternateLocation = Checked(Styled(new RadioButton(panelPage, "rbdAlternateLocation", 262, 151, 292, 25,
        "Alternate Location"), {.size = 10}), false);
    Hide(w.rbdAlternateLocation);

    // The inner rectangle spans y 181 to 331 and uses the page's fill. The path controls are
    // parented to it, and each of them is also hidden on its own.
    auto* paths = w.RctPath = new Rectangle(page, "RctPath", 192, 181, 394, 150);
    paths->SetFillColor(kProgramPageFill);
    Hide(paths);
    w.chkTemplate = Checked(Styled(new CheckBox(paths, "chkTemplate", 217, 199, 187, 19,
        "Select Location for Templates "), {.size = 10}), true);
    Hide(w.chkTemplate);
    w.TemplateBrowse = Styled(new PushButton(paths, "TemplateBrowse", 454, 201, 81, 16, "Browse"), {.size = 10});
    w.TemplateBrowse->SetDefault(true);
    Hide(w.TemplateBrowse);
    w.lblTemplatePath = Label(new StaticText(paths, "lblTemplatePath", 205, 236, 369, 21), "", {.size = 10});
    w.chkBackgrounds = Checked(Styled(new CheckBox(paths, "chkBackgrounds", 218, 271, 195, 19,
        "Select Location for Backgrounds"), {.size = 10}), true);
    Hide(w.chkBackgrounds);
    w.BcgBrowse = Styled(new PushButton(paths, "BcgBrowse", 454, 268, 86, 19, "Browse"), {.size = 10});
    Hide(w.BcgBrowse);
    w.lblBcgPath = Label(new StaticText(paths, "lblBcgPath", 202, 298, 372, 24), "", {.size = 10});

    // The handlers are attached to the radio buttons and Browse buttons even though the alternate
    // button and both Browse buttons start hidden.
    w.rbdDefault->Action = [&w] { w.rbdDefault_Action(); };
    w.rbdAlternateLocation->Action = [&w] { w.rbdAlternateLocation_Action(); };
    w.TemplateBrowse->Action = [&w] { w.TemplateBrowse_Action(); };
    w.BcgBrowse->Action = [&w] { w.BcgBrowse_Action(); };
}

void BuildPowerPointProgressPage(mainWindow& w)
{
    auto* page = w.Rectangle9 = Background(w.Pages->Page(9), "Rectangle9", kProgramPageFill);
    // The bar spans x 193 to 591 and starts at 0 of 100.
    w.installLMProgress = new ProgressBar(page, "installLMProgress", 193, 158, 398, 23);
    w.installLMProgress->SetMaximum(100);
    w.installLMProgress->SetValue(0);
    w.lblLMProgressLine = Label(new StaticText(page, "lblLMProgressLine", 193, 187, 398, 30), "",
        {.size = 11, .multiline = true});
    // Above the bar's right end.
    w.LMStopButton = new PushButton(page, "LMStopButton", 539, 132, 52, 22, "Stop");
    // The stop button's right end is 539 + 52 = 591, matching the bar. Its bottom, 132 + 22 = 154,
    // lies 4 above the bar's top at 158.
    Hide(w.LMStopButton);
    w.LMStopButton->Action = [&w] { w.StopRequested(); };
    w.lblFinishstmt = Label(new StaticText(page, "lblFinishstmt", 197, 231, 392, 83), "",
        {.size = 12, .multiline = true});
}

// The five steps, top to bottom: a bold label with a round marker beside it.
void BuildSteps(mainWindow& w)
{
    // The loop bound of 5 must match this array and the installSteps and indicators arrays it
    // fills by index.
    static const char* const titles[] = {"Introduction", "Installation Type", "Select Destination", "Install",
                                         "Finish Up"};
    for (int k = 0; k < 5; ++k) {
        // Rows fall 24 apart: k = 0..4 gives tops of 70, 94, 118, 142 and 166.
        const int top = 70 + 24 * k;
        // Step labels and markers are children of the window itself, not of the page panel. Each
        // gets the same name string and carries its index k. The first label is 100 wide, the rest
        // 121.
        auto* label = new installSteps(&w, "installSteps", 31, top, k == 0 ? 100 : 121, 20, k);
        w.installSteps[k] = Label(label, titles[k], {.bold = true});
        // Only Introduction starts enabled.
        w.installSteps[k]->SetEnabled(k == 0);

        // A 10-pixel marker at top + 5 is centred on the 20-pixel label: for k = 0, the label
        // covers 70 to 90 and the marker 75 to 85.
        auto* marker = new indicators(&w, "indicators", 13, top + 5, 10, 10, k);
        marker->SetFillColor(kStepMarkerFill);
        // All five markers start disabled with the same fill.
        Disable(marker);
        w.indicators[k] = marker;
    }
}

} // namespace

// Pages must exist before the page builders run, since each builder asks it for Page(n). Together
// the builders use pages 0 to 9, one page each.
void mainWindow::BuildLayout()
{
    mainHeading = Label(new StaticText(this, "mainHeading", 172, 25, 446, 20), "Welcome to the Lumora™ Installer",
        {.size = 14, .bold = true});

    // The last argument creates ten pages, the count the builders index into.
    Pages = new PagePanel(this, "Pages", 164, 49, 446, 323, 10);
    BuildWelcomePage(*this);
    BuildKeynoteOptionsPage(*this);
    BuildDestinationPage(*this);
    BuildKeynoteProgressPage(*this);
    BuildFinishPage(*this);
    BuildProgramChoicePage(*this);
    BuildPowerPointIntroPage(*this);
    BuildOfficeLocationPage(*this);
    BuildPowerPointLocationsPage(*this);
    BuildPowerPointProgressPage(*this);

    BuildSteps(*this);

    // Both buttons sit at y 388, below the panel's bottom at 372. Go Back spans 384 to 484 and
    // Continue 496 to 596, leaving a 12-pixel gap.
    continueButton = new PushButton(this, "continueButton", 496, 388, 100, 20, "Continue");
    continueButton->SetDefault(true);
    backButton = new PushButton(this, "backButton", 384, 388, 100, 20, "Go Back");

    // The window's own handlers are attached last, once every page and step control exists.
    Pages->Change = [this] { Pages_Change(); };
    continueButton->Action = [this] { continueButton_Action(); };
    backButton->Action = [this] { backButton_Action(); };
}
