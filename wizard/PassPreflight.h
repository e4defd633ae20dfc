#pragma once
// The road the window's pages have chosen, as the road model plans it, and
// the checks made when Continue is about to start a pass, before anything
// is written: the plan's own check before the pass (a system volume, room
// on every volume the chosen content goes to). A check that fails shows its
// message the way the plan says and the page stays; nothing has been
// created.
#include "PassPlan.h"
#include "RoadPlan.h"

class mainWindow;

namespace wizard {

// What the Keynote options and Destination pages chose, or what the
// PowerPoint pages chose, against what the window found (the shared
// install state).
RoadChoices KeynoteChoices(const mainWindow& w);
RoadChoices PowerPointChoices(const mainWindow& w);
RoadPlan KeynoteRoad(const mainWindow& w);
RoadPlan PowerPointRoad(const mainWindow& w);

// Whether the pass may start. On false the user has been told why: the
// design's message box for a missing system volume, the message sheet for
// a volume short of space.
bool ReadyForKeynotePass(mainWindow& w);
bool ReadyForPowerPointPass(mainWindow& w);
// The add-in copy of the Office location chooser, into startUp.
bool ReadyForAddIn(mainWindow& w, const FolderItem& startUp);

} // namespace wizard
