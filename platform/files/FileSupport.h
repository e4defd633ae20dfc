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

// The path as text for a message: UTF-8 names as they are, control
// characters and bytes that are no UTF-8 escaped (Printable), so that a name
// cannot move a terminal's cursor or hide in replacement marks.
QString Native(const std::filesystem::path& path);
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

bool IsControl(unsigned char byte);   // below space, or DEL
// Adds text to out on one line: line feed as "\n", carriage return as "\r",
// tab as "\t", every other control character and every byte that is no
// UTF-8 as "\xHH", and, with backslashes, "\" as "\\" (so that the text can
// be read back byte for byte).
void AppendEscaped(std::string& out, std::string_view text, bool backslashes);
// Text to show a person: AppendEscaped without doubling backslashes.
std::string Printable(std::string_view text);

// 16 hex digits standing for bytes (64-bit FNV-1a), for a name of the
// installer's own that must stay short whatever it stands for (a volume's
// path, a file's name). Not a secret and not unique: a caller that meets
// a taken name fails rather than take it over.
std::string ShortKey(std::string_view bytes);

int64_t Nanoseconds(const timespec& t);
timespec ModificationTime(const struct stat& st);
timespec AccessTime(const struct stat& st);
timespec ChangeTime(const struct stat& st);   // the inode's last change; no one can set it
int64_t NowNanoseconds();   // wall clock, the clock file times come from

} // namespace FileSupport
