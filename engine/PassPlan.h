#pragma once
// What a pass is about to copy, step by step (where from, where to, how
// much), known before anything is written: the check that every volume the
// pass writes to has room for it, and the totals the progress line counts
// against.
#include "DiskSpace.h"
#include "FolderItem.h"
#include <QString>
#include <vector>

struct PlannedStep {
    FolderItem source;        // nil or missing: the step copies nothing
    FolderItem destination;   // where the content goes; it may not exist yet
    ContentSize size;         // of the source, measured when the step is added
    bool shown = true;        // a step of its own on the progress line
    bool itself = false;      // the source goes into destination under its own name, not its content
};

// What the plan writes to one volume, in bytes as the volume stores them.
struct VolumeNeed {
    VolumeSpace space;
    std::uint64_t bytes = 0;
};

class PassPlan {
public:
    // Room kept free beyond the content's estimate: the install log, pref.txt
    // and the file system's own bookkeeping.
    static constexpr std::uint64_t kMargin = 1024 * 1024;

    void Add(const FolderItem& source, const FolderItem& destination, bool shown = true, bool itself = false);
    const std::vector<PlannedStep>& Steps() const { return m_steps; }
    // The steps the progress line counts, in order.
    std::vector<PlannedStep> ShownSteps() const;

    // Empty when every volume the plan writes to has room for what goes
    // there: the files the copy writes (new ones, and those it replaces,
    // whose previous version stays until the pass ends), by the blocks they
    // take as the copy writes them (a sparse file's holes take none), and a
    // block for each new folder or link; a file the copy finds the same
    // needs nothing. Otherwise the message naming the first volume short of
    // space:
    // "Not enough space on <name>: the chosen content needs N MB and M MB is
    // free." A volume that is the system volume (or holds it) goes by
    // systemVolume's name, any other by the name of its mount point.
    QString SpaceShortage(const FolderItem& systemVolume) const;
    // Each volume the plan writes to, with what it needs there (kMargin not
    // included).
    std::vector<VolumeNeed> VolumeNeeds() const;

private:
    std::vector<PlannedStep> m_steps;
};
