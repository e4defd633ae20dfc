/*
 * Benchmarks the built installer as a whole against cp, rm and find working on the same content.
 * makeCd builds generated CDs from the sample CD beside the program. Runs hands out a fresh target
 * folder for each run and spawns the installer, keeping its largest peak memory. timePairs runs a
 * measure's installer side and tool side in alternating pairs, and BenchWholeRuns runs every
 * measure, prints the table and returns the summary words.
 */
#include "WholeRun.h"
#include "BenchSupport.h"
#include "BenchTrees.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The Keynote road's content folders on the CD, and where the road puts
// each one on the volume.
// The uninstall removes all but the fonts (other programs may use them).
struct ContentFolder {
    // The folder's name under the CD's Lumora folder; the tools' copies also take this name.
    const char* onCd;
    // Its place relative to the target volume's root.
    const char* onVolume;
    // Whether the uninstall removes it; removeCopy and checkUninstalled both follow this flag.
    bool uninstalled;
};
const std::array<ContentFolder, 4> kContent = {{
    {"Themes", "Library/Application Support/Keynote/Themes/Lumora", true},
    {"Backgrounds", "Applications/Lumora/Backgrounds", true},
    {"KeynoteTemplates", "Applications/Lumora/KeynoteTemplates", true},
    {"LumoraFonts", "Applications/Lumora/LumoraFonts", false},
}};

constexpr std::uint64_t kSmallFile = 4 << 10;

struct Cd {
    std::string name;
    fs::path media;   // holds the CD's Lumora folder
    fs::path Content(const ContentFolder& folder) const { return media / "Lumora" / folder.onCd; }
};

// The sample CD beside the program, its four content folders replaced by
// generated ones, one shape each.
Cd makeCd(const fs::path& work, const fs::path& program, const std::string& name,
          const std::array<TreeShape, 4>& shapes)
{
    // Each CD gets its own folder, cd-<name>, under work.
    Cd cd{name, work / ("cd-" + name)};
    fs::create_directories(cd.media);
    fs::copy(program.parent_path() / "Lumora", cd.media / "Lumora", fs::copy_options::recursive);
    for (std::size_t i = 0; i < kContent.size(); ++i) {
        // The copied sample folder is removed first, so each generated tree replaces it instead of
        // merging into it.
        fs::remove_all(cd.Content(kContent[i]));
        MakeTree(cd.Content(kContent[i]), shapes[i]);
    }
    std::fprintf(stderr, "made the %s CD in %s\n", name.c_str(), cd.media.c_str());
    return cd;
}

// A fresh volume and home for one run, laid out as a Mac's are.
struct Target {
    fs::path root;
    fs::path Volume() const { return root / "volume"; }
    fs::path Home() const { return root / "home"; }
    fs::path Copy() const { return root / "copy"; }   // where the tools copy to
};

class Runs {
public:
    Runs(const fs::path& work, const fs::path& program) : m_work(work), m_program(program) {}

    // Numbering from m_serial gives every run its own run-N folder, so no target is ever reused.
    Target Fresh()
    {
        Target target{m_work / ("run-" + std::to_string(++m_serial))};
        fs::create_directories(target.Volume() / "Library" / "Application Support");
        fs::create_directories(target.Volume() / "Library" / "Preferences");
        fs::create_directories(target.Home() / "Library" / "Preferences");
        fs::create_directories(target.Copy());
        return target;
    }

    // program is passed straight after --unattended ("keynote", "uninstall" or "verify"), and
    // option adds one flag such as --dry-run. The installer's output goes to /dev/null.
    ChildTiming Installer(const Target& target, const Cd& cd, const char* program, const char* option = nullptr)
    {
        std::vector<std::string> args{m_program.string(), "--unattended", program, "--volume", target.Volume().string(),
                                      "--home", target.Home().string(), "--media", cd.media.string()};
        if (option)
            args.push_back(option);
        const ChildTiming run = RunChild(args, true);
        // Only the installer's peaks are kept; the tools' peaks are never counted.
        m_peakKiB = std::max(m_peakKiB, run.peakKiB);
        return run;
    }

