/*
 * Runs a road's plan as one pass. Run writes the shared install state, keeps the CD's manifest
 * read for the whole pass, and hands off to the Keynote install, the Keynote uninstall or the
 * PowerPoint run. Each step goes through Step, which tells the host and then runs the work through
 * Apart on the host's RunApart thread, ticking progress meanwhile. The two install runs open a
 * journal first and finish in EndPass, which writes the commit file, syncs and commits, or else
 * rolls back and records what was left. The uninstall keeps no journal and writes its own log of
 * what it removed; m_step, m_counted and m_verdicts are per-run state that Step and the run
 * methods share.
 */
#include "RoadRunner.h"
#include "ContentManifest.h"
#include "EngineFolders.h"
#include "Global.h"
#include "Installer.h"
#include "Interruption.h"
#include "PassJournal.h"
#include "ReportedCopy.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

using EngineFolders::IsPresent;

// With no progress kept by the host, the steps write into the runner's own m_ownProgress, which
// the host sees only through the PassProgress its callbacks receive.
RoadRunner::RoadRunner(RoadHost& host) : m_host(host), m_progress(m_ownProgress) {}

RoadRunner::RoadRunner(RoadHost& host, PassProgress& progress) : m_host(host), m_progress(progress) {}

RoadRunner::~RoadRunner() = default;

void RoadRunner::WriteGlobals(const RoadPlan& plan)
{
    plan.Machine().Record();
    if (plan.Choices().program == RoadProgram::Keynote) {
        // None without backgrounds: the install log then names no folder.
        const bool backgrounds = plan.Choices().parts.Has(KeynotePart::Backgrounds);
        Global::bgInstallFolder = backgrounds ? plan.BackgroundsFolder() : FolderItem();
    } else {
        Global::ppaFolder = plan.AddInFolder();
        // Chosen folders stand; the default ones are made inside the pass.
        Global::LmBackgroundPath = plan.Choices().backgroundsFolder;
        Global::LMTemplatePath = plan.Choices().templatesFolder;
    }
}

RoadOutcome RoadRunner::Run(const RoadPlan& plan, Start start)
{
    return Run(plan, start, nullptr);
}

RoadOutcome RoadRunner::Run(const RoadPlan& plan, Start start, std::unique_ptr<PassJournal> begun)
{
    m_journal = std::move(begun);
    // Only Start::Refusing stops on a refusal; a Checked run goes on with the plan's steps
    // whatever it refused. On a refusal, a begun journal is dropped here before any step runs, so
    // its pass is never committed.
    if (const auto& refusal = plan.Refusal(); refusal && start == Start::Refusing) {
        m_journal.reset();
        return RoadOutcome::FromRefusal(*refusal);
    }
    WriteGlobals(plan);
    // The per-run counters are reset here, so one runner can run several plans: m_counted numbers
    // counted steps from 1, and m_verdicts gathers the step failures.
    m_countedSteps = plan.CountedSteps();
    m_counted = 0;
    m_verdicts = {};
    // The CD's folders are read once, from the plan's look to the end of
    // its pass, so what the plan measured is what the pass copies.
    const bool reading = !ContentManifest::InPass();
    // Only the outermost run opens and closes the manifest pass. If a caller already began one,
    // this run reads within it and leaves it open.
    if (reading)
        ContentManifest::BeginPass();
    RoadOutcome outcome;
    if (plan.Choices().program == RoadProgram::PowerPoint)
        RunPowerPoint(plan, outcome);
    else if (plan.Choices().verb == RoadVerb::Uninstall)
        RunKeynoteUninstall(plan, outcome);
    else
        RunKeynoteInstall(plan, outcome);
    if (reading)
        ContentManifest::EndPass();
    // The outcome becomes Stopped only when a stop was requested and the failure carries the
    // Stopped code, so a genuine file failure during a stop stays Failed.
    if (outcome.result == RoadResult::Failed && Interruption::Requested()
        && outcome.failure.code == FileError::CodeOf(FileProblem::Stopped))
        outcome.result = RoadResult::Stopped;
    return outcome;
}

void RoadHost::RunApart(const std::function<void()>& work, const std::function<void()>& tick)
{
    // done is read and written only under lock. The wait's predicate checks it, so a spurious
    // wakeup does not end the wait early.
    bool done = false;
    std::exception_ptr raised;
    std::mutex lock;
    std::condition_variable ended;
    // An exception from work is caught on the worker thread and rethrown on the caller's thread
    // after the join.
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            raised = std::current_exception();
        }
        std::lock_guard guard(lock);
        done = true;
        ended.notify_all();
    });
    {
        std::unique_lock wait(lock);
        // The caller wakes every kTick and calls tick with the lock released, so tick never holds
        // the lock the worker needs to report that it is done.
        while (!ended.wait_for(wait, RoadRunner::kTick, [&] { return done; })) {
            wait.unlock();
            tick();
            wait.lock();
        }
    }
    // The join comes after done is seen, so the worker has finished and the references it captured
    // are no longer used.
    thread.join();
    if (raised)
        std::rethrow_exception(raised);
}

