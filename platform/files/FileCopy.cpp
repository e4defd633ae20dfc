#include "FileCopy.h"

#include "FileFaults.h"
#include "FileSupport.h"
#include "Interruption.h"
#include "SystemCalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;
using namespace FileSupport;
using FolderListing::Kind;

namespace FileCopy {

namespace {

// The kernel copies in place in chunks sized to take a few milliseconds each
// (they grow while one takes under 2 ms and shrink when one takes over 8 ms),
// from 64 KiB to 1 MiB when a caller waits between chunks, to 64 MiB when
// nobody does.
constexpr size_t kFirstChunk = size_t(256) << 10;
constexpr size_t kMinChunk = size_t(64) << 10;
constexpr size_t kMaxChunkBetween = size_t(1) << 20;
constexpr size_t kMaxChunkAlone = size_t(64) << 20;
constexpr size_t kBuffer = size_t(256) << 10;   // when the kernel cannot copy in place
// A file's data is sent on its way to disk each time this much more of it
// is written: for big files the final sync then finds most of it there
// already (two 150 MB files: copy and sync 140 ms instead of 210). Small
// files never reach it; starting their write-back one by one costs more
// than it saves.
constexpr off_t kWriteBackStep = off_t(4) << 20;

size_t nextChunk(size_t chunk, size_t maximum, ssize_t copied, std::chrono::steady_clock::duration took)
{
    if (took < std::chrono::milliseconds(2) && size_t(copied) == chunk)
        return std::min(chunk * 2, maximum);
    if (took > std::chrono::milliseconds(8))
        return std::max(chunk / 2, kMinChunk);
    return chunk;
}

FileResult failure(const fs::path& source, const fs::path& folder, FileProblem problem)
{
    return FileResult::failure(FileError::Own(FileAction::Copy, problem, source, PathForm::Native, folder));
}

FileResult failure(const fs::path& source, const fs::path& folder, int error, CopySide side = CopySide::Unknown)
{
    FileError failed(FileAction::Copy, error, source);
    failed.other = folder;
    failed.side = side;
    return FileResult::failure(failed);
}

// Which side an error of the kernel's in-place copy is about, where its
// number tells: the others may be either.
CopySide sideOfInPlace(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS: return CopySide::Writing;
    default: return CopySide::Unknown;
    }
}

// Whether to try the kernel's in-place copy first. Where the system has none
// every copy takes plain reads and writes.
bool inPlaceCopyAvailable()
{
    return SystemCalls::HasInPlaceCopy()
        && (!FileFaultHookInstalled() || InjectedFileFault(FileOp::InPlaceCopy, {}) == 0);
}

bool inPlaceCopyUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

// The process's umask, read once when the program loads, before any thread
// runs (reading it means setting it).
const mode_t kUmask = [] {
    const mode_t old = ::umask(022);
    ::umask(old);
    return old;
}();

// ---- the data ---------------------------------------------------------------

class DataCopy {
public:
    DataCopy(int in, int out, const BetweenChunks& between)
        : m_in(in), m_out(out), m_between(between), m_maxChunk(between ? kMaxChunkBetween : kMaxChunkAlone)
    {
    }
    int run(const struct stat& st);   // 0 or errno
    CopySide side() const { return m_side; }   // of run's error

private:
    int copyRange(off_t length, bool toEnd);
    int copySparse(off_t size);
    ssize_t readWrite(size_t most);

