// lumora-bench [--pairs N] [--trees flat,nested,big] [--measures copy,reinstall,delete,run] [--dir D] [--bare]
//
// Two kinds of figures. The whole runs (measure "run", WholeRun.h) run the
// built lumora-installer beside the benchmark as users run it, as a child
// process, against cp -r + sync -f: what a run costs. The step figures,
// below, time one engine operation inside this process: where a run's copy
// time goes.
//
// Times the engine's tree copy and deletion, as the installer's content
// operations run them (CountFiles, then CopyFiles or DeleteFiles with a real
// progress bar on a shown window, events let through as the pass lets them),
// against `cp -r` and `rm -rf` of the same trees, and the reinstall: the flat
// tree copied over a complete copy of itself (made by `cp -a`, so that times
// match), against a fresh `cp -r` of it. Every measure is a run of timed
// pairs, engine then tool, after one untimed warm-up pair, which also checks
// that both sides did their work whole. --pairs sets how many timed pairs
// (7; --runs is the same), --trees which trees and --measures which
// measures (all of them), so a run can be kept short.
//
// Fairness: every source tree is written once and read warm by both sides
// (it is read through before every timed run, since the system may page out
// what was not touched for a while); every run works on a fresh folder in the
// same folder; a sync before each timed run starts both sides with no dirty
// pages of an earlier run.
// The tools are child processes timed from spawn to exit.
//
// Each engine copy runs as the installer runs a pass, crash safety and all:
// inside a pass journal that plans the copy in its record first and, at the
// end, puts the data on disk (syncfs) and commits, all of it timed. Since
// the engine's copy then ends with its data on disk, which cp -r does not
// promise, cp -r is followed by `sync -f` of its copy, timed with it: both
// sides pay for writing the data out. --bare times the engine's copy alone
// (no journal, nothing synced) against cp -r alone. (--journal, once needed
// for the first way, is still taken.)
//
// Nothing is removed until every figure is in: on this machine's file system
// a deletion waits for the disk to discard what it frees (some 0.3 ms a file
// once written out), so clearing the copies of a run takes minutes, and a
// file made just after many deletions is slow to make. The copies stay in
// the benchmark's folder, which goes once the summary is printed.
//
// The last line printed is the summary, exactly:
//   copy/cp flat=R nested=R big=R reinstall=R delete/rm=R maxgap_ms=N peak_mb=N run/cp small=R big=R reinstall=R uninstall/rm=R run_peak_mb=N
// where R is the median of the per-pair ratios (delete/rm over the pairs of
// the trees run), maxgap_ms the longest time the window's event loop went
// without handling events while an engine run went on apart from it (as the
// wizard runs a pass; counting included, warm-ups too),
// and peak_mb the peak resident memory of this process; run/cp and what
// follows are the whole runs' (WholeRun.h). A tree or measure
// left out by --trees or --measures is left out of the line.
#include "Application.h"
#include "BenchSupport.h"
#include "BenchTrees.h"
#include "ContentManifest.h"
#include "WholeRun.h"
#include "Controls.h"
#include "CopyObserver.h"
#include "FolderItem.h"
#include "InstallLock.h"
#include "Installer.h"
#include "PassJournal.h"
#include "Window.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const std::vector<TreeShape> kShapes = {
    {"flat", 0, 20000, 4 << 10},
    {"nested", 200, 25, 16 << 10},
    {"big", 0, 4, std::uint64_t(128) << 20},
};

const std::vector<std::string> kMeasures = {"copy", "reinstall", "delete", "run"};

std::vector<std::string> shapeNames()
{
    std::vector<std::string> names;
    for (const TreeShape& shape : kShapes)
        names.push_back(shape.name);
    return names;
}

struct Options {
    int pairs = 7;
    fs::path dir;
    std::vector<std::string> trees = shapeNames();
    std::vector<std::string> measures = kMeasures;
    bool journal = true;
    fs::path installer;   // the lumora-installer the whole runs run: the one beside the benchmark

    bool Runs(const std::string& measure) const
    {
        return std::find(measures.begin(), measures.end(), measure) != measures.end();
    }
};

[[noreturn]] void usage(const std::string& why)
{
    if (!why.empty())
        std::fprintf(stderr, "lumora-bench: %s\n", why.c_str());
    std::fprintf(stderr, "usage: lumora-bench [--pairs N] [--trees flat,nested,big] [--measures copy,reinstall,delete,run] [--dir D] [--bare]\n");
    std::exit(2);
}

