// Making room in the descriptor table before the threads start: the table
// must be as large as asked at once, and never larger than the process's
// limit of open files allows.
#include "SystemCalls.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

// The size of this process's descriptor table, as the kernel reports it.
long TableSize()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("FDSize:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

TEST(ReserveDescriptors, GrowsTheTableAtOnceWithinTheLimit)
{
    const long before = TableSize();
    if (before < 0)
        GTEST_SKIP() << "no /proc/self/status here";
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 4096)
        GTEST_SKIP() << "the hard limit of open files is below 4,096";

    // Asked for more than the soft limit: held to it.
    struct rlimit low = limit;
    low.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    SystemCalls::ReserveDescriptors(5000);
    EXPECT_LE(TableSize(), std::max(before, 512L));

    struct rlimit high = limit;
    high.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &high), 0);
    SystemCalls::ReserveDescriptors(3000);
    EXPECT_GE(TableSize(), 3000);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace
