#pragma once
// The wizard's pages, by the value of mainWindow::Pages. The one list of them:
// the wizard's handlers, the unattended mode and the tests all name pages
// through it, so a page number is never written as a bare literal.

namespace wizard {

enum Page {
    Welcome = 0,
    KeynoteOptions = 1,
    Destination = 2,
    KeynoteProgress = 3,
    Finish = 4,
    ProgramChoice = 5,
    PowerPointIntro = 6,
    OfficeLocation = 7,
    PowerPointLocations = 8,
    PowerPointProgress = 9,
};

} // namespace wizard