// The names of a comma-separated list, each one of known, in known's order.
std::vector<std::string> pickNames(const std::string& list, const std::vector<std::string>& known, const char* what)
{
    std::vector<std::string> wanted;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            usage(std::string("there is no ") + what + " named \"" + name + "\"");
        wanted.push_back(name);
    }
    std::vector<std::string> names;
    for (const std::string& name : known) {
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            names.push_back(name);
    }
    if (names.empty())
        usage(std::string("no ") + what + " named");
    return names;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    options.installer = fs::absolute(fs::path(argv[0])).parent_path() / "lumora-installer";
    const char* tmp = std::getenv("TMPDIR");
    options.dir = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((arg == "--pairs" || arg == "--runs") && hasValue) {
            options.pairs = std::atoi(argv[++i]);
        } else if (arg == "--dir" && hasValue) {
            options.dir = argv[++i];
        } else if ((arg == "--trees" || arg == "--tree") && hasValue) {
            options.trees = pickNames(argv[++i], shapeNames(), "tree");
        } else if (arg == "--measures" && hasValue) {
            options.measures = pickNames(argv[++i], kMeasures, "measure");
        } else if (arg == "--journal") {
            options.journal = true;
        } else if (arg == "--bare") {
            options.journal = false;
        } else {
            usage("");
        }
    }
    if (options.pairs < 1)
        usage("--pairs must be at least 1");
    return options;
}

[[noreturn]] void die(const std::string& why)
{
    throw std::runtime_error(why);
}

// Wall time and CPU time (user and system), in seconds, and for an engine
// run the longest time its window went without handling events.
struct Timing {
    double wall = 0;
    double cpu = 0;
    double gapMs = 0;
    double gapEndMs = 0;   // when the longest gap ended, from the run's start
    // An engine copy inside a pass journal: its three phases, wall time.
    double plan = 0, copy = 0, sync = 0;
};

double cpuSeconds(const rusage& usage)
{
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Lets `perf stat -D -1 --control fifo:CTL,ACK` count the engine's timed
// runs only: with LUMORA_BENCH_PERF_CTL and LUMORA_BENCH_PERF_ACK naming the
// two fifos, each engine run is bracketed by `enable` and `disable`, each
// waited for until perf acknowledges it.
class PerfControl {
public:
    PerfControl()
    {
        const char* ctl = std::getenv("LUMORA_BENCH_PERF_CTL");
        const char* ack = std::getenv("LUMORA_BENCH_PERF_ACK");
        if (ctl && ack) {
            m_ctl = std::fopen(ctl, "w");
            m_ack = std::fopen(ack, "r");
        }
    }
    ~PerfControl()
    {
        for (FILE* f : {m_ctl, m_ack})
            if (f)
                std::fclose(f);
    }
    void Enable() { send("enable"); }
    void Disable() { send("disable"); }

private:
    void send(const char* command)
    {
        if (!m_ctl || !m_ack)
            return;
        std::fprintf(m_ctl, "%s\n", command);
        std::fflush(m_ctl);
        char reply[16];
        if (!std::fgets(reply, sizeof reply, m_ack))
            die("perf did not acknowledge " + std::string(command));
    }
    FILE* m_ctl = nullptr;
    FILE* m_ack = nullptr;
};

// Runs a tool to its end, timed from its start to its exit.
Timing runTool(std::vector<std::string> args)
{
    const ChildTiming child = RunChild(std::move(args));
    return {child.wall, child.cpu, 0};
}

// Measures the longest time the event loop goes without handling events: a
// 1 ms timer whose timeouts can only be delivered when events are handled.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_maxMs = 0;
        m_last = m_start = Clock::now();
        m_timer.start();
    }
    // The longest gap since Start.
    double Stop()
    {
        Tick();
        m_timer.stop();
        return m_maxMs;
    }
    // When the longest gap ended, in ms from Start.
    double MaxEnd() const { return m_maxEndMs; }

private:
    void Tick()
    {
        auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
        if (gap > m_maxMs) {
            m_maxMs = gap;
            m_maxEndMs = std::chrono::duration<double, std::milli>(now - m_start).count();
        }
        m_last = now;
    }
    QTimer m_timer;
    Clock::time_point m_start, m_last;
    double m_maxMs = 0, m_maxEndMs = 0;
};

