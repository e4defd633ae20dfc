#pragma once
// The line under a progress page's bar: "File i of N · step k of n · x of y
// MB · about T left", and the name of the file being copied on a second line,
// elided in the middle to the label's width so it never wraps.
//
// The line counts what the copy reports: files named (written, or left as
// they were because they already matched) and the bytes written, which move
// inside a file as its chunks go, against the sizes measured on the CD
// before the pass. The file being copied is named from its first byte. The
// page's bar shows the same count (Share): the step's bytes, so the bar and
// the line's "x of y" read alike and both move during a big file.
//
// The time left is TimeLeftEstimate's, over the whole pass (files and bytes
// of every step); time spent paused (the stop question open, see Pause)
// does not count.
//
// Threads: the copy's events arrive on the pass's thread and only count
// (under a lock); the label is set on the window's thread, by Refresh (the
// page's timer) at most every kInterval and only when it reads
// differently, and at once, with the exact counts, as every step begins
// and ends.
#include "CopyObserver.h"
#include "PassPlan.h"
#include "PassProgress.h"
#include "TimeLeftEstimate.h"
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class StaticText;

class ProgressLine : public CopyObserver {
public:
    static constexpr std::chrono::milliseconds kInterval{50};

    // Listens to the copies of the pass for as long as it lives, and reads
    // their bytes from progress.
    ProgressLine(StaticText& label, const PassPlan& plan, const PassProgress& progress);
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Runs one step of the pass, the plan's next shown one, with the line
    // counting it; gives what run returns.
    template <class Run>
    bool Step(Run run)
    {
        BeginStep(m_next++);
        const bool done = run();
        EndStep();
        return done;
    }
    // The step of the plan (0-based among its shown steps) that starts now.
    void BeginStep(int step);
    void EndStep();

    // Told the line (without the file name) as each step ends.
    std::function<void(const QString&)> stepEnded;

    // The text as it reads now (its first line is what an unattended run
    // prints).
    QString Text() const;
    // Sets the label to Text() when kInterval has passed since it was last
    // set and a step is running; between steps the label is the window's
    // (the phase of the pass). RefreshRunning refreshes the line of the pass
    // running now, if any: the page's timer calls it.
    void Refresh();
    static void RefreshRunning();

    // How far the running step is, for the page's bar: value of maximum, in
    // the line's own terms (the share of the step's bytes; of its files
    // when it has no bytes), a thousand to each of its files. False between
    // steps, when the bar is the engine's own.
    bool Share(int& value, int& maximum) const;
    static bool RunningShare(int& value, int& maximum);

    // Time between Pause and Resume is no copying time. PauseScope pauses
    // the line of the pass running now, if any (the stop question).
    void Pause();
    void Resume();
    class PauseScope {
    public:
        PauseScope();
        ~PauseScope();
        PauseScope(const PauseScope&) = delete;
        PauseScope& operator=(const PauseScope&) = delete;
    private:
        ProgressLine* m_line;
    };

    // The clock the rate and the time left are read from; tests set one
    // that they move themselves. It starts the pass's timing when set.
    using Clock = std::chrono::steady_clock;
    void SetClock(std::function<Clock::time_point()> now);

    void FileWritten(const std::filesystem::path& target, const FileStamp& stamp) override;
    void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp) override;

private:
    struct Counts {
        std::uint64_t files = 0;   // of the current step
        std::uint64_t bytes = 0;   // of the current step
        // Being copied: a plain string, copied whole, so the threads share
        // no text.
        std::string file;
    };
    Counts Now() const;
    void Counted();
    void Observe(std::uint64_t stepFiles);   // under m_lock
    void Show(bool now);
    QString TimeLeftText() const;
    QString FileLine(const QString& file) const;

    StaticText& m_label;
    const PassProgress& m_progress;
    std::uint64_t m_bytesAtStep = 0;  // the progress's bytes as the current step began
    std::uint64_t m_begunAtStep = 0;  // the progress's files begun as the current step began
    std::vector<PlannedStep> m_steps;
    std::uint64_t m_passFiles = 0;
    std::uint64_t m_passBytes = 0;
    int m_step = -1;
    int m_next = 0;
    mutable std::mutex m_lock;       // over m_inStep, m_counts, m_estimate and the befores
    bool m_inStep = false;           // copies between steps (the web updater) are not counted
    Counts m_counts;
    std::uint64_t m_filesBefore = 0; // of the steps already ended
    std::uint64_t m_bytesBefore = 0;
    std::function<Clock::time_point()> m_now = Clock::now;
    Clock::time_point m_lastShown;
    // Works the time left out; Text (const) asks it, which moves its shown
    // figure on.
    mutable TimeLeftEstimate m_estimate{[this] { return m_now(); }};
};
