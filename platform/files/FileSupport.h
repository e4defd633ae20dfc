#pragma once
// Helpers shared by the file services: how paths and system errors read in a
// message, and the temporary names used while a file is being replaced.
#include <QString>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace FileSupport {

QString Native(const std::filesystem::path& path);        // the path as text (UTF-8 names)
QString Quoted(const std::filesystem::path& path);        // “/a/b.txt”
QString QuotedFolder(const std::filesystem::path& path);  // “/a/b/”
QString Reason(int error);                                // the system's text for errno
// The text of a file's bytes: UTF-8, or byte for byte when they are not
// UTF-8 (an old Mac's log), rather than losing letters to replacement marks.
QString Decode(std::string_view bytes);

// Temporary names are ".lumora-PID-COUNT-RANDOM.tmp": hidden, unlike any name
// on the CD, and carrying the process that made them, so that one left by a
// killed run can be told from one a running copy is still writing.
std::string TempName();
// The process that made a temporary of that name; 0 for a name not of ours.
pid_t TempNameOwner(const std::string& name);
// Opens a new file (O_EXCL) under a temporary name beside target; the name is
// returned in temp. -1 with errno set on failure.
int CreateTempBeside(const std::filesystem::path& target, mode_t mode, std::filesystem::path& temp);
// The same in the folder open as the descriptor folder; the name alone is
// returned.
int CreateTempAt(int folder, mode_t mode, std::string& name);

int64_t Nanoseconds(const timespec& t);
timespec ModificationTime(const struct stat& st);
timespec AccessTime(const struct stat& st);
timespec ChangeTime(const struct stat& st);   // the inode's last change; no one can set it
int64_t NowNanoseconds();   // wall clock, the clock file times come from

} // namespace FileSupport
