#include "EngineFolders.h"
#include "CopyObserver.h"
#include "Folders.h"
#include "Global.h"

#include <sys/stat.h>

#include <QtGlobal>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace EngineFolders {

FolderItem CdContent(const QString& name)
{
    FolderItem installer = GetFolderItem(QString(), 0);
    if (installer.IsNil())
        return {};
    FolderItem content = installer.Child(QStringLiteral("Lumora"));
    if (!content.Exists())
        return {};
    FolderItem item = content.Child(name);
    return item.Exists() ? item : FolderItem();
}

FolderItem FolderChain(const FolderItem& base, const QStringList& names)
{
    FolderItem item = base;
    for (const QString& name : names) {
        if (item.IsNil())
            break;
        item = item.Child(name);
    }
    return item;
}

FolderItem CreateFolderChain(const FolderItem& base, const QStringList& names, FileResult* made)
{
    FileResult result = base.IsNil() ? FileResult::failure(MissingFolder(base)) : FileResult::success();
    FolderItem item = base;
    for (const QString& name : names) {
        if (item.IsNil())
            break;
        item = item.Child(name);
        if (!result)
            continue;   // a level that could not be made holds nothing to make
        result = MakeFolder(item);
    }
    if (made)
        *made = result;
    return item;
}

namespace {

// The folder's place below root, when it lies there.
std::optional<RelativePath> Below(const FolderItem& root, const FolderItem& folder)
{
    if (root.IsNil() || folder.IsNil())
        return std::nullopt;
    const fs::path top = root.NativePath().lexically_normal();
    const fs::path below = folder.NativePath().lexically_normal().lexically_relative(top);
    if (below.empty() || *below.begin() == "..")
        return std::nullopt;
    return RelativePath::Parse(below == "." ? std::string() : below.native(), true, true);
}

// Below the system volume and below the home a folder is made only where
// the folders above it are reached without passing a link: a level swapped
// for a link to a user's folder (the home's Library:Preferences, say) must
// not receive the installer's folders, on the first run as on every later
// one.
FileResult CheckReachable(const FolderItem& folder)
{
    FolderItem root = Global::osVolume;
    std::optional<RelativePath> below = Below(root, folder);
    if (!below) {
        root = HomeFolder();
        below = Below(root, folder);
    }
    if (!below || below->IsRoot())
        return FileResult::success();
    // The folder itself too: one that stands there as a link is no place
    // of the installer's, whatever it leads to.
    const OpenFolder reached = OpenFolder::Open(root.NativePath()).Reach(*below);
    struct stat st;
    if (reached.IsOpen() || ::lstat(reached.Path().c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return FileResult::success();   // anything else fails as it will, with its own reason
    return FileResult::failure(FileError::Own(FileAction::CreateFolder, FileProblem::LinkInPlace, folder.NativePath(),
                                              PathForm::Colon, reached.Path()));
}

} // namespace

std::optional<RelativePath> BelowVolume(const FolderItem& folder)
{
    return Below(Global::osVolume, folder);
}

FileResult MakeFolder(const FolderItem& folder)
{
    if (folder.IsNil())
        return FileResult::failure(MissingFolder(folder));
    if (FileResult reachable = CheckReachable(folder); !reachable)
        return reachable;
    const bool existed = IsPresent(folder);
    if (!existed)
        CopyEvents::FolderMaking(folder.NativePath());
    const FileResult made = folder.MakeFolder();
    if (made && !existed) {
        GiveToHomeOwner(folder.NativePath());
        CopyEvents::FolderCreated(folder.NativePath());
    }
    return made;
}

// The first level from the top that is not a folder is the one to explain:
// the levels below it are missing only because of it.
FileError MissingFolder(const FolderItem& folder)
{
    if (folder.IsNil())
        return FileError::Own(FileAction::Find, FileProblem::NoPlace);
    FolderItem missing = folder;
    for (FolderItem up = folder.Parent(); !up.IsNil() && !up.Directory(); up = up.Parent())
        missing = up;
    FileProblem problem = FileProblem::NotMade;
    if (missing.Parent().IsNil())
        problem = FileProblem::NotFound;
    else if (missing.Exists())
        problem = FileProblem::FileInPlace;
    const FileAction action = problem == FileProblem::NotFound ? FileAction::Find : FileAction::CreateFolder;
    return FileError::Own(action, problem, missing.NativePath(), PathForm::Colon);
}

FileError MissingSource(const FolderItem& item)
{
    if (item.IsNil())
        return FileError::Own(FileAction::Copy, FileProblem::NotOnCD);
    return FileError::Own(FileAction::Copy, FileProblem::Missing, item.NativePath(), PathForm::Colon);
}

bool IsPresent(const FolderItem& item)
{
    return !item.IsNil() && item.Exists();
}

bool IsFolder(const FolderItem& item)
{
    return !item.IsNil() && item.Directory();
}

bool IsEmptyFolder(const FolderItem& folder)
{
    return folder.Count() == 0;
}

namespace {

std::optional<fs::path> RealPath(const FolderItem& item)
{
    const FolderItem real = item.RealItem();
    if (real.IsNil())
        return std::nullopt;
    return real.NativePath();
}

// True when outer is inner or one of the folders above it.
bool Holds(const fs::path& outer, const fs::path& inner)
{
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty())   // a trailing separator
            continue;
        if (i == inner.end() || *o != *i)
            return false;
    }
    return true;
}

// The places an uninstall must never take away, as real paths.
std::vector<fs::path> ProtectedPlaces()
{
    std::vector<fs::path> places;
    auto add = [&places](const FolderItem& item) {
        if (item.IsNil())
            return;
        if (auto real = RealPath(item))
            places.push_back(*real);
    };
    add(HomeFolder());
    add(GetFolderItem(""));
    add(Global::osVolume);
    add(SpecialFolder::Library().Parent());
    return places;
}

bool IsVolume(const FolderItem& folder)
{
    // A volume's colon path is its name and one ":".
    const QString path = folder.AbsolutePath();
    return folder.Parent().IsNil() || path.count(QLatin1Char(':')) <= 1;
}

}

QString Untouchable(const FolderItem& folder)
{
    if (folder.IsNil())
        return QStringLiteral("no folder is named");
    if (IsVolume(folder))
        return QStringLiteral("it is a volume");
    const std::optional<fs::path> real = RealPath(folder);
    if (!real)
        return QStringLiteral("its real location cannot be found");
    for (const fs::path& place : ProtectedPlaces()) {
        if (Holds(*real, place))
            return QStringLiteral("it is or holds the volume, the home folder or the installer");
    }
    if (const std::optional<fs::path> media = RealPath(GetFolderItem(QString())); media && Holds(*media, *real))
        return QStringLiteral("it is on the installer's own media");
    return QString();
}

bool SamePlace(const FolderItem& a, const FolderItem& b)
{
    if (a.IsNil() || b.IsNil())
        return false;
    const std::optional<fs::path> realA = RealPath(a), realB = RealPath(b);
    return realA && realB && *realA == *realB;
}

}

namespace EngineFolders {

OpenFolder OpenDestination(const FolderItem& folder)
{
    if (const std::optional<RelativePath> below = BelowVolume(folder))
        return OpenFolder::Open(Global::osVolume.NativePath()).Reach(*below);
    return OpenFolder::Open(folder.NativePath());
}

}
