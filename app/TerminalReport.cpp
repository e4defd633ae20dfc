/*
 * Prints a terminal run's progress and result. Choices shows the Keynote checkboxes, and Begin
 * stores the plan and starts the clock that Summary reads. Each step gets one line, which
 * StepBegan sets up, StepProgress redraws at a limited rate and StepEnded finishes; the file and
 * delete events only bump the counters the summary reports. On a terminal the line is rewritten in
 * place and m_lineOpen records that it still lacks its newline. Print and CloseLine end such a
 * line before any other text, so messages never land on a half-drawn progress line.
 */
#include "TerminalReport.h"
#include "DiskSpace.h"
#include "Interruption.h"
#include "TerminalText.h"

#include <algorithm>
#include <span>

namespace {

// How often a step's line may change: redrawing in place is cheap, while
// plain lines pile up in a log.
constexpr std::chrono::milliseconds kRedrawInterval{100};
// Without a terminal each redraw is a new line, so changes are spaced five times further apart
// than in-place redraws.
constexpr std::chrono::milliseconds kLineInterval{500};

const QString kDot = QStringLiteral(" · ");
// End prints this only when a failed run was undone and nothing was left behind.
const QString kNothingChanged = QStringLiteral("Nothing was changed: what this installation had copied was removed "
                                               "and the files it replaced were put back.");

bool Removal(RoadStepKind kind)
{
    // Relies on the enum placing every removal kind from RemoveThemes onward.
    return kind >= RoadStepKind::RemoveThemes;
}

// The files a step has gone through. The removals move the bar down by one
// a file: the themes' and backgrounds' from the receipt's count, the Keynote
// templates' from where the step began (0). The copies count up.
int Done(RoadStepKind kind, const PassProgress& progress)
{
    const int maximum = std::max(0, progress.Maximum());
    switch (kind) {
    case RoadStepKind::RemoveThemes:
    // For themes and backgrounds the value counts down from the receipt's total. With maximum 40
    // and value 30, ten are done, and a value below 0 counts as all 40 done.
    case RoadStepKind::RemoveBackgrounds: return maximum - std::clamp(progress.Value(), 0, maximum);
    // For templates the value goes negative from 0, so a value of -7 means seven done, capped at
    // the maximum.
    case RoadStepKind::RemoveKeynoteTemplates: return std::clamp(-progress.Value(), 0, maximum);
    // Copies count up: value 12 of 40 gives 12, and value 50 is capped at 40.
    default: return std::clamp(progress.Value(), 0, maximum);
    }
}

QString PathText(const FolderItem& folder)
{
    // A nil folder prints as an empty string.
    return folder.IsNil() ? QString() : QString::fromStdString(folder.NativePath().string());
}

} // namespace

// A width of 0 from TerminalText::Columns makes Write print each update as a separate line instead
// of redrawing in place.
TerminalReport::TerminalReport(std::FILE* out) : m_out(out), m_columns(TerminalText::Columns(out)) {}

QString TerminalReport::StepLabel(RoadStepKind kind)
{
    switch (kind) {
    case RoadStepKind::Themes: return QStringLiteral("Installing Lumora Themes");
    case RoadStepKind::Backgrounds: return QStringLiteral("Installing Brenwick Backgrounds...");
    case RoadStepKind::KeynoteTemplates: return QStringLiteral("Installing Keynote Templates");
    case RoadStepKind::Fonts: return QStringLiteral("Installing Lumora Fonts");
    case RoadStepKind::AddIn: return QStringLiteral("Installing the Lumora Toolbar");
    case RoadStepKind::PowerPointBackgrounds: return QStringLiteral("Installing Lumora Backgrounds");
    case RoadStepKind::PowerPointTemplates: return QStringLiteral("Installing Lumora Templates");
    case RoadStepKind::PowerPointFonts: return QStringLiteral("Installing Lumora Fonts");
    case RoadStepKind::WebUpdater: return QStringLiteral("Installing the web updater");
    case RoadStepKind::RemoveThemes: return QStringLiteral("Uninstalling Lumora Themes...");
    case RoadStepKind::RemoveBackgrounds: return QStringLiteral("Uninstalling Lumora Backgrounds...");
    case RoadStepKind::RemoveKeynoteTemplates: return QStringLiteral("Uninstalling KeynoteTemplates");
    }
    // Reached only for a value outside the listed kinds, which gives an empty label.
    return {};
}