    int m_in;
    int m_out;
    const BetweenChunks& m_between;
    size_t m_maxChunk;
    size_t m_chunk = kFirstChunk;
    bool m_inPlace = inPlaceCopyAvailable();
    bool m_copiedAny = false;
    std::uint64_t m_copied = 0;   // of the file's data, for the caller between chunks
    off_t m_notSent = 0;   // bytes written since the write-back was last started
    CopySide m_side = CopySide::Unknown;
    std::unique_ptr<char[]> m_buffer;
};

int DataCopy::run(const struct stat& st)
{
    // Fewer blocks than the size needs: the file has holes.
    if (st.st_size > 0 && off_t(st.st_blocks) * 512 < st.st_size) {
        const int error = copySparse(st.st_size);
        if (error != EINVAL && error != ENXIO)
            return error;
        // No way to find the holes here: copy it whole, from the start.
        m_side = CopySide::Unknown;
        if (::lseek(m_in, 0, SEEK_SET) < 0 || ::lseek(m_out, 0, SEEK_SET) < 0 || ::ftruncate(m_out, 0) != 0)
            return errno;
    }
    return copyRange(st.st_size, true);
}

// Copies the data regions as they are and leaves the holes unwritten; the
// size is set at the end, so a hole at the end stays one.
int DataCopy::copySparse(off_t size)
{
    off_t at = 0;
    while (at < size) {
        const off_t data = ::lseek(m_in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;   // only a hole from here to the end
            m_side = CopySide::Reading;
            return errno;
        }
        off_t hole = ::lseek(m_in, data, SEEK_HOLE);
        if (hole < 0)
            return errno;
        hole = std::min(hole, size);
        if (::lseek(m_in, data, SEEK_SET) < 0 || ::lseek(m_out, data, SEEK_SET) < 0)
            return errno;
        if (const int error = copyRange(hole - data, false))
            return error;
        at = hole;
    }
    return ::ftruncate(m_out, size) == 0 ? 0 : errno;
}

// Copies length bytes from the current positions. toEnd: the rest of the
// file as it was seen (a file that shrank meanwhile ends the copy early).
int DataCopy::copyRange(off_t length, bool toEnd)
{
    off_t left = length;
    while (left > 0) {
        const size_t most = size_t(std::min<off_t>(left, off_t(m_chunk)));
        ssize_t n;
        if (m_inPlace) {
            const auto start = std::chrono::steady_clock::now();
            n = SystemCalls::CopyInPlace(m_in, m_out, most);
            const bool emptyCopyOfFullFile = n == 0 && !m_copiedAny && toEnd;   // e.g. /proc files
            if ((n < 0 && inPlaceCopyUnsupported(errno)) || emptyCopyOfFullFile) {
                m_inPlace = false;
                continue;
            }
            if (n > 0)
                m_chunk = nextChunk(m_chunk, m_maxChunk, n, std::chrono::steady_clock::now() - start);
            else if (n < 0)
                m_side = sideOfInPlace(errno);
        } else {
            n = readWrite(most);
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0) {
            m_side = CopySide::Reading;
            return toEnd ? 0 : EIO;   // a data region that cannot be read
        }
        m_copiedAny = true;
        m_copied += std::uint64_t(n);
        left -= n;
        m_notSent += n;
        if (m_notSent >= kWriteBackStep) {
            SystemCalls::StartWriteBack(m_out);
            m_notSent = 0;
        }
        if (left > 0 && m_between)
            m_between(m_copied);
        if (left > 0 && Interruption::CheckPoint())
            return ECANCELED;
    }
    return 0;
}

ssize_t DataCopy::readWrite(size_t most)
{
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kBuffer);
    const ssize_t got = ::read(m_in, m_buffer.get(), std::min(most, kBuffer));
    if (got < 0)
        m_side = CopySide::Reading;
    if (got <= 0)
        return got;
    for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::write(m_out, m_buffer.get() + done, size_t(got - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            m_side = CopySide::Writing;
            return -1;
        }
        done += put;
    }
    return got;
}

// ---- where the data goes ------------------------------------------------------

// Devices that refused files with no name; the copy goes the temporary way
// there without asking again.
std::atomic<dev_t> refusedUnnamed{dev_t(-1)};
std::atomic<bool> linkingUnnamedFails{false};

// A new file being written, with no name yet or under a temporary name.
struct Output {
    int fd = -1;
    std::string temp;   // empty: no name
};

Output create(const OpenFolder& to, mode_t mode, bool mayBeUnnamed, dev_t device)
{
    Output out;
    if (mayBeUnnamed && !linkingUnnamedFails.load(std::memory_order_relaxed)
        && refusedUnnamed.load(std::memory_order_relaxed) != device) {
        out.fd = SystemCalls::OpenUnnamed(to.Descriptor(), mode);
        if (out.fd >= 0)
            return out;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return out;
        refusedUnnamed.store(device, std::memory_order_relaxed);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        out.temp = TempName();
        out.fd = ::openat(to.Descriptor(), out.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out.fd >= 0 || errno != EEXIST)
            break;
    }
    return out;
}

// Gives the unnamed file its name. 0, errno, or -1 when the system cannot
// link such files at all (the caller writes it again the temporary way).
int linkUnnamed(int fd, const OpenFolder& to, const std::string& name)
{
    const int linked = SystemCalls::LinkUnnamed(fd, to.Descriptor(), name);
    if (linked < 0)
        linkingUnnamedFails.store(true, std::memory_order_relaxed);
    return linked;
}

