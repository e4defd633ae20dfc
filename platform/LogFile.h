#pragma once
// Logs that runs add to, such as the per-run install record.
//
// Append adds whole lines at the end of the file with O_APPEND, so two
// programs appending at once never write over each other's lines. Trim keeps
// a log to a bounded size by dropping its oldest records whole, a record
// being the text from a line that starts with the record marker up to the
// next such line; it writes the rest beside the log and renames it over the
// log, so a reader never meets half a file and a failed trim loses nothing.
#include "FolderItem.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace LogFile {

// Appends text, creating the file when missing (its folder must exist).
FileResult Append(const std::filesystem::path& file, std::string_view text);
// Creates the file with text, or empties a file of that name first.
FileResult Create(const std::filesystem::path& file, std::string_view text);
// Drops the oldest records until at most keep bytes are left. A file of at
// most keep bytes is left as it is; one whose last record alone is larger
// than keep is emptied.
FileResult Trim(const std::filesystem::path& file, std::uintmax_t keep, std::string_view marker);

} // namespace LogFile
