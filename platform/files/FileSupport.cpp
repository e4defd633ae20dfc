#include "FileSupport.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <random>
#include <string_view>
#include <unistd.h>

namespace FileSupport {

QString Native(const std::filesystem::path& path)
{
    return QString::fromUtf8(path.native());
}

QString Quoted(const std::filesystem::path& path)
{
    return QStringLiteral("“") + Native(path) + QStringLiteral("”");
}

QString QuotedFolder(const std::filesystem::path& path)
{
    QString text = Native(path);
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return QStringLiteral("“") + text + QStringLiteral("”");
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Decode(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(view);
    if (utf8.hasError())
        text = QString::fromLatin1(view);
    return text;
}

namespace {
constexpr std::string_view kTempPrefix = ".lumora-";
constexpr std::string_view kTempSuffix = ".tmp";

// Digits, then a '-' unless last (then the end); false otherwise.
bool takeNumber(std::string_view& text, unsigned long long& number, bool last)
{
    size_t digits = 0;
    number = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 19)
        number = number * 10 + unsigned(text[digits++] - '0');
    if (digits == 0)
        return false;
    if (last) {
        text.remove_prefix(digits);
        return text.empty();
    }
    if (digits >= text.size() || text[digits] != '-')
        return false;
    text.remove_prefix(digits + 1);
    return true;
}
} // namespace

std::string TempName()
{
    static std::atomic<unsigned long> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    return std::string(kTempPrefix) + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-"
        + std::to_string(random() % 1000000) + std::string(kTempSuffix);
}

pid_t TempNameOwner(const std::string& name)
{
    std::string_view text(name);
    if (!text.starts_with(kTempPrefix) || !text.ends_with(kTempSuffix))
        return 0;
    text.remove_prefix(kTempPrefix.size());
    text.remove_suffix(kTempSuffix.size());
    unsigned long long pid = 0, count = 0, random = 0;
    if (!takeNumber(text, pid, false) || !takeNumber(text, count, false) || !takeNumber(text, random, true))
        return 0;
    return pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

int CreateTempAt(int folder, mode_t mode, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TempName();
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int CreateTempBeside(const std::filesystem::path& target, mode_t mode, std::filesystem::path& temp)
{
    const std::filesystem::path parent = target.parent_path();
    const int folder = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    std::string name;
    const int fd = CreateTempAt(folder, mode, name);
    const int error = errno;
    ::close(folder);
    temp = parent / name;
    errno = error;
    return fd;
}

int64_t Nanoseconds(const timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec ModificationTime(const struct stat& st)
{
#ifdef __APPLE__
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}

timespec AccessTime(const struct stat& st)
{
#ifdef __APPLE__
    return st.st_atimespec;
#else
    return st.st_atim;
#endif
}

timespec ChangeTime(const struct stat& st)
{
#ifdef __APPLE__
    return st.st_ctimespec;
#else
    return st.st_ctim;
#endif
}

int64_t NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

} // namespace FileSupport
