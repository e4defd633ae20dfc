#pragma once
// Where the install log lives and the words it is written in. The engine
// writes it at the end of a Keynote pass; the wizard reads it to find an
// earlier installation. Both take these facts from here so they cannot drift
// apart.
//
// The log is ThemeInstallLog.log in the Brenwick folder of the user's
// Preferences folder, five lines: the header, then for themes and for
// backgrounds a "Key=yes|no" line followed by its "pathKey=<colon path>"
// line. The "yes" and "no" are compared without regard to letter case.
#include "FolderItem.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace ThemeInstallLog {

inline const QString kHeader = QStringLiteral("Brenwick Keynote Installer");
inline const QString kFolderName = QStringLiteral("Brenwick");
inline const QString kFileName = QStringLiteral("ThemeInstallLog.log");

inline const QString kThemesKey = QStringLiteral("Themes");
inline const QString kThemesPathKey = QStringLiteral("thmpath");
inline const QString kBackgroundsKey = QStringLiteral("Backgrounds");
inline const QString kBackgroundsPathKey = QStringLiteral("bgpath");

// The Brenwick folder of the user's Preferences; it may not exist.
FolderItem Folder();
// The log file in it; it may not exist.
FolderItem File();

// Far above five lines of paths; a larger file is no log of ours.
inline constexpr int64_t kSizeLimit = 64 * 1024;
// The lines of a log file, read as untrusted input (only a regular file, not
// through a link, without waiting, within kSizeLimit); nullopt when it cannot
// be read that way, with why naming the file and the reason.
std::optional<QStringList> ReadLines(const FolderItem& file, FileResult& why);

} // namespace ThemeInstallLog
