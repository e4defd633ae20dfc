// What entering each page does. Pages_Change runs inside every assignment of
// Pages->SetValue; an entry action that selects another page runs that
// page's actions nested, and does nothing more itself afterwards.
//
// The two progress pages run their whole pass before their entry returns:
// each step's file work runs on a thread of its own (RunPassWork) while the
// window's events go on, so while a pass runs passRunning is set: the window
// refuses to close (CancelClose) and Continue and Go Back ignore presses,
// and a close or quit cannot destroy the window under the copy.
#include "mainWindow.h"
#include "Application.h"
#include "Global.h"
#include "ThemeInstallLog.h"
#include "Interruption.h"
#include "DiskSpace.h"
#include "PassPhase.h"
#include "PassPreflight.h"
#include "ContentManifest.h"
#include "ProgressLine.h"
#include "mainWindowSupport.h"

using namespace wizard;

namespace {

const QString kCloseToExit = QStringLiteral("Click Close button to exit installation. ");
const QString kErrorHeading = QStringLiteral("Error occured during Installation");

QString PathOf(const FolderItem& folder)
{
    return folder.IsNil() ? QString() : folder.AbsolutePath();
}

// Keeps the reason of the pass's first failed step that gave one: a later
// step often fails only because of the first (a full disk), and the first
// is what the person must act on.
bool KeepFirstFailure(mainWindow& w, bool succeeded)
{
    if (!succeeded && !w.passFailure.Failed() && w.oInstaller)
        w.passFailure = w.oInstaller->LastFailure();
    return succeeded;
}

// The account of a failed pass on its end page: after a stop that undid
// everything, only that; otherwise the reason and what the undoing did.
QString EndNote(const mainWindow& w)
{
    return w.stoppedCleanly ? PassPhaseText::kStoppedNote : w.PassAccount();
}

// A new pass has no failure, nothing undone and nothing left yet.
void StartPass(mainWindow& w)
{
    w.passFailure = {};
    w.passUndone = false;
    w.passCommitted = false;
    w.passLeft.clear();
}

// The outcome of a Keynote pass. Once a chosen step has failed the run is an
// error whatever later steps report, so the Finish page never claims success
// and the log never records content that did not arrive.
class KeynoteOutcome {
public:
    KeynoteOutcome(mainWindow& window, QString successMessage)
        : m_window(window), m_success(std::move(successMessage)) {}

