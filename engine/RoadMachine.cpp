/*
 * Gathers what a road needs from the machine and moves it to and from the shared Global install
 * state. Find reads the targets, the system volume, each CD part in CdParts::Table and the earlier
 * installation's log. Record copies these into Global and into the table's recorded slots.
 * Recorded builds a machine back from those and rereads only the targets, so it matches Find only
 * after Record has run.
 */
#include "RoadMachine.h"
#include "EngineFolders.h"
#include "Folders.h"
#include "Global.h"

RoadTargets RoadTargets::Current()
{
    RoadTargets targets;
    const FolderItem library = SpecialFolder::Library();
    // The volume is Library's parent; if Library or its parent is nil, the path stays empty.
    if (!library.IsNil() && !library.Parent().IsNil())
        targets.volume = library.Parent().NativePath();
    if (const FolderItem home = HomeFolder(); !home.IsNil())
        targets.home = home.NativePath();
    // The folder GetFolderItem returns for an empty name is taken as the media folder.
    if (const FolderItem media = GetFolderItem(QString(), 0); !media.IsNil())
        targets.media = media.NativePath();
    return targets;
}

bool RoadMachine::Has(CdPart part) const
{
    return EngineFolders::IsPresent(Cd(part));
}

FolderItem RoadMachine::FindSystemVolume()
{
    const FolderItem library = SpecialFolder::Library();
    const FolderItem volume = library.IsNil() ? FolderItem() : library.Parent();
    const FolderItem preferences = library.IsNil() ? FolderItem() : library.Child(QStringLiteral("Preferences"));
    // The volume counts as a system volume only if it is present and Library holds a Preferences
    // folder; otherwise the result is nil.
    const bool system = EngineFolders::IsPresent(volume) && !preferences.IsNil() && preferences.Directory();
    return system ? volume : FolderItem();
}

RoadMachine RoadMachine::Find()
{
    RoadMachine machine;
    machine.targets = RoadTargets::Current();
    machine.volume = FindSystemVolume();
    // cd is indexed by the CdPart value, so every part in the table must be below 8, the array's
    // size.
    for (const CdParts::Row& row : CdParts::Table())
        machine.cd[std::size_t(row.part)] = CdParts::Find(row.part);
    machine.logFound = machine.earlier.ReadLog();
    return machine;
}

void RoadMachine::Record() const
{
    Global::osVolume = volume;
    for (const CdParts::Row& row : CdParts::Table())
        *row.recorded = Cd(row.part);
    Global::themeInstalled = earlier.themes;
    Global::themeInstalledFolder = earlier.themesFolder;
    Global::bgInstalled = earlier.backgrounds;
    Global::bgInstalledFolder = earlier.backgroundsFolder;
}

RoadMachine RoadMachine::Recorded()
{
    RoadMachine machine;
    machine.targets = RoadTargets::Current();
    machine.volume = Global::osVolume;
    for (const CdParts::Row& row : CdParts::Table())
        machine.cd[std::size_t(row.part)] = *row.recorded;
    machine.earlier.themes = Global::themeInstalled;
    machine.earlier.themesFolder = Global::themeInstalledFolder;
    machine.earlier.backgrounds = Global::bgInstalled;
    machine.earlier.backgroundsFolder = Global::bgInstalledFolder;
    return machine;
}
