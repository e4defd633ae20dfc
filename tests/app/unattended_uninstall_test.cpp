// The unattended uninstall and the unattended runs against hostile
// preference files and a missing home, run as the built program.
#include "ContentReceipts.h"
#include "FolderItem.h"
#include "Global.h"
#include "ProgramRun.h"

#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class UnattendedUninstall : public ::testing::Test, protected Machine {
protected:
    fs::path LogFile() const { return sandbox.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"; }
    // The volume's receipt of the content, where the program run on the
    // sandbox writes it.
    fs::path Receipt(Content content) const
    {
        Global::osVolume = FolderItem(sandbox.volume);
        const fs::path file = ContentReceipt::File(content).NativePath();
        Global::Reset();
        return file;
    }
    fs::path Backgrounds() const { return sandbox.volume / "Applications" / "Lumora" / "Backgrounds"; }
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

// An uninstall cut after its log stopped naming the content and before its
// last step (the emptied receipts removed): the next start drops those
// receipts (it has not yet found the volume they belong to), so the next
// uninstall finds nothing to do and leaves no trace of the install.
TEST_F(UnattendedUninstall, TheNextStartDropsTheReceiptsAnUninstallCutAtItsEndLeft)
{
    sandbox.MakeCD();
    ASSERT_EQ(RunInstaller({"--unattended", "keynote"}).status, 0);
    const Content contents[] = {Content::Themes, Content::Backgrounds, Content::KeynoteTemplates};
    // As the uninstall empties a receipt: its lines up to its folder's.
    std::map<Content, std::string> emptied;
    for (const Content content : contents) {
        const std::string text = Sandbox::ReadFile(Receipt(content));
        emptied[content] = text.substr(0, text.find('\n', text.find("\nfolder\t") + 1) + 1);
    }
    ASSERT_EQ(RunInstaller({"--unattended", "uninstall"}).status, 0);
    for (const Content content : contents)
        Sandbox::WriteFile(Receipt(content), emptied[content]);

    const Outcome run = RunInstaller({"--unattended", "uninstall"});

    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Nothing to uninstall")) << run.out.toStdString();
    for (const Content content : contents)
        EXPECT_FALSE(fs::exists(Receipt(content))) << emptied[content];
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

// A receipt edited to reach beyond the content folders, as root over a
// user's home (the home then belongs to somebody else, and the file named
// lies in a folder only root can change): the uninstall deletes nothing on
// that receipt's word, says why, and ends with status 1.
struct EditedReceipt {
    const char* name;
    std::function<std::string(const fs::path& backgrounds, const fs::path& victim)> text;
    int64_t extendTo = 0;   // when set, the receipt is made this long (sparse)
};
void PrintTo(const EditedReceipt& c, std::ostream* os) { *os << c.name; }

class EditedReceipts : public UnattendedUninstall, public ::testing::WithParamInterface<EditedReceipt> {};

std::string FileLine(const fs::path& file, const std::string& named)
{
    struct stat st;
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    const int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return "file\t" + std::to_string(st.st_size) + "\t" + std::to_string(modified) + "\t" + named + "\n";
}

std::string Colon(const fs::path& folder) { return FolderItem(folder).AbsolutePath().toStdString(); }

TEST_P(EditedReceipts, DeleteNothingOnTheirWord)
{
    sandbox.MakeCD();
    ASSERT_EQ(RunInstaller({"--unattended", "keynote"}).status, 0);
    const fs::path victim = sandbox.root / "system" / "secret.conf";
    Sandbox::WriteFile(victim, "root's");
    Sandbox::WriteFile(Receipt(Content::Backgrounds), GetParam().text(Backgrounds(), victim));
    if (GetParam().extendTo)
        fs::resize_file(Receipt(Content::Backgrounds), uintmax_t(GetParam().extendTo));
    if (::geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(sandbox.home))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::lchown(sandbox.home.c_str(), 65534, 65534), 0);
    }
    const auto outside = Sandbox::Contents(sandbox.root / "system");
    const auto backgrounds = Sandbox::Contents(Backgrounds());

    const Outcome run = RunInstaller({"--unattended", "uninstall"});

    EXPECT_EQ(run.status, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("Uninstallation Successful")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("Nothing deleted for the backgrounds: ")) << run.err.toStdString();
    EXPECT_EQ(Sandbox::Contents(sandbox.root / "system"), outside);
    EXPECT_EQ(Sandbox::Contents(Backgrounds()), backgrounds);
}

INSTANTIATE_TEST_SUITE_P(Receipts, EditedReceipts, ::testing::Values(
    EditedReceipt{"FolderElsewhere", [](const fs::path&, const fs::path& victim) {
        return "Lumora install receipt\nfolder\t" + Colon(victim.parent_path()) + "\n" + FileLine(victim, "secret.conf"); }},
    EditedReceipt{"DotDotInAName", [](const fs::path& bg, const fs::path& victim) {
        return "Lumora install receipt\nfolder\t" + Colon(bg) + "\n" + FileLine(victim, "../../../../system/secret.conf"); }},
    EditedReceipt{"AbsolutePath", [](const fs::path& bg, const fs::path& victim) {
        return "Lumora install receipt\nfolder\t" + Colon(bg) + "\n" + FileLine(victim, victim.string()); }},
    EditedReceipt{"GarbageBytes", [](const fs::path&, const fs::path&) {
        std::mt19937 random(22);
        std::string bytes(2048, '\0');
        for (char& c : bytes)
            c = char(random());
        return bytes; }},
    EditedReceipt{"Oversized", [](const fs::path& bg, const fs::path&) {
        return "Lumora install receipt\nfolder\t" + Colon(bg) + "\n"; }, 64 * 1024 * 1024 + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The backgrounds folder swapped for a link to the user's own folder, whose
// files have the installer's names, sizes and times: it is never entered, and
// the run ends with status 1 and the reason instead of success.
TEST_F(UnattendedUninstall, AContentFolderSwappedForALinkIsNotEntered)
{
    sandbox.MakeCD();
    ASSERT_EQ(RunInstaller({"--unattended", "keynote"}).status, 0);
    const fs::path users = sandbox.home / "Pictures" / "Backgrounds";
    fs::create_directories(users.parent_path());
    fs::rename(Backgrounds(), users);
    fs::create_directory_symlink(users, Backgrounds());
    const auto before = Sandbox::Contents(users);

    const Outcome run = RunInstaller({"--unattended", "uninstall"});

    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.out.contains("Uninstallation Successful")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("Backgrounds” is not a folder")) << run.err.toStdString();
    EXPECT_EQ(Sandbox::Contents(users), before);
    EXPECT_TRUE(fs::is_symlink(Backgrounds()));
}

// A receipt that cannot be written (a folder stands in its place) fails the
// installation instead of reporting success.
TEST_F(UnattendedUninstall, AnInstallWhoseReceiptCannotBeWrittenFails)
{
    sandbox.MakeCD();
    fs::create_directories(Receipt(Content::Themes) / "inside");

    const Outcome run = RunInstaller({"--unattended", "keynote"});

    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.out.contains("Installation Successful")) << run.out.toStdString();
    EXPECT_TRUE((run.out + run.err).contains(QString::fromStdString(Receipt(Content::Themes).filename()))) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(fs::exists(LogFile()));
}

} // namespace