    long PeakKiB() const { return m_peakKiB; }

private:
    fs::path m_work, m_program;
    int m_serial = 0;
    long m_peakKiB = 0;
};

// Only wall and CPU times are added; the result keeps a's peakKiB.
ChildTiming plus(ChildTiming a, const ChildTiming& b)
{
    a.wall += b.wall;
    a.cpu += b.cpu;
    return a;
}

ChildTiming copyContent(const Target& target, const Cd& cd)
{
    // A single cp -r puts all four folders into Copy, each as Copy/<onCd>, which are the names
    // removeCopy deletes.
    std::vector<std::string> args{"cp", "-r"};
    for (const ContentFolder& folder : kContent)
        args.push_back(cd.Content(folder).string());
    args.push_back(target.Copy().string());
    // Two statements: the order in which a call's arguments are worked out
    // is the compiler's, and the sync must come after the copy.
    const ChildTiming copied = RunChild(args);
    return plus(copied, RunChild({"sync", "-f", target.Copy().string()}));
}

ChildTiming removeCopy(const Target& target)
{
    std::vector<std::string> args{"rm", "-rf"};
    // Only the folders the uninstall removes are deleted, so the fonts stay, as they do after the
    // installer's uninstall.
    for (const ContentFolder& folder : kContent) {
        if (folder.uninstalled)
            args.push_back((target.Copy() / folder.onCd).string());
    }
    const ChildTiming removed = RunChild(args);
    // The sync names target.root, which still exists after the removal.
    return plus(removed, RunChild({"sync", "-f", target.root.string()}));
}

// find -ls of the four content folders: on the CD, or where the installer
// put them on the target's volume.
ChildTiming listContent(const Cd& cd, const Target* target)
{
    std::vector<std::string> args{"find"};
    for (const ContentFolder& folder : kContent)
        args.push_back((target ? target->Volume() / folder.onVolume : cd.Content(folder)).string());
    args.push_back("-ls");
    return RunChild(args, true);
}

void checkInstalled(const Target& target, const Cd& cd)
{
    for (const ContentFolder& folder : kContent) {
        // All four folders, fonts included, must match their CD sources; the first difference
        // throws and names the CD.
        const std::string diff = CompareTrees(cd.Content(folder), target.Volume() / folder.onVolume);
        if (!diff.empty())
            throw std::runtime_error("the installer put " + cd.name + " wrongly: " + diff);
    }
}

void checkUninstalled(const Target& target)
{
    for (const ContentFolder& folder : kContent) {
        const fs::path there = target.Volume() / folder.onVolume;
        // Folders the uninstall keeps, or that are already gone, are skipped. A removed folder may
        // survive only as empty subfolders.
        if (!folder.uninstalled || !fs::exists(there))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(there)) {
            if (!entry.is_directory())
                throw std::runtime_error("the uninstall left " + entry.path().string());
        }
    }
}

// One measure: pairs of the installer's side and the tool's, each on a fresh
// target after the system settled, a warm-up pair first; both sides'
// preparations untimed.
struct Side {
    std::function<void(const Target&)> prepare;   // may be empty
    std::function<ChildTiming(const Target&)> run;
    std::function<void(const Target&)> check;     // after the warm-up; may be empty
};

struct Figures {
    // The per-pair wall times of each side, and each pair's ratio of installer time to tool time.
    Stats installer, tool, ratio;
};