struct Bench {
    fs::path work;          // the temporary folder holding every tree
    ProgressBar* bar = nullptr;
    PassProgress progress;   // what the engine reports, shown by bar
    GapMeter gaps;
    int serial = 0;
    bool journal = false;   // engine copies run inside a pass journal
    PerfControl perf;

    fs::path RecordFolder() const { return work / "Library" / "Lumora Installer"; }
    fs::path Fresh(const std::string& what) { return work / (what + "-" + std::to_string(++serial)); }

    // Runs work as the wizard runs a pass's step: on a thread of its own,
    // the bar following the engine's progress on a timer meanwhile.
    void Apart(const std::function<void()>& work)
    {
        Application::RunApart(work, [this] {
            bar->SetMaximum(progress.Maximum());
            bar->SetValue(progress.Value());
        }, 20);
    }

    // CountFiles then CopyFiles into destination, as a content operation runs
    // them; destination is made first when it is not there.
    Timing EngineCopy(const fs::path& source, const fs::path& destination, int expectedFiles)
    {
        Installer installer;
        FolderItem from(source), to(destination);
        gaps.Start();
        perf.Enable();
        double cpu = ownCpuSeconds();
        auto start = Clock::now();
        double plan = 0, copy = 0, sync = 0;
        bool created = false, copied = false;
        std::string failed;
        Apart([&] {
            progress.SetValue(0);
            // As in the installer, the count, the journal's plan and the copy
            // share one read of the source.
            ContentManifest::BeginPass();
            progress.SetMaximum(installer.CountFiles(from, true));
            created = to.CreateAsFolder();
            std::unique_ptr<PassJournal> pass;
            auto phase = Clock::now();
            if (journal) {
                FileError failure;
                pass = PassJournal::Begin(FolderItem(work / "commit"), RecordFolder(), failure);
                if (!pass || !CopyEvents::CopyStarting(source, destination)) {
                    failed = "the pass journal could not begin: " + failure.Text().toStdString();
                    return;
                }
                plan = secondsSince(phase);
                phase = Clock::now();
            }
            copied = installer.CopyFiles(from, to, progress, 1);
            copy = secondsSince(phase);
            phase = Clock::now();
            if (pass) {
                if (!pass->SyncData()) {
                    failed = "the pass journal could not sync";
                    return;
                }
                std::ofstream(work / "commit") << serial;
                pass->Commit();
                sync = secondsSince(phase);
            }
            ContentManifest::EndPass();
        });
        Timing timing{secondsSince(start), ownCpuSeconds() - cpu, 0, 0, plan, copy, sync};
        perf.Disable();
        timing.gapMs = gaps.Stop();
        timing.gapEndMs = gaps.MaxEnd();
        if (!failed.empty())
            die(failed);
        if (!created || !copied)
            die("the engine's copy of " + source.string() + " failed");
        if (bar->Maximum() != expectedFiles || bar->Value() != expectedFiles)
            die("the bar of the copy of " + source.string() + " ended at " + std::to_string(bar->Value()) + " of "
                + std::to_string(bar->Maximum()) + ", not at " + std::to_string(expectedFiles));
        return timing;
    }

    // CountFiles then DeleteFiles, as an uninstall runs them.
    Timing EngineDelete(const fs::path& folder, int expectedFiles)
    {
        Installer installer;
        FolderItem item(folder);
        gaps.Start();
        perf.Enable();
        double cpu = ownCpuSeconds();
        auto start = Clock::now();
        int count = 0;
        Apart([&] {
            count = installer.CountFiles(item, true);
            progress.SetMaximum(count);
            progress.SetValue(count);
            installer.DeleteFiles(item, progress);
        });
        Timing timing{secondsSince(start), ownCpuSeconds() - cpu, 0};
        perf.Disable();
        timing.gapMs = gaps.Stop();
        timing.gapEndMs = gaps.MaxEnd();
        if (count != expectedFiles || bar->Value() != 0)
            die("the bar of the deletion of " + folder.string() + " ran from " + std::to_string(count) + " to "
                + std::to_string(bar->Value()) + ", not from " + std::to_string(expectedFiles) + " to 0");
        return timing;
    }
};

