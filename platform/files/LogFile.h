#pragma once
// Logs that runs add to, such as the per-run run record.
//
// Append adds whole lines at the end of the file with O_APPEND, so two
// programs appending at once never write over each other's lines. Trim keeps
// a log to a bounded size by dropping its oldest records whole, a record
// being the text from a line that starts with the record marker up to the
// next such line; it writes the rest beside the log under a temporary name
// (FileSupport::TempName, so one left by a killed trim can be found and
// removed) and renames it over the log, so a reader never meets half a file
// and a failed trim loses nothing.
//
// A log is written by whoever runs the installer, root included, at a name
// another user may have prepared. So it is only ever a regular file with a
// single name: the last component is never followed as a link, a FIFO,
// device or socket there is opened without waiting and refused before
// anything is read or written, and a file with another hard link (another
// file under another name) is refused too. The failure names the file and
// what stands there.
//
// Lines hold names the system allows to carry any byte but NUL and '/', so
// a name could end a line and forge the next one. Escaped writes a text on
// one line: backslash as "\\", line feed as "\n", carriage return as "\r",
// tab as "\t", every other control character and every byte that is no
// UTF-8 as "\xHH"; Unescaped reads it back, byte for byte.
#include "FolderItem.h"
#include "OpenFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace LogFile {

// Each works on the log name in a folder held open (a folder reached without
// passing a link stays the one that was reached), or on a path, whose folder
// is taken as the path names it.

// Appends text, creating the file when missing (its folder must exist).
FileResult Append(const OpenFolder& folder, const std::string& name, std::string_view text);
FileResult Append(const std::filesystem::path& file, std::string_view text);
// Creates the file with text, or empties a file of that name first.
FileResult Create(const OpenFolder& folder, const std::string& name, std::string_view text);
FileResult Create(const std::filesystem::path& file, std::string_view text);
// Drops the oldest records until at most keep bytes are left. A file of at
// most keep bytes is left as it is, and so is a missing one; one whose last
// record alone is larger than keep is emptied.
FileResult Trim(const OpenFolder& folder, const std::string& name, std::uintmax_t keep, std::string_view marker);
FileResult Trim(const std::filesystem::path& file, std::uintmax_t keep, std::string_view marker);

// Why what stands at file cannot be a log ("it is a FIFO, not a regular
// file"); empty for a regular file with one name, or for nothing there.
QString NotALog(const std::filesystem::path& file);

std::string Escaped(std::string_view text);
void AppendEscaped(std::string& out, std::string_view text);   // Escaped(text) added to out
std::string Unescaped(std::string_view text);
// Whether text holds a control character: one no line of a log, receipt or
// install log can carry as it is.
bool HasControlCharacter(std::string_view text);

} // namespace LogFile
