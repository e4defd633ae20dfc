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

namespace InstallLog {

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

} // namespace InstallLog