// One side's runs: wall and CPU times.
struct Side {
    Stats wall, cpu, plan, copy, sync;
    void Add(const Timing& t)
    {
        wall.Add(t.wall);
        cpu.Add(t.cpu);
        plan.Add(t.plan);
        copy.Add(t.copy);
        sync.Add(t.sync);
    }
};

// The timed pairs of one measure on one tree: each side's times and the
// per-pair ratios, engine over tool.
struct PairFigures {
    Side engine, tool;
    Stats ratio;
    bool Measured() const { return !ratio.samples.empty(); }
};

struct TreeResult {
    TreeShape shape;
    fs::path source;
    PairFigures copy, reinstall, remove;
    double maxGapMs = 0;   // over every engine run on the tree, warm-ups too
};

// One side of a timed pair, working on a fresh folder: made ready untimed,
// run timed, and after the warm-up run checked.
struct Action {
    std::string who;                                    // as the log names it
    std::function<void(const fs::path&)> prepare;      // may be empty
    std::function<Timing(const fs::path&)> run;
    std::function<void(const fs::path&)> check;        // may be empty
};

// The warm-up pair, then pairs timed pairs: the engine's action, then the
// tool's, each on a fresh folder after the system settled; every pair is
// logged, and the timed ones go into figures.
void timePairs(Bench& bench, TreeResult& tree, const char* measure, int pairs, const Action& engine,
               const Action& tool, PairFigures& figures)
{
    const std::string tag = tree.shape.name + "-" + measure;
    const auto runSide = [&](const Action& action, bool warmUp) {
        const fs::path folder = bench.Fresh(tag);
        if (action.prepare)
            action.prepare(folder);
        Settle(tree.source);
        const Timing timing = action.run(folder);
        if (warmUp && action.check)
            action.check(folder);
        return timing;
    };
    for (int pair = 0; pair <= pairs; ++pair) {
        const bool warmUp = pair == 0;
        const Timing a = runSide(engine, warmUp);
        const Timing b = runSide(tool, warmUp);
        tree.maxGapMs = std::max(tree.maxGapMs, a.gapMs);
        std::fprintf(stderr, "  %s %s: %s %.1f ms (cpu %.1f, gap %.0f ms ending at %.0f ms", tag.c_str(),
                     warmUp ? "warm-up" : std::to_string(pair).c_str(), engine.who.c_str(), a.wall * 1000,
                     a.cpu * 1000, a.gapMs, a.gapEndMs);
        if (a.sync > 0)   // an engine copy in a pass journal
            std::fprintf(stderr, "; plan %.1f, copy %.1f, sync %.1f", a.plan * 1000, a.copy * 1000, a.sync * 1000);
        std::fprintf(stderr, "), %s %.1f ms (cpu %.1f)\n", tool.who.c_str(), b.wall * 1000, b.cpu * 1000);
        if (warmUp)
            continue;
        figures.engine.Add(a);
        figures.tool.Add(b);
        figures.ratio.Add(a.wall / b.wall);
    }
}

void checkCopy(const fs::path& source, const fs::path& copy, const std::string& who)
{
    std::string diff = CompareTrees(source, copy);
    if (!diff.empty())
        die(who + " copied " + source.string() + " wrongly: " + diff);
}

void checkGone(const fs::path& folder, const std::string& who)
{
    if (fs::exists(fs::symlink_status(folder)))
        die(who + " left " + folder.string() + " behind");
}

// cp -r, as the engine's copy is set against: followed by `sync -f` of the
// copy, timed with it, unless the engine's copy runs bare (see the top).
Action cpAction(const Bench& bench, const fs::path& source, std::function<void(const fs::path&)> check)
{
    const bool durable = bench.journal;
    return {durable ? "cp -r + sync" : "cp -r", {},
            [source, durable](const fs::path& to) {
                Timing timing = runTool({"cp", "-r", source.string(), to.string()});
                if (durable) {
                    const Timing synced = runTool({"sync", "-f", to.string()});
                    timing.wall += synced.wall;
                    timing.cpu += synced.cpu;
                }
                return timing;
            },
            std::move(check)};
}

