// Finding the CD's content folders and reading an earlier installation's log.
// Both only record facts in Global; a folder that is not there is recorded
// as nil, and the pages that need it react to its absence.
#include "mainWindow.h"
#include "Global.h"
#include "RoadMachine.h"

void mainWindow::VerifyCDContents()
{
    Global::osVolume = RoadMachine::FindSystemVolume();
    CdParts::RecordAll();
}

// The log is read into the shared state as it stands, so lines the log lacks
// leave what an earlier reading found.
bool mainWindow::VerifyPrevInstallation()
{
    EarlierInstallation earlier{Global::themeInstalled, Global::themeInstalledFolder, Global::bgInstalled,
                                Global::bgInstalledFolder};
    const bool found = earlier.ReadLog();
    Global::themeInstalled = earlier.themes;
    Global::themeInstalledFolder = earlier.themesFolder;
    Global::bgInstalled = earlier.backgrounds;
    Global::bgInstalledFolder = earlier.backgroundsFolder;
    return found;
}
