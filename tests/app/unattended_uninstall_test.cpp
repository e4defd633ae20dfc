// The unattended uninstall and the unattended runs against hostile
// preference files and a missing home, run as the built program.
#include "FolderItem.h"
#include "ProgramRun.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class UnattendedUninstall : public ::testing::Test, protected Machine {
protected:
    fs::path LogFile() const { return sandbox.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"; }
};

// Install, then uninstall: status 0, everything the install wrote is gone,
// the user's own theme stays and the run says so.
TEST_F(UnattendedUninstall, RemovesWhatTheInstallWroteAndKeepsTheUsersFile)
{
    sandbox.MakeCD();
    ASSERT_EQ(RunInstaller({"--unattended", "keynote"}).status, 0);
    const fs::path themes = sandbox.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora";
    Sandbox::WriteFile(themes / "My Theme.kth", "mine");

    const Outcome run = RunInstaller({"--unattended", "uninstall"});

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(InOrder(run.out, {"[x] Uninstall Themes", "Uninstallation in Progress", "Uninstallation Successful",
                                  "Kept 1 file in "}))
        << run.out.toStdString();
    EXPECT_EQ(Sandbox::Tree(themes), "My Theme.kth\n");
    EXPECT_FALSE(fs::exists(sandbox.volume / "Applications" / "Lumora" / "Backgrounds"));
    EXPECT_FALSE(fs::exists(sandbox.volume / "Applications" / "Lumora" / "KeynoteTemplates"));
    EXPECT_FALSE(fs::exists(LogFile()));
}

// Statuses of the uninstall: nothing recorded is nothing to do; a log naming
// folders the installer never installs to deletes nothing and says why.
TEST_F(UnattendedUninstall, NothingRecordedOrAForeignLog)
{
    sandbox.MakeCD();
    Outcome run = RunInstaller({"--unattended", "uninstall"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Nothing to uninstall")) << run.out.toStdString();

    Sandbox::WriteFile(sandbox.home / "Pictures" / "Backgrounds" / "Dawn.jpg", "jpg dawn");
    Sandbox::WriteFile(LogFile(), "Brenwick Keynote Installer\nThemes=no\nthmpath=\nBackgrounds=yes\nbgpath="
                                      + FolderItem(sandbox.home / "Pictures" / "Backgrounds").AbsolutePath().toStdString()
                                      + "\n");
    run = RunInstaller({"--unattended", "uninstall"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("the installer never puts its backgrounds there")) << run.err.toStdString();
    EXPECT_EQ(Sandbox::ReadFile(sandbox.home / "Pictures" / "Backgrounds" / "Dawn.jpg"), "jpg dawn");
}

// A log that is no plain small file is no previous installation: the install
// runs as usual and says so on stderr (a FIFO would block the reader, a
// device would fill memory).
struct HostileLog {
    const char* name;
    std::function<void(const fs::path& log)> make;
};
void PrintTo(const HostileLog& c, std::ostream* os) { *os << c.name; }

class HostileLogs : public UnattendedUninstall, public ::testing::WithParamInterface<HostileLog> {};

TEST_P(HostileLogs, CountAsNoPreviousInstallation)
{
    sandbox.MakeCD();
    fs::create_directories(LogFile().parent_path());
    GetParam().make(LogFile());
    const Outcome run = RunInstaller({"--unattended", "keynote"});

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("taken as no previous installation")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Installation Successful")) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Logs, HostileLogs, ::testing::Values(
    HostileLog{"Fifo", [](const fs::path& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); }},
    HostileLog{"LinkToDevZero", [](const fs::path& log) { fs::create_symlink("/dev/zero", log); }},
    HostileLog{"LinkToAPlainLog", [](const fs::path& log) {
        Sandbox::WriteFile(log.parent_path() / "elsewhere.log", "Brenwick Keynote Installer\nThemes=yes\n");
        fs::create_symlink(log.parent_path() / "elsewhere.log", log); }},
    HostileLog{"TwoMegabytes", [](const fs::path& log) {
        Sandbox::WriteFile(log, "Brenwick Keynote Installer\nThemes=yes\n" + std::string(2 * 1024 * 1024, 'x')); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a usable home there is no place for the log: status 2, one line,
// nothing written.
TEST_F(UnattendedUninstall, NoHomeIsAnErrorAndWritesNothing)
{
    sandbox.MakeCD();
    Sandbox::WriteFile(sandbox.root / "a file", "x");
    const std::string before = Sandbox::Tree(sandbox.root);
    const std::vector<std::pair<const char*, std::function<void(QProcessEnvironment&)>>> homes{
        {"unset", [](QProcessEnvironment& env) { env.remove("HOME"); }},
        {"empty", [](QProcessEnvironment& env) { env.insert("HOME", ""); }},
        {"a file", [this](QProcessEnvironment& env) { env.insert("HOME", Path(sandbox.root / "a file")); }},
    };
    for (const auto& [name, adjust] : homes) {
        SCOPED_TRACE(name);
        for (const char* program : {"keynote", "uninstall"}) {
            const Outcome run = RunInstaller({"--unattended", program}, adjust);
            EXPECT_EQ(run.status, 2);
            EXPECT_TRUE(run.err.startsWith("lumora-installer: There is no home folder")) << run.err.toStdString();
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
            EXPECT_EQ(Sandbox::Tree(sandbox.root), before);
        }
    }
}

} // namespace
