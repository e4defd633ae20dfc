#pragma once
// The installer as users run it: the built lumora-installer, unattended, as
// a child process from its start to its exit, window, CD reading, records
// and all, on generated CDs, set against what a person would otherwise do:
// `cp -r` of the same four content folders followed by `sync -f`, and for
// the uninstall `rm -rf` of the three it removes (the fonts stay) followed
// by `sync -f`. The step figures
// time one engine operation in this process; only these say what a run
// costs.
//
//   small      10,000 files of 4 KiB in 40 folders
//   big        two 150 MB files
//   reinstall  the small CD over a complete, unchanged install of it, against
//              a fresh cp -r + sync -f
//   uninstall  of that install, against rm -rf + sync -f
//   many       100,000 files of 4 KiB in 400 folders: time and peak memory
#include <filesystem>
#include <string>

// Times the runs in pairs (the installer, then the tool; a warm-up pair
// first, whose results are checked), prints their table rows and returns
// the summary's words: " run/cp small=R big=R reinstall=R uninstall/rm=R
// run_peak_mb=N" (ratios are medians of the pairs' ratios; the peak is the
// largest resident memory of any installer run). work is an empty folder
// for the CDs and the runs; program the lumora-installer to run.
std::string BenchWholeRuns(const std::filesystem::path& work, const std::filesystem::path& program, int pairs);
