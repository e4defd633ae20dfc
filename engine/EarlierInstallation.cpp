/*
 * Reads the install log through ThemeInstallLog and copies its themes and backgrounds sections
 * into this state.
 */
#include "EarlierInstallation.h"
#include "ThemeInstallLog.h"
#include "Warnings.h"

#include <tuple>

bool EarlierInstallation::ReadLog()
{
    const FolderItem log = ThemeInstallLog::File();
    if (log.IsNil() || !log.Exists())
        return false;

    FileResult why;
    const std::optional<ThemeInstallLog::Contents> read = ThemeInstallLog::Contents::Read(log, why);
    // An unreadable log still counts as found, and the state stays as it was.
    if (!read) {
        Warn(why.error.Text() + QStringLiteral("; taken as no previous installation"));
        return true;
    }
    // Only the sections the log has change this state.
    for (const auto& [section, installed, folder] :
         {std::tuple{&read->themes, &themes, &themesFolder}, std::tuple{&read->backgrounds, &backgrounds, &backgroundsFolder}}) {
        if (!section->state)
            continue;
        *installed = section->installed;
        // A section without a folder keeps the earlier one, so a "no" line still leaves the last
        // folder named.
        if (section->folder)
            *folder = *section->folder;
    }
    return true;
}

EarlierInstallation EarlierInstallation::Read()
{
    EarlierInstallation earlier;
    earlier.ReadLog();
    return earlier;
}