void benchCopy(Bench& bench, TreeResult& tree, int pairs)
{
    const int files = tree.shape.FileCount();
    const fs::path source = tree.source;
    const Action engine{"engine", {}, [&](const fs::path& to) { return bench.EngineCopy(source, to, files); },
                        [&](const fs::path& to) { checkCopy(source, to, "the engine"); }};
    const Action cp = cpAction(bench, source, [&](const fs::path& to) { checkCopy(source, to, "cp -r"); });
    timePairs(bench, tree, "copy", pairs, engine, cp, tree.copy);
}

// A re-run over a complete installation: the engine copies over a complete
// copy of the tree made beforehand with the source's times (`cp -a`), set
// against `cp -r` of the tree into a new folder, the fresh copy a re-run
// would otherwise cost. (`cp` over its own earlier copy is no fair measure:
// ext4 writes out every file it truncates and rewrites at once, some 50
// times slower here.)
void benchReinstall(Bench& bench, TreeResult& tree, int pairs)
{
    const int files = tree.shape.FileCount();
    const fs::path source = tree.source;
    const Action engine{"engine", [&](const fs::path& to) { runTool({"cp", "-a", source.string(), to.string()}); },
                        [&](const fs::path& to) { return bench.EngineCopy(source, to, files); },
                        [&](const fs::path& to) { checkCopy(source, to, "the engine"); }};
    const Action cp = cpAction(bench, source, {});
    timePairs(bench, tree, "reinstall", pairs, engine, cp, tree.reinstall);
}

void benchDelete(Bench& bench, TreeResult& tree, int pairs)
{
    const int files = tree.shape.FileCount();
    const fs::path source = tree.source;
    const auto makeCopy = [&](const fs::path& folder) { runTool({"cp", "-r", source.string(), folder.string()}); };
    const Action engine{"engine", makeCopy, [&](const fs::path& folder) { return bench.EngineDelete(folder, files); },
                        [](const fs::path& folder) { checkGone(folder, "the engine"); }};
    const Action rm{"rm -rf", makeCopy, [](const fs::path& folder) { return runTool({"rm", "-rf", folder.string()}); },
                    [](const fs::path& folder) { checkGone(folder, "rm -rf"); }};
    timePairs(bench, tree, "delete", pairs, engine, rm, tree.remove);
}

void printPairs(const std::string& tree, const char* measure, const char* tool, const PairFigures& f)
{
    if (!f.Measured())
        return;
    const std::string engine = std::string("engine ") + measure + " ms";
    const std::string ratio = std::string(measure) + "/" + tool;
    PrintRow(tree, engine.c_str(), f.engine.wall, 1000, "%10.1f");
    PrintRow(tree, "  cpu ms", f.engine.cpu, 1000, "%10.1f");
    if (f.engine.sync.Max() > 0) {
        PrintRow(tree, "  plan ms", f.engine.plan, 1000, "%10.1f");
        PrintRow(tree, "  copy ms", f.engine.copy, 1000, "%10.1f");
        PrintRow(tree, "  sync ms", f.engine.sync, 1000, "%10.1f");
    }
    PrintRow(tree, (std::string(tool) + " ms").c_str(), f.tool.wall, 1000, "%10.1f");
    PrintRow(tree, "  cpu ms", f.tool.cpu, 1000, "%10.1f");
    PrintRow(tree, ratio.c_str(), f.ratio, 1, "%10.3f");
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;   // KiB on Linux
}

