// The system calls every system has alike (POSIX), whichever file holds the
// others.
#include "SystemCalls.h"

#include <sys/resource.h>

namespace SystemCalls {

void RaiseOpenFileLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace SystemCalls
