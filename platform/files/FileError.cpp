/*
 * Turns a FileError into the English message shown for it. Text adds "Cannot write NAME:" when the
 * error kept a file from being written, around Sentence. Sentence picks a message by problem first
 * and then by action, and hands copies to CopySentence. Reason gives the short cause: the system's
 * text for the code when no problem is set, a fixed phrase from KindText, or else the whole
 * Sentence. Own and FolderNotMade build errors whose code comes from the problem through CodeOf,
 * so code-only checks agree with the problem.
 */
#include "FileError.h"

#include "ColonPath.h"
#include "FileSupport.h"
#include "Folders.h"
#include "SystemCalls.h"

#include <cerrno>
#include <cstring>

using FileSupport::Quoted;
using FileSupport::QuotedFolder;

namespace {

// The verb phrase that fills "Cannot %1 %2" in Sentence; None, and any value the switch does not
// list, falls through to "use".
QString Doing(FileAction action)
{
    switch (action) {
    case FileAction::None: break;
    case FileAction::Open: return QStringLiteral("open");
    case FileAction::Read: return QStringLiteral("read");
    case FileAction::Write: return QStringLiteral("write");
    case FileAction::CreateFolder: return QStringLiteral("create the folder");
    case FileAction::Link: return QStringLiteral("create");
    case FileAction::SetAside: return QStringLiteral("keep the previous version of");
    case FileAction::PutBack: return QStringLiteral("put back the previous version of");
    case FileAction::Delete: return QStringLiteral("delete");
    case FileAction::Stat: return QStringLiteral("look at");
    case FileAction::Sync: return QStringLiteral("put on disk");
    case FileAction::Lock: return QStringLiteral("lock");
    case FileAction::Copy: return QStringLiteral("copy");
    case FileAction::ReadFolder: return QStringLiteral("read the folder");
    case FileAction::OpenFolder: return QStringLiteral("open the folder");
    case FileAction::Find: return QStringLiteral("find the folder");
    case FileAction::OpenLog: return QStringLiteral("open the log");
    case FileAction::ReadLog: return QStringLiteral("read the log");
    case FileAction::WriteLog: return QStringLiteral("write the log");
    case FileAction::TrimLog: return QStringLiteral("trim the log");
    case FileAction::Record: return QStringLiteral("record");
    }
    return QStringLiteral("use");
}

QString CannotWrite(const QString& name, const QString& why)
{
    return QStringLiteral("Cannot write %1: %2").arg(name, why);
}

// Signal 0 means the stop came from no known signal. Otherwise the message gives both the signal's
// SIG name and the system's description of it, which strsignal takes from the locale.
QString StoppedBy(int signal)
{
    if (!signal)
        return QStringLiteral("The installation was stopped.");
    return QStringLiteral("The installation was stopped by the signal %1 (%2).")
        .arg(QStringLiteral("SIG") + QString::fromLatin1(SystemCalls::SignalName(signal)),
             QString::fromLocal8Bit(strsignal(signal)));
}

// The words of the reasons that need no item named beside them.
QString KindText(FileProblem problem)
{
    // An empty result means the problem has no stand-alone phrase; Reason then falls back to the
    // whole Sentence.
    switch (problem) {
    case FileProblem::SymbolicLink: return QStringLiteral("it is a symbolic link, which is not followed");
    case FileProblem::Fifo: return QStringLiteral("it is a FIFO, not a regular file");
    case FileProblem::Device: return QStringLiteral("it is a device, not a regular file");
    case FileProblem::Socket: return QStringLiteral("it is a socket, not a regular file");
    case FileProblem::IsFolder: return QStringLiteral("it is a folder, not a regular file");
    case FileProblem::NotRegular: return QStringLiteral("it is not a regular file");
    case FileProblem::HardLink: return QStringLiteral("it has another name (a hard link to it), so it is not the log's own file");
    case FileProblem::NotFolder: return QStringLiteral("it is not a folder (a link there is not followed)");
    case FileProblem::NotMade: return QStringLiteral("it is missing and could not be made");
    case FileProblem::NoPlace: return QStringLiteral("no place is known for it");
    case FileProblem::NotOnCD: return QStringLiteral("it is not on the installation CD");
    case FileProblem::NoFolder: return QStringLiteral("there is no folder to copy it to");
    case FileProblem::FoldersUnknown: return QStringLiteral("the backgrounds or templates folder is not known");
    case FileProblem::VolumeUnknown: return QStringLiteral("the system volume is not known");
    case FileProblem::Changed: return QStringLiteral("it changed while it was read");
    case FileProblem::NotFileOrFolder: return QStringLiteral("it is neither a file nor a folder");
    case FileProblem::IntoItself: return QStringLiteral("a folder cannot be copied into itself");
    case FileProblem::InsideSource: return QStringLiteral("the destination lies inside the folder copied");
    default: return QString();
    }
}

} // namespace

