#pragma once
// How long the rest of a pass will take, from how this pass has gone so far.
//
// The model: copying takes a time per file (opening, naming, the record's
// lines) plus a time per byte, fitted as the pass goes by least squares on
// the steps between observations (time taken against files and bytes done
// in it). Bytes alone would make a CD of small files look fast and one of
// big files slow; files alone the reverse. Where the pass has not told the
// two apart yet (every file the same size so far) the fit falls back to the
// one that it can tell.
//
// What is shown must not mislead, so:
// - nothing until the estimate is steady: half a second of copying and a
//   predicted total that has stopped moving by more than a fifth;
// - the shown figure counts down with the clock and follows the model's
//   smoothly (over about a second), so it neither jumps nor flickers;
// - it never rises while nothing changes (a disk that stalls): it may rise
//   only when the pass has moved since it was last shown;
// - time paused (the stop question open) is no copying time: the clock
//   stands still from Pause to Resume.
//
// The clock is handed in, so a test can run a recorded pass at its own
// pace. Not thread-safe: its owner serialises the calls.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class TimeLeftEstimate {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit TimeLeftEstimate(Now now = Clock::now);

    // The pass's totals; starts its timing (and forgets any earlier pass).
    void Start(std::uint64_t files, std::uint64_t bytes);
    // Where the pass has got to now: files done and bytes written, counted
    // from its start. Counts that did not move add nothing.
    void Observe(std::uint64_t files, std::uint64_t bytes);
    void Pause();
    void Resume();

    // Seconds left as shown, once steady; nothing before, nor when the
    // pass is through.
    std::optional<double> SecondsLeft();

    // The model's own figure, unsmoothed (for tests of the fit).
    std::optional<double> ModelSecondsLeft() const;

private:
    double CopyingSeconds() const;   // since Start, pauses left out
    std::optional<double> Predict(std::uint64_t files, std::uint64_t bytes) const;

    Now m_now;
    Clock::time_point m_start{};
    Clock::duration m_paused{};
    Clock::time_point m_pausedAt{};
    bool m_pausing = false;

    std::uint64_t m_totalFiles = 0;
    std::uint64_t m_totalBytes = 0;

    // The last observation that moved, and the sums of the fit (files, and
    // bytes in megabytes, against seconds).
    double m_lastTime = 0;
    std::uint64_t m_lastFiles = 0;
    std::uint64_t m_lastBytes = 0;
    double m_ff = 0, m_fb = 0, m_bb = 0, m_ft = 0, m_bt = 0;
    double m_sumTime = 0, m_sumFiles = 0, m_sumBytes = 0;

    // What is shown: the figure, when it was worked out, the count of
    // movements it was worked out at, and the steadiness of the total.
    std::optional<double> m_shown;
    double m_shownAt = 0;
    std::uint64_t m_moves = 0;
    std::uint64_t m_movesShown = 0;
    double m_smoothTotal = 0;
    double m_totalAt = 0;
    bool m_steady = false;
};
