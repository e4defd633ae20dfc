#pragma once
// How a road ended, as one value every front end reads: the window's end
// page, the terminal's last lines, the run record's outcome line, the exit
// status. Nothing about it is read back from a caption.
#include "FileError.h"
#include "RoadPlan.h"

#include <QStringList>
#include <optional>

enum class RoadResult {
    Succeeded,
    Failed,        // a step failed: failure holds the first one
    Stopped,       // a signal or the person stopped the pass
    NothingToDo,   // an uninstall with nothing recorded
    Refused,       // the plan was refused before anything was written
};

struct RoadOutcome {
    RoadResult result = RoadResult::Succeeded;
    FileError failure;                  // the first failure (the stop, for a stopped pass)
    std::optional<RoadRefusal> refusal; // for Refused and NothingToDo
    bool undone = false;                // the pass was rolled back
    QStringList left;                   // what the rollback could not undo
    QStringList kept;                   // an uninstall's files left in place, and why
    bool themesRemoved = false;         // an uninstall's parts that are gone
    bool backgroundsRemoved = false;

    bool Success() const { return result == RoadResult::Succeeded || result == RoadResult::NothingToDo; }
    // Stopped or failed with something the undoing could not remove.
    bool LeftSomething() const { return !left.isEmpty(); }
    int ExitStatus() const { return Success() ? 0 : 1; }

    // The words the window's end page heads this outcome with: "Installation
    // Successful", "Error occured during Installation", and so on.
    QString Heading(const RoadPlan& plan) const;
    QString Heading(const RoadChoices& choices) const;

    static RoadOutcome FromRefusal(const RoadRefusal& refusal);
};

// The rules of a road's steps: a failed step fails the road whatever later
// steps report, and the first failure that gave a reason is kept (a later
// step often fails only because of it, a full disk say, and the first is
// what the person must act on).
class StepVerdicts {
public:
    // A step's result with the reason its operation gave (may be empty).
    bool Report(bool succeeded, const FileError& reason = {});
    bool Failed() const { return m_failed; }
    const FileError& FirstFailure() const { return m_first; }

private:
    bool m_failed = false;
    FileError m_first;
};