// The whole file into out, with its mode and time. 0 or errno, and then
// the side that failed where it is known.
int writeFile(int in, int out, const struct stat& st, const BetweenChunks& between, CopySide& side)
{
    DataCopy data(in, out, between);
    if (const int error = data.run(st)) {
        side = error == ECANCELED ? CopySide::Unknown : data.side();
        return error;
    }
    side = CopySide::Writing;
    const mode_t mode = st.st_mode & 07777;
    if ((mode & ~kUmask) != mode && ::fchmod(out, mode) != 0)
        return errno;
    const timespec times[2] = {AccessTime(st), ModificationTime(st)};
    return ::futimens(out, times) == 0 ? 0 : errno;
}

// Whether the source still is what the copy began with: the same file under
// its name, of the same size and times. A file cut short, grown or replaced
// while it was read would otherwise be installed as it happened to be. One
// look by the name tells both: the same device and inode is the very file
// the copy read (so its size and times are the open file's own now), and
// anything else under the name is a replacement.
bool stillTheSame(const OpenFolder& from, const std::string& name, const struct stat& before)
{
    struct stat named;
    if (from.StatOf(name, named) != 0)
        return false;
    return named.st_dev == before.st_dev && named.st_ino == before.st_ino && named.st_size == before.st_size
        && Nanoseconds(ModificationTime(named)) == Nanoseconds(ModificationTime(before))
        && Nanoseconds(ChangeTime(named)) == Nanoseconds(ChangeTime(before));
}

} // namespace

Match Compare(std::uint64_t size, std::int64_t modified, const std::string& name, const OpenFolder& to)
{
    struct stat there;
    if (to.StatOf(name, there) != 0)
        return errno == ENOENT ? Match::Missing : Match::Differs;
    const bool same = S_ISREG(there.st_mode) && std::uint64_t(there.st_size) == size
        && Nanoseconds(ModificationTime(there)) == modified;
    return same ? Match::Same : Match::Differs;
}

PreparedFile& PreparedFile::operator=(PreparedFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        m_from = other.m_from;
        m_to = other.m_to;
        m_name = std::move(other.m_name);
        m_temp = std::exchange(other.m_temp, {});
        m_fd = std::move(other.m_fd);
        m_written = std::exchange(other.m_written, {});
        m_birth = other.m_birth;
        m_error = std::move(other.m_error);
    }
    return *this;
}

void PreparedFile::Discard()
{
    m_fd.Close();
    if (!m_temp.empty() && m_to)
        ::unlinkat(m_to->Descriptor(), m_temp.c_str(), 0);
    m_temp.clear();
}

bool PreparedFile::Identity(struct stat& st, SystemCalls::Birth& birth) const
{
    if (!m_fd.IsOpen() || !m_written)
        return false;
    st = *m_written;
    birth = m_birth;
    return true;
}

PreparedFile PreparedFile::Write(const OpenFolder& from, const std::string& name, const OpenFolder& to, bool existing,
                                 const BetweenChunks& between)
{
    PreparedFile file;
    file.m_from = &from;
    file.m_to = &to;
    file.m_name = name;
    file.write(existing, between);
    return file;
}

