#include "ProgressLine.h"
#include "Controls.h"

#include <QChar>
#include <cmath>
#include <system_error>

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

QString TimeLeft(double seconds)
{
    if (seconds < 60)
        return QStringLiteral("about %1 s left").arg(std::max(1, int(std::ceil(seconds))));
    return QStringLiteral("about %1 min left").arg(int(std::ceil(seconds / 60)));
}

} // namespace

ProgressLine::ProgressLine(StaticText& label, const PassPlan& plan)
    : m_label(label), m_steps(plan.ShownSteps()), m_start(m_now())
{
    for (const PlannedStep& step : m_steps)
        m_passBytes += step.size.bytes;
    CopyEvents::Add(this);
}

ProgressLine::~ProgressLine()
{
    CopyEvents::Remove(this);
}

void ProgressLine::SetClock(std::function<Clock::time_point()> now)
{
    m_now = std::move(now);
    m_start = m_now();
    m_lastShown = {};
}

void ProgressLine::BeginStep(int step)
{
    m_step = step;
    m_inStep = true;
    m_files = 0;
    m_bytes = 0;
    m_file.clear();
    Show(true);
}

void ProgressLine::EndStep()
{
    m_inStep = false;
    m_bytesBefore += m_bytes;
    m_file.clear();
    Show(true);
    if (stepEnded)
        stepEnded(Text());
}

QString ProgressLine::Text() const
{
    if (m_step < 0 || m_step >= int(m_steps.size()))
        return {};
    const ContentSize& size = m_steps[size_t(m_step)].size;
    QString line = QStringLiteral("Step %1 of %2").arg(m_step + 1).arg(m_steps.size()) + kDot
        + QStringLiteral("file %1 of %2").arg(m_files).arg(size.files) + kDot
        + Amount(m_bytes, size.bytes);

    // A rate needs a second of copying behind it.
    const double elapsed = std::chrono::duration<double>(m_now() - m_start).count();
    const std::uint64_t done = m_bytesBefore + m_bytes;
    if (elapsed >= 1.0 && done > 0 && done < m_passBytes)
        line += kDot + TimeLeft(double(m_passBytes - done) / (double(done) / elapsed));
    if (!m_file.isEmpty())
        line += QChar(10) + m_file;
    return line;
}

FileResult ProgressLine::BeforeWrite(const std::filesystem::path& target, bool existed)
{
    (void)existed;
    if (m_inStep)
        m_file = QString::fromStdString(target.filename().string());
    return FileResult::success();
}

void ProgressLine::FileWritten(const std::filesystem::path& target) { Counted(target); }
void ProgressLine::FileUnchanged(const std::filesystem::path& target) { Counted(target); }

void ProgressLine::Counted(const std::filesystem::path& target)
{
    if (!m_inStep)
        return;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(target, error);
    ++m_files;
    m_bytes += error ? 0 : bytes;
    Show(false);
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
