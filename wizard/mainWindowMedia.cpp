// Finding the CD's content folders and reading an earlier installation's log.
// Both only record facts in Global; a folder that is not there is recorded
// as nil, and the pages that need it react to its absence.
#include "mainWindow.h"
#include "EngineFolders.h"
#include "Folders.h"
#include "Global.h"
#include "ThemeInstallLog.h"
#include "Warnings.h"
#include "mainWindowSupport.h"

using wizard::SameText;

namespace {

// The folder a path line of the log names: the whole text after its first
// "=", so a path that itself holds "=" is found again. An empty or missing
// path names no folder (nil), never the installer folder that an empty path
// would resolve to: an uninstall empties the folder recorded here.
FolderItem PathLineFolder(const QString& line)
{
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    const QString path = line.mid(equals + 1);
    if (path.isEmpty())
        return {};
    return GetFolderItem(path, 0);
}

} // namespace

void mainWindow::VerifyCDContents()
{
    FolderItem library = SpecialFolder::Library();
    FolderItem volume = library.IsNil() ? FolderItem() : library.Parent();
    // A folder without Library/Preferences is no system volume (a bare "/",
    // say): content installed there would land where nothing looks for it.
    const FolderItem preferences = library.IsNil() ? FolderItem() : library.Child(QStringLiteral("Preferences"));
    const bool system = EngineFolders::IsPresent(volume) && !preferences.IsNil() && preferences.Directory();
    Global::osVolume = system ? volume : FolderItem();

    Global::cdThemeFolder = EngineFolders::CdContent(QStringLiteral("Themes"));
    Global::cdBgFolder = EngineFolders::CdContent(QStringLiteral("Backgrounds"));
    Global::cdPPA = EngineFolders::CdContent(QStringLiteral("PPA"));
    Global::cdLmTemplatePath = EngineFolders::CdContent(QStringLiteral("Templates"));
    Global::cdLMBackgroundPath = EngineFolders::CdContent(QStringLiteral("Backgrounds"));
    Global::cdKeynoteTemplates = EngineFolders::CdContent(QStringLiteral("KeynoteTemplates"));
    Global::cdLMFonts = EngineFolders::CdContent(QStringLiteral("LumoraFonts"));
    Global::cdLMWebUpdater = EngineFolders::CdContent(QStringLiteral("LumoraWebUpdater"));
}

bool mainWindow::VerifyPrevInstallation()
{
    const FolderItem log = ThemeInstallLog::File();
    if (log.IsNil() || !log.Exists())
        return false;

    // A log that is no plain file (a FIFO, a link to a device) or far too
    // big is no installation of ours: nothing is read from it.
    FileResult why;
    const std::optional<QStringList> lines = ThemeInstallLog::ReadLines(log, why);
    if (!lines) {
        Warn(why.error.Text() + QStringLiteral("; taken as no previous installation"));
        return true;
    }

    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString& line = lines->at(i);
        if (!line.contains(QLatin1Char('=')))
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1, 1);
        const bool yes = SameText(value, QStringLiteral("Yes"));

        bool* installed = nullptr;
        FolderItem* folder = nullptr;
        if (SameText(key, ThemeInstallLog::kThemesKey)) {
            installed = &Global::themeInstalled;
            folder = &Global::themeInstalledFolder;
        } else if (SameText(key, ThemeInstallLog::kBackgroundsKey)) {
            installed = &Global::bgInstalled;
            folder = &Global::bgInstalledFolder;
        } else {
            continue;
        }

        *installed = yes;
        if (yes)   // the path line comes next and is consumed here
            *folder = ++i < lines->size() ? PathLineFolder(lines->at(i)) : FolderItem();
    }
    return true;
}
