#pragma once
// The window mode's program, lumora-wizard, kept apart so that a run
// without a window never loads the widget libraries: lumora-installer
// replaces itself with it (exec), passing its arguments on, when there is
// a window to open.
namespace WindowProgram {

// The name of the window's program, in the folder of lumora-installer.
inline constexpr const char* kName = "lumora-wizard";

// Replaces the process with the window's program; returns only when it
// cannot be started, with the no-display status after one line on stderr.
int Exec(int argc, char** argv);

} // namespace WindowProgram
