#pragma once
// What the benchmark's measures share: their samples' statistics, and the
// child processes they time (the tools, and the installer itself).
#include <filesystem>
#include <string>
#include <vector>

// Median, minimum and maximum of a set of samples.
struct Stats {
    std::vector<double> samples;
    void Add(double x) { samples.push_back(x); }
    double Median() const;
    double Min() const;
    double Max() const;
};

// One child process, timed from its start to its exit.
struct ChildTiming {
    double wall = 0;      // seconds
    double cpu = 0;       // user and system, seconds
    long peakKiB = 0;     // its peak resident memory
};

// One row of the figures' table: the tree or "run", what is measured, and
// the median, minimum and maximum of the samples times scale, each printed
// with format.
void PrintRow(const std::string& tree, const std::string& what, const Stats& s, double scale, const char* format);

// Runs args[0] (looked up in PATH) with args and the benchmark's own
// environment, and waits for it; throws unless it exits with status 0. With
// quiet, its output goes to /dev/null.
ChildTiming RunChild(std::vector<std::string> args, bool quiet = false);

// Before every timed run: no dirty pages of an earlier run, and the source
// in memory (this machine pages out what was not touched for a while).
void Settle(const std::filesystem::path& source);