FileError FileError::Own(FileAction action, FileProblem problem, std::filesystem::path path, PathForm form,
                         std::filesystem::path other)
{
    // The code is derived from the problem, not passed in, so a caller that only tests the code
    // sees Changed as EAGAIN and IntoItself as EINVAL.
    FileError error(action, CodeOf(problem), std::move(path));
    error.problem = problem;
    error.other = std::move(other);
    error.form = form;
    return error;
}

FileError FileError::FolderNotMade(const std::filesystem::path& folder, int code)
{
    // Creating over an existing item becomes FileInPlace, so Reason says "a file of that name is
    // in its place" rather than the bare system text. Either way the folder is named in colon
    // form.
    if (code == EEXIST)
        return Own(FileAction::CreateFolder, FileProblem::FileInPlace, folder, PathForm::Colon);
    FileError failed(FileAction::CreateFolder, code, folder);
    failed.form = PathForm::Colon;
    return failed;
}

// Every problem not listed here, Missing and NotFound among them, maps to ENOENT.
int FileError::CodeOf(FileProblem problem)
{
    switch (problem) {
    case FileProblem::None: return 0;
    case FileProblem::FileInPlace: return EEXIST;
    case FileProblem::LinkInPlace:
    case FileProblem::NotFolder: return ENOTDIR;
    case FileProblem::Changed: return EAGAIN;
    case FileProblem::NotFileOrFolder:
    case FileProblem::IntoItself:
    case FileProblem::InsideSource:
    case FileProblem::Fifo:
    case FileProblem::Device:
    case FileProblem::Socket:
    case FileProblem::NotRegular: return EINVAL;
    case FileProblem::Damaged: return EBADMSG;
    case FileProblem::SymbolicLink: return ELOOP;
    case FileProblem::IsFolder: return EISDIR;
    case FileProblem::HardLink: return EMLINK;
    case FileProblem::Stopped: return ECANCELED;
    case FileProblem::NotRecorded: return EBADF;
    case FileProblem::NotWritten:
    case FileProblem::StepFailed: return EIO;
    default: return ENOENT;
    }
}

QString FileError::Text() const
{
    // writing names the file the failure kept from being written; when it is empty, the sentence
    // stands alone.
    if (writing.empty())
        return Sentence();
    return CannotWrite(ColonPath::ItemName(writing), Sentence());
}

QString FileError::Reason() const
{
    switch (problem) {
    // With no problem of its own, the cause is the system's text for the errno-style code.
    case FileProblem::None: return FileSupport::Reason(code);
    case FileProblem::FileInPlace:
        // A copy's sentence already names the destination folder beside the file, so "is there" is
        // enough here.
        return action == FileAction::Copy ? QStringLiteral("a file of that name is there")
                                          : QStringLiteral("a file of that name is in its place");
    case FileProblem::LinkInPlace: return QStringLiteral("%1 is a link, not a folder").arg(Quoted(other));
    case FileProblem::Missing:
        return action == FileAction::Copy ? QStringLiteral("it does not exist")
                                          : QStringLiteral("the folder %1 does not exist").arg(Name(other));
    case FileProblem::Damaged: return detail;
    case FileProblem::NoHome: return HomeFolderProblem();
    default: break;
    }
    const QString kind = KindText(problem);
    // Problems with no short phrase, such as Stopped, use their whole sentence as the reason.
    return kind.isEmpty() ? Sentence() : kind;
}

