/*
 * Turns the road runner's and the copies' callbacks into one-line JSON objects on a single stream.
 * Each callback gathers its fields and hands them to Event, which puts "event" first, serialises
 * the object compactly and writes the line under m_lock, flushing at once. Per-file callbacks go
 * through File, which counts each action before writing; Outcome later reads those counters into
 * its "counts" object. BeforeWrite and FileWritten share m_existed, so a finished write is
 * reported as "replaced" or "copied" according to what BeforeWrite was told about the same path.
 */
#include "JsonLines.h"
#include "EngineFolders.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace fs = std::filesystem;

namespace {

// path.string() gives the native bytes, and fromStdString decodes them as UTF-8, so a name whose
// bytes are not UTF-8 does not come out exactly as it is on disk.
QString PathText(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A nil item becomes an empty string rather than a path.
QString PathText(const FolderItem& item)
{
    return item.IsNil() ? QString() : PathText(item.NativePath());
}

// Fixed lowercase names for the JSON values; the empty string after the switch is reached only by
// a value that none of the cases lists.
const char* ResultName(RoadResult result)
{
    switch (result) {
    case RoadResult::Succeeded: return "succeeded";
    case RoadResult::Failed: return "failed";
    case RoadResult::Stopped: return "stopped";
    case RoadResult::NothingToDo: return "nothing_to_do";
    case RoadResult::Refused: return "refused";
    }
    return "";
}

const char* RefusalName(RoadRefusal::Kind kind)
{
    switch (kind) {
    case RoadRefusal::Kind::NothingChosen: return "nothing_chosen";
    case RoadRefusal::Kind::NothingToUninstall: return "nothing_to_uninstall";
    case RoadRefusal::Kind::ContentMissing: return "content_missing";
    case RoadRefusal::Kind::NoSystemVolume: return "no_system_volume";
    case RoadRefusal::Kind::NoSpace: return "no_space";
    case RoadRefusal::Kind::NoOfficeFolder: return "no_office_folder";
    case RoadRefusal::Kind::NoStartUpFolder: return "no_startup_folder";
    case RoadRefusal::Kind::NoAddIn: return "no_add_in";
    }
    return "";
}

// The name of the action in a FileError, used as the "action" key of every error object.
const char* ActionName(FileAction action)
{
    switch (action) {
    case FileAction::None: return "none";
    case FileAction::Open: return "open";
    case FileAction::Read: return "read";
    case FileAction::Write: return "write";
    case FileAction::CreateFolder: return "create_folder";
    case FileAction::Link: return "link";
    case FileAction::SetAside: return "set_aside";
    case FileAction::PutBack: return "put_back";
    case FileAction::Delete: return "delete";
    case FileAction::Stat: return "stat";
    case FileAction::Sync: return "sync";
    case FileAction::Lock: return "lock";
    case FileAction::Copy: return "copy";
    case FileAction::ReadFolder: return "read_folder";
    case FileAction::OpenFolder: return "open_folder";
    case FileAction::Find: return "find";
    case FileAction::OpenLog: return "open_log";
    case FileAction::ReadLog: return "read_log";
    case FileAction::WriteLog: return "write_log";
    case FileAction::TrimLog: return "trim_log";
    case FileAction::Record: return "record";
    }
    return "";
}

// Keeps the list's order.
QJsonArray Strings(const QStringList& list)
{
    QJsonArray array;
    for (const QString& text : list)
        array.append(text);
    return array;
}

} // namespace

JsonLines::JsonLines(std::FILE* out) : m_out(out) {}

// Each step kind maps to a fixed lowercase name; a value that is not listed gives an empty string.
QString JsonLines::StepName(RoadStepKind kind)
{
    switch (kind) {
    case RoadStepKind::Themes: return QStringLiteral("themes");
    case RoadStepKind::Backgrounds: return QStringLiteral("backgrounds");
    case RoadStepKind::KeynoteTemplates: return QStringLiteral("keynote_templates");
    case RoadStepKind::Fonts: return QStringLiteral("fonts");
    case RoadStepKind::AddIn: return QStringLiteral("add_in");
    case RoadStepKind::PowerPointBackgrounds: return QStringLiteral("powerpoint_backgrounds");
    case RoadStepKind::PowerPointTemplates: return QStringLiteral("powerpoint_templates");
    case RoadStepKind::PowerPointFonts: return QStringLiteral("powerpoint_fonts");
    case RoadStepKind::WebUpdater: return QStringLiteral("web_updater");
    case RoadStepKind::RemoveThemes: return QStringLiteral("remove_themes");
    case RoadStepKind::RemoveBackgrounds: return QStringLiteral("remove_backgrounds");
    case RoadStepKind::RemoveKeynoteTemplates: return QStringLiteral("remove_keynote_templates");
    }
    return {};
}

// The error's code goes out unconverted as "errno", beside the readable text, so a script can test
// the number without parsing the sentence.
QJsonObject JsonLines::ErrorObject(const FileError& error)
{
    return {{"action", QString::fromLatin1(ActionName(error.action))},
            {"errno", error.code},
            {"path", PathText(error.path)},
            {"text", error.Text()}};
}

// fields is taken by value so callers can pass a braced temporary; a field named "event" would
// replace the one set first, since insert overwrites an existing key.
void JsonLines::Event(const QString& event, QJsonObject fields)
{
    QJsonObject object{{"event", event}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        object.insert(it.key(), it.value());
    // The compact form escapes any line break inside a string, so each object is exactly one line,
    // ended by the added newline.
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    // Only the write is locked: the line is built outside the lock, and fwrite followed by fflush
    // under it keeps lines from different threads whole and each visible to the reader at once.
    std::lock_guard guard(m_lock);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), m_out);
    std::fflush(m_out);
}

