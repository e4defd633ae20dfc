// The install log (its place and words in ThemeInstallLog.h) and pref.txt
// (Library:Preferences:Brenwick on the system volume).
//
// The log is read and written as ThemeInstallLog::Contents. Both files are rewritten whole through the text
// stream, which replaces the old file only once the new one is complete, so
// a failed write keeps the previous file; inside a pass the journal also
// keeps it until the pass commits.
#include "Installer.h"
#include "ThemeInstallLog.h"
#include "CopyObserver.h"
#include "EngineFolders.h"
#include "FileSupport.h"
#include "Folders.h"
#include "Global.h"
#include "RoadMachine.h"
#include "SystemCalls.h"
#include "TextStreams.h"
#include "Warnings.h"


namespace fs = std::filesystem;

namespace {

using namespace ThemeInstallLog;

// The log as it stands, for a new one to carry the sections this run does
// not change; one that cannot be read carries nothing, with a warning.
Contents PreviousLog(const FolderItem& log)
{
    FileResult why;
    if (std::optional<Contents> read = Contents::Read(log, why))
        return *read;
    if (!why)
        Warn(why.error.Text());
    return {};
}

// A file that cannot be written because of its folder: the folder's
// failure, marked with the file it kept from being written.
FileResult CannotWrite(const FolderItem& file, FileError folderProblem)
{
    folderProblem.writing = file.NativePath();
    return FileResult::failure(std::move(folderProblem));
}

// Writes lines into file, whose folder was made (or not: made says why).
FileResult WriteFile(const FileResult& made, const FolderItem& file, const QStringList& lines)
{
    if (!made)
        return CannotWrite(file, made.error);
    // Inside a pass the journal keeps the file standing there, to put it
    // back if the pass does not commit.
    const bool existed = file.Exists();
    if (FileResult kept = CopyEvents::BeforeWrite(file.NativePath(), existed); !kept)
        return kept;
    FileResult created;
    std::unique_ptr<TextOutputStream> out = file.CreateTextFile(created);
    if (!out) {
        if (!EngineFolders::IsFolder(file.Parent()))
            return CannotWrite(file, EngineFolders::MissingFolder(file.Parent()));
        return created;
    }
    for (const QString& line : lines)
        out->WriteLine(line);
    out->SetBeforeNaming([&](int fd) { return CopyEvents::NamingSynced(file.NativePath(), existed, fd); });
    FileResult closed = out->Close();
    if (closed)
        CopyEvents::FileWritten(file.NativePath());
    return closed;
}

// A folder's colon path without the ":" that ends it.
QString PrefLine(const FolderItem& folder)
{
    const QString path = folder.AbsolutePath();
    return path.size() > 1 ? path.left(path.size() - 1) : path;
}

}

FolderItem Installer::PrefFile()
{
    return PrefFileOn(Global::osVolume);
}

FolderItem Installer::PrefFileOn(const FolderItem& volume)
{
    if (volume.IsNil())
        return {};
    return volume.Child("Library").Child("Preferences").Child("Brenwick").Child("pref.txt");
}

QStringList Installer::ParseLogFile(const FolderItem& file)
{
    QStringList lines{QString()};
    FileResult why;
    if (const std::optional<QStringList> read = ThemeInstallLog::ReadLines(file, why))
        lines << *read;
    else if (!why)
        Warn(why.error.Text());
    return lines;
}

bool Installer::CreateLog(bool themes, bool backgrounds)
{
    if (ThemeInstallLog::Folder().IsNil()) {
        qWarning("Cannot write the install log: %s", qUtf8Printable(HomeFolderProblem()));
        return false;
    }
    // The home's Library and Preferences too: only a run that writes the log
    // makes them, and the pass knows them as its own.
    FileResult made;
    EngineFolders::CreateFolderChain(HomeFolder(), {"Library", "Preferences", ThemeInstallLog::kFolderName}, &made);
    const FolderItem log = ThemeInstallLog::File();
    const Contents previous = log.Exists() ? PreviousLog(log) : Contents{};
    Contents next;
    next.themes = themes ? Section::Installed(kThemesKey, kThemesPathKey, Global::themeInstallFolder)
                         : previous.themes.Carried(kThemesKey, kThemesPathKey);
    next.backgrounds = backgrounds ? Section::Installed(kBackgroundsKey, kBackgroundsPathKey, Global::bgInstallFolder)
                                   : previous.backgrounds.Carried(kBackgroundsKey, kBackgroundsPathKey);

    // The receipts first: the log is what makes the installation known. A
    // receipt that cannot be written fails the pass as the log would: an
    // installation the uninstall cannot tell from the user's files is not done.
    const struct {
        bool wanted;
        Content content;
        FolderItem folder;
    } receipts[] = {{themes, Content::Themes, Global::themeInstallFolder},
                    {backgrounds, Content::Backgrounds, Global::bgInstallFolder},
                    {true, Content::KeynoteTemplates, ContentPlace::DefaultFolder(Content::KeynoteTemplates)}};
    for (const auto& [wanted, content, folder] : receipts) {
        if (!wanted)
            continue;
        if (const FileResult committed = m_receipts.Commit(content, folder); !committed) {
            const FolderItem receipt = ContentReceipt::File(content);
            Fail(committed.error);
            CopyEvents::Failed(receipt.IsNil() ? fs::path() : receipt.NativePath(), committed.error);
            return false;
        }
    }
    const FileResult written = WriteFile(made, log, next.Lines());
    if (!written) {
        Fail(written.error);
        CopyEvents::Failed(log.NativePath(), written.error);   // the pass it commits fails with it
    }
    return written.ok;
}

