#pragma once
// The unattended mode: the road runs through the engine's model with no
// window at all (no QApplication, no widget, no platform plugin, no font
// configuration), so it needs no display and starts in the time Qt Core
// takes to load.
//
// The order of a run: the volume's lock (waiting for another installation
// to end, or with --no-wait ending at once with its own status), the
// clean-up after a killed run, then what is on the machine, the plan made
// from the options (or its refusal) and the pass. The terminal's report,
// the JSON lines and the run record are hosts of the road's runner.
// --dry-run prints the plan and writes nothing: no lock, no clean-up, no
// record. verify reads the receipts and the disk and writes nothing either.
//
// SIGTERM, SIGINT, SIGHUP or SIGPIPE stops the run: a pass under way rolls
// back, and the run ends with status 1 and one line on stderr.
#include "CommandLine.h"

class UnattendedRun {
public:
    explicit UnattendedRun(const CommandLine& command);

    // Before the application object exists: only the framework's serious
    // messages on stderr, and the installer's own warnings as lines of
    // their own.
    static void PrepareProcess();

    // The process's exit status.
    int Run();

private:
    int Verify();
    int DryRun();
    RoadChoices Choices(const RoadMachine& machine) const;

    CommandLine m_command;
};
