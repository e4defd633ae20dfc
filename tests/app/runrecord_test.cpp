// The per-run run record, as the built program writes it: into the
// home's Library/Logs and into --log's file, one line per file the run
// touched, and the outcome with the reason of a failure.
#include "FileError.h"
#include "LogFile.h"
#include "ProgramRun.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class RunRecordTest : public ::testing::Test, protected Machine {
protected:
    fs::path HomeLog() const { return sandbox.home / "Library" / "Logs" / "Lumora Installer.log"; }

    // Every regular file below dir.
    static std::vector<fs::path> FilesBelow(const fs::path& dir)
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file())
                files.push_back(it->path());
        return files;
    }

    static QStringList LinesStarting(const QString& text, const QString& prefix)
    {
        QStringList lines;
        for (const QString& line : text.split('\n'))
            if (line.startsWith(prefix))
                lines << line;
        return lines;
    }

    static QString Read(const fs::path& file) { return QString::fromStdString(Sandbox::ReadFile(file)); }
};

// Both roads: every file the run put on the disk has its "copied:" line,
// and nothing else is claimed; the home log and --log hold the same record.
TEST_F(RunRecordTest, ListsEveryFileOfTheRunAndTheOutcome)
{
    struct Case {
        const char* name;
        std::function<QStringList(Machine&)> arguments;
        QString program;
        QString outcome;
    };
    const Case cases[] = {
        {"Keynote", [](Machine&) { return QStringList{"--unattended", "keynote"}; }, "Keynote",
         "outcome: success \"Installation Successful\""},
        {"PowerPoint",
         [](Machine& m) { return QStringList{"--unattended", "powerpoint", "--office", Machine::Path(m.MakeOffice())}; },
         "PowerPoint", "outcome: success \"Lumora Toolbar will be available the next time you open PowerPoint®\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.sandbox.MakeCD();
        const fs::path logFile = m.sandbox.root / "run.log";
        const Outcome run = m.RunInstaller(c.arguments(m) << "--log" << Machine::Path(logFile));
        ASSERT_EQ(run.status, 0) << run.err.toStdString();

        const QString record = Read(logFile);
        EXPECT_EQ(Read(m.sandbox.home / "Library" / "Logs" / "Lumora Installer.log"), record);
        EXPECT_TRUE(InOrder(record, {"=== Lumora Installer run ",
                                     "installer: ",
                                     "volume: " + Machine::Path(m.sandbox.volume) + "\n",
                                     "home: " + Machine::Path(m.sandbox.home) + "\n",
                                     "CD: " + Machine::Path(m.sandbox.cd()) + "\n",
                                     "program: " + c.program + "\n",
                                     "copied: ",
                                     c.outcome + "\n",
                                     "ended "}))
            << record.toStdString();

        std::vector<fs::path> installed = FilesBelow(m.sandbox.volume);
        for (const fs::path& file : FilesBelow(m.sandbox.root / "Microsoft Office 2004"))
            installed.push_back(file);
        // The pass's last files (pref.txt, the install log and receipts in
        // the home) are written by it too; the lock is the installer's own.
        for (const fs::path& file : FilesBelow(m.sandbox.home / "Library" / "Preferences"))
            installed.push_back(file);
        std::erase_if(installed, [](const fs::path& file) { return file.parent_path().filename() == "Lumora Installer"; });
        QStringList expected;
        for (const fs::path& file : installed)
            expected << "copied: " + Machine::Path(file);
        QStringList copied = LinesStarting(record, "copied: ");
        expected.sort();
        copied.sort();
        EXPECT_EQ(copied, expected);
        EXPECT_TRUE(record.contains(QStringLiteral(": %1 copied, 0 replaced, 0 unchanged, 0 failed").arg(expected.size())))
            << record.toStdString();
        EXPECT_TRUE(record.endsWith(", exit status 0\n")) << record.toStdString();
    }
}

// Tmpfs of 1 MiB mounted on a folder, unmounted when the case ends.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& where, const char* options = "size=1m") : m_where(where)
    {
        fs::create_directories(where);
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount(m_where.c_str());
    }
    bool Mounted() const { return m_mounted; }

private:
    fs::path m_where;
    bool m_mounted = false;
};