void report(const std::vector<TreeResult>& results, const Options& options, const std::string& wholeRuns)
{
    std::printf("\n%d timed pairs per measure after one warm-up, in %s\n", options.pairs, options.dir.c_str());
    std::printf(options.journal ? "copies: the engine inside a pass journal, synced and committed, against cp -r + sync -f\n"
                                : "copies: the engine alone (--bare), against cp -r alone\n");
    std::printf("%-7s %-16s %10s %10s %10s\n", "tree", "measure", "median", "min", "max");
    Stats allDeleteRatios;
    double maxGapMs = 0;
    for (const auto& r : results) {
        printPairs(r.shape.name, "copy", "cp", r.copy);
        printPairs(r.shape.name, "reinstall", "cp", r.reinstall);
        printPairs(r.shape.name, "delete", "rm", r.remove);
        std::printf("%-7s %-16s %10.1f\n", r.shape.name.c_str(), "longest gap ms", r.maxGapMs);
        for (double x : r.remove.ratio.samples)
            allDeleteRatios.Add(x);
        maxGapMs = std::max(maxGapMs, r.maxGapMs);
    }
    long peakMb = (peakResidentKiB() + 1023) / 1024;
    std::printf("delete/rm below: median over the %zu pairs of the trees run\n", allDeleteRatios.samples.size());
    std::printf("maxgap_ms: longest time without event handling during any engine run, counting included\n");
    std::string last = "copy/cp";
    char figure[64];
    for (const auto& r : results) {
        if (r.copy.Measured()) {
            std::snprintf(figure, sizeof figure, " %s=%.2f", r.shape.name.c_str(), r.copy.ratio.Median());
            last += figure;
        }
    }
    for (const auto& r : results) {
        if (r.reinstall.Measured()) {
            std::snprintf(figure, sizeof figure, " reinstall=%.2f", r.reinstall.ratio.Median());
            last += figure;
        }
    }
    if (!allDeleteRatios.samples.empty()) {
        std::snprintf(figure, sizeof figure, " delete/rm=%.2f", allDeleteRatios.Median());
        last += figure;
    }
    std::snprintf(figure, sizeof figure, " maxgap_ms=%ld peak_mb=%ld", std::lround(std::ceil(maxGapMs)), peakMb);
    std::printf("%s%s%s\n", last.c_str(), figure, wholeRuns.c_str());
    std::fflush(stdout);
}

int runBench(const Options& options)
{
    std::string pattern = (options.dir / "lumora-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        die("cannot make a temporary folder in " + options.dir.string() + ": " + std::strerror(errno));
    Bench bench;
    bench.journal = options.journal;
    bench.work = pattern;
    // As the installer does at its start: the volume's lock, on the folder
    // that holds the folder of the pass records.
    std::unique_ptr<InstallLock> lock;
    if (bench.journal) {
        fs::create_directories(bench.work / "Library");
        QString reason;
        if (InstallLock::Take(bench.work / "Library", lock, reason) != InstallLock::State::Held)
            die("cannot take the installer's lock: " + reason.toStdString());
    }
    struct Cleanup {
        fs::path dir;
        ~Cleanup()
        {
            std::fprintf(stderr, "removing %s\n", dir.c_str());
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } cleanup{bench.work};

    // The whole runs first, on a file system no step measure has filled yet.
    std::string wholeRuns;
    if (options.Runs("run")) {
        fs::create_directory(bench.work / "whole");
        wholeRuns = BenchWholeRuns(bench.work / "whole", options.installer, options.pairs);
    }

    auto* window = new Window(420, 120);
    window->SetTitle("lumora-bench");
    bench.bar = new ProgressBar(window, "installProgress", 19, 50, 382, 18);
    window->Show();
    Application::DoEvents();

    std::vector<TreeResult> results;
    for (const TreeShape& shape : kShapes) {
        if (std::find(options.trees.begin(), options.trees.end(), shape.name) == options.trees.end())
            continue;
        TreeResult& tree = results.emplace_back();
        tree.shape = shape;
        tree.source = bench.work / (shape.name + "-source");
        std::fprintf(stderr, "making %s: %d files of %llu KiB\n", shape.name.c_str(), shape.FileCount(),
                     (unsigned long long)(shape.fileBytes >> 10));
        MakeTree(tree.source, shape);
    }

    for (TreeResult& tree : results) {
        if (!options.Runs("copy"))
            break;
        std::fprintf(stderr, "copying %s\n", tree.shape.name.c_str());
        benchCopy(bench, tree, options.pairs);
    }
    for (TreeResult& tree : results) {
        if (tree.shape.name != "flat" || !options.Runs("reinstall"))
            continue;
        std::fprintf(stderr, "reinstalling %s\n", tree.shape.name.c_str());
        benchReinstall(bench, tree, options.pairs);
    }
    for (TreeResult& tree : results) {
        if (!options.Runs("delete"))
            break;
        std::fprintf(stderr, "deleting %s\n", tree.shape.name.c_str());
        benchDelete(bench, tree, options.pairs);
    }

    window->Close();
    Application::DoEvents();
    report(results, options, wholeRuns);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options = parseOptions(argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application app(argc, argv);
    try {
        return runBench(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumora-bench: %s\n", e.what());
        return 1;
    }
}
