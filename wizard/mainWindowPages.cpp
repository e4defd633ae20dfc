// What entering each page does. Pages_Change runs inside every assignment of
// Pages->SetValue; an entry action that selects another page runs that
// page's actions nested, and does nothing more itself afterwards.
//
// The two progress pages run their whole pass before their entry returns,
// through the road runner with the page as its host: each step's file work
// runs on a thread of its own (mainWindow::RunApart) while the window's
// events go on, so while a pass runs passRunning is set: the window
// refuses to close (CancelClose) and Continue and Go Back ignore presses,
// and a close or quit cannot destroy the window under the copy.
#include "mainWindow.h"
#include "Application.h"
#include "Global.h"
#include "Interruption.h"
#include "DiskSpace.h"
#include "PassPhase.h"
#include "PassPreflight.h"
#include "ContentManifest.h"
#include "ProgressLine.h"
#include "RoadRunner.h"
#include "mainWindowSupport.h"

using namespace wizard;

namespace {

const QString kCloseToExit = QStringLiteral("Click Close button to exit installation. ");

QString PathOf(const FolderItem& folder)
{
    return folder.IsNil() ? QString() : folder.AbsolutePath();
}

// The words the road model heads an ending with, for the program and verb.
QString EndHeading(RoadProgram program, RoadVerb verb, bool failed)
{
    RoadChoices choices;
    choices.program = program;
    choices.verb = verb;
    RoadOutcome outcome;
    outcome.result = failed ? RoadResult::Failed : RoadResult::Succeeded;
    return outcome.Heading(choices);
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
    w.passOutcome = {};
}

// The Keynote progress page as the road runner's host: each step's words
// above the bar, the bar and (for an installation) the progress line under
// it, the page's message as steps end, the phases of the pass. Once a
// chosen step has failed the run is an error whatever later steps report,
// so the page never claims success.
class KeynotePage : public RoadHost {
public:
    KeynotePage(mainWindow& window, QString successMessage)
        : m_window(window), m_success(std::move(successMessage)) {}

    std::unique_ptr<ProgressLine> line;   // an installation's

