/*
 * Keeps a progress page's line and bar in step with a running pass. Copy events arrive on the
 * pass's thread and count files under m_lock, while the step's bytes and the current file name are
 * read from PassProgress, measured from where the step began. BeginStep and EndStep bracket each
 * shown step, fold its counts into the pass totals that the time-left estimate works from, and set
 * the label at once. Between those calls, Refresh, driven by the page's timer, sets the label at
 * most every kInterval. The static pointer to the latest line lets the timer, the bar and the stop
 * question reach the running pass.
 */
#include "ProgressLine.h"
#include "Controls.h"
#include "DiskSpace.h"

#include <QChar>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

const QString kDot = QStringLiteral(" · ");

// Set by each constructor and cleared only by that same line's destructor, so a newer line takes
// over from an older one.
ProgressLine* s_running = nullptr;   // the line of the pass running now

// Seconds are rounded up, and never below 1. For example, 0.2 gives "about 1 s left", and 61 gives
// ceil(61/60) = 2, so "about 2 min left".
QString TimeLeft(double seconds)
{
    if (seconds < 60)
        return QStringLiteral("about %1 s left").arg(std::max(1, int(std::ceil(seconds))));
    return QStringLiteral("about %1 min left").arg(int(std::ceil(seconds / 60)));
}

} // namespace

ProgressLine::ProgressLine(StaticText& label, const PassPlan& plan, const PassProgress& progress)
    : m_label(label), m_progress(progress), m_steps(plan.ShownSteps())
{
    // The totals cover every shown step, because the estimate runs over the whole pass rather than
    // one step.
    for (const PlannedStep& step : m_steps) {
        m_passFiles += step.size.files;
        m_passBytes += step.size.bytes;
    }
    m_estimate.Start(m_passFiles, m_passBytes);
    CopyEvents::Add(this);
    s_running = this;
}

ProgressLine::~ProgressLine()
{
    CopyEvents::Remove(this);
    if (s_running == this)
        s_running = nullptr;
}

void ProgressLine::Pause()
{
    std::lock_guard lock(m_lock);
    m_estimate.Pause();
}

void ProgressLine::Resume()
{
    std::lock_guard lock(m_lock);
    m_estimate.Resume();
}

ProgressLine::PauseScope::PauseScope() : m_line(s_running)
{
    if (m_line)
        m_line->Pause();
}

ProgressLine::PauseScope::~PauseScope()
{
    if (m_line && s_running == m_line)
        m_line->Resume();
}

void ProgressLine::SetClock(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_lock);
    m_now = std::move(now);
    // An epoch m_lastShown makes the next Refresh show at once, and restarting the estimate times
    // the pass by the new clock.
    m_lastShown = {};
    m_estimate.Start(m_passFiles, m_passBytes);
}

void ProgressLine::BeginStep(int step)
{
    m_step = step;
    {
        std::lock_guard lock(m_lock);
        m_inStep = true;
        m_counts = {};
        // These snapshots make the step's bytes and begun files count from zero, whatever earlier
        // steps copied.
        m_bytesAtStep = m_progress.Bytes();
        m_begunAtStep = m_progress.FilesBegun();
    }
    Show(true);
}

void ProgressLine::EndStep()
{
    {
        std::lock_guard lock(m_lock);
        m_inStep = false;
        // The final bytes are fixed here, so after the step Now returns these stored counts
        // instead of live ones.
        m_counts.bytes = m_progress.Bytes() - m_bytesAtStep;
        m_filesBefore += m_counts.files;
        m_bytesBefore += m_counts.bytes;
        // Dropping the name keeps the ended step's text to one line, as stepEnded promises.
        m_counts.file.clear();
    }
    Show(true);
    if (stepEnded)
        stepEnded(Text());
}

ProgressLine::Counts ProgressLine::Now() const
{
    std::lock_guard lock(m_lock);
    Counts counts = m_counts;
    if (m_inStep) {
        counts.bytes = m_progress.Bytes() - m_bytesAtStep;
        // A file is named only once this step has begun one, so the previous step's last file is
        // not shown.
        if (m_progress.FilesBegun() > m_begunAtStep)
            counts.file = m_progress.File();
    }
    return counts;
}