RoadOutcome RoadRunner::Abandon(std::unique_ptr<PassJournal> begun)
{
    RoadOutcome outcome;
    outcome.result = RoadResult::Failed;
    m_journal = std::move(begun);
    m_verdicts = {};
    // Without a journal there is nothing to undo, and the outcome is simply Failed. With one,
    // EndPass(false) skips the commit and goes straight to the rollback, telling the host Stopping
    // and then how the rollback ended. The empty writeCommit is never called, and lastOne names no
    // installer.
    if (m_journal)
        EndPass(false, {}, []() -> const Installer* { return nullptr; }, outcome);
    return outcome;
}

bool RoadRunner::Apart(const std::function<bool()>& work)
{
    bool result = false;
    // The tick reads m_step, so progress is reported only while a step runs, not during the sync,
    // the commit or the rollback.
    m_host.RunApart([&] { result = work(); }, [this] {
        if (m_step)
            m_host.StepProgress(*m_step, m_progress);
    });
    return result;
}

bool RoadRunner::Step(const RoadStep& step, const std::function<bool()>& work)
{
    m_step = &step;
    // Each step restarts the progress line from the host's StartValue (0, or full for a bar that
    // counts a removal down), with its maximum set to 0.
    m_progress.SetValue(m_host.StartValue(step));
    m_progress.SetMaximum(0);
    // A counted step gets the next number, e.g. the third counted step is told 3 of
    // m_countedSteps; an uncounted step is told 0 and does not advance the count.
    m_host.StepBegan(step, step.counted ? ++m_counted : 0, m_countedSteps, m_progress);
    // A stop already requested skips the work, and the step counts as failed.
    const bool succeeded = !Interruption::Requested() && Apart(work);
    // This is the last progress report after the work ends, as the host's contract promises.
    // m_step is then cleared, so later ticks report nothing.
    m_host.StepProgress(step, m_progress);
    m_host.StepEnded(step, succeeded);
    m_step = nullptr;
    return succeeded;
}

bool RoadRunner::OpenJournal(const FolderItem& commitFile, RoadOutcome& outcome)
{
    // A begun journal is kept only while it is still open and was begun for this same commit file.
    // Otherwise it is dropped and a new one is begun.
    if (m_journal && m_journal->IsOpen() && m_journal->CommitFile() == commitFile)
        return true;
    m_journal.reset();   // begun for another file: rolled back
    FileError failure;
    // A nil commit file fails with VolumeUnknown and no journal is begun.
    if (commitFile.IsNil())
        failure = FileError::Own(FileAction::Record, FileProblem::VolumeUnknown);
    else
        m_journal = PassJournal::Begin(commitFile, failure);
    if (m_journal)
        return true;
    outcome.result = RoadResult::Failed;
    outcome.failure = failure;
    return false;
}

bool RoadRunner::EndPass(bool ok, const std::function<bool()>& writeCommit, const std::function<const Installer*()>& lastOne,
                         RoadOutcome& outcome)
{
    // A stop that arrives after the last step still turns the pass into a rollback.
    if (ok && Interruption::Requested())
        ok = false;
    if (ok) {
        m_host.PhaseBegan(PassPhase::Finishing);
        // The last files first, so that the one sync puts them on disk with
        // the rest of the pass.
        if (!Apart(writeCommit)) {
            ok = false;
            const Installer* last = lastOne();
            // When writing the commit file fails, the last Installer's own failure names the
            // cause. Without one, the journal fails with NotWritten for the commit file.
            if (last && last->LastFailure().Failed())
                m_journal->Fail(last->LastFailure());
            else
                m_journal->Fail(FileError::Own(FileAction::Write, FileProblem::NotWritten,
                                               m_journal->CommitFile().NativePath(), PathForm::Colon));
        }
    }
    if (ok) {
        FileResult synced;
        Apart([&] { synced = m_journal->SyncData(); return synced.ok; });
        // A stop during the sync turns even a successful sync into a failure, so the pass is
        // rolled back.
        if (synced && Interruption::Requested())
            synced = FileResult::failure(Interruption::Stop());
        ok = synced.ok;
        if (!synced)
            m_journal->Fail(synced.error);
    }
    if (ok) {
        FileResult committed;
        Apart([&] { committed = m_journal->Commit(); return committed.ok; });
        // Only a successful commit returns true. Every earlier false, including a failed commit,
        // falls through to the rollback below.
        if (committed) {
            m_journal.reset();
            return true;
        }
    }
    // The reason is taken before the rollback, from the journal, the first step failure and the
    // last installer.
    outcome.failure = PassReason(*m_journal, m_verdicts.FirstFailure(), lastOne());
    m_host.PhaseBegan(PassPhase::Stopping);
    QStringList left;
    // Rollback returns the paths it could not restore; an empty list means the rollback was
    // complete. Those paths are added to outcome.left.
    Apart([&] { left = m_journal->Rollback(); return left.isEmpty(); });
    m_host.PhaseBegan(left.isEmpty() ? PassPhase::RolledBack : PassPhase::RollbackIncomplete);
    m_journal.reset();
    outcome.left += left;
    outcome.undone = true;
    return false;
}

