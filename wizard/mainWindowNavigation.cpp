// Continue and Go Back. They only choose the next page; what entering a page
// implies (checks, headings, the installations) runs inside the assignment
// of Pages->SetValue. Continue has one handler per page, chosen by the page
// it is pressed on, as entering a page has (mainWindowPages.cpp); a handler
// that looks at the page after selecting one reads it anew, since entering a
// page may select another.
#include "mainWindow.h"
#include "Application.h"
#include "Dialogs.h"
#include "Global.h"
#include "ThemeInstallLog.h"
#include "messageWindow.h"
#include "PassPreflight.h"
#include "ProgressLine.h"
#include "mainWindowSupport.h"

using namespace wizard;

namespace {

// What Continue does on each page. Each handler starts from its own page
// and ends once the page it selects has been entered (and, for a progress
// page, its pass has run); checks that refuse to go on say why and stay.

void ContinueFromWelcome(mainWindow& w)
{
    w.Pages->SetValue(ProgramChoice);
}

void ContinueFromProgramChoice(mainWindow& w)
{
    if (w.rbdKeyNote->Value()) {
        w.Pages->SetValue(KeynoteOptions);
        w.SetTitle(QStringLiteral("Install for Keynote"));
        w.txtinform->SetText(QString());
    } else if (w.rbdLumora->Value()) {
        w.Pages->SetValue(PowerPointIntro);
        w.SetTitle(QStringLiteral("Install for PowerPoint"));
        w.txtinform->SetText(QString());
    } else {
        w.txtinform->SetText(QStringLiteral("Select an option to continue."));
        w.Pages->SetValue(ProgramChoice);
    }
    w.backButton->SetCaption(QStringLiteral("Go Back"));
}

// Only background images use the Destination page, so an uninstall or an
// install without them goes straight to the pass.
void ContinueFromKeynoteOptions(mainWindow& w)
{
    QString missing;
    if (w.rbInstall->Value() && !w.instTheme && !w.instBg)
        missing = QStringLiteral("Select items to Install.");
    else if (w.rbUninstall->Value() && !w.uninstTheme && !w.uninstBg)
        missing = QStringLiteral("Select items to uninstall.");
    if (!missing.isEmpty()) {
        messageWindow::instance().lblMessage->SetText(missing);
        messageWindow::instance().ShowModalWithin(w);
        return;
    }
    // Without background images the pass starts from here.
    if (SameText(w.instType, QStringLiteral("install")) && !w.instBg && !ReadyForKeynotePass(w))
        return;
    if (SameText(w.instType, QStringLiteral("uninstall")) || !w.instBg)
        w.Pages->SetValue(KeynoteProgress);
    else if (w.rbdKeyNote->Value())
        w.Pages->SetValue(Destination);
}

void ContinueFromDestination(mainWindow& w)
{
    const bool alternate = SameText(w.instLocation, QStringLiteral("alternate"));
    if (alternate && !IsPresent(Global::alternatLoc)) {
        MsgBox(QStringLiteral("Select a location for Lumora Backgrounds"));
        return;
    }
    // The system volume and the room for the content are checked first:
    // nothing is written for a pass that cannot start.
    if (!ReadyForKeynotePass(w))
        return;
    // The backgrounds folder is the plan's, made by the pass itself, which
    // records the folders it creates.
    if (w.rbdKeyNote->Value())
        w.Pages->SetValue(KeynoteProgress);
}

// The Keynote pass leaves its progress page by itself; a press that finds a
// Keynote page after it (no Close on it) takes the next page.
void ContinueOnTheKeynoteRoad(mainWindow& w)
{
    if (w.rbdKeyNote->Value())
        w.Pages->SetValue(w.Pages->Value() + 1);
}

void ContinueFromPowerPointIntro(mainWindow& w)
{
    w.Pages->SetValue(OfficeLocation);
}

// The Office location page is left forward only by its Browse button: a
// press here enters the page anew, and says what to do first.
void ContinueFromOfficeLocation(mainWindow& w)
{
    if (w.MSOfficePath)
        return;
    w.Pages->SetValue(OfficeLocation);
    w.lblMicrosoftOfficeLocation->SetText(QStringLiteral("Select a Valid Path"));
    w.lblOfficeReason->SetText(QStringLiteral("Click Browse and choose the folder Microsoft Office is installed in "
                                              "(usually in Applications) first."));
}

// The PowerPoint pass ran when its page was selected; a pass that failed has
// put up its own error heading, which must stay.
void ContinueFromPowerPointProgress(mainWindow& w)
{
    if (!SameText(w.instStatus, QStringLiteral("Error")))
        w.mainHeading->SetText(QStringLiteral("Installation completed sucessfully"));
    w.backButton->SetEnabled(false);
}

void ContinueFromPowerPointLocations(mainWindow& w)
{
    const bool chosen = w.LmTempPath && w.LMBckPath;
    if ((chosen || w.rbdDefault->Value()) && !ReadyForPowerPointPass(w))
        return;
    if (!chosen && !w.rbdDefault->Value()) {
        w.Pages->SetValue(PowerPointLocations);
        return;
    }
    w.Pages->SetValue(PowerPointProgress);
    if (chosen)
        w.backButton->SetEnabled(false);
    if (w.Pages->Value() == PowerPointProgress)
        ContinueFromPowerPointProgress(w);
}

} // namespace

void mainWindow::continueButton_Action()
{
    // A press that arrives while a progress page copies (the engine lets
    // events through between files) must not report or change anything.
    if (passRunning)
        return;

    movingForward = true;

    const QString caption = continueButton->Caption();
    if (SameText(caption, QStringLiteral("Close")) || SameText(caption, QStringLiteral("Finish"))) {
        Close();
        return;
    }

    switch (Pages->Value()) {
    case Welcome: ContinueFromWelcome(*this); break;
    case ProgramChoice: ContinueFromProgramChoice(*this); break;
    case KeynoteOptions: ContinueFromKeynoteOptions(*this); break;
    case Destination: ContinueFromDestination(*this); break;
    case KeynoteProgress:
    case Finish: ContinueOnTheKeynoteRoad(*this); break;
    case PowerPointIntro: ContinueFromPowerPointIntro(*this); break;
    case OfficeLocation: ContinueFromOfficeLocation(*this); break;
    case PowerPointLocations: ContinueFromPowerPointLocations(*this); break;
    case PowerPointProgress: ContinueFromPowerPointProgress(*this); break;
    default: break;
    }
}

void mainWindow::backButton_Action()
{
    if (passRunning)
        return;

    movingForward = false;

    if (Pages->Value() == Welcome)
        Application::Quit(0);
    else if (Pages->Value() != ProgramChoice)
        Pages->SetValue(Pages->Value() - 1);

    // The Program choice page is passed on the way back: its previous page is
    // the Welcome page.
    if (Pages->Value() == ProgramChoice)
        Pages->SetValue(Welcome);
}

// Escape is the keyboard's Go Back: the button's own press, so it does what
// the button does on every page (quits from Welcome, where it reads
// "Cancel") and nothing where the button is disabled.
bool mainWindow::EscapePressed()
{
    if (passRunning) {
        StopRequested();
        return true;
    }
    if (!backButton->Enabled() || !backButton->IsShown())
        return false;
    backButton->Push();
    return true;
}

// While the question is open nothing is copied: that time is no part of
// the rate the time left is told from.
void mainWindow::StopRequested()
{
    ProgressLine::PauseScope paused;
    AskToStop(false);
}
