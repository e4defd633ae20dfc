#pragma once
// The checks made when Continue is about to start a pass, before anything is
// written: the system volume must be one (it has Library/Preferences), and
// every volume the chosen content goes to must have room for it. A check
// that fails shows its message and the page stays; nothing has been created.
#include "PassPlan.h"

class mainWindow;

namespace wizard {

// The chosen content of each pass with where it goes, destinations that do
// not exist yet included. The steps come in the order the pass runs them;
// the ones its progress line counts come first.
PassPlan KeynotePlan(const mainWindow& w);
PassPlan PowerPointPlan(const mainWindow& w);
// How many steps of each plan the progress page counts.
int ProgressSteps(const PassPlan& plan, bool powerPoint);

// Whether the pass may start. On false the user has been told why: the
// design's message box for a missing system volume, the message sheet for
// a volume short of space.
bool ReadyForKeynotePass(mainWindow& w);
bool ReadyForPowerPointPass(mainWindow& w);
// The add-in copy of the Office location chooser, into startUp.
bool ReadyForAddIn(mainWindow& w, const FolderItem& startUp);

} // namespace wizard