void Installer::CreateUninstallLog(bool themes, bool backgrounds)
{
    // The deletions on disk before the log stops naming what they removed.
    fs::path failed;
    if (const int error = SystemCalls::SyncWritten(m_receiptsDone.deletedIn, failed)) {
        Fail(FileError{FileAction::Sync, error, failed, {}});
        return;
    }
    for (const auto& [content, folder] : m_receiptsDone.contents) {
        ContentReceipt emptied;
        emptied.folder = folder;
        if (const FileResult saved = emptied.Save(content); !saved) {
            Fail(saved.error);
            return;
        }
    }
    if (const FolderItem receipts = ContentReceipt::File(Content::Themes); !receipts.IsNil()) {
        if (const int error = SystemCalls::SyncWritten({receipts.NativePath().parent_path()}, failed)) {
            Fail(FileError{FileAction::Sync, error, failed, {}});
            return;
        }
    }
    const FolderItem log = ThemeInstallLog::File();
    if (log.IsNil() || !log.Exists())
        return DropReceiptsDone();
    FileResult changed;
    if (themes && backgrounds) {
        changed = log.Delete();
    } else {
        // The path line of an uninstalled section is left empty.
        const Contents previous = PreviousLog(log);
        Contents next;
        next.themes = themes ? Section::Uninstalled(kThemesKey) : previous.themes.Carried(kThemesKey, kThemesPathKey);
        next.backgrounds = backgrounds ? Section::Uninstalled(kBackgroundsKey)
                                       : previous.backgrounds.Carried(kBackgroundsKey, kBackgroundsPathKey);
        changed = WriteFile(FileResult::success(), log, next.Lines());
    }
    if (!changed) {
        Fail(changed.error);
        return;
    }
    // The log's new state on disk before the receipts go.
    if (const int error = SystemCalls::SyncWritten({log.NativePath().parent_path()}, failed)) {
        Fail(FileError{FileAction::Sync, error, failed, {}});
        return;
    }
    DropReceiptsDone();
}

void Installer::DropReceiptsDone()
{
    for (const auto& [content, folder] : m_receiptsDone.contents)
        ContentReceipt::Remove(content);
    m_receiptsDone = {};
}

void Installer::FinishUninstalls()
{
    // Called as a run starts, before its road has found the volume: the
    // receipts to look at are the system volume's, found here for the while.
    const FolderItem volumeBefore = Global::osVolume;
    if (Global::osVolume.IsNil())
        Global::osVolume = RoadMachine::FindSystemVolume();
    DropEmptiedReceipts();
    Global::osVolume = volumeBefore;
}

void Installer::DropEmptiedReceipts()
{
    const FolderItem log = ThemeInstallLog::File();
    FileResult why;
    const std::optional<Contents> logged =
        log.IsNil() || !log.Exists() ? std::optional<Contents>(Contents()) : Contents::Read(log, why);
    if (!logged)
        return;   // a log that cannot be read tells nothing: every receipt stays
    const bool themes = logged->themes.installed, backgrounds = logged->backgrounds.installed;
    // The templates are uninstalled with the themes or the backgrounds.
    const std::pair<Content, bool> contents[] = {{Content::Themes, themes},
                                                 {Content::Backgrounds, backgrounds},
                                                 {Content::KeynoteTemplates, themes || backgrounds}};
    for (const auto& [content, stillLogged] : contents)
        if (!stillLogged && ContentReceipt::IsEmptied(content))
            ContentReceipt::Remove(content);
}

namespace {

// pref.txt that has no place to go: why, and the folder that is not there.
FileError NoPlaceForPrefTxt(FileProblem problem, const FolderItem& folder = {})
{
    const FolderItem file = Installer::PrefFile();
    return FileError::Own(FileAction::Write, problem, file.IsNil() ? fs::path("pref.txt") : file.NativePath(),
                          PathForm::Colon, folder.IsNil() ? fs::path() : folder.NativePath());
}

} // namespace

// The two folders are checked before their lines are made: a folder that is
// not known has no path to write.
bool Installer::InstallPreftxt()
{
    if (Global::LmBackgroundPath.IsNil() || Global::LMTemplatePath.IsNil())
        return Fail(NoPlaceForPrefTxt(FileProblem::FoldersUnknown));
    if (Global::osVolume.IsNil())
        return Fail(NoPlaceForPrefTxt(FileProblem::VolumeUnknown));
    // Only Brenwick is made here: without the volume's Library:Preferences
    // there is no place for the file.
    const FolderItem preferences = EngineFolders::FolderChain(Global::osVolume, {"Library", "Preferences"});
    if (!EngineFolders::IsFolder(preferences))
        return Fail(NoPlaceForPrefTxt(FileProblem::Missing, preferences));
    const QStringList lines{PrefLine(Global::LmBackgroundPath), PrefLine(Global::LMTemplatePath)};
    FileResult made;
    const FolderItem file = EngineFolders::CreateFolderChain(preferences, {kFolderName}, &made).Child("pref.txt");
    if (const FileResult written = WriteFile(made, file, lines); !written)
        return Fail(written.error);
    return true;
}
