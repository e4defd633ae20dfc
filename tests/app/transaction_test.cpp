// An installation pass as a transaction, on real faults, with the built
// program run unattended in a process of its own: a pass that fails, is
// signalled or is killed while a big file is half copied leaves the disk as
// it found it (the earlier log and pref.txt byte for byte), a killed one is
// undone at the next start, a re-run then installs exactly the CD, and a
// second installation on the same volume is refused.
#include "CheckPointGate.h"
#include "ContentReceipts.h"
#include "Global.h"
#include "FileError.h"
#include "Sandbox.h"
#include "SystemCalls.h"

#include <QString>
#include <QStringList>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBig = size_t(32) << 20;   // many chunks of the copy
const char kInstallerFolder[] = "Library/Application Support/Lumora Installer";

enum class Pass { Keynote, PowerPoint };

struct Outcome {
    int status = -1;   // exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Every file and folder below dir with its bytes, the installer's own folder
// (its lock) left out.
std::map<std::string, std::string> Contents(const fs::path& dir)
{
    return Sandbox::Contents(dir, kInstallerFolder);
}

::testing::AssertionResult SameContents(const std::map<std::string, std::string>& expected,
                                        const std::map<std::string, std::string>& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (const auto& [path, bytes] : actual) {
        const auto it = expected.find(path);
        if (it == expected.end())
            failure << "new: " << path << "\n";
        else if (it->second != bytes)
            failure << "changed: " << path << "\n";
    }
    for (const auto& [path, bytes] : expected)
        if (!actual.count(path))
            failure << "gone: " << path << "\n";
    return failure;
}

// The program in a child process, its output in files. With a gate, the
// program's test build, held at its first check point until the gate lets
// it go.
class Child {
public:
    enum class Output { Files, Closed };   // Closed: a pipe nobody reads, as after `| head -0`