void TerminalReport::Choices(const RoadPlan& plan)
{
    const RoadChoices& choices = plan.Choices();
    // PowerPoint runs have no checkboxes, so nothing is printed for them.
    if (choices.program == RoadProgram::PowerPoint)
        return;
    const bool uninstall = choices.verb == RoadVerb::Uninstall;
    struct Box {
        KeynotePart part;
        const char* caption;
        bool offered;
    };
    const RoadMachine& machine = plan.Machine();
    // Templates and fonts are always offered. Themes and backgrounds are offered only when the CD
    // holds them.
    const Box install[] = {{KeynotePart::Themes, "Install Themes", machine.Has(CdPart::Themes)},
                           {KeynotePart::Backgrounds, "Install Backgrounds", machine.Has(CdPart::KeynoteBackgrounds)},
                           {KeynotePart::KeynoteTemplates, "Install Templates", true},
                           {KeynotePart::Fonts, "Install Fonts", true}};
    // Themes and backgrounds can be removed only when the machine records an earlier install of
    // them.
    const Box removal[] = {{KeynotePart::Themes, "Uninstall Themes", machine.earlier.themes},
                           {KeynotePart::Backgrounds, "Uninstall Background Images", machine.earlier.backgrounds},
                           {KeynotePart::KeynoteTemplates, "Uninstall Keynote Templates", true}};
    // Prints one line per box, e.g. "  [x] Install Themes", or "  [ ] Install Backgrounds (not
    // offered)" when the box is not chosen and the CD lacks that part.
    for (const Box& box : uninstall ? std::span<const Box>(removal) : std::span<const Box>(install))
        Print(QStringLiteral("  [%1] %2%3")
                  .arg(choices.parts.Has(box.part) ? QLatin1Char('x') : QLatin1Char(' '))
                  .arg(QLatin1String(box.caption), box.offered ? QString() : QStringLiteral(" (not offered)")));
}

void TerminalReport::Begin(const RoadPlan& plan)
{
    // StepBegan reads planned sizes through this pointer, so the plan must stay alive until the
    // run ends.
    m_plan = &plan;
    const bool uninstall = plan.Choices().verb == RoadVerb::Uninstall;
    Print(uninstall ? QStringLiteral("Uninstallation in Progress") : QStringLiteral("Installation in Progress"));
    m_began = std::chrono::steady_clock::now();
}

void TerminalReport::FileWritten(const std::filesystem::path&, const FileStamp&)
{
    ++m_written;
}

void TerminalReport::FileUnchanged(const std::filesystem::path&, const FileStamp&)
{
    ++m_unchanged;
}

void TerminalReport::Deleted(const std::filesystem::path&)
{
    ++m_deleted;
}

QString TerminalReport::Summary(const RoadPlan& plan, const RoadOutcome& outcome) const
{
    // Timed from Begin; 3.24 seconds prints as "3.2 s".
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_began).count();
    const QString time = QString::number(seconds, 'f', 1) + QStringLiteral(" s");
    const QString volume = QString::fromStdString(plan.Machine().targets.volume.string());
    if (plan.Choices().verb == RoadVerb::Uninstall)
        return QStringLiteral("Removed %1 files from %2 in %3%4")
            .arg(m_deleted.load())
            .arg(volume, time, outcome.kept.isEmpty() ? QString() : QStringLiteral("; some were kept (see above)"));
    return QStringLiteral("Installed for %1: %2 files copied, %3 unchanged, %4, in %5 on %6")
        .arg(ProgramName(plan.Choices().program))
        .arg(m_written.load())
        .arg(m_unchanged.load())
        .arg(MegabytesText(m_bytes), time, volume);
}

