#pragma once
// The line under a progress page's bar: "File i of N · step k of n · x of y
// MB · about T left", and the name of the file being copied on a second line,
// elided in the middle to the label's width so it never wraps.
//
// The file count comes first because the bar counts files: the bar and the
// line's first figure read the same. The line counts what the copy reports
// (files written, and files left as they were because they already matched)
// against the sizes measured on the CD before the pass.
//
// The time left follows once a second of copying has given a rate: the
// bytes still to copy in the whole pass at the pass's average rate, where
// time spent paused (the stop question open, see Pause) does not count, so
// the estimate does not jump up after "Go On". The shown estimate counts
// down with the clock and moves up only when the new one is clearly later
// (a quarter and a second beyond it), so it does not flicker between two
// values from one file to the next. The copy reports
// every file, so the line is cheap per file: the text is rebuilt at most
// every kInterval and set only when it reads differently. At the beginning
// and end of every step it is set at once, with the exact counts.
#include "CopyObserver.h"
#include "PassPlan.h"
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

class StaticText;

class ProgressLine : public CopyObserver {
public:
    static constexpr std::chrono::milliseconds kInterval{50};

    // Listens to the copies of the pass for as long as it lives.
    ProgressLine(StaticText& label, const PassPlan& plan);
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

    FileResult BeforeWrite(const std::filesystem::path& target, bool existed) override;
    void FileWritten(const std::filesystem::path& target) override;
    void FileUnchanged(const std::filesystem::path& target) override;

private:
    void Counted(const std::filesystem::path& target);
    void Show(bool now);
    QString TimeLeftText() const;
    QString FileLine() const;

    StaticText& m_label;
    std::vector<PlannedStep> m_steps;
    std::uint64_t m_passBytes = 0;
    int m_step = -1;
    int m_next = 0;
    bool m_inStep = false;           // copies between steps (the web updater) are not counted
    std::uint64_t m_files = 0;       // of the current step
    std::uint64_t m_bytes = 0;       // of the current step
    std::uint64_t m_bytesBefore = 0; // of the steps already ended
    QString m_file;                  // being copied
    std::function<Clock::time_point()> m_now = Clock::now;
    Clock::time_point m_start;
    Clock::time_point m_lastShown;
    Clock::duration m_paused{};      // of the pass so far, not copying
    Clock::time_point m_pausedAt{};  // while paused
    int m_pauses = 0;
    // When the shown time left runs out; moved by TimeLeftText, which the
    // const Text calls.
    mutable Clock::time_point m_deadline{};
};