// The whole message, but for the file it kept from being written.
QString FileError::Sentence() const
{
    switch (problem) {
    case FileProblem::Stopped: return StoppedBy(signal);
    case FileProblem::StepFailed: return QStringLiteral("An installation step could not be completed.");
    case FileProblem::NotRecorded: return QStringLiteral("The installation could not be recorded.");
    case FileProblem::NotWritten: return QStringLiteral("Cannot write %1.").arg(ColonPath::FromNative(ColonPath::Normalized(path)));
    case FileProblem::NotFound: return QStringLiteral("Cannot find the folder %1").arg(Name(path));
    case FileProblem::Damaged:
        return QStringLiteral("The receipt %1 is refused: %2; it is damaged or was not written by the installer")
            .arg(Quoted(path), Reason());
    case FileProblem::NoHome: return QStringLiteral("Cannot write the receipt of the %1: %2").arg(detail, Reason());
    default: break;
    }
    // The order of these checks matters: Record, Copy and Find each have their own wording and
    // must be tested before the generic "Cannot DO NAME: REASON" form.
    if (action == FileAction::Record)
        return QStringLiteral("The installation cannot be recorded: %1.").arg(Reason());
    if (action == FileAction::Copy)
        return CopySentence();
    if (action == FileAction::Find)
        return QStringLiteral("Cannot find the folder: %1").arg(Reason());
    // A write that failed for a problem of its own reads like Text's "Cannot write" form. A write
    // with only a system code takes the generic form below.
    if (action == FileAction::Write && problem != FileProblem::None)
        return CannotWrite(ColonPath::ItemName(path), Reason());
    // For example, Delete on a file with reason R gives "Cannot delete “file”: R", and any detail
    // is appended in parentheses.
    QString text = QStringLiteral("Cannot %1 %2: %3").arg(Doing(action), Name(path), Reason());
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text;
}

// A copy's message names the file and, when known, the folder it was going to. The reason is
// prefixed by the side that failed.
QString FileError::CopySentence() const
{
    switch (problem) {
    case FileProblem::NotOnCD: return QStringLiteral("Cannot copy the content: %1").arg(Reason());
    case FileProblem::FileInPlace:
        // FileInPlace in a copy arises when a folder could not be made, so both paths are quoted
        // as folders.
        return QStringLiteral("Cannot copy the folder %1 into %2: %3").arg(QuotedFolder(path), QuotedFolder(other), Reason());
    case FileProblem::InsideSource:
        return QStringLiteral("Cannot copy %1 into %2: %3").arg(Name(path), Name(other), Reason());
    default: break;
    }
    QString reason = Reason();
    // side is set by the copy as it fails. For example, ENOSPC from the in-place copy marks
    // Writing and gives "writing it to the destination failed: " followed by the reason.
    if (side == CopySide::Reading)
        reason = QStringLiteral("reading it from the CD failed: ") + reason;
    else if (side == CopySide::Writing)
        reason = QStringLiteral("writing it to the destination failed: ") + reason;
    // other is empty when the error records no destination folder.
    if (other.empty())
        return QStringLiteral("Cannot copy %1: %2").arg(Name(path), reason);
    return QStringLiteral("Cannot copy %1 to %2: %3").arg(Name(path), QuotedFolder(other), reason);
}

// A folder the action is about as a folder ends in "/"; the colon form
// ends a folder's path in ":" by itself.
QString FileError::Name(const std::filesystem::path& item) const
{
    // The colon form wins over the action; only native paths are quoted as folders for the folder
    // actions.
    if (form == PathForm::Colon)
        return QStringLiteral("“%1”").arg(ColonPath::FromNative(ColonPath::Normalized(item)));
    if (action == FileAction::ReadFolder || action == FileAction::OpenFolder)
        return QuotedFolder(item);
    return Quoted(item);
}