    void StepBegan(const RoadStep& step, int number, int, const PassProgress&) override
    {
        m_window.StartStepProgress(StartValue(step));
        if (const QString* words = Words(step.kind))
            m_window.lblInstallStatus->SetText(*words);
        if (line)
            line->BeginStep(number - 1);
    }
    void StepProgress(const RoadStep&, const PassProgress& progress) override { m_window.ShowPassProgress(progress); }
    // Themes, backgrounds and removals announce their success; templates
    // and fonts change the outcome only by failing.
    void StepEnded(const RoadStep& step, bool succeeded) override
    {
        if (line)
            line->EndStep();
        m_failed = m_failed || !succeeded;
        const bool announced = step.kind != RoadStepKind::KeynoteTemplates && step.kind != RoadStepKind::Fonts;
        if (!succeeded || announced) {
            m_window.instStatus = m_failed ? QStringLiteral("Error") : QStringLiteral("Success");
            m_window.ShowMessage(m_failed ? kCloseToExit : m_success);
        }
    }
    void PhaseBegan(PassPhase phase) override { m_window.ShowPhase(phase); }
    void RunApart(const std::function<void()>& work, const std::function<void()>& tick) override
    {
        m_window.RunApart(work, tick);
    }
    // A removal's bar counts down from full.
    int StartValue(const RoadStep& step) const override { return step.kind >= RoadStepKind::RemoveThemes ? 100 : 0; }

private:
    // What the page says above the bar as the step begins; null: it keeps
    // what it says.
    static const QString* Words(RoadStepKind kind)
    {
        static const std::pair<RoadStepKind, QString> kWords[] = {
            {RoadStepKind::Themes, QString()},
            {RoadStepKind::Backgrounds, QStringLiteral("Installing Brenwick Backgrounds...")},
            {RoadStepKind::KeynoteTemplates, QStringLiteral("Installing Keynote Templates")},
            {RoadStepKind::Fonts, QStringLiteral("Installing Lumora Fonts")},
            {RoadStepKind::RemoveThemes, QStringLiteral("Uninstalling Lumora Themes...")},
            {RoadStepKind::RemoveKeynoteTemplates, QStringLiteral("Uninstalling KeynoteTemplates")}};
        for (const auto& [step, words] : kWords)
            if (step == kind)
                return &words;
        return nullptr;
    }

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

// The Keynote road the options page chose, run by the road runner with the
// page as its host. An installation is one transaction: its log is the
// commit, put on disk with its data before the commit line, and a failed
// step or a log that cannot be written undoes the pass. The Finish page
// then only shows the outcome.
void RunKeynoteRoad(mainWindow& w)
{
    const bool install = SameText(w.instType, QStringLiteral("install"));
    if (install)
        w.journal.reset();   // another road's pass (the PowerPoint add-in): rolled back
    const RoadPlan plan = KeynoteRoad(w);
    w.mainHeading->SetText(install ? QStringLiteral("Installation in Progress")
                                   : QStringLiteral("Uninstallation in Progress"));
    KeynotePage page(w, install ? QStringLiteral("Click Finish button to complete Installation. ")
                                : QStringLiteral("Click Finish button to complete Uninstallation."));
    RoadRunner runner(page, w.passProgress);
    if (install) {
        page.line = std::make_unique<ProgressLine>(*w.lblProgressLine, plan.Space(), w.passProgress);
        page.line->stepEnded = w.progressStepEnded;
    }
    w.OfferStop(install);
    w.TakeOutcome(runner.Run(plan, RoadRunner::Start::Checked));
    w.OfferStop(false);
    if (!w.passOutcome.Success()) {
        w.instStatus = QStringLiteral("Error");
        w.ShowMessage(kCloseToExit);
    }
}

// A pass begun on the PowerPoint road (the add-in's copy) and left for the
// Keynote road, whose pass did not run: undone, and the error ending tells
// what the undoing did.
void AbandonPass(mainWindow& w)
{
    KeynotePage page(w, QString());
    RoadRunner runner(page, w.passProgress);
    {
        PassGuard running(w.passRunning);
        w.TakeOutcome(runner.Abandon(std::move(w.journal)));
    }
    w.instStatus = QStringLiteral("Error");
    w.ShowMessage(kCloseToExit);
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
        RunKeynoteRoad(w);
    }
    w.keynotePassEnded = true;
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
    if (!w.oInstaller)
        w.oInstaller = std::make_unique<Installer>();
    if (install && w.journal) {
        AbandonPass(w);
        failed = true;
    } else if (!failed && install && !w.keynotePassEnded)
        w.oInstaller->CreateLog(w.instTheme, w.instBg);

    w.ToggleIndicators(4, 4);
    w.backButton->SetEnabled(false);
    w.continueButton->SetEnabled(true);
    w.SetCloseButton(true);