    // A step whose success is announced (themes, backgrounds, removals).
    void Report(bool succeeded)
    {
        KeepFirstFailure(m_window, succeeded);
        m_failed = m_failed || !succeeded;
        m_window.instStatus = m_failed ? QStringLiteral("Error") : QStringLiteral("Success");
        m_window.ShowMessage(m_failed ? kCloseToExit : m_success);
    }
    // A step that changes the outcome only by failing (templates, fonts).
    void ReportIfFailed(bool succeeded)
    {
        if (!succeeded)
            Report(false);
    }
    // Once a step has failed the pass is rolled back: no later step runs.
    bool Failed() const { return m_failed; }

private:
    mainWindow& m_window;
    QString m_success;
    bool m_failed = false;
};

void EnterWelcome(mainWindow& w)
{
    w.mainHeading->SetText(QStringLiteral("Welcome to the Lumora™ Installer"));
    w.backButton->SetCaption(QStringLiteral("Cancel"));
    w.ToggleIndicators(0, 0);
}

void EnterProgramChoice(mainWindow& w)
{
    w.mainHeading->SetText(QStringLiteral("What presentation software do you use?"));
    w.backButton->SetCaption(QStringLiteral("Go Back"));
}

// The size labels beside the install choices give what the CD holds; a
// folder the CD lacks leaves its label's own text.
void ShowContentSizes(mainWindow& w)
{
    const std::pair<StaticText*, const FolderItem*> sizes[] = {
        {w.StaticText11, &Global::cdThemeFolder}, {w.StaticText9, &Global::cdBgFolder},
        {w.StaticText10, &Global::cdKeynoteTemplates}, {w.StaticText12, &Global::cdLMFonts}};
    std::vector<FolderItem> present;
    for (const auto& [label, folder] : sizes)
        if (IsPresent(*folder))
            present.push_back(*folder);
    ContentManifest::ReadAhead(present);
    for (const auto& [label, folder] : sizes)
        if (IsPresent(*folder))
            label->SetText(MegabytesText(MeasureContent(*folder).bytes));
}

void EnterKeynoteOptions(mainWindow& w)
{
    w.ToggleIndicators(1, 1);
    if (w.movingForward) {
        w.continueButton->SetEnabled(false);
        w.mainHeading->SetText(QStringLiteral("Verifying Installation CD..."));

        w.VerifyCDContents();
        // The CD is read from here to the end of the pass (PassPreflight).
        ContentManifest::BeginPass();
        ShowContentSizes(w);
        w.ToggleInstallSection(true);

        if (w.VerifyPrevInstallation() && (Global::themeInstalled || Global::bgInstalled)) {
            w.rbUninstall->SetEnabled(true);
            w.ToggleUninstallSection(false);
        }
    }
    // On the way back the CD is not examined again and the choices stay; the
    // page only gets its own heading back.
    w.mainHeading->SetText(QStringLiteral("Select Install/Uninstall Type"));
    if (w.movingForward) {
        w.backButton->SetEnabled(true);
        w.backButton->SetCaption(QStringLiteral("Go Back"));
        w.continueButton->SetEnabled(true);
        w.Refresh();
    }
}

void EnterDestination(mainWindow& w)
{
    w.mainHeading->SetText(QStringLiteral("Destination"));
    w.ToggleIndicators(2, 2);
    w.backButton->SetCaption(QStringLiteral("Go Back"));
    if (!w.movingForward)
        return;

    w.continueButton->SetEnabled(false);
    if (IsPresent(Global::osVolume))
        w.lblDefLocInfo->SetText(QStringLiteral("Lumora will be installed to ") + Global::osVolume.AbsolutePath()
                                 + QStringLiteral("\\Applications\\Lumora."));
    else
        w.lblDefLocInfo->SetText(kNoVolumeMessage);

    // The chosen content must still be on the CD.
    if (w.instTheme && !IsPresent(Global::cdThemeFolder)) {
        w.instStatus = QStringLiteral("error");
        w.Pages->SetValue(Finish);
        return;
    }
    if (w.instBg && !IsPresent(Global::cdBgFolder)) {
        w.instStatus = QStringLiteral("error");
        w.ShowMessage(QStringLiteral("There is no background images in the CD to install. ") + kCloseToExit);
        w.Pages->SetValue(Finish);
        return;
    }
    w.continueButton->SetEnabled(true);
}

void RunKeynoteInstall(mainWindow& w)
{
    w.mainHeading->SetText(QStringLiteral("Installation in Progress"));
    w.oInstaller = std::make_unique<Installer>();
    Installer& installer = *w.oInstaller;
    PassProgress& bar = w.passProgress;
    KeynoteOutcome outcome(w, QStringLiteral("Click Finish button to complete Installation. "));
    // Templates and fonts go under Applications on the system volume.
    const bool volume = IsPresent(Global::osVolume);
    // The steps of the plan come in the order and on the choices below.
    ProgressLine line(*w.lblProgressLine, KeynoteRoad(w).Space(), w.passProgress);
    line.stepEnded = w.progressStepEnded;
    // A step of the plan, its file work apart; one that cannot run (no
    // system volume) still counts as the plan's, and fails.
    auto step = [&](bool runs, const std::function<bool()>& work) {
        return line.Step([&] { return runs && w.RunPassWork(work); });
    };

    if (w.instTheme) {
        w.StartStepProgress(0);
        w.lblInstallStatus->SetText(QString());
        outcome.Report(step(true, [&] { return installer.InstallThemes(bar); }));
    }
    if (w.instBg && !outcome.Failed()) {
        w.StartStepProgress(0);
        w.lblInstallStatus->SetText(QStringLiteral("Installing Brenwick Backgrounds..."));
        outcome.Report(step(true, [&] { return installer.InstallBackgrounds(bar); }));
    }
    if (w.instKeyTemplates && !outcome.Failed()) {
        w.StartStepProgress(0);
        w.lblInstallStatus->SetText(QStringLiteral("Installing Keynote Templates"));
        outcome.ReportIfFailed(step(volume, [&] { return installer.InstallKeynoteTemplates(bar); }));
    }
    if (w.instLMFonts && !outcome.Failed()) {
        w.StartStepProgress(0);
        w.lblInstallStatus->SetText(QStringLiteral("Installing Lumora Fonts"));
        outcome.ReportIfFailed(step(volume, [&] { return installer.InstallLMFonts(bar); }));
    }
}

void RunKeynoteUninstall(mainWindow& w)
{
    w.mainHeading->SetText(QStringLiteral("Uninstallation in Progress"));
    w.oInstaller = std::make_unique<Installer>();
    Installer& installer = *w.oInstaller;
    PassProgress& bar = w.passProgress;
    KeynoteOutcome outcome(w, QStringLiteral("Click Finish button to complete Uninstallation."));

    if (w.uninstTheme) {
        w.StartStepProgress(100);
        w.lblInstallStatus->SetText(QStringLiteral("Uninstalling Lumora Themes..."));
        w.themesRemoved = w.RunPassWork([&] { return installer.UninstallThemes(bar); });
        outcome.Report(w.themesRemoved);
    }
    if (w.uninstBg) {
        w.StartStepProgress(100);
        w.bgRemoved = w.RunPassWork([&] { return installer.UninstallBackgrounds(bar); });
        outcome.Report(w.bgRemoved);
    }
    if (w.uninstallKeynoteTempl) {
        w.StartStepProgress(100);
        w.lblInstallStatus->SetText(QStringLiteral("Uninstalling KeynoteTemplates"));
        outcome.Report(IsPresent(Global::osVolume) && w.RunPassWork([&] { return installer.uninstallKeynoteTemplates(bar); }));
    }
}

// Ends an installation pass where it ran, under its bar: the log is the
// commit of the pass, put on disk with its data before the commit line, and
// a log that cannot be written undoes the pass. The Finish page then only
// shows the outcome.
void EndKeynotePass(mainWindow& w)
{
    w.keynotePassEnded = true;
    if (!w.journal)
        return;
    const bool failed = SameText(w.instStatus, QStringLiteral("Error"));
    // Undone, passFailure is the pass's own account: its first failure (or
    // the stop), with what the rollback did.
    const auto writeLog = [&w] {
        return w.RunPassWork([&w] { return w.oInstaller->CreateLog(w.instTheme, w.instBg); });
    };
    if (!w.EndPass(!failed, writeLog)) {
        w.instStatus = QStringLiteral("Error");
        w.ShowMessage(kCloseToExit);
    }
}

void EnterKeynoteProgress(mainWindow& w)
{
    w.ToggleIndicators(3, 3);
    w.backButton->SetEnabled(false);
    w.continueButton->SetEnabled(false);
    w.SetCloseButton(false);
    w.Refresh();
    StartPass(w);
    {
        PassGuard running(w.passRunning);
        if (!SameText(w.instType, QStringLiteral("install"))) {
            RunKeynoteUninstall(w);
        } else if (!w.OpenJournal(ThemeInstallLog::File(), w.passFailure)) {
            w.instStatus = QStringLiteral("Error");
            w.ShowMessage(kCloseToExit);
        } else {
            w.OfferStop(true);
            RunKeynoteInstall(w);
            EndKeynotePass(w);
            w.OfferStop(false);
        }
    }
    ContentManifest::EndPass();
    // The page is left: its line has nothing more to tell.
    w.lblProgressLine->SetText(QString());
    w.Pages->SetValue(Finish);
    if (w.quitAfterStop)
        Application::Quit(Interruption::Signal() ? 1 : 0);
}

void EnterFinish(mainWindow& w)
{
    bool failed = SameText(w.instStatus, QStringLiteral("Error"));
    const bool install = SameText(w.instType, QStringLiteral("Install"));
    // After an uninstall that removed only part, the log still records what
    // is left, so the next uninstall finishes the work.
    const bool themesGone = w.uninstTheme && w.themesRemoved;
    const bool bgGone = w.uninstBg && w.bgRemoved;
    if (!w.oInstaller)
        w.oInstaller = std::make_unique<Installer>();
    if (install && w.journal) {
        EndKeynotePass(w);   // a journal opened before a pass began (the backgrounds folder)
        failed = SameText(w.instStatus, QStringLiteral("Error"));
    } else if (!failed && install && !w.keynotePassEnded)
        w.oInstaller->CreateLog(w.instTheme, w.instBg);
    else if (!install && (!failed || themesGone || bgGone))
        w.oInstaller->CreateUninstallLog(failed ? themesGone : w.uninstTheme, failed ? bgGone : w.uninstBg);

    w.ToggleIndicators(4, 4);
    w.backButton->SetEnabled(false);
    w.continueButton->SetEnabled(true);
    w.SetCloseButton(true);

    // What an uninstall kept in place, and why, follows the page's note.
    const QString kept = w.oInstaller->uninstallNotes.join(QChar(10));
    if (failed) {
        w.mainHeading->SetText(kErrorHeading);
        // The reason the pass failed, when an operation gave one.
        w.lblFinishNote->SetText(EndNote(w));
        w.continueButton->SetCaption(QStringLiteral("Close"));
        if (!install && !kept.isEmpty())
            w.lblFinishNote->SetText(kept);
        return;
    }
    if (install) {
        w.mainHeading->SetText(QStringLiteral("Installation Successful"));
        QString note;
        if (w.instTheme)
            note = QStringLiteral("Lumora KeyNote® Themes will be present next time you open Keynote.") + QChar(10);
        if (w.instBg)
            note += QStringLiteral("Lumora Backgrounds are installed to ") + QChar(10) + PathOf(Global::bgInstallFolder);
        if (w.instTheme || w.instBg)
            w.lblFinishNote->SetText(note);
    } else {
        w.mainHeading->SetText(QStringLiteral("Uninstallation Successful"));
        w.lblFinishNote->SetText(QStringLiteral("Run the Lumora installer again to install for Keynote®")
                                 + (kept.isEmpty() ? QString() : QChar(10) + kept));
    }
    w.continueButton->SetCaption(QStringLiteral("Finish"));
}

void EnterPowerPointIntro(mainWindow& w)
{
    w.mainHeading->SetText(QStringLiteral("Lumora"));
    w.backButton->SetCaption(QStringLiteral("Cancel"));
}

void EnterOfficeLocation(mainWindow& w)
{
    w.mainHeading->SetText(QStringLiteral("Choose your Microsoft Office location"));
    w.ToggleIndicators(1, 1);
    // The PowerPoint road does not pass the Keynote options page.
    w.VerifyCDContents();
    w.continueButton->SetCaption(QStringLiteral("Install"));
    w.backButton->SetCaption(QStringLiteral("Go Back"));
    w.MSOfficePath = false;
    w.lblOfficeReason->SetText(QString());
}

void EnterPowerPointLocations(mainWindow& w)
{
    w.ToggleIndicators(2, 2);
    if (IsPresent(Global::osVolume))
        w.LMDefaultLocat->SetText(QStringLiteral("Installation path ") + Global::osVolume.AbsolutePath()
                                  + QStringLiteral("/Applications/Lumora"));
    else
        w.LMDefaultLocat->SetText(kNoVolumeMessage);
    w.continueButton->SetCaption(QStringLiteral("Install"));
}

// The PowerPoint steps in their order, as one transaction: the first step
// that fails (the fonts, the web updater and pref.txt included) ends the
// pass, which is then rolled back. pref.txt is its commit, written once the
// data is on disk. Returns whether the pass committed; passFailure holds the
// reason otherwise.
bool RunPowerPointSteps(mainWindow& w)
{
    PassProgress& bar = w.passProgress;
    const bool volume = IsPresent(Global::osVolume);
    auto fresh = [&w]() -> Installer& {
        w.oInstaller = std::make_unique<Installer>();
        return *w.oInstaller;
    };
    auto step = [&w](bool succeeded) { return KeepFirstFailure(w, succeeded); };

    // Backgrounds, templates and fonts are the plan's first three steps.
    ProgressLine line(*w.lblLMProgressLine, PowerPointRoad(w).Space(), w.passProgress);
    line.stepEnded = w.progressStepEnded;

    // Each step on an Installer of its own, made here on the window's
    // thread (the window reads it), its file work apart.
    auto run = [&](const std::function<bool(Installer&)>& work) {
        Installer& installer = fresh();
        return w.RunPassWork([&] { return work(installer); });
    };
    // A copying step of the plan; one that cannot run still counts.
    auto copyStep = [&](bool runs, const std::function<bool(Installer&)>& work) {
        return step(line.Step([&] { return runs && run(work); }));
    };

    const bool copied = copyStep(true, [&](Installer& i) { return i.InstallLMBackground(bar); })
        && copyStep(true, [&](Installer& i) { return i.InstallLMTemplates(bar); })
        && copyStep(volume, [&](Installer& i) { return i.InstallLMFonts(bar); })
        && (!volume || step(run([](Installer& i) { return i.InstallLMWebUpdater(); })));
    const bool destinations = !Global::LmBackgroundPath.IsNil() && !Global::LMTemplatePath.IsNil();
    // The bar stays in sight while the data goes to disk (or is undone).
    const bool committed =
        w.EndPass(copied && destinations, [&] { return step(run([](Installer& i) { return i.InstallPreftxt(); })); });
    w.installLMProgress->SetVisible(false);
    return committed;
}

void EnterPowerPointProgress(mainWindow& w)
{
    w.ToggleIndicators(3, 3);
    // The journal is open from the add-in's copy; the default folders made
    // here are the pass's own.
    FileError failure;
    const bool recorded = w.OpenJournal(Installer::PrefFile(), failure);
    if (w.rbdDefault->Value()) {
        if (IsPresent(Global::osVolume)) {
            Global::LmBackgroundPath = CreateFolderChain(Global::osVolume, {"Applications", "Lumora", "Backgrounds"});
            Global::LMTemplatePath = CreateFolderChain(Global::osVolume, {"Applications", "Lumora", "Templates"});
        } else {
            // No default destinations: the steps that need them fail.
            Global::LmBackgroundPath = FolderItem();
            Global::LMTemplatePath = FolderItem();
            w.LMDefaultLocat->SetText(kNoVolumeMessage);
        }
    }
    w.mainHeading->SetText(QStringLiteral("Installation in Progress"));
    w.backButton->SetEnabled(false);
    // "Install" does nothing while the pass runs: it is not offered then;
    // the page's Stop button is.
    w.continueButton->SetEnabled(false);
    // Drawn before the pass: the window shows the new page, not the old one,
    // while the first folders are counted.
    w.Refresh();
    StartPass(w);
    w.passFailure = failure;

    bool succeeded = false;
    if (recorded) {
        PassGuard running(w.passRunning);
        w.OfferStop(true);
        succeeded = RunPowerPointSteps(w);
        w.OfferStop(false);
    }
    ContentManifest::EndPass();
    w.continueButton->SetEnabled(true);

    w.ToggleIndicators(4, 4);
    // The end of the road: no progress left to tell.
    w.lblLMProgressLine->SetText(QString());
    if (succeeded) {
        w.instStatus = QStringLiteral("Success");
        w.lblFinishstmt->SetText(QStringLiteral("Lumora Toolbar will be available the next time you open PowerPoint®"));
        w.continueButton->SetCaption(QStringLiteral("Finish"));
    } else {
        w.instStatus = QStringLiteral("Error");
        w.mainHeading->SetText(kErrorHeading);
        w.lblFinishstmt->SetText(EndNote(w));
        w.continueButton->SetCaption(QStringLiteral("Close"));
    }
    if (w.quitAfterStop)
        Application::Quit(Interruption::Signal() ? 1 : 0);
}

} // namespace

void mainWindow::Pages_Change()
{
    switch (Pages->Value()) {
    case Welcome: EnterWelcome(*this); break;
    case KeynoteOptions: EnterKeynoteOptions(*this); break;
    case Destination: EnterDestination(*this); break;
    case KeynoteProgress: EnterKeynoteProgress(*this); break;
    case Finish: EnterFinish(*this); break;
    case ProgramChoice: EnterProgramChoice(*this); break;
    case PowerPointIntro: EnterPowerPointIntro(*this); break;
    case OfficeLocation: EnterOfficeLocation(*this); break;
    case PowerPointLocations: EnterPowerPointLocations(*this); break;
    case PowerPointProgress: EnterPowerPointProgress(*this); break;
    default: break;
    }
}