void TerminalReport::StepBegan(const RoadStep& step, int number, int count, const PassProgress& progress)
{
    // Ends any line the previous step left open before its counts are reset.
    CloseLine();
    m_step = &step;
    m_number = number;
    m_count = count;
    m_shown.clear();
    m_stepBytes = 0;
    m_stepFiles = 0;
    // Step numbers are 1-based indexes into the planned steps. A step numbered 0, or beyond the
    // list, keeps sizes of 0, so LineOf falls back to the progress maximum for the file count.
    if (m_plan && number > 0) {
        const std::vector<PlannedStep> shown = m_plan->Space().ShownSteps();
        if (number <= int(shown.size())) {
            m_stepBytes = shown[std::size_t(number - 1)].size.bytes;
            m_stepFiles = shown[std::size_t(number - 1)].size.files;
        }
    }
    m_progress = &progress;
    // The progress's byte count runs across the whole pass, so it is recorded here and subtracted
    // to show this step's share.
    m_bytesAtStart = progress.Bytes();
    // A reset time lets the first update of the step draw at once.
    m_lastWrite = {};
}

QString TerminalReport::LineOf(const PassProgress& progress) const
{
    const QString label = StepLabel(m_step->kind);
    const int done = Done(m_step->kind, progress);
    const int maximum = std::max(0, progress.Maximum());
    if (Removal(m_step->kind))
        return QStringLiteral("  %1  %2 of %3 files").arg(label).arg(done).arg(maximum);
    // The planned file count is preferred. The done count and the bytes are both capped by the
    // plan, so the line never reads past its totals.
    const std::uint64_t files = m_stepFiles ? m_stepFiles : std::uint64_t(maximum);
    const std::uint64_t bytes = progress.Bytes() - m_bytesAtStart;
    return QStringLiteral("  %1  ").arg(label) + QStringLiteral("File %1 of %2").arg(std::min<std::uint64_t>(done, files)).arg(files)
        + kDot + QStringLiteral("step %1 of %2").arg(m_number).arg(m_count) + kDot
        + AmountText(std::min(bytes, m_stepBytes), m_stepBytes);
}

void TerminalReport::StepProgress(const RoadStep& step, const PassProgress& progress)
{
    // Progress for any step other than the current one, including late updates after StepEnded, is
    // ignored.
    if (m_step != &step)
        return;
    if (m_number == 0 && !Removal(step.kind))
        return;   // no line of its own: the add-in, the web updater
    // Nothing is drawn until at least one file is done, so a step that finds no work prints no
    // line.
    if (Done(step.kind, progress) <= 0)
        return;
    const QString line = LineOf(progress);
    const auto now = std::chrono::steady_clock::now();
    // Redraws only when the text changed and the interval has passed: 100 ms on a terminal, 500 ms
    // otherwise.
    if (line != m_shown && now - m_lastWrite >= (m_columns ? kRedrawInterval : kLineInterval))
        Write(line);
}

void TerminalReport::StepEnded(const RoadStep& step, bool)
{
    const bool shown = m_number > 0 || Removal(step.kind);
    // The final count is written even inside the interval, so the line always ends on the step's
    // last figure.
    if (shown && m_progress && Done(step.kind, *m_progress) > 0) {
        const QString line = LineOf(*m_progress);
        if (line != m_shown)
            Write(line);
    }
    if (m_progress)
        m_bytes = m_progress->Bytes();
    m_step = nullptr;
    CloseLine();
}

void TerminalReport::PhaseBegan(PassPhase phase)
{
    switch (phase) {
    case PassPhase::Finishing: Print(QStringLiteral("  ") + PassPhaseText::kFinishing); break;
    case PassPhase::Stopping:
        // Tells an interruption the user asked for apart from the undoing after a failure, and
        // picks the printed text accordingly.
        m_stopping = Interruption::Requested();
        Print(QStringLiteral("  ") + (m_stopping ? PassPhaseText::kStopping : PassPhaseText::kUndoing));
        break;
    default: break;
    }
}