    // What an uninstall kept in place, and why, follows the page's note.
    const QString kept = w.passOutcome.kept.join(QChar(10));
    const RoadVerb verb = install ? RoadVerb::Install : RoadVerb::Uninstall;
    w.mainHeading->SetText(EndHeading(RoadProgram::Keynote, verb, failed));
    if (failed) {
        // The reason the pass failed, when an operation gave one.
        w.lblFinishNote->SetText(EndNote(w));
        w.continueButton->SetCaption(QStringLiteral("Close"));
        if (!install && !kept.isEmpty())
            w.lblFinishNote->SetText(kept);
        return;
    }
    if (install) {
        QString note;
        if (w.instTheme)
            note = QStringLiteral("Lumora KeyNote® Themes will be present next time you open Keynote.") + QChar(10);
        if (w.instBg)
            note += QStringLiteral("Lumora Backgrounds are installed to ") + QChar(10) + PathOf(Global::bgInstallFolder);
        if (w.instTheme || w.instBg)
            w.lblFinishNote->SetText(note);
    } else {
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

// The PowerPoint progress page as the road runner's host: the bar and the
// progress line of the counted steps (the web updater has none), and the
// phases of the pass.
class PowerPointPage : public RoadHost {
public:
    PowerPointPage(mainWindow& window, const RoadPlan& plan)
        : m_window(window), m_line(*window.lblLMProgressLine, plan.Space(), window.passProgress)
    {
        m_line.stepEnded = window.progressStepEnded;
    }

    void StepBegan(const RoadStep&, int number, int, const PassProgress&) override
    {
        if (number > 0)
            m_line.BeginStep(number - 1);
    }
    // An uncounted step leaves the bar as the last one left it.
    void StepProgress(const RoadStep& step, const PassProgress& progress) override
    {
        if (step.counted)
            m_window.ShowPassProgress(progress);
        else
            ProgressLine::RefreshRunning();
    }
    void StepEnded(const RoadStep& step, bool) override
    {
        if (step.counted)
            m_line.EndStep();
    }
    void PhaseBegan(PassPhase phase) override { m_window.ShowPhase(phase); }
    void RunApart(const std::function<void()>& work, const std::function<void()>& tick) override
    {
        m_window.RunApart(work, tick);
    }

private:
    mainWindow& m_window;
    ProgressLine m_line;
};

// The PowerPoint steps in their order, as one transaction that goes on
// from the add-in's copy: the first step that fails (the fonts, the web
// updater and pref.txt included) ends the pass, which is then rolled back.
// pref.txt is its commit, written once the data is on disk. Returns whether
// the pass committed; passFailure holds the reason otherwise.
bool RunPowerPointRoad(mainWindow& w)
{
    const RoadPlan plan = PowerPointRoad(w);
    PowerPointPage page(w, plan);
    RoadRunner runner(page, w.passProgress);
    w.TakeOutcome(runner.Run(plan, RoadRunner::Start::Checked, std::move(w.journal)));
    // The bar stayed in sight while the data went to disk (or was undone).
    w.installLMProgress->SetVisible(false);
    return w.passOutcome.result == RoadResult::Succeeded;
}

void EnterPowerPointProgress(mainWindow& w)
{
    w.ToggleIndicators(3, 3);
    // The default folders are the pass's own, made by it.
    if (w.rbdDefault->Value() && !IsPresent(Global::osVolume))
        w.LMDefaultLocat->SetText(kNoVolumeMessage);   // the steps that need them fail
    w.mainHeading->SetText(QStringLiteral("Installation in Progress"));
    w.backButton->SetEnabled(false);
    // "Install" does nothing while the pass runs: it is not offered then;
    // the page's Stop button is.
    w.continueButton->SetEnabled(false);
    // Drawn before the pass: the window shows the new page, not the old one,
    // while the first folders are counted.
    w.Refresh();
    StartPass(w);

    bool succeeded = false;
    {
        PassGuard running(w.passRunning);
        w.OfferStop(true);
        succeeded = RunPowerPointRoad(w);
        w.OfferStop(false);
    }
    ContentManifest::EndPass();
    w.continueButton->SetEnabled(true);

    w.ToggleIndicators(4, 4);
    // The end of the road: no progress left to tell.
    w.lblLMProgressLine->SetText(QString());
    if (succeeded) {
        w.instStatus = QStringLiteral("Success");
        w.lblFinishstmt->SetText(EndHeading(RoadProgram::PowerPoint, RoadVerb::Install, false));
        w.continueButton->SetCaption(QStringLiteral("Finish"));
    } else {
        w.instStatus = QStringLiteral("Error");
        w.mainHeading->SetText(EndHeading(RoadProgram::PowerPoint, RoadVerb::Install, true));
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
