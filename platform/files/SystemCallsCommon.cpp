// The system calls every system has alike (POSIX), whichever file holds the
// others.
#include "SystemCalls.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace SystemCalls {

void RaiseOpenFileLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void ReserveDescriptors(int count)
{
    struct rlimit limit {};
    if (count <= 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t highest = std::min<rlim_t>(rlim_t(count), limit.rlim_cur) - 1;
    // A descriptor at the highest place makes the table that large; it is
    // closed at once, the table stays.
    const int any = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (any < 0)
        return;
    const int far = ::fcntl(any, F_DUPFD_CLOEXEC, int(highest));
    if (far >= 0)
        ::close(far);
    ::close(any);
}

} // namespace SystemCalls
