// What the built program refuses before it starts anything: an option given
// twice, a folder whose path holds a line break or another control character
// (as an option or through the environment), and a --log file that is not a
// regular file. Each ends with status 2 and one line on stderr, and leaves
// the machine as it was.
#include "ProgramRun.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class StartRefusal : public ::testing::Test, protected Machine {
protected:
    void SetUp() override
    {
        sandbox.MakeCD();
        // A child that blocks is killed well before CTest's limit.
        waitMs = 30000;
    }

    // Runs the program and checks the refusal: status 2, one line naming
    // reason, nothing printed on stdout, nothing changed in the sandbox.
    void ExpectRefused(const QStringList& arguments, const QString& reason,
                       const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        const std::string before = Sandbox::Tree(sandbox.root);
        const Outcome run = RunInstaller(arguments, adjust);
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("lumora-installer: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(reason)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(Sandbox::Tree(sandbox.root), before);
    }
};

TEST_F(StartRefusal, AnOptionGivenTwice)
{
    const QString volume = Path(sandbox.volume);
    const QString office = Path(MakeOffice());
    struct Case {
        const char* name;
        QStringList arguments;
        QString option;
    };
    const Case cases[] = {
        {"--unattended twice, same program", {"--unattended", "keynote", "--unattended", "keynote"}, "--unattended"},
        {"--unattended twice, = form", {"--unattended=keynote", "--unattended=uninstall"}, "--unattended"},
        {"--volume twice", {"--unattended", "keynote", "--volume", volume, "--volume", volume}, "--volume"},
        {"--home twice, window mode", {"--home", Path(sandbox.home), "--home=" + Path(sandbox.home)}, "--home"},
        {"--media twice", {"--unattended", "keynote", "--media", Path(sandbox.media), "--media", Path(sandbox.media)},
         "--media"},
        {"--office twice", {"--unattended", "powerpoint", "--office", office, "--office", office}, "--office"},
        {"--log twice",
         {"--unattended", "keynote", "--log", Path(sandbox.root / "a.log"), "--log", Path(sandbox.root / "b.log")},
         "--log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.arguments, c.option + " is given more than once");
    }
}

// Real folders whose names hold a line feed, a carriage return or an escape:
// the logs and receipts hold one path a line, so such a run could never be
// uninstalled. The reason shows the path escaped, on its one line.
TEST_F(StartRefusal, AFolderWhosePathHoldsAControlCharacter)
{
    const fs::path newline = sandbox.root / "Mac\nHD";
    const fs::path ret = sandbox.root / "ho\rme";
    const fs::path escape = sandbox.root / "me\x1b[2Jdia";
    for (const fs::path& folder : {newline, ret, escape})
        fs::create_directories(folder / "Library" / "Preferences");
    fs::create_directories(escape / "Lumora");
    const auto setting = [](const char* name, const fs::path& folder) {
        return [name, folder](QProcessEnvironment& env) { env.insert(name, Path(folder)); };
    };
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<void(QProcessEnvironment&)> adjust;
        QString reason;
    };
    const QStringList keynote{"--unattended", "keynote"};
    const Case cases[] = {
        {"--volume", keynote + QStringList{"--volume", Path(newline)}, {},
         "--volume \"" + Path(sandbox.root) + "/Mac\\nHD\" holds a line break"},
        {"--home, window mode", {"--home", Path(ret)}, {}, "--home \"" + Path(sandbox.root) + "/ho\\rme\""},
        {"--media", keynote + QStringList{"--media=" + Path(escape)}, {}, "/me\\x1b[2Jdia\""},
        {"--log", keynote + QStringList{"--log", Path(sandbox.root / "run\n=== forged.log")}, {}, "--log \""},
        {"LUMORA_VOLUME", keynote, setting("LUMORA_VOLUME", newline), "LUMORA_VOLUME \"" + Path(sandbox.root) + "/Mac\\nHD\""},
        {"HOME", keynote, setting("HOME", ret), "HOME \"" + Path(sandbox.root) + "/ho\\rme\""},
        {"LUMORA_MEDIA, window mode", {}, setting("LUMORA_MEDIA", escape), "LUMORA_MEDIA \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.arguments, c.reason, c.adjust);
    }
}

// --log naming a FIFO, a link or a device: refused before the run starts
// (a FIFO would otherwise hold the run, and the volume's lock, until someone
// reads it); what stands there is left as it was.
TEST_F(StartRefusal, ALogFileThatIsNotARegularFile)
{
    const fs::path victim = sandbox.root / "victim.txt";
    Sandbox::WriteFile(victim, "keep me\n");
    const fs::path fifo = sandbox.root / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path link = sandbox.root / "link.log";
    fs::create_symlink(victim, link);
    const fs::path dangling = sandbox.root / "dangling.log";
    fs::create_symlink(sandbox.root / "made through the link.log", dangling);
    struct Case {
        const char* name;
        fs::path file;
        QString reason;
    };
    const Case cases[] = {
        {"a FIFO", fifo, "it is a FIFO, not a regular file"},
        {"a link to a file", link, "it is a symbolic link, which is not followed"},
        {"a link to nowhere", dangling, "it is a symbolic link, which is not followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused({"--unattended", "keynote", "--log", Path(c.file)}, "--log " + Path(c.file) + " cannot be written: " + c.reason);
    }
    EXPECT_EQ(Sandbox::ReadFile(victim), "keep me\n");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// --log naming the home's own record of every run, however it is spelled
// (through "..", through a link to the Logs folder, before the record
// exists, under --home): refused, so that the runs it holds are not lost.
TEST_F(StartRefusal, ALogFileThatIsTheHomesRunRecord)
{
    const fs::path logs = sandbox.home / "Library" / "Logs";
    fs::create_directories(logs);
    const fs::path linked = sandbox.root / "logs link";
    fs::create_directory_symlink(logs, linked);
    const fs::path otherHome = sandbox.root / "other home";
    fs::create_directories(otherHome / "Library" / "Logs");
    struct Case {
        const char* name;
        QStringList arguments;
        bool recordThere;
    };
    const Case cases[] = {
        {"not there yet", {"--log", Path(logs / "Lumora Installer.log")}, false},
        {"through ..", {"--log", Path(logs / ".." / "Logs" / "Lumora Installer.log")}, true},
        {"through a link to its folder", {"--log", Path(linked / "Lumora Installer.log")}, true},
        {"the record of --home", {"--home", Path(otherHome), "--log", Path(otherHome / "Library" / "Logs" / "Lumora Installer.log")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(logs / "Lumora Installer.log");
        if (c.recordThere)
            Sandbox::WriteFile(logs / "Lumora Installer.log", "=== Lumora Installer run earlier\n");
        ExpectRefused(QStringList{"--unattended", "keynote"} + c.arguments, "is the home's own record of every run");
        if (c.recordThere) {
            EXPECT_EQ(Sandbox::ReadFile(logs / "Lumora Installer.log"), "=== Lumora Installer run earlier\n");
        }
    }
}

} // namespace
