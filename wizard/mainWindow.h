#pragma once
// The installer wizard: one fixed 620 x 420 window with a heading, five step
// labels with markers, a page panel of ten pages and the Go Back / Continue
// buttons. Pages by Pages->Value(): the values of wizard::Page.
//
// The wizard changes pages only by assigning Pages->SetValue(); every
// assignment runs Pages_Change for the page entered, nested inside the
// assignment. The controls are owned by the window; the members below are
// plain pointers to them.
//
// The code is split by concern: mainWindow.cpp (accessor, Open, indicators,
// Finish message), mainWindowLayout.cpp (controls and bindings),
// mainWindowMedia.cpp (CD and install log discovery), mainWindowPages.cpp
// (page entry actions), mainWindowNavigation.cpp (Continue, Go Back),
// mainWindowOptions.cpp (option controls), mainWindowChoosers.cpp
// (destination choosers), mainWindowPass.cpp (a pass as a transaction),
// mainWindowPhase.cpp (what the window says around the copy).
#include "Controls.h"
#include "Installer.h"
#include "PassJournal.h"
#include "PassPhase.h"
#include "RoadOutcome.h"
#include "Window.h"
#include "WizardPages.h"
#include <QString>
#include <array>
#include <functional>
#include <memory>

// The member classes of the step control arrays mainWindow::indicators and
// mainWindow::installSteps, which carry the same names.
class indicators : public Oval {
public:
    using Oval::Oval;
};
class installSteps : public StaticText {
public:
    using StaticText::StaticText;
};

class mainWindow : public Window {
public:
    static mainWindow& instance();   // the open wizard, created (layout, then Open) when none is open
    static bool IsOpen();
    ~mainWindow() override;

    // State shared by the page actions, navigation and option controls.
    bool instTheme = true;
    bool uninstTheme = true;
    QString instType = QStringLiteral("install");
    bool instBg = true;
    bool uninstBg = true;
    QString instLocation = QStringLiteral("default");
    QString instStatus = QStringLiteral("success");
    bool movingForward = true;
    std::unique_ptr<Installer> oInstaller;
    bool MSOfficePath = false;
    bool LmTempPath = false;
    bool LMBckPath = false;
    bool instKeyTemplates = true;
    bool uninstallKeynoteTempl = true;
    bool instLMFonts = true;

    // Window controls.
    StaticText* mainHeading = nullptr;
    PagePanel* Pages = nullptr;
    // The step control arrays: member k is step k's label and its marker.
    std::array<::installSteps*, 5> installSteps{};
    std::array<::indicators*, 5> indicators{};
    PushButton* continueButton = nullptr;
    PushButton* backButton = nullptr;

