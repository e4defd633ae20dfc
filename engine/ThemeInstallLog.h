#pragma once
// Where the install log lives and the words it is written in. The engine
// writes it at the end of a Keynote pass; the wizard reads it to find an
// earlier installation. Both take these facts from here so they cannot drift
// apart.
//
// The log is ThemeInstallLog.log in the Brenwick folder of the user's
// Preferences folder, five lines: the header, then for themes and for
// backgrounds a "Key=yes|no" line followed by its "pathKey=<colon path>"
// line. Keys, "yes" and "no" are compared without regard to letter case.
//
// Contents is the one reader and writer of it: a section is found by its key,
// wherever it stands, so a log edited by hand or written by another
// installer in another order is not read by position into the wrong section.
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

// One section of the log (themes or backgrounds), as read.
struct Section {
    // The last line of its key and the line after it, as they stand: carried
    // into a new log unchanged when this run does not touch the section.
    std::optional<QString> state;
    std::optional<QString> path;
    bool installed = false;   // its last line says "yes"
    // The folder named by the line after the last "yes": a later "no" keeps
    // it (an uninstall of the last run's content must still find it). Nil
    // for an empty path, never the installer folder an empty path resolves
    // to; nullopt when no line said "yes".
    std::optional<FolderItem> folder;

    // The section saying its content is installed in folder, or is not
    // (with an empty path line, or, as an uninstall writes it, none).
    static Section Installed(const QString& key, const QString& pathKey, const FolderItem& folder);
    static Section NotInstalled(const QString& key, const QString& pathKey);
    static Section Uninstalled(const QString& key);
    // This section as read, for a new log; one that lacks its path line is
    // taken as recording nothing installed.
    Section Carried(const QString& key, const QString& pathKey) const;
};

struct Contents {
    Section themes;
    Section backgrounds;

    // The log at file; nullopt when it cannot be read as one (why says so).
    static std::optional<Contents> Read(const FolderItem& file, FileResult& why);
    static Contents Parse(const QStringList& lines);
    // The five lines of the log.
    QStringList Lines() const;
};

} // namespace ThemeInstallLog