void JsonLines::Run(const RoadPlan& plan, bool dryRun)
{
    const RoadChoices& choices = plan.Choices();
    const RoadTargets& targets = plan.Machine().targets;
    // Any program other than PowerPoint is reported as "keynote", and any verb other than
    // Uninstall as "install".
    Event(QStringLiteral("run"),
          {{"program", choices.program == RoadProgram::PowerPoint ? "powerpoint" : "keynote"},
           {"verb", choices.verb == RoadVerb::Uninstall ? "uninstall" : "install"},
           {"volume", PathText(targets.volume)},
           {"home", PathText(targets.home)},
           {"media", PathText(targets.media)},
           {"dry_run", dryRun}});
}

void JsonLines::Refused(const RoadRefusal& refusal)
{
    Event(QStringLiteral("refused"), {{"kind", QString::fromLatin1(RefusalName(refusal.kind))}, {"text", refusal.text}});
}

void JsonLines::Outcome(const RoadPlan& plan, const RoadOutcome& outcome, int exitStatus)
{
    QJsonObject counts;
    {
        // m_counts's operator[] yields 0 for an action that never happened, so all seven counts
        // are always present; "folder", the action FolderCreated records, is renamed "folders" on
        // the way out.
        std::lock_guard guard(m_lock);
        for (const char* key : {"folder", "copied", "replaced", "unchanged", "failed", "deleted", "not_deleted"})
            counts.insert(QString::fromLatin1(key) == "folder" ? QStringLiteral("folders") : QString::fromLatin1(key),
                          m_counts[QString::fromLatin1(key)]);
    }
    QJsonObject fields{{"result", QString::fromLatin1(ResultName(outcome.result))},
                       {"heading", outcome.Heading(plan)},
                       {"exit_status", exitStatus},
                       {"left", Strings(outcome.left)},
                       {"kept", Strings(outcome.kept)},
                       {"counts", counts}};
    // "failure" is added only when the outcome carries a failed FileError.
    if (outcome.failure.Failed())
        fields.insert("failure", ErrorObject(outcome.failure));
    Event(QStringLiteral("outcome"), fields);
}

void JsonLines::Phase(PassPhase phase)
{
    // A phase that is not listed still produces an event, with an empty name.
    const char* name = "";
    switch (phase) {
    case PassPhase::Recovering: name = "recovering"; break;
    case PassPhase::Recovered: name = "recovered"; break;
    case PassPhase::Finishing: name = "finishing"; break;
    case PassPhase::Stopping: name = "stopping"; break;
    case PassPhase::RolledBack: name = "rolled_back"; break;
    case PassPhase::RollbackIncomplete: name = "rollback_incomplete"; break;
    }
    Event(QStringLiteral("phase"), {{"phase", QString::fromLatin1(name)}});
}

// The progress argument goes unused; "number" and "of" carry the step's position, e.g. 2 of 4.
void JsonLines::StepBegan(const RoadStep& step, int number, int count, const PassProgress&)
{
    Event(QStringLiteral("step"), {{"state", "began"},
                                   {"step", StepName(step.kind)},
                                   {"number", number},
                                   {"of", count},
                                   {"source", PathText(step.source)},
                                   {"destination", PathText(step.destination)}});
}

void JsonLines::StepEnded(const RoadStep& step, bool succeeded)
{
    Event(QStringLiteral("step"), {{"state", "ended"}, {"step", StepName(step.kind)}, {"ok", succeeded}});
}

// The runner's phase callback reuses Phase, so both routes write the same object.
void JsonLines::PhaseBegan(PassPhase phase)
{
    Phase(phase);
}

void JsonLines::File(const char* action, const fs::path& path, const FileError* error)
{
    {
        // The count is taken under the lock, and the lock is released before Event, which takes
        // the same non-recursive mutex; holding it across that call would deadlock.
        std::lock_guard guard(m_lock);
        ++m_counts[QString::fromLatin1(action)];
    }
    QJsonObject fields{{"action", QString::fromLatin1(action)}, {"path", PathText(path)}};
    if (error)
        fields.insert("error", ErrorObject(*error));
    Event(QStringLiteral("file"), fields);
}

void JsonLines::FolderCreated(const fs::path& folder)
{
    File("folder", folder);
}

FileResult JsonLines::BeforeWrite(const fs::path& target, bool existed)
{
    // Remembers what the copier says about the target before it writes; success is returned every
    // time, so this listener never stops a write.
    std::lock_guard guard(m_lock);
    m_existed[target] = existed;
    return FileResult::success();
}

void JsonLines::FileWritten(const fs::path& target, const FileStamp&)
{
    bool existed = false;
    {
        std::lock_guard guard(m_lock);
        // The entry is erased once used, so m_existed holds only writes still in progress; a write
        // that has no entry is reported as "copied".
        if (const auto it = m_existed.find(target); it != m_existed.end()) {
            existed = it->second;
            m_existed.erase(it);
        }
    }
    File(existed ? "replaced" : "copied", target);
}

void JsonLines::FileUnchanged(const fs::path& target, const FileStamp&)
{
    File("unchanged", target);
}

void JsonLines::Failed(const fs::path& item, const FileError& error)
{
    File("failed", item, &error);
}

void JsonLines::Deleted(const fs::path& item)
{
    File("deleted", item);
}

void JsonLines::DeleteFailed(const fs::path& item, const FileError& error)
{
    File("not_deleted", item, &error);
}
