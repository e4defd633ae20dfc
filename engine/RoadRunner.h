#pragma once
// Runs a road's plan: writes the shared install state from the plan in one
// place, owns the pass journal (an installation is one transaction: its
// steps, then the commit file written inside the pass, the data put on
// disk and the commit line; or the rollback), runs each step's file work
// on a thread of its own and tells a host what happens: steps, the pass's
// phases and its progress, polled while a step runs. The files themselves
// reach whoever listens to the copies (CopyObserver).
//
// A front end is a host: the terminal's report, JSON lines, the run record,
// the window's progress pages. The runner knows no widget and no text a
// window shows; a host that must keep its events going runs the file work
// apart itself (RoadHost::RunApart).
//
// A stop (Interruption: a signal, or the person) makes the running copy end
// at its next check point; the pass is then undone and the outcome says
// Stopped.
#include "PassPhase.h"
#include "PassProgress.h"
#include "RoadOutcome.h"
#include "RoadPlan.h"

#include <chrono>
#include <functional>
#include <memory>

class Installer;
class PassJournal;

class RoadHost {
public:
    virtual ~RoadHost() = default;
    // count: the steps the progress line counts; number: this one's, from 1,
    // or 0 for a step it does not count. progress is the pass's, whose bytes
    // count on from the steps before.
    virtual void StepBegan(const RoadStep&, int /*number*/, int /*count*/, const PassProgress&) {}
    // While a step runs, every tick, and once more as it ends.
    virtual void StepProgress(const RoadStep&, const PassProgress&) {}
    virtual void StepEnded(const RoadStep&, bool /*succeeded*/) {}
    virtual void PhaseBegan(PassPhase) {}
    // Runs work (a step's file work, the sync, the commit, the undoing) on a
    // thread of its own and returns once it has ended, calling tick every
    // RoadRunner::kTick meanwhile. By default the runner's thread only
    // waits in between; a window runs its events instead, so that it is
    // drawn and its stop question can be asked during the work.
    virtual void RunApart(const std::function<void()>& work, const std::function<void()>& tick);
    // The value a step's progress starts from: 0, for a bar that counts up;
    // a window whose bar counts a removal down starts it full.
    virtual int StartValue(const RoadStep&) const { return 0; }
};

class RoadRunner {
public:
    static constexpr std::chrono::milliseconds kTick{20};

    explicit RoadRunner(RoadHost& host);
    // The steps write progress, which the host keeps (the window's bar and
    // its readers follow one for the window's life).
    RoadRunner(RoadHost& host, PassProgress& progress);
    ~RoadRunner();
    RoadRunner(const RoadRunner&) = delete;
    RoadRunner& operator=(const RoadRunner&) = delete;

    // How a run begins. Refusing: a plan's refusal ends it before anything
    // is written. Checked: the front end made the plan's checks itself, on
    // its pages and in its own words (the window); the steps run whatever
    // the plan would refuse now, and fail as they find.
    // begun: a pass the front end began for the plan's commit file (the
    // window's Office chooser copied the add-in into it), which the run
    // goes on with; a refused run rolls it back.
    enum class Start { Refusing, Checked };
    RoadOutcome Run(const RoadPlan& plan, Start start = Start::Refusing);
    RoadOutcome Run(const RoadPlan& plan, Start start, std::unique_ptr<PassJournal> begun);
    // Rolls back a pass begun for a road that was then left (the window's
    // add-in copy, before the person took the Keynote road), telling the
    // host the phases of the undoing; the outcome says what it did.
    RoadOutcome Abandon(std::unique_ptr<PassJournal> begun);

    // The shared install state the Installer operations read, from the plan.
    static void WriteGlobals(const RoadPlan& plan);

private:
    // What a content step of any road runs, on installer and the runner's
    // progress (the steps that need the system volume fail without it, the
    // web updater is left out); empty for a step run otherwise or not at all.
    std::function<bool()> ContentWork(RoadStepKind kind, Installer& installer, bool volume);
    void RunKeynoteInstall(const RoadPlan& plan, RoadOutcome& outcome);
    void RunKeynoteUninstall(const RoadPlan& plan, RoadOutcome& outcome);
    void RunPowerPoint(const RoadPlan& plan, RoadOutcome& outcome);
    // One step: told to the host, its work apart; false when it failed.
    bool Step(const RoadStep& step, const std::function<bool()>& work);
    // The work on a thread of its own, the host ticked meanwhile.
    bool Apart(const std::function<bool()>& work);
    // Commit or rollback of the pass; true when it committed.
    // lastOne: the Installer that ran last, whose failure explains the pass's.
    bool EndPass(bool ok, const std::function<bool()>& writeCommit, const std::function<const Installer*()>& lastOne,
                 RoadOutcome& outcome);
    // The pass's journal: the one begun for commitFile, or a new one.
    bool OpenJournal(const FolderItem& commitFile, RoadOutcome& outcome);
    // PowerPoint's default folders, for the places not chosen: made inside
    // the pass, so that it knows what it added.
    static void MakeDefaultFolders(const RoadPlan& plan);

    RoadHost& m_host;
    const RoadStep* m_step = nullptr;
    int m_counted = 0;
    int m_countedSteps = 0;
    PassProgress m_ownProgress;
    PassProgress& m_progress;
    StepVerdicts m_verdicts;
    std::unique_ptr<PassJournal> m_journal;
};
