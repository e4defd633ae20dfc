#pragma once
// Clearing what a killed run left behind: the temporary files a copy or a
// text file writes beside its target before renaming it into place. Only
// names this installer makes are removed (see FileSupport::TempName), and
// only below the folders it installs into; a temporary of a run still alive
// stays. Called once at start-up, before anything is copied.
namespace StaleTemporaries {

// Removes them below the fixed destinations on the system volume and the
// install log's folder, and the trim's temporaries beside the install
// record in the home's Library/Logs; gives how many went.
int Remove();

}
