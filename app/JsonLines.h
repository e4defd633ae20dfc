#pragma once
// The run as JSON lines on stdout (--json): one object per event, each on a
// line of its own, for a script or a fleet's collector to read without
// parsing sentences. Every object has "event"; the other keys are stable
// (docs/json-lines.md lists them):
//
//   run      program, verb, volume, home, media, dry_run
//   step     state ("began" | "ended"), step, number, of, ok (ended)
//   file     action ("folder" | "copied" | "replaced" | "unchanged" |
//            "failed" | "deleted" | "not_deleted"), path, error (failures)
//   phase    phase ("finishing" | "stopping" | "rolled_back" |
//            "rollback_incomplete" | "recovering")
//   refused  kind, text
//   outcome  result, exit_status, failure {action, errno, path, text},
//            left [..], kept [..], counts {copied, replaced, unchanged,
//            failed, deleted, not_deleted, folders}
//   verify   path, state ("missing" | "changed" | "pending"), why
//
// A host of the road's runner and a listener to the copies; the copies'
// events may come from several threads, so each line is written whole.
#include "CopyObserver.h"
#include "RoadOutcome.h"
#include "RoadRunner.h"

#include <QJsonObject>
#include <cstdio>
#include <map>
#include <mutex>

class JsonLines : public RoadHost, public CopyObserver {
public:
    explicit JsonLines(std::FILE* out = stdout);

    void Run(const RoadPlan& plan, bool dryRun);
    void Refused(const RoadRefusal& refusal);
    void Outcome(const RoadPlan& plan, const RoadOutcome& outcome, int exitStatus);
    void Phase(PassPhase phase);
    // Any other event, with its keys.
    void Event(const QString& event, QJsonObject fields);

    static QString StepName(RoadStepKind kind);
    static QJsonObject ErrorObject(const FileError& error);

    // RoadHost
    void StepBegan(const RoadStep& step, int number, int count, const PassProgress& progress) override;
    void StepEnded(const RoadStep& step, bool succeeded) override;
    void PhaseBegan(PassPhase phase) override;

    // CopyObserver
    void FolderCreated(const std::filesystem::path& folder) override;
    FileResult BeforeWrite(const std::filesystem::path& target, bool existed) override;
    void FileWritten(const std::filesystem::path& target, const FileStamp& stamp) override;
    void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp) override;
    void Failed(const std::filesystem::path& item, const FileError& error) override;
    void Deleted(const std::filesystem::path& item) override;
    void DeleteFailed(const std::filesystem::path& item, const FileError& error) override;

private:
    void File(const char* action, const std::filesystem::path& path, const FileError* error = nullptr);

    std::FILE* m_out;
    std::mutex m_lock;
    std::map<std::filesystem::path, bool> m_existed;   // BeforeWrite's answer, until FileWritten
    std::map<QString, int> m_counts;
    CopyEvents::Listening m_listening{*this};
};