std::function<bool()> RoadRunner::ContentWork(RoadStepKind kind, Installer& installer, bool volume)
{
    // The closures hold raw pointers, so each must run while the installer lives; the run methods
    // call it within Step, inside the installer's scope.
    Installer* const in = &installer;   // the work outlives this call, not the installer
    PassProgress* const bar = &m_progress;
    switch (kind) {
    case RoadStepKind::Themes: return [in, bar] { return in->InstallThemes(*bar); };
    case RoadStepKind::Backgrounds: return [in, bar] { return in->InstallBackgrounds(*bar); };
    // Steps that need the system volume capture volume and fail at run time without it, so they
    // still appear as failed steps. Themes, backgrounds and the PowerPoint backgrounds and
    // templates run without this check.
    case RoadStepKind::KeynoteTemplates: return [in, bar, volume] { return volume && in->InstallKeynoteTemplates(*bar); };
    case RoadStepKind::Fonts:
    case RoadStepKind::PowerPointFonts: return [in, bar, volume] { return volume && in->InstallLMFonts(*bar); };
    case RoadStepKind::RemoveThemes: return [in, bar] { return in->UninstallThemes(*bar); };
    case RoadStepKind::RemoveBackgrounds: return [in, bar] { return in->UninstallBackgrounds(*bar); };
    case RoadStepKind::RemoveKeynoteTemplates:
        return [in, bar, volume] { return volume && in->uninstallKeynoteTemplates(*bar); };
    case RoadStepKind::PowerPointBackgrounds: return [in, bar] { return in->InstallLMBackground(*bar); };
    case RoadStepKind::PowerPointTemplates: return [in, bar] { return in->InstallLMTemplates(*bar); };
    case RoadStepKind::WebUpdater:
        // Without a volume the web updater gets no work and is skipped silently. AddIn and any
        // other unlisted kind also fall to an empty function.
        if (!volume)
            return {};
        return [in] { return in->InstallLMWebUpdater(); };
    default: return {};
    }
}

void RoadRunner::RunKeynoteInstall(const RoadPlan& plan, RoadOutcome& outcome)
{
    if (!OpenJournal(plan.CommitFile(), outcome))
        return;
    // One Installer for the pass: the receipts CreateLog writes are what its
    // copies wrote.
    Installer installer;
    const bool volume = IsPresent(Global::osVolume);
    for (const RoadStep& step : plan.Steps()) {
        const std::function<bool()> work = ContentWork(step.kind, installer, volume);
        if (!work)
            continue;
        if (!m_verdicts.Report(Step(step, work), installer.LastFailure()))
            break;   // the pass is rolled back: no later step runs
    }
    const KeynoteParts& parts = plan.Choices().parts;
    // A step failure skips CreateLog and rolls back everything. Otherwise CreateLog is the
    // commit-file write, recording the chosen themes and backgrounds.
    const bool committed = EndPass(!m_verdicts.Failed(), [&] {
        return installer.CreateLog(parts.Has(KeynotePart::Themes), parts.Has(KeynotePart::Backgrounds));
    }, [&installer] { return &installer; }, outcome);
    outcome.result = committed ? RoadResult::Succeeded : RoadResult::Failed;
}

