// Start-up of the window: the application object with the shared menu bar,
// the wizard window, then the event loop until the program quits.
// lumora-installer starts this program when there is a window to open; the
// command line has been read there already, and is read again here for the
// targets and --log.
#include "App.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "Folders.h"
#include "Installer.h"
#include "Interruption.h"
#include "MenuBar1.h"
#include "NoDisplayGuard.h"
#include "PassPhase.h"
#include "RunRecord.h"
#include "SystemCalls.h"
#include "VolumeCheck.h"
#include "WizardRecord.h"
#include "mainWindow.h"
#include "messageWindow.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The window's start on a volume it holds: an interrupted pass is undone
// with the window in sight (a long clean-up shows as one).
void BeginOnVolume(const VolumeCheck::Start& start)
{
    mainWindow& wizard = mainWindow::instance();
    const bool interrupted = start.held && VolumeCheck::Interrupted();
    if (interrupted) {
        wizard.ShowPhase(PassPhase::Recovering);
        // A window just shown is drawn once the window system has
        // mapped it, which takes a pass of the event loop.
        Application::DoEvents();
    }
    const QString note = VolumeCheck::CleanUp(start);
    if (interrupted)
        wizard.ShowPhase(PassPhase::Recovered);
    if (!note.isEmpty()) {
        messageWindow::instance().lblMessage->SetText(note);
        messageWindow::instance().ShowModalWithin(wizard);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The limit was raised by lumora-installer, which started this program;
    // the table of descriptors is this process's own.
    SystemCalls::ReserveDescriptors(Installer::DescriptorsHeld());
    const CommandLine command = CommandLine::Parse(argc, argv);
    if (command.mode != CommandLine::Mode::Window) {
        std::fputs("lumora-wizard: the installer's window; run lumora-installer instead\n", stderr);
        return CommandLine::kUsage;
    }
    command.ExportTargets();
    if (const QString unrecordable = CommandLine::UnrecordableTarget(); !unrecordable.isEmpty()) {
        std::fprintf(stderr, "lumora-installer: %s\n", unrecordable.toUtf8().constData());
        return CommandLine::kUsage;
    }
    const QString noHome = HomeFolderProblem();

    // The window needs a display; without one the program says so and ends
    // with its own status instead of Qt's abort.
    std::optional<NoDisplayGuard> display;
    display.emplace();
    App app(argc, argv);
    display.reset();
    if (!noHome.isEmpty()) {
        MsgBox(QStringLiteral("There is no home folder to keep the install log in (%1). "
                              "Set HOME to your home folder and run the installer again.")
                   .arg(noHome));
        return CommandLine::kFailed;
    }
    app.SetMenuBar(&MenuBar1::instance());

    // One installation at a time on the volume; an interrupted one is undone
    // before anything else changes there.
    const VolumeCheck::Start start = VolumeCheck::TakeVolume();

    RunRecord record(command.logFile);
    WizardRecord watch(record);
    // A signal stops a running pass, which rolls back and then quits; with
    // no pass running the program ends at once, undoing what the wizard had
    // begun (the PowerPoint add-in).
    Interruption::CatchSignals([](int) {
        if (!mainWindow::IsOpen()) {
            Application::Quit(1);
            return;
        }
        mainWindow& wizard = mainWindow::instance();
        if (wizard.passRunning) {
            wizard.quitAfterStop = true;
            return;
        }
        wizard.journal.reset();
        Application::Quit(1);
    });
    // Building the wizard runs its Open event; an exception there is
    // reported like one from any other handler. The window comes first;
    // while another installation holds the volume it waits for it.
    RunHandler([&start] {
        if (!start.busy) {
            BeginOnVolume(start);
            return;
        }
        auto taken = std::make_shared<VolumeCheck::Start>();
        mainWindow::instance().WaitForVolume([taken] { return !(*taken = VolumeCheck::TakeVolume()).busy; },
                                             [taken] { RunHandler([taken] { BeginOnVolume(*taken); }); });
    });
    if (mainWindow::IsOpen())
        watch.Attach(mainWindow::instance());
    const int status = app.Run();
    // An installation the wizard began and did not finish (the PowerPoint
    // add-in copied, and the run ended before its pass) is undone before the
    // process ends: the window, closed with the loop ended, may never be
    // deleted.
    if (mainWindow::IsOpen())
        mainWindow::instance().journal.reset();
    record.Close(status);
    return status;
}
