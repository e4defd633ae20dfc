#pragma once
// Clearing what a killed run left behind: the temporary files a copy or a
// text file writes beside its target before renaming it into place. Only
// names this installer makes are removed (see FileSupport::TempName), and
// only below the folders it installs into; a temporary of a run still alive
// stays. Called once at start-up, before anything is copied.
namespace StaleTemporaries {

// Removes them in the install log's folders, and the trim's temporaries
// beside the install record in the home's Library/Logs; with passLeft (a
// pass's record was left behind) below the fixed content destinations on
// the system volume as well. Gives how many went.
// Those destinations are written only inside a pass, which keeps its record
// until it has ended: without a record left no run can have left a
// temporary there, and a start need not walk every installed file.
int Remove(bool passLeft);

}