    // Page 0, Welcome.
    Rectangle* Rectangle1 = nullptr;
    StaticText* StaticText1 = nullptr;
    StaticText* lblStartPhase = nullptr;       // the clean-up of an interrupted pass at start-up
    // Page 1, Keynote options.
    Rectangle* Rectangle2 = nullptr;
    RadioButton* rbInstall = nullptr;
    CheckBox* chkInstTheme = nullptr;
    StaticText* StaticText6 = nullptr;
    StaticText* StaticText11 = nullptr;
    CheckBox* chkInstBg = nullptr;
    StaticText* StaticText4 = nullptr;
    StaticText* StaticText9 = nullptr;
    CheckBox* chkInstallKeyTemplates = nullptr;
    StaticText* StaticText5 = nullptr;
    StaticText* StaticText10 = nullptr;
    CheckBox* ChkInstallLMFonts = nullptr;
    StaticText* StaticText8 = nullptr;
    StaticText* StaticText12 = nullptr;
    RadioButton* rbUninstall = nullptr;
    CheckBox* chkUnistTheme = nullptr;
    CheckBox* chkUnistBg = nullptr;
    CheckBox* chkuninstallKeynoteTempl = nullptr;
    // Page 2, Destination.
    Rectangle* Rectangle3 = nullptr;
    StaticText* StaticText2 = nullptr;
    RadioButton* rbDefaultLoc = nullptr;
    StaticText* lblDefLocInfo = nullptr;
    RadioButton* rbAltLoc = nullptr;
    StaticText* lblAltLocInfo = nullptr;
    PushButton* BrowseButton = nullptr;
    // Page 3, Keynote progress.
    Rectangle* Rectangle4 = nullptr;
    StaticText* lblInstallStatus = nullptr;
    ProgressBar* installProgress = nullptr;
    StaticText* lblProgressLine = nullptr;     // under the bar: step, files, megabytes, time left
    PushButton* StopButton = nullptr;          // beside the bar, shown while a pass can be stopped
    // Page 4, Finish.
    Rectangle* Rectangle5 = nullptr;
    StaticText* lblFinishMessage = nullptr;
    StaticText* lblFinishNote = nullptr;
    // Page 5, Program choice.
    Rectangle* Rectangle6 = nullptr;
    StaticText* staticSelect = nullptr;
    StaticText* StaticText3 = nullptr;
    RadioButton* rbdKeyNote = nullptr;
    RadioButton* rbdLumora = nullptr;
    StaticText* txtinform = nullptr;
    // Page 6, PowerPoint introduction.
    Rectangle* RectLMHome = nullptr;
    StaticText* staticLmDescription = nullptr;
    // Page 7, Office location.
    Rectangle* Rectangle7 = nullptr;
    StaticText* StaticText7 = nullptr;
    PushButton* LMBrowse = nullptr;
    CheckBox* chkSelectofficeLoc = nullptr;
    RadioButton* rbdInstallLM = nullptr;
    StaticText* lblMicrosoftOfficeLocation = nullptr;
    StaticText* lblOfficeReason = nullptr;     // under it: what is wrong with the folder chosen, what to choose
    // Page 8, PowerPoint locations.
    Rectangle* Rectangle8 = nullptr;
    RadioButton* rbdDefault = nullptr;
    StaticText* LMDefaultLocat = nullptr;
    RadioButton* rbdAlternateLocation = nullptr;
    Rectangle* RctPath = nullptr;
    CheckBox* chkTemplate = nullptr;
    PushButton* TemplateBrowse = nullptr;
    StaticText* lblTemplatePath = nullptr;
    CheckBox* chkBackgrounds = nullptr;
    PushButton* BcgBrowse = nullptr;
    StaticText* lblBcgPath = nullptr;
    // Page 9, PowerPoint progress.
    Rectangle* Rectangle9 = nullptr;
    ProgressBar* installLMProgress = nullptr;
    StaticText* lblLMProgressLine = nullptr;   // under the bar, as lblProgressLine
    PushButton* LMStopButton = nullptr;        // as StopButton
    StaticText* lblFinishstmt = nullptr;

    // Window operations.
    void Open() override;
    bool CancelClose() override;
    // Escape: Go Back (Cancel on the Welcome page) before a pass; during a
    // pass it asks to stop (StopRequested).
    bool EscapePressed() override;
    // The user asked to stop the running pass (Escape). Nothing stops yet:
    // this is where the question whether to stop is asked.
    void StopRequested();
    void ToggleIndicators(int firstStep, int currentStep);
    void ShowMessage(const QString& message);

    // CD and previous installation.
    void VerifyCDContents();
    bool VerifyPrevInstallation();

    // Page entry actions.
    void Pages_Change();

    // Navigation.
    void continueButton_Action();
    void backButton_Action();

    // Option controls.
    void rbInstall_Action();
    void rbUninstall_Action();
    void chkInstTheme_Action();
    void chkInstBg_Action();
    void chkInstallKeyTemplates_Action();
    void ChkInstallLMFonts_Action();
    void chkUnistTheme_Action();
    void chkUnistBg_Action();
    void chkuninstallKeynoteTempl_Action();
    void ToggleInstallSection(bool on);
    void ToggleUninstallSection(bool on);
    void ToggleThemeInstall(bool on);
    void ToggleBgInstall(bool on);
    void ToggleThemeUninstall(bool on);
    void ToggleBgUninstall(bool on);
    void ToggleKTuninstall(bool on);

