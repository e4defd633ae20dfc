// Keynote content: themes into Keynote's theme folder of the Library,
// backgrounds into the chosen folder, Keynote templates into
// Applications:Lumora on the system volume. Their removal is in
// InstallerUninstall.cpp.
//
// A destination that already holds files (the user's own, or an earlier
// installation's) is completed file by file: what is missing or differs is
// copied, and the user's other files stay.
#include "Installer.h"
#include "EngineFolders.h"
#include "Folders.h"
#include "Global.h"

using EngineFolders::IsFolder;
using EngineFolders::IsPresent;
using EngineFolders::CreateFolderChain;

bool Installer::InstallThemes(PassProgress& bar)
{
    FileResult made;
    const FolderItem lumora = CreateFolderChain(SpecialFolder::Library(), {"Application Support", "Keynote", "Themes", "Lumora"}, &made);
    Global::themeInstallFolder = lumora;
    if (!IsPresent(Global::cdThemeFolder))
        return Fail(EngineFolders::MissingSource(Global::cdThemeFolder));
    if (!made)
        return Fail(made.error);
    return CopyContent(Global::cdThemeFolder, lumora, bar);
}

bool Installer::InstallBackgrounds(PassProgress& bar)
{
    if (!IsPresent(Global::cdBgFolder))
        return Fail(EngineFolders::MissingSource(Global::cdBgFolder));
    const FolderItem destination = Global::bgInstallFolder;
    if (destination.IsNil())
        return Fail(EngineFolders::MissingFolder(destination));
    // Made here, within the pass, so that the receipt knows which folders
    // the installation created: the default one with Applications:Lumora
    // above it, a chosen one only when the folder holding it exists.
    const QStringList defaultChain{"Applications", "Lumora", "Backgrounds"};
    FileResult made;
    if (destination == EngineFolders::FolderChain(Global::osVolume, defaultChain))
        CreateFolderChain(Global::osVolume, defaultChain, &made);
    else if (!destination.Parent().IsNil())
        CreateFolderChain(destination.Parent(), {destination.Name()}, &made);
    if (!made)
        return Fail(made.error);
    if (!IsFolder(destination))
        return Fail(EngineFolders::MissingFolder(destination));
    return CopyContent(Global::cdBgFolder, destination, bar);
}

bool Installer::InstallKeynoteTemplates(PassProgress& bar)
{
    FileResult made;
    const FolderItem templates = CreateFolderChain(Global::osVolume, {"Applications", "Lumora", "KeynoteTemplates"}, &made);
    if (!made)
        return Fail(made.error);
    return CopyContent(Global::cdKeynoteTemplates, templates, bar);
}