void TerminalReport::End(const RoadPlan& plan, const RoadOutcome& outcome)
{
    CloseLine();
    const RoadChoices& choices = plan.Choices();
    const bool uninstall = choices.verb == RoadVerb::Uninstall;
    // Success and an empty run go to the report's own output; refusals, stops and failures go
    // through TerminalText::Error.
    switch (outcome.result) {
    case RoadResult::Succeeded:
        if (choices.program == RoadProgram::PowerPoint) {
            Print(QStringLiteral("Installation completed sucessfully"));
            Print(QStringLiteral("Lumora Toolbar will be available the next time you open PowerPoint®"));
        } else if (uninstall) {
            Print(QStringLiteral("Uninstallation Successful"));
            for (const QString& kept : outcome.kept)
                Print(kept);
        } else {
            Print(QStringLiteral("Installation Successful"));
            if (choices.parts.Has(KeynotePart::Themes))
                Print(QStringLiteral("Lumora KeyNote® Themes will be present next time you open Keynote."));
            if (choices.parts.Has(KeynotePart::Backgrounds))
                Print(QStringLiteral("Lumora Backgrounds are installed to ") + PathText(plan.BackgroundsFolder()));
        }
        Print(Summary(plan, outcome));
        return;
    case RoadResult::NothingToDo:
        Print(outcome.refusal ? outcome.refusal->text : QString());
        return;
    case RoadResult::Refused:
        TerminalText::Error(outcome.refusal ? outcome.refusal->text : QString());
        return;
    case RoadResult::Stopped:
        // One line: what stopped the run, and what the undoing did.
        TerminalText::Error(Interruption::Reason()
                            + (outcome.left.isEmpty() ? QStringLiteral(" Nothing was changed.")
                                                      : QStringLiteral(" These could not be undone: ")
                                                            + outcome.left.join(QStringLiteral("; "))));
        return;
    case RoadResult::Failed:
        // A failure falls through to the lines below: its cause, then what the undoing achieved,
        // then the closing error line.
        break;
    }
    if (outcome.failure.Failed())
        TerminalText::Error(outcome.failure.Text());
    // When nothing was undone and nothing was left, only the cause and the closing line are
    // printed.
    if (outcome.undone && outcome.left.isEmpty())
        TerminalText::Error(kNothingChanged);
    else if (!outcome.left.isEmpty())
        TerminalText::Error(QStringLiteral("These could not be undone: ") + outcome.left.join(QStringLiteral("; ")));
    TerminalText::Error(QStringLiteral("Error occured during Installation"));
}

void TerminalReport::Print(const QString& text)
{
    // Ends any progress line drawn in place, so this text starts on a line of its own.
    CloseLine();
    TerminalText::Line(m_out, text);
}

// On a terminal the step's line is rewritten in place, cut to the width so
// it never wraps; elsewhere every write is a line of its own.
void TerminalReport::Write(const QString& line)
{
    if (m_columns > 0) {
        QString fitted = TerminalText::Fitted(line);
        // Cuts the line to one less than the width so the cursor never wraps: at 80 columns, at
        // most 79 characters remain.
        if (fitted.size() >= m_columns)
            fitted = fitted.left(m_columns - 1);
        // The carriage return goes back to column 0, and the escape sequence erases whatever a
        // longer earlier line left beyond the new text.
        std::fputs(("\r" + fitted + QStringLiteral("\033[K")).toLocal8Bit().constData(), m_out);
        // The flush is needed because no newline is written that would push the text out.
        std::fflush(m_out);
        m_lineOpen = true;
    } else {
        TerminalText::Line(m_out, line);
    }
    m_shown = line;
    m_lastWrite = std::chrono::steady_clock::now();
}

// The step's last count is always shown, then the line ends.
void TerminalReport::CloseLine()
{
    // A newline is added only after an in-place redraw. Lines printed without a terminal already
    // end with one.
    if (m_lineOpen) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_lineOpen = false;
    }
}
