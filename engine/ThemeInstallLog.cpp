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
    if (file.IsNil())
        return std::nullopt;
    RecordReader reader(file.NativePath(), kSizeLimit);
    QStringList lines;
    while (const std::optional<std::string> line = reader.NextLine())
        lines << FileSupport::Decode(*line);
    if (reader.Error().Failed()) {
        why = FileResult::failure(reader.Error());
        return std::nullopt;
    }
    return lines;
}

} // namespace ThemeInstallLog
