// The words of a failure, as the Finish page, stderr and the run record show
// them: every shape of FileError gives the sentence a person reads. The
// other tests look at the values only; this one reads the words.
#include "FileError.h"
#include "FolderItem.h"
#include "Sandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Returns a copy of the error with the colon form set. Taking the error by value lets it wrap a
// temporary, as in Colon(FileError(...)). In the colon form the expected words show the volume's
// path as “MacHD:…”, with colons between the names.
FileError Colon(FileError error)
{
    error.form = PathForm::Colon;
    return error;
}

// Sets the destination folder. The copy sentences then add “to” and that folder, with a trailing
// "/", after the source.
FileError Into(FileError error, const fs::path& folder)
{
    error.other = folder;
    return error;
}

// Sets the file being written. The expected words then open with "Cannot write " and the file's
// name only (pref.txt, not its path), followed by the wrapped failure's own sentence.
FileError Writing(FileError error, const fs::path& file)
{
    error.writing = file;
    return error;
}

// Sets the extra words. Where they appear depends on the shape: in parentheses after the system's
// reason, after “is refused:” for a damaged receipt, or as “of the themes” for a missing HOME.
FileError WithDetail(FileError error, const QString& detail)
{
    error.detail = detail;
    return error;
}

// The error and the words are built separately from the same sandbox, so the native paths in the
// expected sentence match the error's paths exactly.
struct WordsCase {
    const char* name;
    std::function<FileError(const Sandbox&)> error;   // may change the sandbox first
    std::function<QString(const Sandbox&)> words;
};

