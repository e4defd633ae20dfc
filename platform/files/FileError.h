#pragma once
// One failure, as the place that met it reported it: what was being done,
// the system's error number, the item concerned, and, where the system gave
// no number of its own, the installer's own reason (FileProblem) beside the
// number nearest to it. It travels as this value from the call up to
// whoever shows it (the Finish page, stderr, the run record), which turns it
// into text with Text(); tests look at the action, the number and the
// problem, never at the words.
#include <QString>
#include <filesystem>
#include <string>

enum class FileAction {
    None,
    Open,           // a file or folder to read or look into
    Read,
    Write,
    CreateFolder,
    Link,           // putting a new file under its name
    SetAside,       // keeping a replaced file under a hidden name
    PutBack,        // returning it to its name
    Delete,
    Stat,
    Sync,           // putting data on disk
    Lock,
    Copy,           // an item into a folder (other: the folder)
    ReadFolder,     // listing the items of a folder
    OpenFolder,     // going into a folder on the way to a file
    Find,           // reaching a folder that should be there
    OpenLog,        // the run's record in the home (LogFile)
    ReadLog,
    WriteLog,
    TrimLog,
    Record,         // keeping the record of an installation pass
};

// The installer's own reasons, for failures the system reports no number
// of. Each comes with the error number nearest to it (FileError::CodeOf), so
// a failure always has a number.
enum class FileProblem {
    None,              // the system's number says it all
    FileInPlace,       // EEXIST: a file stands where a folder goes
    LinkInPlace,       // ENOTDIR: a folder on the way is a link (other: the link)
    NotFolder,         // ENOTDIR: no folder there (a link there is not followed)
    Missing,           // ENOENT: it does not exist (for a file to write: its folder, other)
    NotMade,           // ENOENT: a folder missing that could not be made
    NotFound,          // ENOENT: a folder with nothing above it
    NoPlace,           // ENOENT: no place is known for it
    NotOnCD,           // ENOENT: content the installation CD lacks
    NoFolder,          // ENOENT: no folder to copy into
    FoldersUnknown,    // ENOENT: pref.txt's backgrounds or templates folder is not known
    VolumeUnknown,     // ENOENT: the system volume is not known
    NoHome,            // ENOENT: no home folder (detail: the content whose receipt it is)
    Changed,           // EAGAIN: the source changed while it was read
    NotFileOrFolder,   // EINVAL: neither a file nor a folder
    IntoItself,        // EINVAL: a folder copied into itself
    InsideSource,      // EINVAL: the destination lies inside the folder copied
    Damaged,           // EBADMSG: a receipt not as the installer writes it (detail: what is wrong)
    SymbolicLink,      // ELOOP: a link where only a regular file is taken
    Fifo,              // EINVAL: the same for a FIFO,
    Device,            // EINVAL: a device,
    Socket,            // EINVAL: a socket,
    IsFolder,          // EISDIR: a folder,
    NotRegular,        // EINVAL: anything else,
    HardLink,          // EMLINK: or a file with another name
    Stopped,           // ECANCELED: the person or a signal stopped the pass (signal)
    NotRecorded,       // EBADF: the pass has no record to end
    NotWritten,        // EIO: the file that commits the pass was not written
    StepFailed,        // EIO: a step failed without giving a reason (the last: tests walk up to it)
};

// Which side of a copy failed, where the copy could tell: reading the source
// (the CD) or writing the destination. Said in the message, so the person
// knows whether to look at the disc or at the disk.
enum class CopySide { Unknown, Reading, Writing };

// How a message names the items: by their native paths, or in the colon
// form, as the wizard names the folders it installs to.
enum class PathForm { Native, Colon };

struct FileError {
    FileAction action = FileAction::None;
    int code = 0;                  // errno; 0 while nothing failed
    std::filesystem::path path;    // the item, as a person would look for it
    QString detail;                // said after the reason, when there is more to say (see FileProblem)
    FileProblem problem = FileProblem::None;
    std::filesystem::path other;   // a second place the reason names: a copy's folder, a link on the way
    std::filesystem::path writing; // the file not written because of this failure of its folder
    PathForm form = PathForm::Native;
    int signal = 0;                // Stopped: the signal that stopped the pass; 0 for the person
    CopySide side = CopySide::Unknown;   // Copy: which side the reason is about

    FileError() = default;
    FileError(FileAction action, int code, std::filesystem::path path, QString detail = {})
        : action(action), code(code), path(std::move(path)), detail(std::move(detail))
    {
    }
    // A failure for one of the installer's own reasons, with its number.
    static FileError Own(FileAction action, FileProblem problem, std::filesystem::path path = {},
                         PathForm form = PathForm::Native, std::filesystem::path other = {});
    static int CodeOf(FileProblem problem);
    // A folder the installer could not make, named in the colon form as the
    // wizard names the folders it installs to; EEXIST is something not a
    // folder (a file, a link) standing in its place.
    static FileError FolderNotMade(const std::filesystem::path& folder, int code);

    bool Failed() const { return code != 0; }
    // "Cannot delete “/v/Applications/Lumora/a.jpg”: Permission denied".
    QString Text() const;
    // The reason alone: the system's words for the number, or the
    // installer's own ("a file of that name is in its place").
    QString Reason() const;

private:
    QString Sentence() const;
    QString CopySentence() const;
    QString Name(const std::filesystem::path& item) const;
};
