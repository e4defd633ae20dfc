// The per-run run record.
#include "RunRecord.h"
#include "ColonPath.h"
#include "FileSupport.h"
#include "Folders.h"
#include "LogFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The home log keeps about this much of the latest records.
constexpr std::uintmax_t kHomeLogKeep = 1024 * 1024;
// Text is written once this much has gathered, and at the end.
constexpr std::size_t kChunk = 256 * 1024;
// The items the home log lists of one run (failures are always listed):
// a run of 100,000 files would otherwise fill the log many times over and
// push out every earlier run. --log's record lists every one.
constexpr long kHomeListed = 1000;

// "label item (reason)" and its line end, every text escaped.
std::string ItemLine(const char* label, const fs::path& item, const QString& reason)
{
    std::string line = label;
    line += ' ';
    LogFile::AppendEscaped(line, item.native());
    if (!reason.isEmpty()) {
        line += " (";
        // A message shows a name's control characters escaped already
        // (FileSupport::Printable); its backslashes stay single here.
        FileSupport::AppendEscaped(line, reason.toStdString(), false);
        line += ')';
    }
    line += '\n';
    return line;
}

const char kRecordStart[] = "=== ";
const char kHomeLogName[] = "Lumora Installer.log";

QString Now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString CommandText()
{
    QStringList words;
    for (const QString& argument : QCoreApplication::arguments())
        words << (argument.contains(QLatin1Char(' ')) || argument.isEmpty() ? QLatin1Char('"') + argument + QLatin1Char('"')
                                                                             : argument);
    if (!words.isEmpty())
        words.first() = QCoreApplication::applicationFilePath();
    return words.join(QLatin1Char(' '));
}

// The home's Library/Logs into folder, reached from the home one name at a
// time without passing a link, and made where missing: the record is
// written with the rights of whoever runs the installer, root included, and
// a link the home's owner put on the way must not lead that elsewhere.
FileResult OpenHomeLogs(OpenFolder& folder)
{
    folder = OpenFolder::Open(HomeFolder().NativePath());
    for (const char* name : {"Library", "Logs"}) {
        if (!folder.IsOpen())
            break;
        const bool made = ::mkdirat(folder.Descriptor(), name, 0777) == 0;
        const int notMade = made || errno == EEXIST ? 0 : errno;
        OpenFolder next = folder.ChildBeneath(name);
        if (made && next.IsOpen())
            GiveToHomeOwner(next.Descriptor(), next.Path());
        if (!next.IsOpen()) {
            const int error = notMade ? notMade : next.Error();
            if (error == ENOTDIR)
                return FileResult::failure(FileError::Own(FileAction::OpenFolder, FileProblem::NotFolder, next.Path()));
            return FileResult::failure(FileError(FileAction::OpenFolder, error, next.Path()));
        }
        folder = std::move(next);
    }
    if (!folder.IsOpen())
        return FileResult::failure(FileError(FileAction::OpenFolder, folder.Error(), folder.Path()));
    return FileResult::success();
}

} // namespace

fs::path RunRecord::HomeLogIn(const fs::path& home)
{
    return home / "Library" / "Logs" / kHomeLogName;
}

RunRecord::RunRecord(const fs::path& logFile)
    : m_listening(*this), m_logFile(logFile)
{
    Line(QStringLiteral("%1Lumora Installer run %2").arg(QLatin1String(kRecordStart), Now()));
    Line(QStringLiteral("installer: ") + CommandText());
    Line("volume:", ColonPath::SystemVolumeRoot());
    Line("home:", HomeFolder().NativePath());
    Line("CD:", GetFolderItem(QString()).NativePath() / "Lumora");
}

RunRecord::~RunRecord() = default;

void RunRecord::SetProgram(RoadProgram program)
{
    if (m_program == program)
        return;
    m_program = program;
    Line(QStringLiteral("program: ") + ProgramName(program));
}

void RunRecord::SetOutcome(bool success, const QString& heading, const FileError& failure)
{
    m_ended = true;
    m_refused = false;
    m_success = success;
    m_heading = heading;
    m_passFailure = failure;
}

void RunRecord::SetRefused(const QString& reason)
{
    m_ended = true;
    m_refused = true;
    m_success = false;
    m_heading = reason;
}

void RunRecord::Close(int exitStatus)
{
    if (m_closed)
        return;
    const bool success = m_ended && m_success && m_failed == 0;
    QString outcome = !m_ended  ? QStringLiteral("outcome: the run ended before its pass")
                      : m_refused ? QStringLiteral("outcome: refused \"%1\"").arg(m_heading.trimmed())
                                  : QStringLiteral("outcome: %1 \"%2\"")
                                        .arg(success ? QStringLiteral("success") : QStringLiteral("error"),
                                             m_heading.trimmed());
    // The pass's failure as its end page shows it; a failure the pass did
    // not keep (there was no pass) as the copy told it.
    const FileError& first = m_passFailure.Failed() ? m_passFailure : m_firstFailure;
    if (first.Failed())
        outcome += QStringLiteral("; first failure: ") + first.Text();
    if (m_homeUnlisted > 0)
        Add(QStringLiteral("… and %1 more items, not listed in this log (a record made with --log lists every one)\n")
                .arg(m_homeUnlisted)
                .toStdString(),
            true, false);
    Line(outcome);
    // With SIGPIPE ignored a closed output only fails its writes; the run
    // went on, and this is where the person finds what they did not see.
    for (const auto& [stream, name] : {std::pair{stdout, "standard output"}, std::pair{stderr, "standard error"}})
        if (std::ferror(stream))
            Line(QStringLiteral("output: %1 could not be written (closed or full); what the run printed there from "
                                "then on was dropped")
                     .arg(QLatin1String(name)));
    Line(QStringLiteral("ended %1: %2 copied, %3 replaced, %4 unchanged, %5 failed, %6 deleted, %7 not deleted, exit status %8")
             .arg(Now())
             .arg(m_copied)
             .arg(m_replaced)
             .arg(m_unchanged)
             .arg(m_failed)
             .arg(m_deleted)
             .arg(m_notDeleted)
             .arg(exitStatus));
    m_closed = true;
    Flush();
}