Figures timePairs(Runs& runs, const Cd& cd, const char* measure, int pairs, const Side& installer, const Side& tool)
{
    Figures figures;
    // prepare runs before Settle, so its writes are synced out and stay untimed, and the CD is
    // read back into memory just before the timed run.
    const auto runSide = [&](const Side& side, bool warmUp) {
        const Target target = runs.Fresh();
        if (side.prepare)
            side.prepare(target);
        Settle(cd.media);
        const ChildTiming timing = side.run(target);
        // Only the warm-up pair is checked, so no timed pair pays for the check.
        if (warmUp && side.check)
            side.check(target);
        return timing;
    };
    // Pair 0 is the warm-up and the timed pairs follow, so pairs = 7 runs each side 8 times.
    for (int pair = 0; pair <= pairs; ++pair) {
        const ChildTiming a = runSide(installer, pair == 0);
        const ChildTiming b = runSide(tool, pair == 0);
        std::fprintf(stderr, "  run %s %s: installer %.1f ms (cpu %.1f, peak %ld KiB), tool %.1f ms (cpu %.1f)\n",
                     measure, pair == 0 ? "warm-up" : std::to_string(pair).c_str(), a.wall * 1000, a.cpu * 1000,
                     a.peakKiB, b.wall * 1000, b.cpu * 1000);
        if (pair == 0)
            continue;
        figures.installer.Add(a.wall);
        figures.tool.Add(b.wall);
        // Ratios are taken pair by pair: 30 ms against 20 ms adds 1.5 for that pair.
        figures.ratio.Add(a.wall / b.wall);
    }
    return figures;
}

Figures benchInstall(Runs& runs, const Cd& cd, int pairs)
{
    // A fresh install of the CD, checked against its sources on the warm-up, is set against cp -r
    // + sync.
    const Side installer{{}, [&](const Target& t) { return runs.Installer(t, cd, "keynote"); },
                         [&](const Target& t) { checkInstalled(t, cd); }};
    const Side cp{{}, [&](const Target& t) { return copyContent(t, cd); }, {}};
    return timePairs(runs, cd, cd.name.c_str(), pairs, installer, cp);
}

Figures benchReinstall(Runs& runs, const Cd& cd, int pairs)
{
    // prepare installs once untimed, and the timed run installs again over that complete install.
    const Side installer{[&](const Target& t) { runs.Installer(t, cd, "keynote"); },
                         [&](const Target& t) { return runs.Installer(t, cd, "keynote"); },
                         [&](const Target& t) { checkInstalled(t, cd); }};
    const Side cp{{}, [&](const Target& t) { return copyContent(t, cd); }, {}};
    return timePairs(runs, cd, "reinstall", pairs, installer, cp);
}

Figures benchUninstall(Runs& runs, const Cd& cd, int pairs)
{
    // The installer's side installs untimed and then times the uninstall. The rm side copies the
    // content untimed and then times rm -rf + sync of the removed folders.
    const Side installer{[&](const Target& t) { runs.Installer(t, cd, "keynote"); },
                         [&](const Target& t) { return runs.Installer(t, cd, "uninstall"); },
                         checkUninstalled};
    const Side rm{[&](const Target& t) { copyContent(t, cd); }, removeCopy, {}};
    return timePairs(runs, cd, "uninstall", pairs, installer, rm);
}

// verify of an installation against find -ls of the folders it checks,
// both on a fresh install of the CD.
Figures benchVerify(Runs& runs, const Cd& cd, int pairs)
{
    // Both sides start from the same untimed install, so verify and find work on identical
    // installed folders.
    const auto install = [&](const Target& t) { runs.Installer(t, cd, "keynote"); };
    const Side installer{install, [&](const Target& t) { return runs.Installer(t, cd, "verify"); }, {}};
    const Side find{install, [&](const Target& t) { return listContent(cd, &t); }, {}};
    return timePairs(runs, cd, "verify", pairs, installer, find);
}

// A dry run (what a run would do, nothing done) against find -ls of the
// CD's content folders.
Figures benchDryRun(Runs& runs, const Cd& cd, int pairs)
{
    // The dry run works on a fresh target with nothing installed.
    const Side installer{{}, [&](const Target& t) { return runs.Installer(t, cd, "keynote", "--dry-run"); }, {}};
    const Side find{{}, [&](const Target&) { return listContent(cd, nullptr); }, {}};
    return timePairs(runs, cd, "dry-run", pairs, installer, find);
}

