// Start-up of lumora-installer. The command line is read first, with Qt
// Core only: --help, --version, usage errors and every unattended run need
// no display and load no widget, no platform plugin and no font
// configuration. The window is a program of its own (lumora-wizard, beside
// this one), which the window mode starts in this process's place.
#include "CommandLine.h"
#include "Folders.h"
#include "Installer.h"
#include "Interruption.h"
#include "SystemCalls.h"
#include "UnattendedRun.h"
#include "WindowProgram.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    Interruption::IgnoreClosedOutput();
    SystemCalls::RaiseOpenFileLimit();
    SystemCalls::ReserveDescriptors(Installer::DescriptorsHeld());
    const CommandLine command = CommandLine::Parse(argc, argv);
    switch (command.mode) {
    case CommandLine::Mode::Help:
        std::fputs(CommandLine::Usage().toUtf8().constData(), stdout);
        return CommandLine::kSuccess;
    case CommandLine::Mode::Version:
        std::fputs(CommandLine::Version().toUtf8().constData(), stdout);
        return CommandLine::kSuccess;
    case CommandLine::Mode::UsageError:
        std::fprintf(stderr, "lumora-installer: %s (lumora-installer --help shows the usage)\n",
                     command.error.toUtf8().constData());
        return CommandLine::kUsage;
    case CommandLine::Mode::Window:
        return WindowProgram::Exec(argc, argv);
    case CommandLine::Mode::Unattended:
        break;
    }

    UnattendedRun::PrepareProcess();
    QCoreApplication app(argc, argv);
    command.ExportTargets();
    if (const QString unrecordable = CommandLine::UnrecordableTarget(); !unrecordable.isEmpty()) {
        std::fprintf(stderr, "lumora-installer: %s\n", unrecordable.toUtf8().constData());
        return CommandLine::kUsage;
    }
    // The install log lives in the home folder; without a usable one there is
    // nowhere to keep it, and nothing is written anywhere else instead.
    if (const QString noHome = HomeFolderProblem(); !noHome.isEmpty()) {
        std::fprintf(stderr, "lumora-installer: There is no home folder to keep the install log in (%s). "
                             "Set HOME to your home folder and run the installer again.\n",
                     noHome.toUtf8().constData());
        return CommandLine::kUsage;
    }
    return UnattendedRun(command).Run();
}