    Child(const Sandbox& box, const std::vector<std::string>& arguments, const fs::path& media,
          CheckPointGate* gate = nullptr, Output output = Output::Files)
        : m_out(box.root / ("out-" + std::to_string(++s_count))), m_err(box.root / ("err-" + std::to_string(s_count)))
    {
        int closed[2] = {-1, -1};
        if (output == Output::Closed && ::pipe2(closed, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe";
        const char* bin = std::getenv("LUMORA_BUILD_BIN");
        const std::string program = std::string(bin ? bin : ".") + (gate ? "/lumora-installer-gated" : "/lumora-installer");
        std::vector<std::string> args{program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        m_pid = ::fork();
        if (m_pid == 0) {
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::setenv("LUMORA_VOLUME", box.volume.c_str(), 1);
            ::setenv("HOME", box.home.c_str(), 1);
            ::setenv("LUMORA_MEDIA", media.c_str(), 1);
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                ::unsetenv(name);
            if (gate)
                gate->PassToChild();
            const int out = output == Output::Closed ? closed[1] : ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = output == Output::Closed ? closed[1] : ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (::chdir(box.root.c_str()) == 0)
                ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (gate)
            gate->ChildStarted();
        for (int end : closed)
            if (end >= 0)
                ::close(end);   // the read end's last holder: the child's writes find no reader
    }

    ~Child()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    void Signal(int signal) { ::kill(m_pid, signal); }

    Outcome Wait()
    {
        Outcome outcome;
        int status = 0;
        if (!m_reaped)
            ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = Sandbox::ReadFile(m_out);
        outcome.err = Sandbox::ReadFile(m_err);
        return outcome;
    }

private:
    static inline int s_count = 0;
    fs::path m_out, m_err;
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// A machine that has seen an earlier installation: a log and a pref.txt, a
// theme, a template and the add-in that the pass replaces; and a CD whose
// backgrounds include a big file.
class Machine {
public:
    Sandbox box;
    fs::path office = box.root / "Microsoft Office 2004";

    Machine()
    {
        fs::create_directories(box.volume / "Library" / "Preferences");
        fs::create_directories(box.volume / "Library" / "Application Support");
        box.MakeCD();
        std::string big(kBig, '\0');
        for (size_t i = 0; i < big.size(); i += 4096)
            big[i] = char(i / 4096);
        Sandbox::WriteFile(box.cd() / "Backgrounds" / "Panorama.jpg", big);
        // Copied before the big file: a name the journal keeps escaped, undone after a kill.
        Sandbox::WriteFile(box.cd() / "Backgrounds" / "Night\nSky.jpg", "a name with a line break");
        Sandbox::WriteFile(LogFile(), "Brenwick Keynote Installer\nThemes=yes\nthmpath=Elsewhere:\nBackgrounds=no\nbgpath=\n");
        Sandbox::WriteFile(PrefFile(), "Elsewhere:Backgrounds\nElsewhere:Templates\n");
        Sandbox::WriteFile(Themes() / "Lumora Blue.kth", "an earlier blue theme\n");
        Sandbox::WriteFile(Lumora() / "Templates" / "Lumora Report.pot", "an earlier report template");
        Sandbox::WriteFile(StartUp() / "Lumora Toolbar.ppa", "an earlier add-in");
    }

    fs::path Themes() const { return box.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora"; }
    fs::path Lumora() const { return box.volume / "Applications" / "Lumora"; }
    fs::path StartUp() const { return office / "Office" / "StartUp" / "Powerpoint"; }
    fs::path LogFile() const { return box.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"; }
    fs::path PrefFile() const { return box.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt"; }
    fs::path Record() const { return box.volume / kInstallerFolder / "pass-record"; }
    // The volume's receipt of the themes, where the program writes it.
    fs::path ThemesReceipt() const
    {
        Global::osVolume = FolderItem(box.volume);
        const fs::path file = ContentReceipt::File(Content::Themes).NativePath();
        Global::Reset();
        return file;
    }

    std::map<std::string, std::string> Disk() const
    {
        auto disk = Contents(box.volume);
        // The home's Library/Logs holds the record of each run, not content.
        for (const auto& [path, bytes] : Sandbox::Contents(box.home, "Library/Logs"))
            disk["~/" + path] = bytes;
        for (const auto& [path, bytes] : Contents(office))
            disk["office/" + path] = bytes;
        return disk;
    }

    std::vector<std::string> Arguments(Pass pass) const
    {
        if (pass == Pass::Keynote)
            return {"--unattended", "keynote"};
        return {"--unattended", "powerpoint", "--office", office.string()};
    }

    std::unique_ptr<Child> Start(Pass pass, CheckPointGate* gate = nullptr, Child::Output output = Child::Output::Files)
    {
        return std::make_unique<Child>(box, Arguments(pass), box.media, gate, output);
    }
    Outcome Run(Pass pass) { return Start(pass)->Wait(); }

    // Every destination identical to the CD, and the exact log or pref.txt.
    void ExpectInstalled(Pass pass) const
    {
        const auto same = [](const fs::path& cd, const fs::path& installed) {
            return SameContents(Contents(cd), Contents(installed));
        };
        EXPECT_TRUE(same(box.cd() / "Backgrounds", Lumora() / "Backgrounds"));
        EXPECT_TRUE(same(box.cd() / "LumoraFonts", Lumora() / "LumoraFonts"));
        if (pass == Pass::Keynote) {
            EXPECT_TRUE(same(box.cd() / "Themes", Themes()));
            EXPECT_TRUE(same(box.cd() / "KeynoteTemplates", Lumora() / "KeynoteTemplates"));
            EXPECT_EQ(Sandbox::ReadFile(LogFile()),
                      "Brenwick Keynote Installer\nThemes=yes\nthmpath=MacHD:Library:Application Support:Keynote:Themes:Lumora:\n"
                      "Backgrounds=yes\nbgpath=MacHD:Applications:Lumora:Backgrounds:\n");
        } else {
            EXPECT_TRUE(same(box.cd() / "Templates", Lumora() / "Templates"));
            EXPECT_TRUE(same(box.cd() / "PPA", StartUp()));
            EXPECT_TRUE(same(box.cd() / "LumoraWebUpdater", Lumora() / "LumoraWebUpdater"));
            EXPECT_EQ(Sandbox::ReadFile(PrefFile()), "MacHD:Applications:Lumora:Backgrounds\nMacHD:Applications:Lumora:Templates\n");
        }
        EXPECT_FALSE(fs::exists(Record()));
    }
};

bool IsRoot() { return ::geteuid() == 0; }

// A fault made on the machine before the run, undone before the re-run.
struct Fault {
    const char* name;
    int signal;                                             // sent with the big file half copied; 0 for none
    bool needsRoot;
    std::function<void(Machine&, Pass)> make;               // before the run
    std::function<void(Machine&, Pass)> undo;               // before the re-run
    // The failure the run ends with, as its one line or its error texts
    // tell it; none: in its own words, whichever it meets first.
    std::function<FileError(const Machine&, Pass)> failure;
};

// A tmpfs too small for the big file, over the volume's Applications.
void MountSmallVolume(Machine& m, Pass)
{
    fs::create_directories(m.box.volume / "Applications");
    const fs::path templates = m.Lumora() / "Templates" / "Lumora Report.pot";
    const std::string earlier = Sandbox::ReadFile(templates);
    ASSERT_EQ(::mount("tmpfs", (m.box.volume / "Applications").c_str(), "tmpfs", 0, "size=8m"), 0);
    Sandbox::WriteFile(templates, earlier);   // the earlier template, now on the small volume
}

void Unmount(const fs::path& folder)
{
    ::umount2(folder.c_str(), MNT_DETACH);
}

// The folder of the commit file made read-only (a bind mount onto itself).
fs::path CommitFolder(Machine& m, Pass pass)
{
    return (pass == Pass::Keynote ? m.LogFile() : m.PrefFile()).parent_path();
}

void FreezeCommitFolder(Machine& m, Pass pass)
{
    const fs::path folder = CommitFolder(m, pass);
    ASSERT_EQ(::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
}

std::vector<Fault> Faults()
{
    const auto nothing = [](Machine&, Pass) {};
    std::vector<Fault> faults;
    // Every signal whose default action ends the process stops the pass as
    // SIGTERM does; SIGKILL cannot be caught and leaves it to the next start.
    std::vector<int> stopping{SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGKILL};
#ifdef SIGRTMIN
    stopping.push_back(SIGRTMIN);
#endif
    for (int signal : stopping)
        faults.push_back({SystemCalls::SignalName(signal), signal, false, nothing, nothing, [signal](const Machine&, Pass) {
                              FileError stop = FileError::Own(FileAction::None, FileProblem::Stopped);
                              stop.signal = signal;
                              return stop;
                          }});
    faults.push_back({"a full volume", 0, true, MountSmallVolume,
                      [](Machine& m, Pass) {
                          Unmount(m.box.volume / "Applications");
                          Sandbox::WriteFile(m.Lumora() / "Templates" / "Lumora Report.pot", "an earlier report template");
                      },
                      {}});   // refused before it starts, or ended by ENOSPC: either way in its own words
    faults.push_back({"an item on the CD that cannot be copied", 0, false,
                      [](Machine& m, Pass) { ASSERT_EQ(::mkfifo((m.box.cd() / "Backgrounds" / "Zenith.jpg").c_str(), 0644), 0); },
                      [](Machine& m, Pass) { fs::remove(m.box.cd() / "Backgrounds" / "Zenith.jpg"); },
                      [](const Machine& m, Pass) {
                          return FileError::Own(FileAction::Copy, FileProblem::NotFileOrFolder, m.box.cd() / "Backgrounds" / "Zenith.jpg",
                                                PathForm::Native, m.Lumora() / "Backgrounds");
                      }});
    // Keynote's first file there is its first receipt, made beside its name
    // before the journal hears of it; pref.txt replaces one, which the
    // journal keeps aside first.
    faults.push_back({"a log or pref.txt that cannot be written", 0, true, FreezeCommitFolder,
                      [](Machine& m, Pass pass) { Unmount(CommitFolder(m, pass)); },
                      [](const Machine& m, Pass pass) {
                          if (pass == Pass::Keynote)
                              return FileError(FileAction::Write, EROFS, m.ThemesReceipt());
                          return FileError(FileAction::SetAside, EROFS, m.PrefFile());
                      }});
    return faults;
}

void PrintTo(Pass pass, std::ostream* out) { *out << (pass == Pass::Keynote ? "Keynote" : "PowerPoint"); }
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// Each pass with each fault: a row of its own, named after both.
class PassTransactionFaults : public ::testing::TestWithParam<std::tuple<Pass, Fault>> {};

TEST_P(PassTransactionFaults, AFailedStoppedOrKilledPassChangesNothingAndARerunInstallsTheCD)
{
    const auto& [pass, fault] = GetParam();
    if (fault.needsRoot && !IsRoot())
        GTEST_SKIP() << fault.name << " needs root for its mounts";
    Machine m;
    const auto before = m.Disk();
    fault.make(m, pass);
    if (::testing::Test::HasFatalFailure())
        return;

    Outcome run;
    if (fault.signal) {
        CheckPointGate gate;
        auto child = m.Start(pass, &gate);
        ASSERT_TRUE(gate.WaitUntilHeld()) << "the run ended before the middle of a file";
        child->Signal(fault.signal);
        gate.Release();
        run = child->Wait();
    } else {
        run = m.Run(pass);
    }

    if (fault.signal == SIGKILL) {
        EXPECT_EQ(run.status, 128 + SIGKILL);
        ASSERT_TRUE(fs::exists(m.Record()));
        // The next start undoes it before anything else: a run that finds no
        // CD and so changes nothing itself.
        Child next(m.box, m.Arguments(pass), m.box.root / "no CD here");
        const Outcome recovery = next.Wait();
        EXPECT_EQ(recovery.status, 1);
        EXPECT_EQ(recovery.err.rfind("lumora-installer: The installation that was interrupted last time has been undone", 0), 0u)
            << recovery.err;
        // Said as it begins, before the wizard's first page.
        EXPECT_EQ(recovery.out.rfind("Cleaning up an interrupted installation…\n", 0), 0u) << recovery.out;
        // The record's folder, emptied, goes with it.
        EXPECT_FALSE(fs::exists(m.box.volume / kInstallerFolder));
    } else {
        EXPECT_EQ(run.status, 1) << run.err;
        if (fault.failure) {
            const std::string failure = "lumora-installer: " + fault.failure(m, pass).Text().toStdString();
            EXPECT_EQ(run.err.find(failure), 0u) << run.err;
            EXPECT_NE(run.err.find("Nothing was changed"), std::string::npos) << run.err;
        }
        if (fault.signal) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            // The undoing is told as the window tells it.
            EXPECT_NE(run.out.find("  Stopping: removing what was copied…\n"), std::string::npos) << run.out;
        }
    }
    fault.undo(m, pass);
    EXPECT_TRUE(SameContents(before, m.Disk()));
    EXPECT_FALSE(fs::exists(m.Record()));

    const Outcome rerun = m.Run(pass);
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    m.ExpectInstalled(pass);
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Pass, Fault>>& info)
{
    const auto& [pass, fault] = info.param;
    std::string name = pass == Pass::Keynote ? "Keynote_" : "PowerPoint_";
    for (const char* c = fault.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, PassTransactionFaults,
                         ::testing::Combine(::testing::Values(Pass::Keynote, Pass::PowerPoint), ::testing::ValuesIn(Faults())),
                         RowName);

// A second installation told not to wait for the first (--no-wait) ends at
// once with its own status, having done nothing; the first completes.
TEST(PassTransaction, ASecondInstallationOnTheVolumeIsRefusedAndTheFirstCompletes)
{
    for (const auto& [first, second] : {std::pair{Pass::Keynote, Pass::PowerPoint}, std::pair{Pass::PowerPoint, Pass::Keynote}}) {
        SCOPED_TRACE(first == Pass::Keynote ? "Keynote first" : "PowerPoint first");
        Machine m;
        CheckPointGate gate;
        auto running = m.Start(first, &gate);
        ASSERT_TRUE(gate.WaitUntilHeld()) << "the first run ended before the middle of a file";
        std::vector<std::string> arguments = m.Arguments(second);
        arguments.push_back("--no-wait");
        const Outcome refused = Child(m.box, arguments, m.box.media).Wait();
        gate.Release();
        EXPECT_EQ(refused.status, 4);
        EXPECT_EQ(refused.err, "lumora-installer: Another Lumora installation is running on this volume. Nothing was done.\n");
        EXPECT_EQ(refused.out, "");
        const Outcome completed = running->Wait();
        EXPECT_EQ(completed.status, 0) << completed.err;
        m.ExpectInstalled(first);
    }
}

// A pass undone on a volume that had no Application Support leaves none:
// the folders made for the pass's record go when it ends empty, and
// "Nothing was changed" holds for the folders too.
TEST(PassTransaction, AnUndonePassLeavesNoFolderOfItsRecord)
{
    Sandbox box;
    fs::create_directories(box.volume / "Library" / "Preferences");
    box.MakeCD();
    ASSERT_EQ(::mkfifo((box.cd() / "Backgrounds" / "Zenith.jpg").c_str(), 0644), 0);
    const std::string before = Sandbox::Tree(box.volume);

    const Outcome run = Child(box, {"--unattended", "keynote"}, box.media).Wait();

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(Sandbox::Tree(box.volume), before);
}

// A closed output is no reason to stop: `… | head -2` ends the reader at
// once, and an installation cancelled by that would be a surprise. SIGPIPE,
// sent outright in the middle of a file as well, changes nothing; the run
// completes and its record says what was dropped.
TEST(PassTransaction, AClosedOutputOrSigpipeDoesNotStopThePass)
{
    for (const Pass pass : {Pass::Keynote, Pass::PowerPoint}) {
        SCOPED_TRACE(pass == Pass::Keynote ? "Keynote" : "PowerPoint");
        Machine m;
        CheckPointGate gate;
        auto child = m.Start(pass, &gate, Child::Output::Closed);
        ASSERT_TRUE(gate.WaitUntilHeld()) << "the run ended before the middle of a file";
        child->Signal(SIGPIPE);
        gate.Release();
        const Outcome run = child->Wait();
        EXPECT_EQ(run.status, 0);
        m.ExpectInstalled(pass);
        const std::string record = Sandbox::ReadFile(m.box.home / "Library" / "Logs" / "Lumora Installer.log");
        EXPECT_NE(record.find("output: standard output could not be written"), std::string::npos) << record;
        EXPECT_NE(record.find("exit status 0"), std::string::npos) << record;
    }
}

} // namespace
