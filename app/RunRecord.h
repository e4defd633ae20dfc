#pragma once
// The per-run run record: what one run of the installer did to the disk,
// file by file, for the person who has to find out afterwards (an
// administrator who installed on many machines, say). One record per run:
//
//   === Lumora Installer run 2026-12-12T20:40:01Z
//   installer: /Volumes/Lumora/lumora-installer --unattended keynote
//   volume: /   home: /Users/ann   CD: /Volumes/Lumora/Lumora
//   program: Keynote
//   folder created: …   copied: …   replaced: …   unchanged: …
//   failed: … (reason)   deleted: …   not deleted: … (reason)
//   rolled back: 12 removed, 1 put back   left: … (what it could not undo)
//   outcome: success "Installation Successful"   (or error, with the first failure)
//   ended 2026-12-12T20:40:02Z: 13 copied, …, exit status 0
//
// A run that copied or deleted anything appends its record to
// Library/Logs/Lumora Installer.log in the user's home (reached from the
// home without passing a link), which keeps about
// the last MiB of records (older ones are dropped whole; the newest is
// always kept whole). It lists the first thousand items of a run and every
// failure, then how many more there were, so that one large run does not
// push out the runs before it. Every text put on a line is escaped
// (LogFile::Escaped): a name holding a line feed or any other control
// character stays on its own line and cannot forge another. --log FILE gets the record of every run, FILE made
// anew. The record only listens (to the copy events and to the wizard's page
// changes); text collects in memory and goes to disk in large pieces, so a
// copy of many small files pays one string append per file. A record that
// cannot be written is reported on stderr and does not change the outcome.
//
// The program and the outcome are told by whoever runs the road: the
// unattended run from the road's outcome, the window from its pages.
#include "CopyObserver.h"
#include "OpenFolder.h"
#include "RoadChoices.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

class RunRecord : public CopyObserver {
public:
    // Reads the volume, home and CD as the program will use them, and starts
    // listening. logFile: --log's file, empty for none.
    explicit RunRecord(const std::filesystem::path& logFile);
    // Where the record of every run goes in a home: Library/Logs.
    static std::filesystem::path HomeLogIn(const std::filesystem::path& home);
    ~RunRecord() override;
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // The program the run installs for, once.
    void SetProgram(RoadProgram program);
    // The outcome as the end page heads it; failure: the pass's first one.
    void SetOutcome(bool success, const QString& heading, const FileError& failure);
    // The run was refused before its pass, with the refusal's words.
    void SetRefused(const QString& reason);
    // Ends the record with the outcome and writes what is left.
    void Close(int exitStatus);

    void FolderCreated(const std::filesystem::path& folder) override;
    FileResult BeforeWrite(const std::filesystem::path& target, bool existed) override;
    void FileWritten(const std::filesystem::path& target, const FileStamp& stamp) override;
    void FileUnchanged(const std::filesystem::path& target, const FileStamp& stamp) override;
    void Failed(const std::filesystem::path& item, const FileError& error) override;
    void RolledBack(int removed, int putBack, const QStringList& left) override;
    void Deleted(const std::filesystem::path& item) override;
    void DeleteFailed(const std::filesystem::path& item, const FileError& error) override;

private:
    void Event(const char* label, const std::filesystem::path& item, const QString& reason = QString());
    void Line(const char* label, const std::filesystem::path& item, const QString& reason = QString());
    void Line(const QString& text);
    // Adds a line to the home log's text and --log's, as chosen.
    void Add(const std::string& line, bool toHome, bool toLog = true);
    void Flush();
    void Warn(const QString& message);

    CopyEvents::Listening m_listening;
    std::filesystem::path m_logFile;     // --log's, or empty
    OpenFolder m_homeLogs;               // the home's Library/Logs once the record goes there
    std::string m_text;                  // not yet written to the home log
    std::string m_logText;               // not yet written to --log's file
    long m_homeListed = 0;               // items the home log lists of this run
    long m_homeUnlisted = 0;             // and those it leaves out
    bool m_touched = false;              // something was copied or deleted
    bool m_homeStarted = false;          // the home log was trimmed and has our first lines
    bool m_logStarted = false;
    bool m_closed = false;
    bool m_homeFailed = false;
    bool m_logFailed = false;

    std::optional<RoadProgram> m_program;
    bool m_ended = false;                // an outcome was told
    bool m_success = false;
    QString m_heading;                   // the end page's heading, or the refusal
    bool m_refused = false;
    FileError m_passFailure;             // the pass's first failure
    FileError m_firstFailure;            // the first failure a copy told
    std::filesystem::path m_pending;     // the file BeforeWrite announced
    bool m_pendingExisted = false;
    int m_copied = 0, m_replaced = 0, m_unchanged = 0, m_failed = 0, m_deleted = 0, m_notDeleted = 0;
};