void PreparedFile::write(bool existing, const BetweenChunks& between)
{
    const auto fail = [&](int error, CopySide side) { m_error = failure(m_from->PathOf(m_name), m_to->Path(), error, side); };
    const OwnedDescriptor in(::openat(m_from->Descriptor(), m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.IsOpen())
        return fail(errno, CopySide::Reading);
    const int inFd = in.Get();
    struct stat st;
    if (::fstat(inFd, &st) != 0)
        return fail(errno, CopySide::Reading);
    if (!S_ISREG(st.st_mode)) {
        m_error = failure(m_from->PathOf(m_name), m_to->Path(), FileProblem::NotFileOrFolder);
        return;
    }
    const bool mayBeUnnamed = !existing && !linkingUnnamedFails.load(std::memory_order_relaxed);
    struct stat folder {};
    if (mayBeUnnamed && refusedUnnamed.load(std::memory_order_relaxed) != dev_t(-1))
        ::fstat(m_to->Descriptor(), &folder);   // only once some device refused
    const Output out = create(*m_to, st.st_mode & 07777, mayBeUnnamed, folder.st_dev);
    if (out.fd < 0)
        return fail(errno, CopySide::Writing);
    m_fd = OwnedDescriptor(out.fd);
    m_temp = out.temp;
    CopySide side = CopySide::Unknown;
    if (const int error = writeFile(inFd, out.fd, st, between, side)) {
        Discard();
        fail(error, side);
        return;
    }
    if (!stillTheSame(*m_from, m_name, st)) {
        Discard();
        m_error = failure(m_from->PathOf(m_name), m_to->Path(), FileProblem::Changed);
        return;
    }
    // Taken here, on the thread that wrote it, not by the one that names
    // it: nothing else holds the file, so it stays as it is seen now.
    struct stat written;
    if (SystemCalls::StatWithBirth(out.fd, {}, written, m_birth) == 0)
        m_written = written;
}

FileResult PreparedFile::Publish()
{
    if (!m_error)
        return m_error;
    if (FileFaultHookInstalled()) {
        if (const int injected = InjectedFileFault(FileOp::Write, m_to->PathOf(m_name))) {
            Discard();
            return failure(m_from->PathOf(m_name), m_to->Path(), injected, CopySide::Writing);
        }
    }
    // Naming the written file is the destination's part.
    const auto fail = [&](int error) {
        Discard();
        return failure(m_from->PathOf(m_name), m_to->Path(), error, CopySide::Writing);
    };
    if (m_temp.empty()) {
        const int linked = linkUnnamed(m_fd.Get(), *m_to, m_name);
        if (linked < 0) {
            // This system links no unnamed file: written again under a temporary name.
            Discard();
            *this = Write(*m_from, m_name, *m_to, true);
            return Publish();
        }
        if (linked)
            return fail(linked);
        if (const int error = m_fd.Close()) {
            ::unlinkat(m_to->Descriptor(), m_name.c_str(), 0);
            return fail(error);
        }
        return FileResult::success();
    }
    if (const int error = m_fd.Close())
        return fail(error);
    if (::renameat(m_to->Descriptor(), m_temp.c_str(), m_to->Descriptor(), m_name.c_str()) != 0)
        return fail(errno);
    m_temp.clear();
    return FileResult::success();
}

FileResult CopyFile(const OpenFolder& from, const std::string& name, const OpenFolder& to, bool existing,
                    const BetweenChunks& between)
{
    return PreparedFile::Write(from, name, to, existing, between).Publish();
}

FileResult CopyLink(const OpenFolder& from, const std::string& name, const OpenFolder& to)
{
    const fs::path source = from.PathOf(name);
    if (FileFaultHookInstalled()) {
        if (const int injected = InjectedFileFault(FileOp::Write, to.PathOf(name)))
            return failure(source, to.Path(), injected);
    }
    struct stat st;
    if (from.StatOf(name, st) != 0)
        return failure(source, to.Path(), errno);
    std::string linkText(size_t(st.st_size) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(from.Descriptor(), name.c_str(), linkText.data(), linkText.size());
        if (n < 0)
            return failure(source, to.Path(), errno);
        if (size_t(n) < linkText.size()) {
            linkText.resize(size_t(n));
            break;
        }
        linkText.resize(linkText.size() * 2);
    }
    std::string temp;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temp = TempName();
        error = ::symlinkat(linkText.c_str(), to.Descriptor(), temp.c_str()) == 0 ? 0 : errno;
    }
    if (error)
        return failure(source, to.Path(), error);
    if (::renameat(to.Descriptor(), temp.c_str(), to.Descriptor(), name.c_str()) != 0) {
        error = errno;
        ::unlinkat(to.Descriptor(), temp.c_str(), 0);
        return failure(source, to.Path(), error);
    }
    const timespec times[2] = {AccessTime(st), ModificationTime(st)};
    ::utimensat(to.Descriptor(), name.c_str(), times, AT_SYMLINK_NOFOLLOW);   // not every system can
    return FileResult::success();
}

namespace {

// 0 or errno.
int makeFolder(const OpenFolder& to, const std::string& name, mode_t mode, bool& created)
{
    created = false;
    if (FileFaultHookInstalled() && !to.LeadsToFolder(name)) {
        if (const int injected = InjectedFileFault(FileOp::CreateFolder, to.PathOf(name)))
            return injected;
    }
    if (::mkdirat(to.Descriptor(), name.c_str(), mode) == 0) {
        created = true;
        return 0;
    }
    const int error = errno;
    return error == EEXIST && to.LeadsToFolder(name) ? 0 : error;
}

} // namespace

FileResult MakeFolder(const OpenFolder& to, const std::string& name, mode_t mode, bool& created)
{
    const int error = makeFolder(to, name, mode, created);
    if (!error)
        return FileResult::success();
    return FileResult::failure(FileError::FolderNotMade(to.PathOf(name), error));
}

// ---- a whole item, for FolderItem::CopyFileTo ---------------------------------

