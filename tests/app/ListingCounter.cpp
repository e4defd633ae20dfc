// Preloaded into the installer by cdreads_test: notes every folder listing
// the program opens, one absolute path a line, in the file named by
// LUMORA_LISTING_LOG. Every listing in the program and the libraries it uses
// starts with opendir or fdopendir, which this library puts itself in front
// of (a sanitizer's own interceptors come first and hide them: the test then
// sees no listing at all and says so).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void note(const char* path)
{
    const char* log = std::getenv("LUMORA_LISTING_LOG");
    if (!log)
        return;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string line = std::string(path) + "\n";
    if (::write(fd, line.data(), line.size()) < 0) {
        // Nothing to do: a missing line shows as a listing not seen.
    }
    ::close(fd);
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" DIR* opendir(const char* name)
{
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    DIR* dir = real(name);
    char resolved[PATH_MAX];
    if (dir && ::realpath(name, resolved))
        note(resolved);
    return dir;
}

extern "C" DIR* fdopendir(int fd)
{
    static const auto real = next<DIR* (*)(int)>("fdopendir");
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    DIR* dir = real(fd);
    if (dir && length > 0) {
        path[length] = '\0';
        note(path);
    }
    return dir;
}
