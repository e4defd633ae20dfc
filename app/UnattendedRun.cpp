/*
 * Runs the installer without the wizard. Run hands verify and dry-run requests to Verify and
 * DryRun. Otherwise it takes the volume, makes a plan from the machine and the command line's
 * choices, and either reports a refusal or runs the plan through RoadRunner. During that run, the
 * terminal report and, when JSON is asked for, the JSON lines hear every event through Hosts.
 * DryRun makes the same plan and lists what it would do, and Verify checks the receipts. Each of
 * the three returns the process's exit status.
 */
#include "UnattendedRun.h"
#include "ContentManifest.h"
#include "Interruption.h"
#include "JsonLines.h"
#include "PassPhase.h"
#include "PlanListing.h"
#include "ReceiptCheck.h"
#include "RoadRunner.h"
#include "RunRecord.h"
#include "TerminalReport.h"
#include "TerminalText.h"
#include "VolumeCheck.h"
#include "Warnings.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

// Every host of a run hears each event, in the order they were added.
class Hosts : public RoadHost {
public:
    void Add(RoadHost* host)
    {
        // A null host is skipped, so an optional host can be passed as it is.
        if (host)
            m_hosts.push_back(host);
    }
    void StepBegan(const RoadStep& step, int number, int count, const PassProgress& progress) override
    {
        for (RoadHost* host : m_hosts)
            host->StepBegan(step, number, count, progress);
    }
    void StepProgress(const RoadStep& step, const PassProgress& progress) override
    {
        for (RoadHost* host : m_hosts)
            host->StepProgress(step, progress);
    }
    void StepEnded(const RoadStep& step, bool succeeded) override
    {
        for (RoadHost* host : m_hosts)
            host->StepEnded(step, succeeded);
    }
    void PhaseBegan(PassPhase phase) override
    {
        for (RoadHost* host : m_hosts)
            host->PhaseBegan(phase);
    }

private:
    std::vector<RoadHost*> m_hosts;
};

// An empty path gives a nil folder.
FolderItem Folder(const std::filesystem::path& path)
{
    return path.empty() ? FolderItem() : FolderItem(path);
}

} // namespace

UnattendedRun::UnattendedRun(const CommandLine& command) : m_command(command) {}

void UnattendedRun::PrepareProcess()
{
    // Critical and fatal messages keep the framework's full format; the installer's own warnings
    // become one "lumora-installer:" line; every other message is dropped.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const bool ours = type == QtWarningMsg && context.category
            && std::strcmp(context.category, lumoraWarnings().categoryName()) == 0;
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fputs((qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toUtf8().constData(), stderr);
        else if (ours)
            TerminalText::Error(message);
    });
}

RoadChoices UnattendedRun::Choices(const RoadMachine& machine) const
{
    const bool powerPoint = m_command.program == CommandLine::Program::PowerPoint;
    const bool uninstall = m_command.program == CommandLine::Program::Uninstall;
    RoadChoices choices = RoadChoices::Defaults(powerPoint ? RoadProgram::PowerPoint : RoadProgram::Keynote,
                                                uninstall ? RoadVerb::Uninstall : RoadVerb::Install, machine);
    // The parts replace the defaults only when the command line names them, and partsNamed records
    // that they were named.
    if (m_command.partsGiven) {
        choices.parts = m_command.parts;
        choices.partsNamed = true;
    }
    // All three folders are set from the command line, so a folder option left out replaces
    // whatever the defaults held with a nil folder.
    choices.office = Folder(m_command.officeFolder);
    choices.backgroundsFolder = Folder(m_command.backgroundsFolder);
    choices.templatesFolder = Folder(m_command.templatesFolder);
    return choices;
}

int UnattendedRun::Run()
{
    // Verifying and dry runs take no volume and install no signal handler; a dry run writes
    // nothing.
    if (m_command.program == CommandLine::Program::Verify)
        return Verify();
    if (m_command.dryRun)
        return DryRun();

    // The human lines go to stderr when stdout carries the JSON lines.
    std::FILE* out = m_command.json ? stderr : stdout;
    std::optional<JsonLines> json;
    if (m_command.json)
        json.emplace(stdout);

    // A signal stops a running pass at its next check point; between
    // passes the run looks for it itself.
    Interruption::CatchSignals([](int) {});

    // Without waiting, a busy volume is reported at once; while waiting, the callback prints one
    // notice that another run holds it.
    const VolumeCheck::Start start = m_command.noWait ? VolumeCheck::TakeVolume() : VolumeCheck::WaitForVolume([] {
        TerminalText::Error(VolumeCheck::kBusy + QStringLiteral(" Waiting for it to end…"));
    });
    if (start.busy) {
        // A signal that ends the wait fails the run; a volume still busy gives the distinct busy
        // status.
        if (Interruption::Requested()) {
            TerminalText::Error(Interruption::Reason() + QStringLiteral(" Nothing was changed."));
            return CommandLine::kFailed;
        }
        TerminalText::Error(VolumeCheck::kBusy + QStringLiteral(" Nothing was done."));
        return CommandLine::kBusy;
    }
    // A run that finds the volume left by an interrupted pass announces recovery before CleanUp,
    // on the terminal and as a JSON phase.
    if (start.held && VolumeCheck::Interrupted()) {
        TerminalText::Line(out, PassPhaseText::kRecovering);
        if (json)
            json->Phase(PassPhase::Recovering);
    }
    if (const QString note = VolumeCheck::CleanUp(start); !note.isEmpty())
        TerminalText::Error(note);

    RunRecord record(m_command.logFile);
    TerminalReport report(out);
    // The CD is read from the plan's look at it to the end of the pass.
    ContentManifest::BeginPass();
    const RoadMachine machine = RoadMachine::Find();
    const RoadPlan plan = RoadPlan::Make(machine, Choices(machine));
    // A refused uninstall records no program.
    if (m_command.program != CommandLine::Program::Uninstall || !plan.Refused())
        record.SetProgram(plan.Choices().program);
    if (json)
        json->Run(plan, false);
    report.Choices(plan);

    // This status stays only when a signal arrived before the pass began.
    int status = CommandLine::kFailed;
    if (Interruption::Requested()) {
        TerminalText::Error(Interruption::Reason() + QStringLiteral(" Nothing was changed."));
    } else if (plan.Refused()) {
        const RoadOutcome outcome = RoadOutcome::FromRefusal(*plan.Refusal());
        status = outcome.ExitStatus();
        report.End(plan, outcome);
        if (json) {
            json->Refused(*plan.Refusal());
            json->Outcome(plan, outcome, status);
        }
        // A refusal whose outcome is not Refused is recorded as a successful outcome under the
        // plan's heading.
        if (outcome.result == RoadResult::Refused)
            record.SetRefused(plan.Refusal()->text);
        else
            record.SetOutcome(true, outcome.Heading(plan), {});
    } else {
        Hosts hosts;
        // The terminal report is added first, so each event reaches it before the JSON lines.
        hosts.Add(&report);
        if (json)
            hosts.Add(&*json);
        report.Begin(plan);
        const RoadOutcome outcome = RoadRunner(hosts).Run(plan);
        status = outcome.ExitStatus();
        report.End(plan, outcome);
        if (json)
            json->Outcome(plan, outcome, status);
        record.SetOutcome(outcome.Success(), outcome.Heading(plan), outcome.failure);
    }
    ContentManifest::EndPass();
    // The record closes with the same status the process returns.
    record.Close(status);
    return status;
}