// No journal: an uninstall deletes only what its receipts name, each step as
// far as it can, and the log keeps what is left, so a second run finishes
// the work.
void RoadRunner::RunKeynoteUninstall(const RoadPlan& plan, RoadOutcome& outcome)
{
    Installer installer;
    const bool volume = IsPresent(Global::osVolume);
    // Unlike the install, every step runs even after an earlier one has failed.
    for (const RoadStep& step : plan.Steps()) {
        const std::function<bool()> work = ContentWork(step.kind, installer, volume);
        if (!work)
            continue;
        const bool removed = m_verdicts.Report(Step(step, work), installer.LastFailure());
        if (step.kind == RoadStepKind::RemoveThemes)
            outcome.themesRemoved = removed;
        if (step.kind == RoadStepKind::RemoveBackgrounds)
            outcome.backgroundsRemoved = removed;
    }
    const KeynoteParts& parts = plan.Choices().parts;
    const bool failed = m_verdicts.Failed();
    const bool themesGone = parts.Has(KeynotePart::Themes) && outcome.themesRemoved;
    const bool bgGone = parts.Has(KeynotePart::Backgrounds) && outcome.backgroundsRemoved;
    // When all steps succeed, the log records every chosen part as removed. After a failure, it
    // records only the parts actually removed, e.g. themes removed and backgrounds failed gives
    // CreateUninstallLog(true, false). If a step failed and no chosen part was removed, no new log
    // is written.
    if (!failed || themesGone || bgGone)
        installer.CreateUninstallLog(failed ? themesGone : parts.Has(KeynotePart::Themes),
                                     failed ? bgGone : parts.Has(KeynotePart::Backgrounds));
    outcome.kept = installer.uninstallNotes;
    outcome.failure = m_verdicts.FirstFailure();
    // A failure with no file error still gets a StepFailed reason, so a failed outcome carries a
    // cause.
    if (failed && !outcome.failure.Failed())
        outcome.failure = FileError::Own(FileAction::None, FileProblem::StepFailed);
    outcome.result = failed ? RoadResult::Failed : RoadResult::Succeeded;
}

void RoadRunner::MakeDefaultFolders(const RoadPlan& plan)
{
    // Only places left unchosen get an Applications/Lumora folder on the system volume. The result
    // may be nil, and RunPowerPoint checks for that before committing.
    if (plan.Choices().backgroundsFolder.IsNil())
        Global::LmBackgroundPath =
            EngineFolders::CreateFolderChain(Global::osVolume, {"Applications", "Lumora", "Backgrounds"});
    if (plan.Choices().templatesFolder.IsNil())
        Global::LMTemplatePath = EngineFolders::CreateFolderChain(Global::osVolume, {"Applications", "Lumora", "Templates"});
}

// The add-in first (the Office location chooser's copy, unless the window's
// chooser made it), then the default folders, then the content; pref.txt
// commits the pass.
void RoadRunner::RunPowerPoint(const RoadPlan& plan, RoadOutcome& outcome)
{
    // The PowerPoint pass is committed by pref.txt. A journal the window began for that file, with
    // the add-in already copied, is carried on.
    if (!OpenJournal(Installer::PrefFile(), outcome))
        return;
    const bool volume = IsPresent(Global::osVolume);
    std::unique_ptr<Installer> installer;
    // Each content step gets a fresh Installer that replaces the previous one. installer keeps the
    // latest, so lastOne can report its failure.
    const auto fresh = [&installer]() -> Installer& {
        installer = std::make_unique<Installer>();
        return *installer;
    };
    bool copied = true;
    bool placed = false;
    for (const RoadStep& step : plan.Steps()) {
        // The run stops at the first failed step; later steps do not run, and EndPass rolls the
        // pass back.
        if (!copied)
            break;
        if (step.kind == RoadStepKind::AddIn) {
            FileError failure;
            // The add-in is copied by ReportedCopy rather than an Installer, so its failure is
            // captured here for the verdict.
            copied = m_verdicts.Report(Step(step, [&] {
                const FileResult copied = ReportedCopy::EachInto(step.source, step.destination);
                if (!copied)
                    failure = copied.error;
                return copied.ok;
            }), failure);
            continue;
        }
        // The default folders are made once, just before the first content step, so they come
        // after any add-in copy and inside the pass.
        if (!placed)
            MakeDefaultFolders(plan);
        placed = true;
        Installer& one = fresh();
        const std::function<bool()> work = ContentWork(step.kind, one, volume);
        if (!work)
            continue;
        copied = m_verdicts.Report(Step(step, work), one.LastFailure());
    }
    // A nil destination, such as a failed folder creation, rolls the pass back instead of writing
    // pref.txt.
    const bool destinations = !Global::LmBackgroundPath.IsNil() && !Global::LMTemplatePath.IsNil();
    const bool committed = EndPass(copied && destinations, [&] {
        // pref.txt is written by a fresh Installer, which lastOne then names if the write fails.
        Installer& last = fresh();
        return m_verdicts.Report(last.InstallPreftxt(), last.LastFailure());
    }, [&installer] { return installer.get(); }, outcome);
    outcome.result = committed ? RoadResult::Succeeded : RoadResult::Failed;
}
