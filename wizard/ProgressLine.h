#pragma once
// The line under a progress page's bar: "Step k of n · file i of N · x of y
// MB · about T left", and the name of the file being copied on a second line.
//
// It counts what the copy reports (files written, and files left as they
// were because they already matched) against the sizes measured on the CD
// before the pass; the time left follows once a second of copying has given
// a rate, from the bytes still to copy in the whole pass. The copy reports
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

    // The text as it reads now (also what an unattended run prints).
    QString Text() const;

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
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastShown;
};