namespace {

FileResult copyItem(const OpenFolder& from, const std::string& name, const struct stat& st, const OpenFolder& to);

FileResult copyFolder(const OpenFolder& from, const std::string& name, const struct stat& st, const OpenFolder& to)
{
    const fs::path source = from.PathOf(name);
    struct stat existing;
    if (to.StatOf(name, existing, true) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
        return FileResult::success();   // the folder itself
    bool created = false;
    // Owner-only until its content is in.
    if (const int error = makeFolder(to, name, 0700, created))
        return failure(source, to.Path(), error);
    const OpenFolder inner = to.Child(name);
    const OpenFolder sourceFolder = from.Child(name);
    if (!inner.IsOpen())
        return failure(source, to.Path(), inner.Error());
    if (!sourceFolder.IsOpen())
        return failure(source, to.Path(), sourceFolder.Error());
    const auto entries = sourceFolder.Entries();
    if (!entries)
        return failure(source, to.Path(), errno);
    for (const FolderListing::Entry& entry : *entries) {
        struct stat childStat;
        if (sourceFolder.StatOf(entry.name, childStat) != 0)
            return failure(sourceFolder.PathOf(entry.name), inner.Path(), errno);
        if (FileResult result = copyItem(sourceFolder, entry.name, childStat, inner); !result)
            return result;
    }
    if (created) {
        if (::fchmod(inner.Descriptor(), (st.st_mode & 07777) | S_IRWXU) != 0)
            return failure(source, to.Path(), errno);
        const timespec times[2] = {AccessTime(st), ModificationTime(st)};
        if (::futimens(inner.Descriptor(), times) != 0)
            return failure(source, to.Path(), errno);
    }
    return FileResult::success();
}

FileResult copyItem(const OpenFolder& from, const std::string& name, const struct stat& st, const OpenFolder& to)
{
    if (S_ISDIR(st.st_mode))
        return copyFolder(from, name, st, to);
    if (S_ISLNK(st.st_mode))
        return CopyLink(from, name, to);
    if (!S_ISREG(st.st_mode))
        return failure(from.PathOf(name), to.Path(), FileProblem::NotFileOrFolder);
    struct stat existing;
    const bool there = to.StatOf(name, existing) == 0;
    if (there && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
        return FileResult::success();   // the file itself
    return CopyFile(from, name, to, there);
}

bool isInside(const fs::path& folder, const fs::path& source)
{
    std::error_code ec;
    const fs::path realFolder = fs::weakly_canonical(folder, ec);
    const fs::path realSource = ec ? source : fs::weakly_canonical(source, ec);
    const fs::path rest = realFolder.lexically_relative(realSource);
    return !rest.empty() && *rest.begin() != "..";
}

} // namespace

FileResult CopyInto(const fs::path& source, const fs::path& folder)
{
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0)
        return failure(source, folder, errno);
    const OpenFolder to = OpenFolder::Open(folder);
    if (!to.IsOpen())
        return failure(source, folder, to.Error());
    if (S_ISDIR(st.st_mode) && isInside(folder, source))
        return failure(source, folder, FileProblem::IntoItself);
    fs::path parent = source.parent_path();
    if (parent.empty())
        parent = ".";
    const OpenFolder from = OpenFolder::Open(parent);
    if (!from.IsOpen())
        return failure(source, folder, from.Error());
    return copyItem(from, source.filename().native(), st, to);
}

// ---- what a killed copy left --------------------------------------------------

namespace {

bool alive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

int removeStale(const OpenFolder& folder, int depth, int deepest)
{
    const auto entries = folder.Entries();
    if (!entries || depth > deepest)
        return 0;
    int removed = 0;
    for (const FolderListing::Entry& entry : *entries) {
        Kind kind = entry.kind;
        if (kind == Kind::Unknown)
            kind = folder.KindOf(entry.name);
        if (kind == Kind::Folder) {
            if (depth == deepest)
                continue;
            if (const OpenFolder inner = folder.Child(entry.name); inner.IsOpen())
                removed += removeStale(inner, depth + 1, deepest);
            continue;
        }
        if (kind != Kind::File && kind != Kind::Link)
            continue;
        const pid_t owner = TempNameOwner(entry.name);
        if (owner != 0 && (owner == ::getpid() || !alive(owner))
            && ::unlinkat(folder.Descriptor(), entry.name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

int RemoveStaleTemporaries(const fs::path& folder, bool inSubfolders)
{
    const OpenFolder open = OpenFolder::Open(folder);
    return open.IsOpen() ? removeStale(open, 0, inSubfolders ? 64 : 0) : 0;
}

} // namespace FileCopy