QString ProgressLine::Text() const
{
    if (m_step < 0 || m_step >= int(m_steps.size()))
        return {};
    const Counts counts = Now();
    const ContentSize& size = m_steps[size_t(m_step)].size;
    QString line = QStringLiteral("File %1 of %2").arg(counts.files).arg(size.files) + kDot
        + QStringLiteral("step %1 of %2").arg(m_step + 1).arg(m_steps.size()) + kDot
        + AmountText(counts.bytes, size.bytes);
    const QString left = TimeLeftText();
    if (!left.isEmpty())
        line += kDot + left;
    if (!counts.file.empty())
        line += QChar(10) + FileLine(QString::fromStdString(counts.file));
    return line;
}

void ProgressLine::Refresh()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_inStep)
            return;
        // The estimate is fed even when no file has finished, so the time left moves during a big
        // file's chunks.
        Observe(m_counts.files);
    }
    Show(false);
}

void ProgressLine::RefreshRunning()
{
    if (s_running)
        s_running->Refresh();
}

bool ProgressLine::Share(int& value, int& maximum) const
{
    if (m_step < 0 || m_step >= int(m_steps.size()))
        return false;
    {
        std::lock_guard lock(m_lock);
        if (!m_inStep)
            return false;
    }
    const Counts counts = Now();
    const ContentSize& size = m_steps[size_t(m_step)].size;
    // A bar's figures are ints: a thousand to each of the step's files, so
    // the maximum is the step's own, as the engine's file count is (a
    // reader tells the steps apart by it).
    constexpr std::uint64_t kMostFiles = 2'000'000;
    // Clamping keeps 2,000,000 × 1000 below INT_MAX. A step with no files still gets a maximum of
    // 1000.
    maximum = int(std::clamp<std::uint64_t>(size.files, 1, kMostFiles) * 1000);
    // For example, a 40-file, 20 MB step with 5 MB copied gives a maximum of 40000 and a share of
    // 0.25, so value = 10000.
    const double share = size.bytes > 0 ? double(counts.bytes) / double(size.bytes)
        : size.files > 0                ? double(counts.files) / double(size.files)
                                        : 0.0;
    value = int(std::min(1.0, share) * double(maximum));
    return true;
}

bool ProgressLine::RunningShare(int& value, int& maximum)
{
    return s_running && s_running->Share(value, maximum);
}

void ProgressLine::Observe(std::uint64_t stepFiles)
{
    m_estimate.Observe(m_filesBefore + stepFiles, m_bytesBefore + (m_progress.Bytes() - m_bytesAtStep));
}

QString ProgressLine::TimeLeftText() const
{
    std::optional<double> seconds;
    {
        std::lock_guard lock(m_lock);
        seconds = m_estimate.SecondsLeft();
    }
    return seconds ? TimeLeft(*seconds) : QString();
}

// The name on one line of the label: a long one loses its middle, where
// the start and the extension that tell files apart stay. The label wraps
// its text at spaces, and a name cut to its very width may still break
// there: the name's spaces do not break, and it is cut a little short.
QString ProgressLine::FileLine(const QString& file) const
{
    const QWidget* widget = m_label.Widget();
    const QFontMetrics metrics(widget->font());
    // The width is one average character short of the label's, so wrapping cannot split the cut
    // name.
    const int width = widget->contentsRect().width() - metrics.averageCharWidth();
    QString line = metrics.elidedText(file, Qt::ElideMiddle, width);
    line.replace(QLatin1Char(' '), QChar(0x00A0));
    return line;
}

void ProgressLine::FileWritten(const std::filesystem::path&, const FileStamp&) { Counted(); }
void ProgressLine::FileUnchanged(const std::filesystem::path&, const FileStamp&) { Counted(); }

void ProgressLine::Counted()
{
    std::lock_guard lock(m_lock);
    if (!m_inStep)
        return;
    // Files left unchanged count like written ones, since both are named by the copy.
    ++m_counts.files;
    Observe(m_counts.files);
}

void ProgressLine::Show(bool now)
{
    const Clock::time_point at = m_now();
    // Step boundaries pass now = true and skip the interval, and the label is only set when its
    // text differs.
    if (!now && at - m_lastShown < kInterval)
        return;
    m_lastShown = at;
    const QString text = Text();
    if (text != m_label.Text())
        m_label.SetText(text);
}
