/*
 * Locates, reads, parses and rebuilds the install log. ReadLines reads the file through
 * RecordReader within kSizeLimit and decodes each line. Contents::Parse assigns lines to sections
 * by key. Section's factories and Carried build the sections for a new log, which Lines lays out
 * as five lines.
 */
#include "ThemeInstallLog.h"
#include "EngineFolders.h"
#include "FileSupport.h"
#include "Folders.h"
#include "RecordReader.h"

namespace ThemeInstallLog {

FolderItem Folder()
{
    return EngineFolders::FolderChain(PreferencesFolder(), {kFolderName});
}

FolderItem File()
{
    return EngineFolders::FolderChain(Folder(), {kFileName});
}

std::optional<QStringList> ReadLines(const FolderItem& file, FileResult& why)
{
    why = FileResult::success();
    // A nil file gives nullopt with why still a success, so a caller can tell a missing folder
    // from a read error.
    if (file.IsNil())
        return std::nullopt;
    RecordReader reader(file.NativePath(), kSizeLimit);
    QStringList lines;
    while (const std::optional<std::string> line = reader.NextLine())
        lines << FileSupport::Decode(*line);
    // Any read error discards the lines read so far.
    if (reader.Error().Failed()) {
        why = FileResult::failure(reader.Error());
        return std::nullopt;
    }
    return lines;
}

namespace {

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The folder a path line names: the whole text after its first "=", so a
// path that itself holds "=" is found again.
FolderItem PathLineFolder(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString path = equals < 0 ? QString() : line.mid(equals + 1);
    // An empty path gives nil rather than being resolved to some folder.
    return path.isEmpty() ? FolderItem() : GetFolderItem(path, 0);
}

} // namespace

Section Section::Installed(const QString& key, const QString& pathKey, const FolderItem& folder)
{
    return {key + "=yes", pathKey + "=" + folder.AbsolutePath(), true, folder};
}

Section Section::NotInstalled(const QString& key, const QString& pathKey)
{
    return {key + "=no", pathKey + "=", false, {}};
}

Section Section::Uninstalled(const QString& key)
{
    return {key + "=no", QString(), false, {}};
}

Section Section::Carried(const QString& key, const QString& pathKey) const
{
    // Both lines must have been read. For example, a log ending on "Themes=yes" has no path line
    // and is carried as NotInstalled.
    return state && path ? *this : NotInstalled(key, pathKey);
}

Contents Contents::Parse(const QStringList& lines)
{
    Contents contents;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // A line without "=" or with another key is skipped. A later line with the same key
        // replaces the earlier one.
        Section* section = !line.contains(QLatin1Char('=')) ? nullptr
            : SameText(key, kThemesKey)                      ? &contents.themes
            : SameText(key, kBackgroundsKey)                 ? &contents.backgrounds
                                                             : nullptr;
        if (!section)
            continue;
        section->state = line;
        // The path is always the next line, even after a "no", so Lines writes the pair back
        // exactly as read.
        section->path = i + 1 < lines.size() ? std::optional<QString>(lines[i + 1]) : std::nullopt;
        // Only the text between the first and second "=" is compared with yes.
        section->installed = SameText(line.section(QLatin1Char('='), 1, 1), QStringLiteral("Yes"));
        // The folder is set only on a yes, so a later no keeps the earlier folder. A "yes" on the
        // last line gives a nil folder rather than nullopt.
        if (section->installed) {   // the path line comes next and is consumed here
            section->folder = section->path ? PathLineFolder(*section->path) : FolderItem();
            ++i;
        }
    }
    return contents;
}

std::optional<Contents> Contents::Read(const FolderItem& file, FileResult& why)
{
    std::optional<QStringList> lines = ReadLines(file, why);
    if (!lines)
        return std::nullopt;
    return Parse(*lines);
}

QStringList Contents::Lines() const
{
    // Missing lines come out empty, so the file keeps its five lines with the sections in a fixed
    // order.
    return {kHeader, themes.state.value_or(QString()), themes.path.value_or(QString()),
            backgrounds.state.value_or(QString()), backgrounds.path.value_or(QString())};
}

} // namespace ThemeInstallLog