void RunRecord::FolderCreated(const fs::path& folder)
{
    Event("folder created:", folder);
}

FileResult RunRecord::BeforeWrite(const fs::path& target, bool existed)
{
    m_pending = target;
    m_pendingExisted = existed;
    return FileResult::success();
}

void RunRecord::FileWritten(const fs::path& target, const FileStamp&)
{
    const bool replaced = m_pendingExisted && target == m_pending;
    ++(replaced ? m_replaced : m_copied);
    Event(replaced ? "replaced:" : "copied:", target);
    m_pending.clear();
}

void RunRecord::FileUnchanged(const fs::path& target, const FileStamp&)
{
    ++m_unchanged;
    Event("unchanged:", target);
}

void RunRecord::Failed(const fs::path& item, const FileError& error)
{
    ++m_failed;
    if (!m_firstFailure.Failed())
        m_firstFailure = error;
    Event("failed:", item, error.Text());
}

// What is listed as copied before it was undone by the pass's rollback.
void RunRecord::RolledBack(int removed, int putBack, const QStringList& left)
{
    m_touched = true;
    Line(QStringLiteral("rolled back: %1 removed, %2 put back").arg(removed).arg(putBack));
    for (const QString& item : left)
        Line(QStringLiteral("left: ") + item);
}

void RunRecord::Deleted(const fs::path& item)
{
    ++m_deleted;
    Event("deleted:", item);
}

void RunRecord::DeleteFailed(const fs::path& item, const FileError& error)
{
    ++m_notDeleted;
    Event("not deleted:", item, error.Text());
}

// One line per event: a string append, and a write once in a while. The
// home log lists the first kHomeListed items and every failure.
void RunRecord::Event(const char* label, const fs::path& item, const QString& reason)
{
    m_touched = true;
    const bool listed = !reason.isEmpty() || m_homeListed < kHomeListed;
    if (!listed)
        ++m_homeUnlisted;
    else if (reason.isEmpty())
        ++m_homeListed;
    // Past the home's listing, with no --log, the line goes nowhere.
    if (listed || !m_logFile.empty())
        Add(ItemLine(label, item, reason), listed);
    if (m_text.size() >= kChunk || m_logText.size() >= kChunk)
        Flush();
}

void RunRecord::Line(const char* label, const fs::path& item, const QString& reason)
{
    Add(ItemLine(label, item, reason), true);
}

void RunRecord::Line(const QString& text)
{
    std::string line;
    FileSupport::AppendEscaped(line, text.toStdString(), false);
    line += '\n';
    Add(line, true);
}

void RunRecord::Add(const std::string& line, bool toHome, bool toLog)
{
    if (toHome)
        m_text += line;
    if (toLog && !m_logFile.empty())
        m_logText += line;
}

// Writes the gathered text. The home log hears of a run only once it has
// copied or deleted something; until then its text waits.
void RunRecord::Flush()
{
    if (!m_touched && !m_closed)
        return;
    if (!m_logFile.empty() && !m_logFailed) {
        const FileResult written = m_logStarted ? LogFile::Append(m_logFile, m_logText) : LogFile::Create(m_logFile, m_logText);
        m_logStarted = true;
        if (!written) {
            m_logFailed = true;
            Warn(written.error.Text());
        }
    }
    if (m_touched && !m_homeFailed) {
        FileResult written = FileResult::success();
        if (!m_homeStarted) {
            m_homeStarted = true;
            written = OpenHomeLogs(m_homeLogs);
            const std::uintmax_t room = m_text.size() < kHomeLogKeep ? kHomeLogKeep - m_text.size() : 0;
            if (written)
                written = LogFile::Trim(m_homeLogs, kHomeLogName, room, kRecordStart);
        }
        if (written)
            written = LogFile::Append(m_homeLogs, kHomeLogName, m_text);
        if (written)
            GiveToHomeOwner(m_homeLogs.PathOf(kHomeLogName));
        if (!written) {
            m_homeFailed = true;
            Warn(written.error.Text());
        }
    }
    m_text.clear();
    m_logText.clear();
}

void RunRecord::Warn(const QString& message)
{
    std::fflush(stdout);
    std::fputs(("lumora-installer: the run record was not written: " + message + QLatin1Char('\n')).toUtf8().constData(),
               stderr);
    std::fflush(stderr);
}
