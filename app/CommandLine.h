#pragma once
// What the program was asked to do, read from its arguments with Qt Core
// only: a usage error, --help and --version must be answered on a machine
// without a display, and the unattended runs load no widget at all.
//
//   lumora-installer [TARGETS]                       the wizard window
//   lumora-installer --help | -h | --version
//   lumora-installer --unattended keynote [--parts LIST] [OPTIONS]
//   lumora-installer --unattended powerpoint --office DIR
//                    [--backgrounds DIR] [--templates DIR] [OPTIONS]
//   lumora-installer --unattended uninstall [OPTIONS]
//   lumora-installer --unattended verify [--contents] [TARGETS]
//
// OPTIONS are TARGETS, --log FILE, --dry-run, --json and --no-wait. Each
// choice is accepted only on the road whose window offers it (--parts on
// Keynote, the two folders on PowerPoint); anywhere else it is a usage error.
//
// TARGETS are --volume DIR, --home DIR and --media DIR: the system volume,
// the user's home and the folder holding the CD's Lumora folder, in both
// modes. Each must be an existing folder; it overrides the environment
// variable that otherwise names it (LUMORA_VOLUME, HOME, LUMORA_MEDIA), and
// is taken as that variable is: its bytes as given, a ".." where the system
// leads (ColonPath::Resolved).
//
// --log FILE writes the run's record to FILE as well (made anew);
// FILE's folder must exist, and FILE, when there, must be a regular file
// (not a link, FIFO or device: LogFile::NotALog).
//
// Each option may be given once. A path holding a line break or another
// control character is refused, given as an option or through the
// environment (UnrecordableTarget).
//
// Options may also be written --unattended=keynote, --office=DIR and so on;
// the program name is matched ignoring letter case. Anything else is a usage
// error, except the "-psn_..." argument that macOS's Finder may add.
#include "RoadChoices.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

struct CommandLine {
    enum class Mode { Window, Help, Version, Unattended, UsageError };
    enum class Program { Keynote, PowerPoint, Uninstall, Verify };

    // The exit statuses, for the program and its usage.
    static constexpr int kSuccess = 0;
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2;
    static constexpr int kNoDisplay = 3;
    static constexpr int kBusy = 4;

    Mode mode = Mode::Window;
    Program program = Program::Keynote;
    // The folders and the file the options name, as absolute native paths
    // holding the argument's own bytes (a name need not be valid in the
    // locale's encoding); empty when not given.
    std::filesystem::path officeFolder;   // --office
    std::filesystem::path volumeFolder;   // --volume, --home, --media
    std::filesystem::path homeFolder;
    std::filesystem::path mediaFolder;
    std::filesystem::path logFile;        // --log
    KeynoteParts parts;     // --parts
    bool partsGiven = false;
    std::filesystem::path backgroundsFolder;   // --backgrounds, --templates: PowerPoint's places
    std::filesystem::path templatesFolder;
    bool dryRun = false;    // print the plan, write nothing
    bool json = false;      // JSON lines on stdout, the human lines on stderr
    bool noWait = false;    // another installation running: end at once
    bool contents = false;  // verify: compare bytes with the CD
    QString error;          // the one-line reason of a usage error

    // arguments: the process's arguments without the program's own name.
    static CommandLine Parse(const std::vector<std::string>& arguments);
    static CommandLine Parse(int argc, char** argv);
    static QString Usage();
    static QString Version();

    // Points the environment variables the platform reads at the target
    // folders given on the command line; the others are left as they are.
    void ExportTargets() const;
    // Once they are exported: the one-line reason why the volume, home or CD
    // folder cannot be used, or empty. A path holding a line break or another
    // control character cannot be written in the install log and receipts
    // (one path a line) and so could never be uninstalled.
    static QString UnrecordableTarget();
};
