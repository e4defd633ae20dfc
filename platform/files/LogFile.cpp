#include "LogFile.h"
#include "FileSupport.h"
#include "OpenFolder.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

FileResult Failure(FileAction what, const fs::path& file, int error)
{
    return FileResult::failure(FileError(what, error, file));
}

FileResult Failure(FileAction what, const fs::path& file, FileProblem why)
{
    return FileResult::failure(FileError::Own(what, why, file));
}

// Why an item of that kind is no log; None for a regular file with one name.
FileProblem Refusal(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return FileProblem::SymbolicLink;
    if (S_ISFIFO(st.st_mode))
        return FileProblem::Fifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return FileProblem::Device;
    if (S_ISSOCK(st.st_mode))
        return FileProblem::Socket;
    if (S_ISDIR(st.st_mode))
        return FileProblem::IsFolder;
    if (!S_ISREG(st.st_mode))
        return FileProblem::NotRegular;
    if (st.st_nlink > 1)
        return FileProblem::HardLink;
    return FileProblem::None;
}

// Opens the log name in folder with flags added to the checks the header
// promises; -1 with refused set and errno set (ENOENT when nothing is there)
// when it cannot be opened or is no log.
int OpenLog(const OpenFolder& folder, const std::string& name, int flags, FileAction what, FileResult& refused)
{
    const fs::path file = folder.PathOf(name);
    if (!folder.IsOpen()) {
        refused = Failure(what, file, folder.Error());
        errno = folder.Error();
        return -1;
    }
    const int fd = ::openat(folder.Descriptor(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd < 0) {
        const int error = errno;
        // A link (ELOOP), a FIFO without a reader (ENXIO), a folder (EISDIR)
        // and so on: say what it is rather than what the open met.
        const bool described = folder.StatOf(name, st) == 0 && Refusal(st) != FileProblem::None;
        refused = described ? Failure(what, file, Refusal(st)) : Failure(what, file, error);
        errno = error;
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        refused = Failure(what, file, errno);
        ::close(fd);
        return -1;
    }
    if (const FileProblem why = Refusal(st); why != FileProblem::None) {
        refused = Failure(what, file, why);
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Writes all of text; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(size_t(n));
    }
    return true;
}

// Writes text into the log, emptied first when truncate is set.
FileResult WriteFile(const OpenFolder& folder, const std::string& name, std::string_view text, int flags, bool truncate)
{
    FileResult refused = FileResult::success();
    const int fd = OpenLog(folder, name, O_WRONLY | O_CREAT | flags, FileAction::OpenLog, refused);
    if (fd < 0)
        return refused;
    // Emptied only once it is known to be the log: O_TRUNC would act before
    // the checks.
    const bool written = (!truncate || ::ftruncate(fd, 0) == 0) && WriteAll(fd, text);
    const int error = errno;
    const fs::path file = folder.PathOf(name);
    if (::close(fd) != 0 && written)
        return Failure(FileAction::WriteLog, file, errno);
    if (!written)
        return Failure(FileAction::WriteLog, file, error);
    return FileResult::success();
}

// A name's folder as the name gives it (links on the way lead where they
// point: the caller chose the path) and the name in it.
OpenFolder FolderOf(const fs::path& file)
{
    return OpenFolder::Open(file.has_parent_path() ? file.parent_path() : fs::path("."));
}

// The offset in tail of the first record that starts there: at a line start
// (tail's first byte counts as one when atLineStart) that begins with marker.
std::string::size_type FirstRecord(const std::string& tail, bool atLineStart, std::string_view marker)
{
    if (atLineStart && std::string_view(tail).substr(0, marker.size()) == marker)
        return 0;
    const std::string boundary = "\n" + std::string(marker);
    const std::string::size_type at = tail.find(boundary);
    return at == std::string::npos ? tail.size() : at + 1;
}

} // namespace

namespace LogFile {

QString NotALog(const fs::path& file)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || Refusal(st) == FileProblem::None)
        return QString();
    return FileError::Own(FileAction::OpenLog, Refusal(st), file).Reason();
}

FileResult Append(const OpenFolder& folder, const std::string& name, std::string_view text)
{
    return WriteFile(folder, name, text, O_APPEND, false);
}

FileResult Create(const OpenFolder& folder, const std::string& name, std::string_view text)
{
    return WriteFile(folder, name, text, 0, true);
}

FileResult Trim(const OpenFolder& folder, const std::string& name, std::uintmax_t keep, std::string_view marker)
{
    const fs::path file = folder.PathOf(name);
    FileResult refused = FileResult::success();
    const int fd = OpenLog(folder, name, O_RDONLY, FileAction::ReadLog, refused);
    if (fd < 0)
        return errno == ENOENT ? FileResult::success() : refused;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || std::uintmax_t(st.st_size) <= keep) {
        ::close(fd);
        return FileResult::success();
    }
    // The last keep bytes and the one before them, which tells whether the
    // kept part begins at the start of a line.
    const off_t from = off_t(std::uintmax_t(st.st_size) - keep - 1);
    std::string tail(keep + 1, '\0');
    size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, from + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    const int error = errno;
    ::close(fd);
    if (got < tail.size())
        return Failure(FileAction::ReadLog, file, got > 0 ? EIO : error);
    const bool atLineStart = tail[0] == '\n';
    tail.erase(0, 1);
    const std::string kept = tail.substr(FirstRecord(tail, atLineStart, marker));

    std::string temp;
    const int out = FileSupport::CreateTempAt(folder.Descriptor(), 0644, temp);
    if (out < 0)
        return Failure(FileAction::TrimLog, file, errno);
    const bool written = WriteAll(out, kept);
    const int writeError = errno;
    const bool closed = ::close(out) == 0;
    if (!written || !closed || ::renameat(folder.Descriptor(), temp.c_str(), folder.Descriptor(), name.c_str()) != 0) {
        const int why = !written ? writeError : errno;
        ::unlinkat(folder.Descriptor(), temp.c_str(), 0);
        return Failure(FileAction::TrimLog, file, why);
    }
    return FileResult::success();
}

FileResult Append(const fs::path& file, std::string_view text)
{
    return Append(FolderOf(file), file.filename().native(), text);
}

FileResult Create(const fs::path& file, std::string_view text)
{
    return Create(FolderOf(file), file.filename().native(), text);
}

FileResult Trim(const fs::path& file, std::uintmax_t keep, std::string_view marker)
{
    const OpenFolder folder = FolderOf(file);
    if (!folder.IsOpen() && folder.Error() == ENOENT)
        return FileResult::success();
    return Trim(folder, file.filename().native(), keep, marker);
}

std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

void AppendEscaped(std::string& out, std::string_view text)
{
    FileSupport::AppendEscaped(out, text, true);
}

std::string Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char code = text[++i];
        if (code == 'n')
            out += '\n';
        else if (code == 'r')
            out += '\r';
        else if (code == 't')
            out += '\t';
        else if (code == 'x' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
                 && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else
            out += code;
    }
    return out;
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text)
        if (FileSupport::IsControl(static_cast<unsigned char>(c)))
            return true;
    return false;
}

} // namespace LogFile
