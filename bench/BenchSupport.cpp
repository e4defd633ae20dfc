/*
 * Provides statistics over timing samples, prints table rows, and times child processes. A child
 * is spawned with posix_spawnp and reaped with wait4, whose rusage gives its CPU time and peak
 * memory. Settle syncs and then rereads the source tree before a timed run.
 */
#include "BenchSupport.h"
#include "BenchTrees.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

double Stats::Median() const
{
    std::vector<double> s = samples;
    std::sort(s.begin(), s.end());
    const std::size_t n = s.size();
    // Even counts average the two middle values: {1,4,2,3} sorts to {1,2,3,4} and gives (2+3)/2 =
    // 2.5. Odd counts take the middle value, and no samples gives 0.
    return n == 0 ? 0 : n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

double Stats::Min() const { return *std::min_element(samples.begin(), samples.end()); }
double Stats::Max() const { return *std::max_element(samples.begin(), samples.end()); }

void PrintRow(const std::string& tree, const std::string& what, const Stats& s, double scale, const char* format)
{
    std::printf("%-7s %-16s", tree.c_str(), what.c_str());
    // Each value is scaled before it is formatted, so a scale of 1000 prints seconds as
    // milliseconds.
    for (double v : {s.Median(), s.Min(), s.Max()}) {
        std::printf(" ");
        std::printf(format, v * scale);
    }
    std::printf("\n");
}

namespace {

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Sends the child's stdout and stderr to /dev/null.
class QuietActions {
public:
    explicit QuietActions(bool quiet)
    {
        posix_spawn_file_actions_init(&m_actions);
        if (quiet) {
            posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
            // Descriptor 2 is duplicated from the /dev/null opened on 1, so stderr is silenced
            // too.
            posix_spawn_file_actions_adddup2(&m_actions, 1, 2);
        }
    }
    ~QuietActions() { posix_spawn_file_actions_destroy(&m_actions); }
    QuietActions(const QuietActions&) = delete;
    QuietActions& operator=(const QuietActions&) = delete;
    const posix_spawn_file_actions_t* Get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

} // namespace

ChildTiming RunChild(std::vector<std::string> args, bool quiet)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QuietActions actions(quiet);
    // The clock starts before the spawn, so wall time includes creating the process.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int err = posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ);
    if (err != 0)
        throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(err));
    int status = 0;
    rusage usage{};
    // wait4 fills usage with the reaped child's own CPU times and peak resident size.
    if (wait4(pid, &status, 0, &usage) < 0)
        throw std::runtime_error("cannot wait for " + args[0] + ": " + std::strerror(errno));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A death by signal or a non-zero exit both throw, and the message names the last argument.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed on " + args.back());
    return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

void Settle(const std::filesystem::path& source)
{
    ::sync();
    ReadTree(source);
}
