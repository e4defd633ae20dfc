// Start-up: the application object with the shared menu bar, the wizard
// window, then the event loop until the program quits. The command line is
// read first: --help and usage errors need no display, and the unattended
// mode must pick the offscreen platform before the application object exists.
#include "App.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "Folders.h"
#include "InstallRecord.h"
#include "MenuBar1.h"
#include "NoDisplayGuard.h"
#include "StaleTemporaries.h"
#include "Unattended.h"
#include "mainWindow.h"

#include <cstdio>
#include <optional>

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
    // A run killed while copying left its temporaries beside their targets.
    StaleTemporaries::Remove();
    app.SetMenuBar(&MenuBar1::instance());
    InstallRecord record(command.logFile);
    int status = 0;
    if (command.mode == CommandLine::Mode::Unattended) {
        status = Unattended(command, &record).Run(app);
    } else {
        // Building the wizard runs its Open event; an exception there is
        // reported like one from any other handler.
        RunHandler([] { mainWindow::instance(); });
        if (mainWindow::IsOpen())
            record.Attach(mainWindow::instance());
        status = app.Run();
    }
    record.Close(status);
    return status;
}
