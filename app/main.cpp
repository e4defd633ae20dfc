// Start-up: the application object with the shared menu bar, the wizard
// window, then the event loop until the program quits. The command line is
// read first: --help and usage errors need no display, and the unattended
// mode must pick the offscreen platform before the application object exists.
#include "App.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "Interruption.h"
#include "Folders.h"
#include "RunRecord.h"
#include "MenuBar1.h"
#include "NoDisplayGuard.h"
#include "PassPhase.h"
#include "Unattended.h"
#include "VolumeCheck.h"
#include "mainWindow.h"
#include "messageWindow.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// An installation the wizard began and did not finish (the PowerPoint add-in
// copied, and the run ended before its pass) is undone before the process
// ends: the window, closed with the loop ended, may never be deleted.
void RollBackUnfinished()
{
    if (mainWindow::IsOpen())
        mainWindow::instance().journal.reset();
}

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
    const CommandLine command = CommandLine::Parse(argc, argv);
    switch (command.mode) {
    case CommandLine::Mode::Help:
        std::fputs(CommandLine::Usage().toUtf8().constData(), stdout);
        return 0;
    case CommandLine::Mode::UsageError:
        std::fprintf(stderr, "lumora-installer: %s (lumora-installer --help shows the usage)\n",
                     command.error.toUtf8().constData());
        return 2;
    case CommandLine::Mode::Unattended:
        Unattended::PrepareProcess();
        break;
    case CommandLine::Mode::Window:
        break;
    }

    command.ExportTargets();
    if (const QString unrecordable = CommandLine::UnrecordableTarget(); !unrecordable.isEmpty()) {
        std::fprintf(stderr, "lumora-installer: %s\n", unrecordable.toUtf8().constData());
        return 2;
    }

    // The install log lives in the home folder; without a usable one there is
    // nowhere to keep it, and nothing is written anywhere else instead.
    const QString noHome = HomeFolderProblem();
    const QString noHomeText = QStringLiteral("There is no home folder to keep the install log in (%1). "
                                              "Set HOME to your home folder and run the installer again.")
                                   .arg(noHome);
    if (!noHome.isEmpty() && command.mode == CommandLine::Mode::Unattended) {
        std::fprintf(stderr, "lumora-installer: %s\n", noHomeText.toUtf8().constData());
        return 2;
    }
    if (command.mode == CommandLine::Mode::Unattended)
        Unattended::ReadCdEarly(command);

    // The window needs a display; without one the program says so and ends
    // with its own status instead of Qt's abort.
    std::optional<NoDisplayGuard> display;
    if (command.mode == CommandLine::Mode::Window)
        display.emplace();
    App app(argc, argv);
    display.reset();
    if (!noHome.isEmpty()) {
        MsgBox(noHomeText);
        return 1;
    }
    app.SetMenuBar(&MenuBar1::instance());
    const bool unattended = command.mode == CommandLine::Mode::Unattended;

    // One installation at a time on the volume; an interrupted one is undone
    // before anything else changes there.
    const VolumeCheck::Start start = VolumeCheck::TakeVolume();
    if (start.busy && unattended) {
        std::fprintf(stderr, "lumora-installer: %s\n", VolumeCheck::kBusy.toUtf8().constData());
        return 1;
    }

    RunRecord record(command.logFile);
    int status = 0;
    if (unattended) {
        if (start.held && VolumeCheck::Interrupted()) {
            std::fputs((PassPhaseText::kRecovering + QLatin1Char('\n')).toUtf8().constData(), stdout);
            std::fflush(stdout);
        }
        const QString note = VolumeCheck::CleanUp(start);
        if (!note.isEmpty())
            std::fprintf(stderr, "lumora-installer: %s\n", note.toUtf8().constData());
        status = Unattended(command, &record).Run(app);
    } else {
        // A signal stops a running pass, which rolls back and then quits;
        // with no pass running the program ends at once, undoing what the
        // wizard had begun (the PowerPoint add-in).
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
            record.Attach(mainWindow::instance());
        status = app.Run();
    }
    RollBackUnfinished();
    record.Close(status);
    return status;
}
