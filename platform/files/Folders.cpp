/*
 * Locates the Mac special folders from environment variables read at every call and from the
 * running program's location, and maps colon paths to FolderItems. HomeFolder requires
 * HomeFolderProblem to find nothing, so HOME must name an existing folder. PreferencesFolder and
 * the ownership helpers build on HomeFolder. GiveToHomeOwner changes ownership only when the
 * effective user is root and the path lies lexically inside a home owned by another user.
 */
#include "Folders.h"

#include "ColonPath.h"
#include "SystemCalls.h"

#include <QCoreApplication>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

fs::path environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give an empty path.
    return value && *value ? ColonPath::Resolved(value) : fs::path();
}

// The folder holding the running program; on macOS the one holding its bundle.
fs::path programFolder()
{
    fs::path folder;
    // With a Qt application object its directory is used; otherwise the running program's folder
    // is used, or the current folder when that is empty.
    if (QCoreApplication::instance()) {
        folder = QCoreApplication::applicationDirPath().toStdString();
    } else {
        folder = SystemCalls::RunningProgram().parent_path();
        std::error_code ec;
        if (folder.empty())
            folder = fs::current_path(ec);
    }
#ifdef Q_OS_MACOS
    // …/Name.app/Contents/MacOS
    const fs::path bundle = folder.parent_path().parent_path();
    // For example, /Apps/Name.app/Contents/MacOS becomes /Apps.
    if (folder.filename() == "MacOS" && bundle.extension() == ".app")
        folder = bundle.parent_path();
#endif
    return folder;
}

} // namespace

namespace SpecialFolder {

FolderItem Library()
{
    return FolderItem(ColonPath::SystemVolumeRoot() / "Library");
}

} // namespace SpecialFolder

QString HomeFolderProblem()
{
    const char* home = std::getenv("HOME");
    if (!home)
        return QStringLiteral("HOME is not set");
    if (!*home)
        return QStringLiteral("HOME is empty");
    struct stat st;
    // stat follows links, so HOME may be a link to a folder.
    if (::stat(home, &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("HOME names %1, which is not a folder").arg(QString::fromLocal8Bit(home));
    return QString();
}

FolderItem HomeFolder()
{
    if (!HomeFolderProblem().isEmpty())
        return FolderItem();
    return FolderItem(environmentPath("HOME"));
}

namespace {

// The home's owner when this process is root and path lies in a home of
// another user's.
std::optional<struct stat> OtherOwner(const std::filesystem::path& path)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const FolderItem home = HomeFolder();
    if (home.IsNil())
        return std::nullopt;
    // The comparison is lexical, with no links resolved: home /home/u with /home/u/Library/x gives
    // Library/x, /home/v gives ../v and is refused, and the home itself gives "." and counts.
    const std::filesystem::path below = path.lexically_normal().lexically_relative(home.NativePath().lexically_normal());
    struct stat st;
    // A home owned by uid 0 needs no change of owner.
    if (below.empty() || *below.begin() == ".." || ::stat(home.NativePath().c_str(), &st) != 0 || st.st_uid == 0)
        return std::nullopt;
    return st;
}

} // namespace

void GiveToHomeOwner(int fd, const std::filesystem::path& path)
{
    if (const auto owner = OtherOwner(path)) {
        // A failed fchown is ignored, and the item stays root's.
        [[maybe_unused]] const int ignored = ::fchown(fd, owner->st_uid, owner->st_gid);
    }
}

void GiveToHomeOwner(const std::filesystem::path& path)
{
    if (const auto owner = OtherOwner(path)) {
        [[maybe_unused]] const int ignored = ::lchown(path.c_str(), owner->st_uid, owner->st_gid);
    }
}

FolderItem PreferencesFolder()
{
    const FolderItem home = HomeFolder();
    if (home.IsNil())
        return home;
    return FolderItem(home.NativePath() / "Library" / "Preferences");
}

FolderItem GetFolderItem(const QString& path, int /*mode*/)
{
    if (path.isEmpty()) {
        const fs::path media = environmentPath("LUMORA_MEDIA");
        // LUMORA_MEDIA when it is set, else the program's folder.
        return FolderItem(media.empty() ? programFolder() : media);
    }
    const std::optional<fs::path> native = ColonPath::ToNative(path);
    return native ? FolderItem(*native) : FolderItem();
}
