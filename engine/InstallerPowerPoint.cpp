// PowerPoint content: backgrounds and templates into the folders chosen (or
// the defaults the wizard makes), fonts and the web updater into
// Applications:Lumora on the system volume.
#include "Installer.h"
#include "EngineFolders.h"
#include "Global.h"
#include "ReportedCopy.h"
#include "Warnings.h"


using EngineFolders::IsFolder;
using EngineFolders::CreateFolderChain;

bool Installer::InstallLMBackground(PassProgress& bar)
{
    const FolderItem destination = Global::LmBackgroundPath;
    if (!IsFolder(destination))
        return Fail(EngineFolders::MissingFolder(destination));
    return CopyContent(Global::cdLMBackgroundPath, destination, bar);
}

// Copied on every install: a file of the same name is replaced.
bool Installer::InstallLMTemplates(PassProgress& bar)
{
    const FolderItem destination = Global::LMTemplatePath;
    if (!IsFolder(destination))
        return Fail(EngineFolders::MissingFolder(destination));
    return CopyContent(Global::cdLmTemplatePath, destination, bar);
}

bool Installer::InstallLMFonts(PassProgress& bar)
{
    FileResult made;
    const FolderItem fonts = CreateFolderChain(Global::osVolume, {"Applications", "Lumora", "LumoraFonts"}, &made);
    if (!made)
        return Fail(made.error);
    return CopyContent(Global::cdLMFonts, fonts, bar);
}

// A CD without the updater is no failure; an updater that cannot be copied is.
bool Installer::InstallLMWebUpdater()
{
    FileResult made;
    const FolderItem lumora = CreateFolderChain(Global::osVolume, {"Applications", "Lumora"}, &made);
    const FolderItem updater = Global::cdLMWebUpdater;
    if (lumora.IsNil() || (!made && EngineFolders::IsPresent(updater)))
        return Fail(made.error);
    if (!EngineFolders::IsPresent(updater))
        return true;
    const FileResult copied = ReportedCopy::Into(updater, lumora);
    if (!copied) {
        Warn(QStringLiteral("The web updater was not installed: ") + copied.error.Text());
        return Fail(copied.error);
    }
    return true;
}
