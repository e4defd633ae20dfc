#include "EarlierInstallation.h"
#include "Folders.h"
#include "ThemeInstallLog.h"
#include "Warnings.h"

namespace {

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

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

bool EarlierInstallation::ReadLog()
{
    const FolderItem log = ThemeInstallLog::File();
    if (log.IsNil() || !log.Exists())
        return false;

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
            installed = &themes;
            folder = &themesFolder;
        } else if (SameText(key, ThemeInstallLog::kBackgroundsKey)) {
            installed = &backgrounds;
            folder = &backgroundsFolder;
        } else {
            continue;
        }

        *installed = yes;
        if (yes)   // the path line comes next and is consumed here
            *folder = ++i < lines->size() ? PathLineFolder(lines->at(i)) : FolderItem();
    }
    return true;
}

EarlierInstallation EarlierInstallation::Read()
{
    EarlierInstallation earlier;
    earlier.ReadLog();
    return earlier;
}
