#include "ProgressLine.h"
#include "Controls.h"

#include <QChar>
#include <QFontMetrics>
#include <QWidget>
#include <cmath>

namespace {

const QString kDot = QStringLiteral(" · ");

constexpr std::uint64_t kKilobyte = 1024;
constexpr std::uint64_t kMegabyte = 1024 * 1024;

// "x of y MB": a decimal below 100 MB, where a tenth is still worth
// reading; content under a megabyte in kilobytes (rounded up, so a few
// bytes are not "0"), which would read as 0.0 MB.
QString Amount(std::uint64_t done, std::uint64_t total)
{
    if (total < kMegabyte) {
        auto kb = [](std::uint64_t b) { return QString::number((b + kKilobyte - 1) / kKilobyte); };
        return QStringLiteral("%1 of %2 KB").arg(kb(done), kb(total));
    }
    auto mb = [total](std::uint64_t b) {
        const double megabytes = double(b) / double(kMegabyte);
        return total < 100 * kMegabyte ? QString::number(megabytes, 'f', 1) : QString::number(std::llround(megabytes));
    };
    return QStringLiteral("%1 of %2 MB").arg(mb(done), mb(total));
}

ProgressLine* s_running = nullptr;   // the line of the pass running now

QString TimeLeft(double seconds)
{
    if (seconds < 60)
        return QStringLiteral("about %1 s left").arg(std::max(1, int(std::ceil(seconds))));
    return QStringLiteral("about %1 min left").arg(int(std::ceil(seconds / 60)));
}

} // namespace

ProgressLine::ProgressLine(StaticText& label, const PassPlan& plan, const PassProgress& progress)
    : m_label(label), m_progress(progress), m_steps(plan.ShownSteps()), m_start(m_now())
{
    for (const PlannedStep& step : m_steps)
        m_passBytes += step.size.bytes;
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
    if (m_pauses++ == 0)
        m_pausedAt = m_now();
}

void ProgressLine::Resume()
{
    if (m_pauses == 0 || --m_pauses > 0)
        return;
    const Clock::duration pause = m_now() - m_pausedAt;
    m_paused += pause;
    // The shown time left stood still meanwhile.
    if (m_deadline != Clock::time_point{})
        m_deadline += pause;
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
    m_now = std::move(now);
    m_start = m_now();
    m_lastShown = {};
    m_paused = {};
    m_deadline = {};
}

void ProgressLine::BeginStep(int step)
{
    m_step = step;
    {
        std::lock_guard lock(m_lock);
        m_inStep = true;
        m_counts = {};
        m_bytesAtStep = m_progress.Bytes();
    }
    Show(true);
}

void ProgressLine::EndStep()
{
    {
        std::lock_guard lock(m_lock);
        m_inStep = false;
        m_counts.bytes = m_progress.Bytes() - m_bytesAtStep;
        m_bytesBefore += m_counts.bytes;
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
    if (m_inStep)
        counts.bytes = m_progress.Bytes() - m_bytesAtStep;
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
        + Amount(counts.bytes, size.bytes);
    const QString left = TimeLeftText(m_bytesBefore + counts.bytes);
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
    }
    Show(false);
}

void ProgressLine::RefreshRunning()
{
    if (s_running)
        s_running->Refresh();
}

QString ProgressLine::TimeLeftText(std::uint64_t done) const
{
    // A rate needs a second of copying behind it.
    const Clock::time_point now = m_pauses > 0 ? m_pausedAt : m_now();
    const double copying = std::chrono::duration<double>(now - m_start - m_paused).count();
    if (copying < 1.0 || done == 0 || done >= m_passBytes) {
        m_deadline = {};
        return {};
    }
    const double estimate = double(m_passBytes - done) / (double(done) / copying);
    const double shown = std::chrono::duration<double>(m_deadline - now).count();
    if (m_deadline == Clock::time_point{} || estimate < shown || estimate > shown * 1.25 + 1.0)
        m_deadline = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(estimate));
    return TimeLeft(std::chrono::duration<double>(m_deadline - now).count());
}

// The name on one line of the label: a long one loses its middle, where
// the start and the extension that tell files apart stay.
QString ProgressLine::FileLine(const QString& file) const
{
    const QWidget* widget = m_label.Widget();
    return QFontMetrics(widget->font()).elidedText(file, Qt::ElideMiddle, widget->contentsRect().width());
}

FileResult ProgressLine::BeforeWrite(const std::filesystem::path& target, bool existed)
{
    (void)existed;
    std::lock_guard lock(m_lock);
    if (m_inStep)
        m_counts.file = target.filename().string();
    return FileResult::success();
}

void ProgressLine::FileWritten(const std::filesystem::path&, const FileStamp&) { Counted(); }
void ProgressLine::FileUnchanged(const std::filesystem::path&, const FileStamp&) { Counted(); }

void ProgressLine::Counted()
{
    std::lock_guard lock(m_lock);
    if (m_inStep)
        ++m_counts.files;
}

void ProgressLine::Show(bool now)
{
    const Clock::time_point at = m_now();
    if (!now && at - m_lastShown < kInterval)
        return;
    m_lastShown = at;
    const QString text = Text();
    if (text != m_label.Text())
        m_label.SetText(text);
}
