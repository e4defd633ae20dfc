#pragma once
// What a road finds on the machine before it plans anything: the targets it
// was given (the system volume, the home, the installer folder holding the
// CD's "Lumora" folder), whether the volume is a system volume, the CD's
// content parts, and what an earlier installation's log records. Found
// once and then passed as a value: a plan made from it says what the run
// would do without looking again.
//
// The platform layer reads the targets from the environment (LUMORA_VOLUME,
// HOME, LUMORA_MEDIA; the command line exports its options there), so the
// targets are the process's; Find records them beside what it found.
#include "CdParts.h"
#include "EarlierInstallation.h"
#include "FolderItem.h"

#include <array>
#include <filesystem>

struct RoadTargets {
    std::filesystem::path volume;   // the folder standing for the system volume
    std::filesystem::path home;
    std::filesystem::path media;    // the installer folder, holding "Lumora"

    static RoadTargets Current();
};

struct RoadMachine {
    RoadTargets targets;
    // The system volume; nil when the volume has no Library/Preferences (a
    // bare folder is no system volume: content installed there would land
    // where nothing looks for it).
    FolderItem volume;
    std::array<FolderItem, 8> cd;   // by CdPart; nil where the CD lacks it
    bool logFound = false;          // an install log of an earlier run is there
    EarlierInstallation earlier;

    FolderItem Cd(CdPart part) const { return cd[std::size_t(part)]; }
    bool Has(CdPart part) const;

    // Writes what was found into the shared install state the Installer
    // operations read (the volume, the CD's parts, the earlier installation);
    // RoadRunner::WriteGlobals adds the choices.
    void Record() const;

    static FolderItem FindSystemVolume();
    static RoadMachine Find();
    // What the shared install state records (the window's own looks at the
    // CD and at the install log wrote it): the inverse of Record.
    static RoadMachine Recorded();
};
