#pragma once
// What an unattended run shows a person at a terminal (or writes into a
// file or pipe): the choices, one line per copying step with its counts
// ("File 3 of 3 · step 1 of 4 · 1 of 1 KB"), the phases around the copy,
// then the outcome. A host of the road's runner: it hears steps, phases
// and progress from the runner and reads no window.
//
// On a terminal a step's line is redrawn in place ("\r"), cut to the
// terminal's width so that a redraw never wraps onto a new line; into a
// file or a pipe it is printed as plain lines, a few a second at most, and
// always once more with the step's final count. A run that succeeds ends
// with one summary line: what it did, how many files, how many bytes, how
// long, and where.
#include "CopyObserver.h"
#include "RoadOutcome.h"
#include "RoadRunner.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>

class TerminalReport : public RoadHost, public CopyObserver {
public:
    explicit TerminalReport(std::FILE* out = stdout);

    // The plan's choices, as the options page would show them.
    void Choices(const RoadPlan& plan);
    // The line that says the pass begins.
    void Begin(const RoadPlan& plan);
    // The outcome's lines: success on the report's stream, failure on stderr.
    void End(const RoadPlan& plan, const RoadOutcome& outcome);
    // A plain line, after any progress line.
    void Print(const QString& text);

    void StepBegan(const RoadStep& step, int number, int count, const PassProgress& progress) override;
    void StepProgress(const RoadStep& step, const PassProgress& progress) override;
    void StepEnded(const RoadStep& step, bool succeeded) override;
    void PhaseBegan(PassPhase phase) override;

    // The copies' files, counted for the summary (from the copy's threads).
    void FileWritten(const std::filesystem::path& target, const FileStamp& stamp) override;
    void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp) override;
    void Deleted(const std::filesystem::path& item) override;

    // The summary line of a run that succeeded.
    QString Summary(const RoadPlan& plan, const RoadOutcome& outcome) const;

    // The step's label as the progress page names it.
    static QString StepLabel(RoadStepKind kind);

private:
    QString LineOf(const PassProgress& progress) const;
    void Write(const QString& line);
    void CloseLine();

    std::FILE* m_out;
    int m_columns;                 // 0: not a terminal
    const RoadPlan* m_plan = nullptr;
    const RoadStep* m_step = nullptr;
    int m_number = 0;
    int m_count = 0;
    const PassProgress* m_progress = nullptr;
    std::uint64_t m_bytesAtStart = 0;
    std::uint64_t m_stepBytes = 0;     // the step's content as measured on the CD
    std::uint64_t m_stepFiles = 0;
    QString m_shown;
    bool m_lineOpen = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_lastWrite;
    std::chrono::steady_clock::time_point m_began;
    std::uint64_t m_bytes = 0;           // the pass's bytes as its last step ended
    std::atomic<int> m_written{0};
    std::atomic<int> m_unchanged{0};
    std::atomic<int> m_deleted{0};
    CopyEvents::Listening m_listening{*this};
};