    // Destination choosers.
    void rbDefaultLoc_Action();
    void rbAltLoc_Action();
    void BrowseButton_Action();
    void LMBrowse_Action();
    void rbdDefault_Action();
    void rbdAlternateLocation_Action();
    void TemplateBrowse_Action();
    void BcgBrowse_Action();

    // True while a handler copies or deletes (a progress page's pass, the
    // add-in copy): the window must not close, the program must not quit
    // under it (see CancelClose) and Continue and Go Back ignore presses.
    bool passRunning = false;
    // Why the last pass failed (its first failed step that gave a reason,
    // or what ended the pass), shown on its error ending: PassAccount.
    FileError passFailure;
    // The last pass was undone: its account also tells what the undoing did
    // (passLeft).
    bool passUndone = false;

    // The installation as a transaction. Its journal is the road runner's
    // while a progress page runs the pass; the window keeps one only from
    // the Office location chooser's add-in copy, the PowerPoint pass's
    // first step, to the PowerPoint progress page, which hands it to the
    // runner. The window closing with it still open rolls it back.
    std::unique_ptr<PassJournal> journal;
    bool quitAfterStop = false;   // the pass was stopped to quit (close box, Quit, a signal)
    // The last pass committed: a stop or signal arriving after that does
    // not undo it, and the run reports the installation as done.
    bool passCommitted = false;
    // What the last rollback could not undo, or left because it was not the
    // pass's own (empty: the disk is as the pass found it).
    QStringList passLeft;
    // Opens the journal for an installation committed by commitFile; one
    // already open for it is kept, one for another is rolled back first.
    // False, with the reason, when no record can be kept.
    bool OpenJournal(const FolderItem& commitFile, FileError& failure);
    // The stop question during a pass; a yes asks the pass to stop.
    void AskToStop(bool thenQuit);
    // The progress page's Stop button, offered while the pass's copying can
    // be stopped (not while it is being undone); it asks the stop question
    // as Escape does.
    void OfferStop(bool offered);
    // Runs work on a thread of its own while the window's events go on,
    // tick every few milliseconds on the window's thread: the file work of
    // a pass (the road runner's too, the window being its host).
    void RunApart(const std::function<void()>& work, const std::function<void()>& tick);
    // The progress page's bar and line, from the running step's progress.
    void ShowPassProgress(const PassProgress& progress);
    // The last pass run by the road runner ended so: kept, and told to the
    // members above (passFailure, passUndone, passLeft, passCommitted).
    RoadOutcome passOutcome;
    void TakeOutcome(const RoadOutcome& outcome);
    // The running step's progress, as the engine reports it (the road
    // runner writes it).
    PassProgress passProgress;
    // A step begins with its bar at value (0 up, or 100 counting down),
    // shown so at once, before its work begins.
    void StartStepProgress(int value);
    // The error ending's account of the last pass: passFailure's text and,
    // once the pass was undone, what the undoing did. Empty while no
    // failure is kept.
    QString PassAccount() const;
    // Tells the person which part of a pass runs when no files are counted
    // (mainWindowPhase.cpp): under the progress page's bar, or on the
    // Welcome page for the start-up's clean-up; each text is also told to
    // phaseShown (the unattended report).
    void ShowPhase(PassPhase phase);
    // Another installation holds the volume: the Welcome page says so and
    // the window waits, Continue dimmed (Cancel and Quit still quit), asking
    // free() every kVolumePoll whether the volume is this run's now; once it
    // is, the page is the person's again and then() runs.
    static constexpr int kVolumePoll = 500;   // ms
    void WaitForVolume(std::function<bool()> free, std::function<void()> then);
    std::function<void(const QString&)> phaseShown;
    // The person stopped the last pass and undoing it left nothing behind:
    // its end page says so rather than give the error's account.
    bool stoppedCleanly = false;
    // The Keynote progress page has ended its pass (committed with the log,
    // or undone): the Finish page writes no log of its own.
    bool keynotePassEnded = false;
    // Told the first line of the progress line as it reads when each copying
    // step ends, with that step's exact counts (the unattended report).
    std::function<void(const QString&)> progressStepEnded;

private:
    mainWindow();
    bool m_stopAsked = false;   // the pass being undone was stopped by the person
    void BuildLayout();   // mainWindowLayout.cpp
};