// The path as the expected sentences print it when the error keeps the native form: the plain
// std::string of the path, with no colon conversion.
QString Native(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

TEST(FileErrorText, EachShapeReadsAsItsSentence)
{
    using A = FileAction;
    using P = FileProblem;
    // Each case runs on its own fresh Sandbox (see the loop below), so a case that writes files or
    // changes HOME cannot affect the others, whatever their order.
    const WordsCase cases[] = {
        {"the system's reason",
         [](const Sandbox& b) { return FileError(A::Delete, EACCES, b.volume / "a.jpg"); },
         [](const Sandbox& b) { return "Cannot delete “" + Native(b.volume / "a.jpg") + "”: Permission denied"; }},
        {"with more to say",
         [](const Sandbox& b) { return WithDetail(FileError(A::Write, ENOSPC, b.root / "record"), "the record of the installation"); },
         [](const Sandbox& b) {
             // The detail comes after the system's text, in parentheses, and nothing else changes.
             return "Cannot write “" + Native(b.root / "record") + "”: No space left on device (the record of the installation)";
         }},
        {"a file in the folder's place",
         [](const Sandbox& b) {
             // Puts the file in the folder's place, so the sandbox really holds what the sentence
             // describes.
             Sandbox::WriteFile(b.volume / "Applications" / "Lumora", "a file");
             // Own takes the installer's own reason rather than a system number. Its optional
             // third and fourth arguments are the path and its form.
             return FileError::Own(A::CreateFolder, P::FileInPlace, b.volume / "Applications" / "Lumora", PathForm::Colon);
         },
         [](const Sandbox&) {
             // With the colon form, b.volume / "Applications" / "Lumora" reads as
             // “MacHD:Applications:Lumora”, with no trailing colon for a folder being created.
             return QStringLiteral("Cannot create the folder “MacHD:Applications:Lumora”: a file of that name is in its place");
         }},
        {"a folder the system refuses, in the colon form",
         [](const Sandbox& b) { return Colon(FileError(A::CreateFolder, EROFS, b.volume / "Applications")); },
         [](const Sandbox&) { return QStringLiteral("Cannot create the folder “MacHD:Applications”: Read-only file system"); }},
        {"a folder the system refuses, natively named",
         [](const Sandbox& b) { return FileError(A::CreateFolder, EEXIST, b.volume / "Sub"); },
         [](const Sandbox& b) { return "Cannot create the folder “" + Native(b.volume / "Sub") + "”: File exists"; }},
        {"a missing folder that could not be made",
         [](const Sandbox& b) { return FileError::Own(A::CreateFolder, P::NotMade, b.volume / "Applications", PathForm::Colon); },
         [](const Sandbox&) {
             return QStringLiteral("Cannot create the folder “MacHD:Applications”: it is missing and could not be made");
         }},
        {"a link on the way",
         [](const Sandbox& b) {
             // The fifth argument is the link found on the way. It is quoted natively even though
             // the main path is in the colon form, so one sentence mixes the two forms.
             return FileError::Own(A::CreateFolder, P::LinkInPlace, b.volume / "Applications" / "Lumora", PathForm::Colon,
                                   b.volume / "Applications");
         },
         [](const Sandbox& b) {
             return "Cannot create the folder “MacHD:Applications:Lumora”: “" + Native(b.volume / "Applications")
                 + "” is a link, not a folder";
         }},
        {"a copy the system refuses",
         [](const Sandbox& b) { return Into(FileError(A::Copy, ENOSPC, b.media / "a.kth"), b.volume / "Themes"); },
         [](const Sandbox& b) {
             // A system reason on a copy gives: the source, “to”, the destination folder with a
             // trailing "/", then the system's text.
             return "Cannot copy “" + Native(b.media / "a.kth") + "” to “" + Native(b.volume / "Themes")
                 + "/”: No space left on device";
         }},
        {"a copy whose source could not be read",
         [](const Sandbox& b) {
             FileError error = Into(FileError(A::Copy, EACCES, b.media / "Lumora Dusk.jpg"), b.volume / "Backgrounds");
             // With the reading side marked, “reading it from the CD failed:” comes before the
             // system's text.
             error.side = CopySide::Reading;
             return error;
         },
         [](const Sandbox& b) {
             return "Cannot copy “" + Native(b.media / "Lumora Dusk.jpg") + "” to “" + Native(b.volume / "Backgrounds")
                 + "/”: reading it from the CD failed: Permission denied";
         }},
        {"a copy whose destination could not be written",
         [](const Sandbox& b) {
             FileError error = Into(FileError(A::Copy, ENOSPC, b.media / "a.kth"), b.volume / "Themes");
             // With the writing side marked, the sentence says “writing it to the destination
             // failed:” instead.
             error.side = CopySide::Writing;
             return error;
         },
         [](const Sandbox& b) {
             return "Cannot copy “" + Native(b.media / "a.kth") + "” to “" + Native(b.volume / "Themes")
                 + "/”: writing it to the destination failed: No space left on device";
         }},
        {"a source that changed",
         [](const Sandbox& b) {
             // The copy's own-reason shape: the fifth argument fills the same place that Into
             // fills for a system reason.
             return FileError::Own(A::Copy, P::Changed, b.media / "a.kth", PathForm::Native, b.volume / "Themes");
         },
         [](const Sandbox& b) {
             return "Cannot copy “" + Native(b.media / "a.kth") + "” to “" + Native(b.volume / "Themes")
                 + "/”: it changed while it was read";
         }},
        {"neither a file nor a folder",
         [](const Sandbox& b) {
             return FileError::Own(A::Copy, P::NotFileOrFolder, b.media / "fifo", PathForm::Native, b.volume);
         },
         [](const Sandbox& b) {
             return "Cannot copy “" + Native(b.media / "fifo") + "” to “" + Native(b.volume) + "/”: it is neither a file nor a folder";
         }},
        {"a folder into itself",
         [](const Sandbox& b) { return FileError::Own(A::Copy, P::IntoItself, b.media, PathForm::Native, b.media); },
         [](const Sandbox& b) {
             // The source and the destination are the same folder, so both quotes show b.media.
             return "Cannot copy “" + Native(b.media) + "” to “" + Native(b.media) + "/”: a folder cannot be copied into itself";
         }},
        {"no folder to copy into",
         [](const Sandbox& b) { return FileError::Own(A::Copy, P::NoFolder, b.media / "a.kth"); },
         [](const Sandbox& b) { return "Cannot copy “" + Native(b.media / "a.kth") + "”: there is no folder to copy it to"; }},
        {"content that is not there",
         [](const Sandbox& b) { return FileError::Own(A::Copy, P::Missing, b.volume / "Themes", PathForm::Colon); },
         [](const Sandbox&) { return QStringLiteral("Cannot copy “MacHD:Themes”: it does not exist"); }},
        {"content the CD lacks",
         [](const Sandbox&) { return FileError::Own(A::Copy, P::NotOnCD); },
         [](const Sandbox&) { return QStringLiteral("Cannot copy the content: it is not on the installation CD"); }},
        {"a destination inside the source",
         [](const Sandbox& b) {
             // Creates Inner inside Themes, so the destination named in the error exists where the
             // sentence places it.
             fs::create_directories(b.volume / "Themes" / "Inner");
             return FileError::Own(A::Copy, P::InsideSource, b.volume / "Themes", PathForm::Colon, b.volume / "Themes" / "Inner");
         },
         [](const Sandbox&) {
             // In this copy shape both folders carry a trailing colon (“MacHD:Themes:”), the colon
             // counterpart of the native trailing "/".
             return QStringLiteral("Cannot copy “MacHD:Themes:” into “MacHD:Themes:Inner:”: the destination lies inside the "
                                   "folder copied");
         }},
        {"a file where a copied folder goes",
         [](const Sandbox& b) {
             // The same problem as a folder creation's FileInPlace, but under Copy the sentence
             // names both folders and says a file “is there”.
             return FileError::Own(A::Copy, P::FileInPlace, b.media / "Pack", PathForm::Native, b.volume / "StartUp");
         },
         [](const Sandbox& b) {
             return "Cannot copy the folder “" + Native(b.media / "Pack") + "/” into “" + Native(b.volume / "StartUp")
                 + "/”: a file of that name is there";
         }},
        {"a folder that cannot be read",
         [](const Sandbox& b) { return FileError(A::ReadFolder, EACCES, b.volume / "Themes"); },
         [](const Sandbox& b) { return "Cannot read the folder “" + Native(b.volume / "Themes") + "/”: Permission denied"; }},
        {"a link where a folder is entered",
         [](const Sandbox& b) { return FileError::Own(A::OpenFolder, P::NotFolder, b.home / "Library" / "Logs"); },
         [](const Sandbox& b) {
             return "Cannot open the folder “" + Native(b.home / "Library" / "Logs")
                 + "/”: it is not a folder (a link there is not followed)";
         }},
        {"no place known for a folder",
         [](const Sandbox&) { return FileError::Own(A::Find, P::NoPlace); },
         [](const Sandbox&) { return QStringLiteral("Cannot find the folder: no place is known for it"); }},
        {"a folder with nothing above it",
         [](const Sandbox& b) { return FileError::Own(A::Find, P::NotFound, b.volume, PathForm::Colon); },
         [](const Sandbox&) { return QStringLiteral("Cannot find the folder “MacHD:”"); }},
        {"a file whose folder cannot be made",
         [](const Sandbox& b) {
             // Brenwick is made a plain file, so pref.txt's own folder cannot be created.
             const fs::path brenwick = b.volume / "Library" / "Preferences" / "Brenwick";
             Sandbox::WriteFile(brenwick, "a file");
             // Writing wraps a folder failure. The outer sentence gives the file's name, and the
             // inner one keeps its own colon-form path.
             return Writing(FileError::Own(A::CreateFolder, P::FileInPlace, brenwick, PathForm::Colon), brenwick / "pref.txt");
         },
         [](const Sandbox&) {
             return QStringLiteral("Cannot write pref.txt: Cannot create the folder “MacHD:Library:Preferences:Brenwick”: "
                                   "a file of that name is in its place");
         }},
        {"pref.txt without its folders",
         [](const Sandbox&) { return FileError::Own(A::Write, P::FoldersUnknown, "pref.txt"); },
         [](const Sandbox&) { return QStringLiteral("Cannot write pref.txt: the backgrounds or templates folder is not known"); }},
        {"pref.txt without a volume",
         [](const Sandbox&) { return FileError::Own(A::Write, P::VolumeUnknown, "pref.txt"); },
         [](const Sandbox&) { return QStringLiteral("Cannot write pref.txt: the system volume is not known"); }},
        {"pref.txt without the volume's Preferences",
         [](const Sandbox& b) {
             // With Missing on a write and a folder as the fifth argument, the sentence names that
             // folder, not the file's path, as the one that does not exist.
             return FileError::Own(A::Write, P::Missing, b.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt",
                                   PathForm::Colon, b.volume / "Library" / "Preferences");
         },
         [](const Sandbox&) { return QStringLiteral("Cannot write pref.txt: the folder “MacHD:Library:Preferences” does not exist"); }},
        {"no volume to record on",
         [](const Sandbox&) { return FileError::Own(A::Record, P::VolumeUnknown); },
         [](const Sandbox&) { return QStringLiteral("The installation cannot be recorded: the system volume is not known."); }},
        {"no record to end",
         [](const Sandbox&) { return FileError::Own(A::Record, P::NotRecorded); },
         [](const Sandbox&) { return QStringLiteral("The installation could not be recorded."); }},
        {"the commit file not written",
         [](const Sandbox& b) { return FileError::Own(A::Write, P::NotWritten, b.volume / "Library" / "pref.txt"); },
         [](const Sandbox&) { return QStringLiteral("Cannot write MacHD:Library:pref.txt."); }},
        {"a step that gave no reason",
         [](const Sandbox&) { return FileError::Own(A::None, P::StepFailed); },
         [](const Sandbox&) { return QStringLiteral("An installation step could not be completed."); }},
        {"stopped by the person",
         [](const Sandbox&) { return FileError::Own(A::None, P::Stopped); },
         [](const Sandbox&) { return QStringLiteral("The installation was stopped."); }},
        {"stopped by a signal",
         [](const Sandbox&) {
             FileError stop = FileError::Own(A::None, P::Stopped);
             // Setting a signal on a stop adds the signal's name and its description, here
             // “SIGTERM (Terminated)”, to the plain stop sentence.
             stop.signal = SIGTERM;
             return stop;
         },
         [](const Sandbox&) { return QStringLiteral("The installation was stopped by the signal SIGTERM (Terminated)."); }},
        {"a damaged receipt",
         [](const Sandbox& b) { return WithDetail(FileError::Own(A::Read, P::Damaged, b.home / "r.receipt"), "it is empty"); },
         [](const Sandbox& b) {
             // The detail sits between “is refused:” and the fixed closing clause.
             return "The receipt “" + Native(b.home / "r.receipt")
                 + "” is refused: it is empty; it is damaged or was not written by the installer";
         }},
        {"a receipt with no home",
         [](const Sandbox&) {
             setenv("HOME", "", 1);   // the Sandbox puts it back
             // HOME was emptied by the setenv call just above. The detail “themes” names whose
             // receipt could not be written.
             return WithDetail(FileError::Own(A::Write, P::NoHome), "themes");
         },
         [](const Sandbox&) { return QStringLiteral("Cannot write the receipt of the themes: HOME is empty"); }},
        {"a log that is a FIFO",
         [](const Sandbox& b) { return FileError::Own(A::ReadLog, P::Fifo, b.home / "run.log"); },
         [](const Sandbox& b) { return "Cannot read the log “" + Native(b.home / "run.log") + "”: it is a FIFO, not a regular file"; }},
        {"a log the system refuses",
         [](const Sandbox& b) { return FileError(A::WriteLog, EIO, b.home / "run.log"); },
         [](const Sandbox& b) { return "Cannot write the log “" + Native(b.home / "run.log") + "”: Input/output error"; }},
    };
    // SCOPED_TRACE puts the case's name into any failure report from this pass of the loop.
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        // The error is built first because it may change the sandbox. The words are built
        // afterwards from the same box.
        const FileError error = c.error(box);
        // Every shape in the table must count as a failure, whether it carries a system number or
        // an own reason.
        EXPECT_TRUE(error.Failed());
        EXPECT_EQ(error.Text(), c.words(box));
    }
}

// Every reason of the installer's own has a number, so a failure is never
// taken for success.
TEST(FileErrorText, EveryOwnReasonHasANumber)
{
    // Walks the own reasons as integers, from FileInPlace to StepFailed inclusive. Only
    // enumerators whose values fall in that range are checked.
    for (int problem = int(FileProblem::FileInPlace); problem <= int(FileProblem::StepFailed); ++problem) {
        SCOPED_TRACE(problem);
        // A non-zero code is what keeps Failed true for an own reason.
        EXPECT_NE(FileError::CodeOf(FileProblem(problem)), 0);
        EXPECT_TRUE(FileError::Own(FileAction::None, FileProblem(problem)).Failed());
    }
    // A default-constructed error is the success value. It is the baseline against which the
    // loop's failures are judged.
    EXPECT_FALSE(FileError().Failed());
}

} // namespace