int UnattendedRun::DryRun()
{
    // No volume is taken, no signal handler is installed and no run record is written; the plan is
    // made exactly as in Run.
    ContentManifest::BeginPass();
    const RoadMachine machine = RoadMachine::Find();
    const RoadPlan plan = RoadPlan::Make(machine, Choices(machine));
    std::FILE* out = m_command.json ? stderr : stdout;
    std::optional<JsonLines> json;
    if (m_command.json)
        json.emplace(stdout);
    if (json)
        json->Run(plan, true);
    TerminalReport report(out);
    report.Choices(plan);
    // Success unless the plan is refused, since nothing is attempted.
    int status = CommandLine::kSuccess;
    if (plan.Refused()) {
        const RoadOutcome outcome = RoadOutcome::FromRefusal(*plan.Refusal());
        status = outcome.ExitStatus();
        report.End(plan, outcome);
        if (json)
            json->Refused(*plan.Refusal());
    } else {
        report.Print(QStringLiteral("Would do (nothing is written now):"));
        PlanListing::Walk(plan, [&](PlanListing::Verdict verdict, const QString& path, const QString& why) {
            // The verdict's word is left-aligned in 11 columns, and a reason, when there is one,
            // follows the path in parentheses.
            report.Print(QStringLiteral("  %1 %2%3").arg(PlanListing::Word(verdict), -11).arg(path,
                         why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
            if (json)
                json->Event(QStringLiteral("plan"), {{"action", PlanListing::Word(verdict).replace(' ', '_')},
                                                     {"path", path}, {"why", why}});
        });
        // One line for each volume the plan writes on, with its bytes needed and free.
        for (const VolumeNeed& need : plan.Space().VolumeNeeds())
            report.Print(QStringLiteral("  %1 to write on %2, %3 free")
                             .arg(MegabytesText(need.bytes), need.space.mountName, MegabytesText(need.space.freeBytes)));
    }
    ContentManifest::EndPass();
    return status;
}

int UnattendedRun::Verify()
{
    std::FILE* out = m_command.json ? stderr : stdout;
    std::optional<JsonLines> json;
    if (m_command.json)
        json.emplace(stdout);
    // No plan or CD pass is involved; only the receipts found on the machine are checked, for the
    // contents the command line asks for.
    const ReceiptCheck check = ReceiptCheck::Run(RoadMachine::Find(), m_command.contents);
    for (const ReceiptFinding& finding : check.findings) {
        // Any state other than the three named ones prints as "pending".
        const char* state = finding.state == ReceiptFinding::State::Missing   ? "missing"
                          : finding.state == ReceiptFinding::State::Changed   ? "changed"
                          : finding.state == ReceiptFinding::State::Refused   ? "refused"
                                                                              : "pending";
        TerminalText::Line(out, QStringLiteral("%1: %2 (%3)").arg(QLatin1String(state), finding.path, finding.why));
        if (json)
            json->Event(QStringLiteral("verify"), {{"state", QLatin1String(state)}, {"path", finding.path}, {"why", finding.why}});
    }
    const int status = check.Intact() ? CommandLine::kSuccess : CommandLine::kFailed;
    // The counts are printed as they are: 12 files in 2 receipts with one finding gives "12 files
    // checked in 2 receipts: 1 problems".
    const QString summary = check.receipts == 0 && check.Intact()
        ? QStringLiteral("Nothing to verify: no receipts of a Lumora installation")
        : QStringLiteral("%1 files checked in %2 receipts: %3")
              .arg(check.checked)
              .arg(check.receipts)
              .arg(check.Intact() ? QStringLiteral("intact") : QStringLiteral("%1 problems").arg(check.findings.size()));
    TerminalText::Line(out, summary);
    if (json)
        json->Event(QStringLiteral("outcome"), {{"result", check.Intact() ? "intact" : "changed"},
                                                {"checked", check.checked},
                                                {"problems", int(check.findings.size())},
                                                {"exit_status", status}});
    return status;
}