void printFigures(const std::string& measure, const char* tool, const Figures& f)
{
    const std::string toolName(tool);
    // The ratio row's short tool name comes from the label: "rm -rf + sync" gives uninstall/rm,
    // "find -ls" gives dry-run/find, and anything else gives cp.
    const char* shortName = toolName == "rm -rf + sync" ? "rm" : toolName == "find -ls" ? "find" : "cp";
    // A scale of 1000 turns seconds into milliseconds, while ratios print unscaled with three
    // decimals.
    PrintRow("run", measure + " ms", f.installer, 1000, "%10.1f");
    PrintRow("run", std::string("  ") + tool + " ms", f.tool, 1000, "%10.1f");
    PrintRow("run", measure + "/" + shortName, f.ratio, 1, "%10.3f");
}

std::array<TreeShape, 4> smallFiles(int foldersEach)
{
    // 250 files of 4 KiB per folder, the same shape for all four content folders: with 10 folders
    // each that is 4 × 10 × 250 = 10,000 files.
    const TreeShape shape{"", foldersEach, 250, kSmallFile};
    return {shape, shape, shape, shape};
}

} // namespace

std::string BenchWholeRuns(const fs::path& work, const fs::path& program, int pairs)
{
    Runs runs(work, program);
    const Cd small = makeCd(work, program, "small", smallFiles(10));
    // The big files are 150,000,000 bytes and lie directly in their folder; the other two folders
    // hold one 4 KiB file each.
    const TreeShape bigFile{"", 0, 1, std::uint64_t(150) * 1000 * 1000};
    const TreeShape oneSmall{"", 0, 1, kSmallFile};
    const Cd big = makeCd(work, program, "big", {bigFile, bigFile, oneSmall, oneSmall});

    std::fprintf(stderr, "running the installer on the small CD\n");
    const Figures smallRun = benchInstall(runs, small, pairs);
    std::fprintf(stderr, "running the installer on the big CD\n");
    const Figures bigRun = benchInstall(runs, big, pairs);
    std::fprintf(stderr, "running the installer over its own install\n");
    const Figures reinstall = benchReinstall(runs, small, pairs);
    std::fprintf(stderr, "uninstalling\n");
    const Figures uninstall = benchUninstall(runs, small, pairs);
    std::fprintf(stderr, "a dry run on the small CD\n");
    const Figures dryRun = benchDryRun(runs, small, pairs);

    // With 100 folders each this CD holds 100,000 files, and both of its measures run at most 3
    // pairs whatever pairs asks.
    const Cd many = makeCd(work, program, "many", smallFiles(100));
    std::fprintf(stderr, "running the installer on the 100,000-file CD\n");
    const Figures manyRun = benchInstall(runs, many, std::min(pairs, 3));
    std::fprintf(stderr, "verifying the 100,000-file install\n");
    const Figures verify = benchVerify(runs, many, std::min(pairs, 3));

    std::printf("whole runs: lumora-installer --unattended, against the tools on the same content folders\n");
    printFigures("small", "cp -r + sync", smallRun);
    printFigures("big", "cp -r + sync", bigRun);
    printFigures("reinstall", "cp -r + sync", reinstall);
    printFigures("uninstall", "rm -rf + sync", uninstall);
    printFigures("many", "cp -r + sync", manyRun);
    printFigures("dry-run", "find -ls", dryRun);
    printFigures("verify", "find -ls", verify);
    // KiB are rounded up to whole MB: 1025 KiB gives (1025+1023)/1024 = 2.
    const long peakMb = (runs.PeakKiB() + 1023) / 1024;
    std::printf("%-7s %-16s %10ld\n", "run", "peak MB", peakMb);

    // The summary starts with a space, so it can be appended directly to the end of another line.
    char words[240];
    std::snprintf(words, sizeof words,
                  " run/cp small=%.2f big=%.2f reinstall=%.2f many=%.2f uninstall/rm=%.2f run_peak_mb=%ld"
                  " dryrun/find=%.2f verify/find=%.2f",
                  smallRun.ratio.Median(), bigRun.ratio.Median(), reinstall.ratio.Median(), manyRun.ratio.Median(),
                  uninstall.ratio.Median(), peakMb, dryRun.ratio.Median(), verify.ratio.Median());
    return words;
}