// A failed file is listed with its failure, the outcome is an error naming
// that same failure, and stderr gives it too: one value, from the copy that
// failed to whatever shows it. The files copied before it are listed too.
TEST_F(RunRecordTest, AFailureIsListedWithItsReason)
{
    struct Case {
        const char* name;
        std::function<bool(Machine&, std::unique_ptr<SmallDisk>&)> setUp;   // false: skip
        fs::path folder;     // below the volume: where the file failed
        fs::path from;       // below the CD: where it came from
        int code;
    };
    const fs::path themes = fs::path("Library") / "Application Support" / "Keynote" / "Themes" / "Lumora";
    const Case cases[] = {
        {"a folder stands where a theme goes",
         [&](Machine& m, std::unique_ptr<SmallDisk>&) {
             fs::create_directories(m.sandbox.volume / themes / "Lumora Green.kth");
             return true;
         },
         themes, "Themes", EISDIR},
        // The space check before the pass sees bytes, not the file
        // system's count of files: a disk out of inodes fills mid-copy.
        // Applications (the mount), Lumora, Backgrounds, then the files:
        // which one finds no room first depends on how many inodes the
        // system's way of writing a new file holds at once (a file with no
        // name, or a temporary name), so the file is read off the record.
        {"the disk is full",
         [&](Machine& m, std::unique_ptr<SmallDisk>& disk) {
             Sandbox::WriteFile(m.sandbox.cd() / "Backgrounds" / "Eve.jpg", std::string(2 * 1024 * 1024, 'x'));
             disk = std::make_unique<SmallDisk>(m.sandbox.volume / "Applications", "size=8m,nr_inodes=5");
             return disk->Mounted();
         },
         fs::path("Applications") / "Lumora" / "Backgrounds", "Backgrounds", ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.sandbox.MakeCD();
        std::unique_ptr<SmallDisk> disk;
        if (!c.setUp(m, disk)) {
            std::cout << "[  SKIPPED ] " << c.name << ": a tmpfs cannot be mounted here (needs root)\n";
            continue;
        }
        const Outcome run = m.RunInstaller({"--unattended", "keynote"});
        EXPECT_EQ(run.status, 1) << run.out.toStdString();

        const QString record = Read(m.sandbox.home / "Library" / "Logs" / "Lumora Installer.log");
        const QStringList failed = LinesStarting(record, "failed: ");
        ASSERT_EQ(failed.size(), 1) << record.toStdString();
        const QString target = "failed: " + Machine::Path(m.sandbox.volume / c.folder) + "/";
        ASSERT_TRUE(failed[0].startsWith(target)) << failed[0].toStdString();
        const QString name = failed[0].mid(target.size()).section(QStringLiteral(" ("), 0, 0);
        FileError failure(FileAction::Copy, c.code, m.sandbox.cd() / c.from / name.toStdString());
        failure.other = m.sandbox.volume / c.folder;
        failure.side = CopySide::Writing;   // both fail at the destination
        EXPECT_EQ(failed[0], target + name + " (" + failure.Text() + ")");
        EXPECT_TRUE(InOrder(record, {"copied: ", "failed: ", "rolled back: ",
                                     "outcome: error \"Error occured during Installation\"; first failure: "
                                         + failure.Text() + "\n"}))
            << record.toStdString();
        EXPECT_TRUE(run.err.startsWith("lumora-installer: " + failure.Text() + "\n")) << run.err.toStdString();
        EXPECT_TRUE(record.contains(" 1 failed,")) << record.toStdString();
        EXPECT_TRUE(record.endsWith(", exit status 1\n")) << record.toStdString();
        // Every file listed as copied was removed again, nothing was left.
        const QString rolledBack = LinesStarting(record, "rolled back: ").value(0);
        EXPECT_EQ(rolledBack, QStringLiteral("rolled back: %1 removed, 0 put back")
                                  .arg(LinesStarting(record, "copied: ").size() + LinesStarting(record, "folder created: ").size()))
            << record.toStdString();
        EXPECT_TRUE(LinesStarting(record, "left: ").isEmpty()) << record.toStdString();
    }
}

// Runs add their records after the earlier ones; the log keeps about the last
// MiB, dropping the oldest records whole.
TEST_F(RunRecordTest, RunsAppendAndTheOldestRecordsGoWhenTheLogGrowsLarge)
{
    sandbox.MakeCD();
    std::string old;
    const std::string filler(99, 'x');
    for (int run = 0; run < 300; ++run) {
        old += "=== old run " + std::to_string(run) + "\n";
        for (int line = 0; line < 50; ++line)
            old += "copied: /" + filler + "\n";   // 100 bytes a line: about 5 KiB a record
    }
    Sandbox::WriteFile(HomeLog(), old);   // about 1.5 MiB

    ASSERT_EQ(RunInstaller({"--unattended", "keynote"}).status, 0);
    const Outcome again = RunInstaller({"--unattended", "keynote"});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();

    const QString log = Read(HomeLog());
    EXPECT_LE(log.size(), 1024 * 1024 + 20 * 1024);
    EXPECT_GE(log.size(), 1000 * 1024);
    EXPECT_TRUE(log.startsWith("=== old run ")) << "a whole record first";
    EXPECT_FALSE(log.contains("=== old run 0\n"));
    EXPECT_TRUE(log.contains("=== old run 299\n"));
    EXPECT_EQ(log.count("=== Lumora Installer run "), 2);
    EXPECT_EQ(LinesStarting(log, "outcome: success").size(), 2);
    // The second run found everything in place.
    EXPECT_TRUE(LinesStarting(log, "ended ").value(1).contains(" 0 copied")) << log.right(600).toStdString();
}

// A run of many files lists its first thousand items in the home log and
// says how many more there were, so the runs before it stay; the record
// given with --log lists every one.
TEST_F(RunRecordTest, ALargeRunListsAThousandItemsAtHomeAndEveryOneInItsLog)
{
    sandbox.MakeCD();
    for (int i = 0; i < 1500; ++i)
        Sandbox::WriteFile(sandbox.cd() / "Themes" / "Many" / ("t" + std::to_string(i) + ".kth"), "t");
    const std::string earlier = "=== an earlier run\noutcome: success \"Installation Successful\"\n";
    Sandbox::WriteFile(HomeLog(), earlier);
    const fs::path logFile = sandbox.root / "run.log";

    const Outcome run = RunInstaller({"--unattended", "keynote", "--log", Path(logFile)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const QString home = Read(HomeLog());
    const QString full = Read(logFile);
    EXPECT_TRUE(home.startsWith(QString::fromStdString(earlier)));
    const qsizetype copiedInFull = LinesStarting(full, "copied: ").size();
    EXPECT_GE(copiedInFull, 1500);
    EXPECT_TRUE(LinesStarting(full, "ended ").value(0).contains(QStringLiteral(" %1 copied").arg(copiedInFull)));
    const qsizetype listedAtHome = LinesStarting(home, "copied: ").size() + LinesStarting(home, "folder created: ").size();
    EXPECT_EQ(listedAtHome, 1000);
    const qsizetype listedInFull = copiedInFull + LinesStarting(full, "folder created: ").size();
    EXPECT_EQ(LinesStarting(home, "… and ").value(0),
              QStringLiteral("… and %1 more items, not listed in this log (a record made with --log lists every one)")
                  .arg(listedInFull - 1000));
    EXPECT_TRUE(LinesStarting(full, "… and ").isEmpty());
    EXPECT_EQ(LinesStarting(home, "ended "), LinesStarting(full, "ended "));
}

// Only runs that copy or delete leave a record in the home; --log gets one
// whenever the run starts, and a usage error starts none.
TEST_F(RunRecordTest, RunsThatTouchNothingLeaveTheHomeLogAlone)
{
    sandbox.MakeCD();
    fs::remove_all(sandbox.cd() / "Themes");
    fs::remove_all(sandbox.cd() / "Backgrounds");
    const fs::path logFile = sandbox.root / "run.log";
    const Outcome stopped = RunInstaller({"--unattended", "keynote", "--log", Path(logFile)});

    EXPECT_EQ(stopped.status, 1);
    EXPECT_FALSE(fs::exists(HomeLog()));
    const QString record = Read(logFile);
    EXPECT_TRUE(InOrder(record, {"=== Lumora Installer run ", "program: Keynote\n",
                                 "outcome: refused \"Select items to Install.\"\n",
                                 ": 0 copied, 0 replaced, 0 unchanged, 0 failed, 0 deleted, 0 not deleted, exit status 1\n"}))
        << record.toStdString();

    const fs::path unused = sandbox.root / "unused.log";
    EXPECT_EQ(RunInstaller({"--unattended", "word", "--log", Path(unused)}).status, 2);
    EXPECT_FALSE(fs::exists(unused));
    EXPECT_FALSE(fs::exists(HomeLog()));
}

// --log makes its file anew: a second run's file holds only that run.
TEST_F(RunRecordTest, LogFileHoldsOnlyTheLatestRun)
{
    sandbox.MakeCD();
    const fs::path logFile = sandbox.root / "run.log";
    // Built in place: GCC 12 takes a temporary's + "\n" for an overflow (-Warray-bounds).
    std::string earlier(10000, 'o');
    earlier += '\n';
    Sandbox::WriteFile(logFile, earlier);
    ASSERT_EQ(RunInstaller({"--unattended", "keynote", "--log", Path(logFile)}).status, 0);
    const QString record = Read(logFile);
    EXPECT_TRUE(record.startsWith("=== Lumora Installer run ")) << record.left(200).toStdString();
    EXPECT_EQ(record.count("=== "), 1);
}

// The home's record replaced by something another user prepared: a FIFO
// (which would block the run after its commit, with the volume locked), a
// link to someone else's file, a hard link to it, or the Logs folder a link
// to another folder. The record is refused with one line on stderr naming
// the file and what it is; the installation goes on and succeeds, --log
// still gets the whole record, and what stood there is left as it was. A
// blocked run is killed by the test's guard.
TEST_F(RunRecordTest, ARecordThatIsNotARegularFileIsRefusedAndTheRunGoesOn)
{
    const std::string log = "Logs/Lumora Installer.log";
    struct Case {
        const char* name;
        std::function<void(const fs::path& library, const fs::path& victim)> make;
        std::string refused;   // below the home's Library
        QString says;
        std::string left;      // what the home's Library holds of Logs after the run
    };
    const Case cases[] = {
        {"a FIFO", [&](const fs::path& library, const fs::path&) { ASSERT_EQ(::mkfifo((library / log).c_str(), 0644), 0); },
         log, "Cannot read the log “%1”: it is a FIFO, not a regular file", "Logs/\nLogs/Lumora Installer.log\n"},
        {"a link to another file",
         [&](const fs::path& library, const fs::path& victim) { fs::create_symlink(victim, library / log); }, log,
         "Cannot read the log “%1”: it is a symbolic link, which is not followed", "Logs/\nLogs/Lumora Installer.log@\n"},
        {"a link to nowhere",
         [&](const fs::path& library, const fs::path& victim) {
             fs::create_symlink(victim.parent_path() / "new.txt", library / log);
         },
         log, "Cannot read the log “%1”: it is a symbolic link, which is not followed",
         "Logs/\nLogs/Lumora Installer.log@\n"},
        {"a hard link to another file",
         [&](const fs::path& library, const fs::path& victim) { fs::create_hard_link(victim, library / log); }, log,
         "Cannot read the log “%1”: it has another name (a hard link to it), so it is not the log's own file",
         "Logs/\nLogs/Lumora Installer.log\n"},
        {"the Logs folder a link to another folder",
         [&](const fs::path& library, const fs::path& victim) {
             fs::remove(library / "Logs");
             fs::create_directory_symlink(victim.parent_path(), library / "Logs");
         },
         "Logs", "Cannot open the folder “%1/”: it is not a folder (a link there is not followed)", "Logs@\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.waitMs = 30000;
        m.sandbox.MakeCD();
        const fs::path victim = m.sandbox.root / "victim" / "passwd";
        Sandbox::WriteFile(victim, "root:x:0:0\n");
        const fs::path library = m.sandbox.home / "Library";
        fs::create_directories(library / "Logs");
        c.make(library, victim);
        const std::string victimFolder = Sandbox::Listing(victim.parent_path());
        const fs::path logFile = m.sandbox.root / "run.log";

        const Outcome run = m.RunInstaller({"--unattended", "keynote", "--log", Machine::Path(logFile)});

        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, "lumora-installer: the run record was not written: "
                               + c.says.arg(Machine::Path(library / c.refused)) + "\n");
        EXPECT_TRUE(fs::exists(m.Lumora() / "Backgrounds"));
        EXPECT_TRUE(Read(logFile).contains("outcome: success \"Installation Successful\"\n"));
        EXPECT_EQ(Sandbox::Listing(victim.parent_path()), victimFolder);
        QStringList logs = QString::fromStdString(Sandbox::Tree(library)).split('\n');
        logs = logs.filter(QRegularExpression("^Logs"));
        EXPECT_EQ((logs.join('\n') + '\n').toStdString(), c.left);
    }
}

// A name on the CD holding a line feed, a carriage return or an escape is
// installed; in the run record it stays escaped on its item's line, so no
// line of the record can be forged.
TEST_F(RunRecordTest, ANameHoldingALineBreakStaysOnItsOwnLine)
{
    sandbox.MakeCD();
    const std::string forged = "=== Lumora Installer run 2000-01-01T00:00:00Z";
    const std::string folder = "Spring\n" + forged;
    const std::string file = "Rain\r\x1b[2J.jpg";
    Sandbox::WriteFile(sandbox.cd() / "Backgrounds" / folder / file, "rain");
    const fs::path logFile = sandbox.root / "run.log";

    const Outcome run = RunInstaller({"--unattended", "keynote", "--log", Path(logFile)});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(Sandbox::ReadFile(Lumora() / "Backgrounds" / folder / file), "rain");

    const QString record = Read(HomeLog());
    EXPECT_EQ(Read(logFile), record);
    EXPECT_EQ(LinesStarting(record, "=== ").size(), 1) << record.toStdString();
    EXPECT_FALSE(record.contains('\r'));
    EXPECT_FALSE(record.contains(QChar(0x1b)));
    EXPECT_TRUE(record.contains(QString::fromStdString(LogFile::Escaped((Lumora() / "Backgrounds" / folder / file).native()))))
        << record.toStdString();
}

// A run killed while it trimmed the record leaves the trim's temporary (a
// copy of the log's last MiB) beside the log. The next start removes it;
// one of a trim still running (its process alive) stays, and the folders of
// other programs' logs are not looked into.
TEST_F(RunRecordTest, AKilledTrimsTemporaryGoesAtTheNextStart)
{
    sandbox.MakeCD();
    const fs::path logs = HomeLog().parent_path();
    Sandbox::WriteFile(HomeLog(), "=== Lumora Installer run 2026-01-01T00:00:00Z\nended\n");
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string killed = ".lumora-" + std::to_string(child) + "-1-123456.tmp";
    const std::string running = ".lumora-" + std::to_string(::getpid()) + "-1-654321.tmp";
    Sandbox::WriteFile(logs / killed, std::string(1024 * 1024, 'x'));
    Sandbox::WriteFile(logs / running, "still being written");
    Sandbox::WriteFile(logs / "Other App" / killed, "not ours to look at");

    const Outcome run = RunInstaller({"--unattended", "keynote"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    EXPECT_FALSE(fs::exists(logs / killed));
    EXPECT_EQ(Sandbox::ReadFile(logs / running), "still being written");
    EXPECT_EQ(Sandbox::ReadFile(logs / "Other App" / killed), "not ours to look at");
    const QString log = Read(HomeLog());
    EXPECT_TRUE(log.startsWith("=== Lumora Installer run 2026-01-01T00:00:00Z\nended\n=== Lumora Installer run "));
}

} // namespace
