#include "TimeLeftEstimate.h"

#include <cmath>

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;
// Copying time before anything is shown, and how far the predicted total
// may still move (against its own recent average) for it to count as steady.
constexpr double kFirstShown = 0.5;
constexpr double kSteadyWithin = 0.2;
// How fast the predicted total's average follows it, and the shown figure
// the model's, in seconds.
constexpr double kTotalLag = 0.5;
constexpr double kShownLag = 1.0;
// Files done before the time a file takes by itself is trusted: one or two
// files' times are mostly the noise of where they ended.
constexpr std::uint64_t kFilesToTrust = 20;

// How much of the way from old to new a figure moves in dt seconds when
// it follows over lag seconds.
double Follow(double dt, double lag)
{
    return 1.0 - std::exp(-dt / lag);
}

} // namespace

TimeLeftEstimate::TimeLeftEstimate(Now now) : m_now(std::move(now)), m_start(m_now()) {}

void TimeLeftEstimate::Start(std::uint64_t files, std::uint64_t bytes)
{
    Now now = std::move(m_now);
    *this = TimeLeftEstimate(std::move(now));
    m_totalFiles = files;
    m_totalBytes = bytes;
}

double TimeLeftEstimate::CopyingSeconds() const
{
    const Clock::time_point now = m_pausing ? m_pausedAt : m_now();
    return std::chrono::duration<double>(now - m_start - m_paused).count();
}

void TimeLeftEstimate::Pause()
{
    if (m_pausing)
        return;
    m_pausedAt = m_now();
    m_pausing = true;
}

void TimeLeftEstimate::Resume()
{
    if (!m_pausing)
        return;
    m_paused += m_now() - m_pausedAt;
    m_pausing = false;
}

void TimeLeftEstimate::Observe(std::uint64_t files, std::uint64_t bytes)
{
    if (files <= m_lastFiles && bytes <= m_lastBytes)
        return;
    const double now = CopyingSeconds();
    const double dt = now - m_lastTime;
    const double df = double(files - std::min(files, m_lastFiles));
    const double db = double(bytes - std::min(bytes, m_lastBytes)) / kMegabyte;
    m_ff += df * df;
    m_fb += df * db;
    m_bb += db * db;
    m_ft += df * dt;
    m_bt += db * dt;
    m_sumTime = now;
    m_sumFiles = double(files);
    m_sumBytes = double(bytes) / kMegabyte;
    m_lastTime = now;
    m_lastFiles = files;
    m_lastBytes = bytes;
    ++m_moves;
}

// The rest at the pace of the pass so far: the fit gives the weight of a
// file against a megabyte, the time the pass has taken gives the scale, so
// a fit that is off in level (steps that ended mid-file) still adds up to
// the time that really went by.
std::optional<double> TimeLeftEstimate::Predict(std::uint64_t files, std::uint64_t bytes) const
{
    if (m_sumTime <= 0 || (m_sumFiles <= 0 && m_sumBytes <= 0))
        return std::nullopt;
    double perFile = 0, perMegabyte = 0;
    const double det = m_ff * m_bb - m_fb * m_fb;
    if (m_lastFiles < kFilesToTrust) {
        // Few files so far, and few to come (else nothing is shown): bytes.
        perMegabyte = m_sumBytes > 0 ? m_sumTime / m_sumBytes : 0;
        perFile = perMegabyte > 0 ? 0 : m_sumTime / m_sumFiles;
    } else if (det > 1e-6 * m_ff * m_bb) {
        perFile = (m_ft * m_bb - m_bt * m_fb) / det;
        perMegabyte = (m_bt * m_ff - m_ft * m_fb) / det;
    }
    if (m_lastFiles < kFilesToTrust) {
    } else if (perFile <= 0 && perMegabyte <= 0) {
        // Files and bytes went together so far: half the time to each.
        perFile = m_sumTime / (2 * m_sumFiles);
        perMegabyte = m_sumBytes > 0 ? m_sumTime / (2 * m_sumBytes) : 0;
    } else if (perFile <= 0) {
        perFile = 0;
        perMegabyte = m_bt / m_bb;
    } else if (perMegabyte <= 0) {
        perMegabyte = 0;
        perFile = m_ft / m_ff;
    }
    const double done = perFile * m_sumFiles + perMegabyte * m_sumBytes;
    if (done <= 0)
        return std::nullopt;
    const double left = perFile * double(files) + perMegabyte * double(bytes) / kMegabyte;
    return m_sumTime * left / done;
}

std::optional<double> TimeLeftEstimate::ModelSecondsLeft() const
{
    if (m_lastFiles >= m_totalFiles && m_lastBytes >= m_totalBytes)
        return std::nullopt;
    // Many files still to come and too few done to know what one costs
    // (a pass that began with its big files): no figure rather than a
    // wrong one.
    if (m_lastFiles < kFilesToTrust && m_totalFiles - m_lastFiles > kFilesToTrust)
        return std::nullopt;
    return Predict(m_totalFiles - std::min(m_totalFiles, m_lastFiles), m_totalBytes - std::min(m_totalBytes, m_lastBytes));
}

std::optional<double> TimeLeftEstimate::SecondsLeft()
{
    const std::optional<double> model = ModelSecondsLeft();
    if (!model) {
        m_shown.reset();
        return std::nullopt;
    }
    const double now = CopyingSeconds();
    // Steady once the predicted total stays near its recent average.
    const double total = m_lastTime + *model;
    if (m_totalAt == 0 && m_smoothTotal == 0)
        m_smoothTotal = total;
    else
        m_smoothTotal += (total - m_smoothTotal) * Follow(now - m_totalAt, kTotalLag);
    m_totalAt = now;
    if (!m_steady)
        m_steady = now >= kFirstShown && std::abs(total - m_smoothTotal) <= kSteadyWithin * m_smoothTotal;
    if (!m_steady)
        return std::nullopt;

    // The model's figure as of its last observation, run down to now.
    const double target = std::max(0.0, *model - (now - m_lastTime));
    if (!m_shown) {
        m_shown = target;
    } else {
        const double countdown = std::max(0.0, *m_shown - (now - m_shownAt));
        const bool moved = m_moves != m_movesShown;
        if (target > countdown && !moved)
            m_shown = countdown;
        else
            m_shown = countdown + (target - countdown) * Follow(now - m_shownAt, kShownLag);
    }
    m_shownAt = now;
    m_movesShown = m_moves;
    return m_shown;
}
