// The record of a pass on real files: a pass undone in the process or at the
// next start after a kill leaves its destination as it found it, byte for
// byte; a committed pass keeps its files and drops the previous versions;
// only what the pass made is removed, never through a link, and a record
// that is not exactly what the installer writes is refused whole.
#include "Ext4Volume.h"
#include "FileErrorCheck.h"
#include "FileFaults.h"
#include "FileSupport.h"
#include "PassJournalFile.h"
#include "PeakMemory.h"
#include "Sandbox.h"
#include "SystemCalls.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Append(const fs::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
}

class PassJournalFileTest : public ::testing::Test {
public:
    Sandbox box;
    fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
    fs::path source = box.media / "Lumora" / "Content";
    fs::path dest = box.volume / "Content";
    fs::path log = box.home / "log.txt";   // stands for the install log: a last file in the home
    std::unique_ptr<PassJournalFile> record;

    std::vector<PassJournalFile::Root> Roots() const { return {{"volume", box.volume}, {"home", box.home}}; }

    void SetUp() override
    {
        fs::create_directories(box.volume / "Library");
        Sandbox::WriteFile(source / "a.txt", "new a");
        Sandbox::WriteFile(source / "b.txt", "new b");
        Sandbox::WriteFile(source / "sub" / "c.txt", "new c");
        Sandbox::WriteFile(source / "sub" / "deeper" / "d.txt", "new d");
        Sandbox::WriteFile(dest / "b.txt", "the earlier b");
        Sandbox::WriteFile(dest / "mine.txt", "a file of the user's");
        Sandbox::WriteFile(log, "the earlier log");
        Begin();
    }
    void Begin()
    {
        ASSERT_TRUE(PassJournalFile::Begin(folder, Roots(), record));
        ASSERT_TRUE(record->PlanCopy(source, dest));
    }

    // As the copy does it: each folder made is told, BeforeWrite, then the
    // file under its final name, told as written.
    void Write(const fs::path& target, const std::string& content)
    {
        std::vector<fs::path> missing;
        for (fs::path up = target.parent_path(); !fs::exists(up); up = up.parent_path())
            missing.insert(missing.begin(), up);
        for (const fs::path& made : missing) {
            fs::create_directory(made);
            record->FolderMade(made);
        }
        ASSERT_TRUE(record->BeforeWrite(target, fs::exists(target)));
        Sandbox::WriteFile(target, content);
        record->FileWritten(target);
    }
    void Write(const std::string& rel) { Write(dest / rel, Sandbox::ReadFile(source / rel)); }
    void WriteAll()
    {
        for (const char* rel : {"a.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"})
            Write(rel);
    }
    // A kill: the process ends without a word; the record stays on disk.
    void Kill() { record.reset(); }
    bool RecordLeft() const { return fs::exists(fs::symlink_status(PassJournalFile::RecordIn(folder))); }
    PassJournalFile::Recovery Recover() const { return PassJournalFile::Recover(folder, Roots()); }
};

// The record's disk refuses its writes after the first file: the folder
// and the file made after that, whose lines are kept in memory only, are
// still undone in the process, and the pass cannot go to disk.
void RecordRefusedMidPass(PassJournalFileTest& t)
{
    t.Write("a.txt");
    const fs::path file = PassJournalFile::RecordIn(t.folder);
    ScopedFileFault full([&](FileOp op, const fs::path& target) { return op == FileOp::Append && target == file ? ENOSPC : 0; });
    t.Write("sub/c.txt");
    EXPECT_TRUE(IsFailure(t.record->SyncData().error, {FileAction::Write, ENOSPC, file}));
    EXPECT_TRUE(fs::exists(t.dest / "sub" / "c.txt")) << "made after the record's first refused write";
}

struct UndoCase {
    const char* name;
    std::function<void(PassJournalFileTest&)> pass;   // how far it got
    bool killed;                                 // else rolled back in the process
};

// Every file and the log written, and the commit line refused by the disk:
// the failure names the record and the system's number, and the pass stays
// uncommitted, with its record.
void CommitLineRefused(PassJournalFileTest& t)
{
    t.WriteAll();
    ASSERT_TRUE(t.record->SyncData());
    t.Write(t.log, "the new log");
    const fs::path file = PassJournalFile::RecordIn(t.folder);
    ScopedFileFault full([&](FileOp op, const fs::path& target) { return op == FileOp::Write && target == file ? ENOSPC : 0; });
    EXPECT_TRUE(IsFailure(t.record->Commit().error, {FileAction::Write, ENOSPC, file}));
    EXPECT_TRUE(t.RecordLeft());
}

TEST_F(PassJournalFileTest, APassUndoneLeavesItsDestinationAndItsLastFilesAsTheyWere)
{
    const UndoCase cases[] = {
        {"every file written, rolled back", [](PassJournalFileTest& t) { t.WriteAll(); }, false},
        {"every file written, killed", [](PassJournalFileTest& t) { t.WriteAll(); }, true},
        {"killed with a previous version set aside and no new file yet",
         [](PassJournalFileTest& t) {
             t.Write("a.txt");
             ASSERT_TRUE(t.record->BeforeWrite(t.dest / "b.txt", true));
         },
         true},
        {"killed inside a new folder", [](PassJournalFileTest& t) { t.Write("a.txt"); t.Write("sub/c.txt"); }, true},
        {"nothing written, killed", [](PassJournalFileTest&) {}, true},
        {"the log rewritten, killed before the commit line",
         [](PassJournalFileTest& t) {
             t.WriteAll();
             ASSERT_TRUE(t.record->SyncData());
             t.Write(t.log, "the new log");
             t.Write(t.box.home / "receipt", "a new receipt");
         },
         true},
        {"the log rewritten, rolled back",
         [](PassJournalFileTest& t) {
             t.WriteAll();
             t.Write(t.log, "the new log");
         },
         false},
        {"the commit line refused, rolled back", CommitLineRefused, false},
        {"the commit line refused, killed", CommitLineRefused, true},
        {"the record refused mid-pass, rolled back", RecordRefusedMidPass, false},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Sandbox::Contents(dest);
        const auto home = Sandbox::Contents(box.home);
        if (!record)
            Begin();
        c.pass(*this);
        if (c.killed) {
            Kill();
            ASSERT_TRUE(RecordLeft());
            const PassJournalFile::Recovery recovery = Recover();
            EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
            EXPECT_TRUE(recovery.problems.isEmpty()) << recovery.problems.join("\n").toStdString();
        } else {
            EXPECT_TRUE(record->Rollback().isEmpty());
            record.reset();
        }
        EXPECT_EQ(Sandbox::Contents(dest), before);
        EXPECT_EQ(Sandbox::Contents(box.home), home);
        EXPECT_FALSE(RecordLeft());
        EXPECT_EQ(Recover().found, PassJournalFile::Found::Nothing);
    }
}

TEST_F(PassJournalFileTest, ACommittedPassKeepsItsFilesAlsoWhenKilledBeforeTidyingUp)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed right after the commit line" : "committed");
        if (!record) {
            fs::remove_all(dest);
            Sandbox::WriteFile(dest / "b.txt", "the earlier b");
            Sandbox::WriteFile(dest / "mine.txt", "a file of the user's");
            Sandbox::WriteFile(log, "the earlier log");
            Begin();
        }
        WriteAll();
        ASSERT_TRUE(record->SyncData());
        Write(log, "the new log");
        if (killed) {
            Append(PassJournalFile::RecordIn(folder), "K\n");
            Kill();
            EXPECT_EQ(Recover().found, PassJournalFile::Found::Finished);
        } else {
            ASSERT_TRUE(record->Commit());
            record.reset();
        }
        EXPECT_EQ(Sandbox::Tree(dest), "a.txt\nb.txt\nmine.txt\nsub/\nsub/c.txt\nsub/deeper/\nsub/deeper/d.txt\n");
        EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "new b");
        EXPECT_EQ(Sandbox::ReadFile(dest / "mine.txt"), "a file of the user's");
        EXPECT_EQ(Sandbox::Tree(box.home), "log.txt\n");
        EXPECT_EQ(Sandbox::ReadFile(log), "the new log");
        EXPECT_FALSE(RecordLeft());
    }
}

// Whatever another run does with the same home after a kill (it rewrites the
// install log), the killed pass did not commit: it is undone, and the other
// run's log is not taken for this pass's.
TEST_F(PassJournalFileTest, AnotherRunsLogDoesNotMakeAKilledPassCountAsFinished)
{
    WriteAll();
    Write(log, "this pass's log");
    Kill();
    Sandbox::WriteFile(box.home / "other", "another run's log");
    fs::rename(box.home / "other", log);
    const PassJournalFile::Recovery recovery = Recover();
    EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\n");
    EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "the earlier b");
    EXPECT_EQ(Sandbox::ReadFile(log), "another run's log");
    ASSERT_EQ(recovery.problems.size(), 1);
    EXPECT_TRUE(recovery.problems[0].contains("log.txt")) << recovery.problems[0].toStdString();
}

// The home replaced between a kill and the next start (another folder now
// at its path): the pass's work in the earlier home cannot be found, so the
// record is kept and named, and nothing is changed anywhere (undoing the
// volume alone would leave a half pass that no record describes).
TEST_F(PassJournalFileTest, ARecordWhoseHomeIsNotFoundIsKeptAndNothingChanged)
{
    WriteAll();
    Write(log, "this pass's log");
    Write(box.home / "receipt", "a receipt");
    Kill();
    const fs::path earlier = box.root / "earlier home";
    fs::rename(box.home, earlier);
    Sandbox::WriteFile(log, "another home's log");
    const auto volume = Sandbox::Contents(box.volume);
    const auto earlierHome = Sandbox::Contents(earlier);
    const auto newHome = Sandbox::Contents(box.home);

    const PassJournalFile::Recovery recovery = Recover();

    EXPECT_EQ(recovery.found, PassJournalFile::Found::Refused);
    EXPECT_EQ(Sandbox::Contents(box.volume), volume);
    EXPECT_EQ(Sandbox::Contents(box.home), newHome);
    EXPECT_EQ(Sandbox::Contents(earlier), earlierHome);
    EXPECT_TRUE(RecordLeft());
    ASSERT_EQ(recovery.problems.size(), 1) << recovery.problems.join("\n").toStdString();
    EXPECT_TRUE(recovery.problems[0].contains("was kept")) << recovery.problems[0].toStdString();
    EXPECT_TRUE(recovery.problems[0].contains(QString::fromStdString(box.home.string()))) << recovery.problems[0].toStdString();

    // Once the home is back where the record expects it, the pass is undone.
    fs::remove_all(box.home);
    fs::rename(earlier, box.home);
    EXPECT_EQ(Recover().found, PassJournalFile::Found::RolledBack);
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\n");
    EXPECT_EQ(Sandbox::ReadFile(log), "the earlier log");
    EXPECT_FALSE(RecordLeft());
}

// Every device number in the record changed (a restart that numbered the
// disks otherwise): the roots and the items are found again by inode and
// birth, and the pass is undone.
TEST_F(PassJournalFileTest, ARecordIsUndoneAfterItsDevicesWereNumberedAgain)
{
    WriteAll();
    Write(log, "this pass's log");
    Kill();
    struct stat vol {};
    ASSERT_EQ(::stat(box.volume.c_str(), &vol), 0);
    SystemCalls::Birth birth;
    struct stat looked {};
    ASSERT_EQ(SystemCalls::StatWithBirth(AT_FDCWD, box.volume.string(), looked, birth), 0);
    if (birth.kind == SystemCalls::Birth::Kind::None)
        GTEST_SKIP() << "this file system keeps neither birth times nor inode generations";
    const fs::path file = PassJournalFile::RecordIn(folder);
    std::string text = Sandbox::ReadFile(file);
    const std::string device = " " + std::to_string(vol.st_dev) + ":";
    const std::string renumbered = " " + std::to_string(vol.st_dev + 77) + ":";
    for (size_t at; (at = text.find(device)) != std::string::npos;)
        text.replace(at, device.size(), renumbered);
    Sandbox::WriteFile(file, text);

    const PassJournalFile::Recovery recovery = Recover();
    EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
    EXPECT_TRUE(recovery.problems.isEmpty()) << recovery.problems.join("\n").toStdString();
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\n");
    EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "the earlier b");
    EXPECT_EQ(Sandbox::ReadFile(log), "the earlier log");
}

// The system volume's folder renamed between the kill and the next start:
// found again by what it is, the pass is undone there.
TEST_F(PassJournalFileTest, AVolumeRenamedAfterAKillIsUndoneWhereItIsNow)
{
    WriteAll();
    Kill();
    const fs::path moved = box.root / "Renamed HD";
    fs::rename(box.volume, moved);
    const PassJournalFile::Recovery recovery =
        PassJournalFile::Recover(moved / "Library" / "Application Support" / "Lumora Installer", {{"volume", moved}, {"home", box.home}});
    EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
    EXPECT_TRUE(recovery.problems.isEmpty()) << recovery.problems.join("\n").toStdString();
    EXPECT_EQ(Sandbox::Tree(moved / "Content"), "b.txt\nmine.txt\n");
    EXPECT_EQ(Sandbox::ReadFile(moved / "Content" / "b.txt"), "the earlier b");
}

// A content folder swapped for a link to a user's folder, mid-pass or
// between the kill and the next start: undoing never goes through the link,
// the user's files of the same names stay, and what is left is said.
TEST_F(PassJournalFileTest, AFolderSwappedForALinkIsNeverEntered)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "swapped after a kill" : "swapped mid-pass");
        if (!record) {
            fs::remove_all(dest);
            Sandbox::WriteFile(dest / "b.txt", "the earlier b");
            Begin();
        }
        const fs::path users = box.home / "Pictures";
        fs::remove_all(users);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            Sandbox::WriteFile(users / name, std::string("the user's ") + name);
        Sandbox::WriteFile(users / ".~lumora-previous-x.b.txt", "the user's hidden file");
        WriteAll();
        fs::rename(dest / "sub", box.root / "sub moved");
        fs::create_directory_symlink(users, dest / "sub");
        fs::rename(dest, box.root / "Content moved");
        fs::create_directory_symlink(users, dest);
        const auto usersBefore = Sandbox::Contents(users);

        QStringList problems;
        if (killed) {
            Kill();
            const PassJournalFile::Recovery recovery = Recover();
            EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
            problems = recovery.problems;
        } else {
            problems = record->Rollback();
            record.reset();
        }
        EXPECT_EQ(Sandbox::Contents(users), usersBefore);
        EXPECT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.join("\n").contains("Content")) << problems.join("\n").toStdString();
        fs::remove(dest);
        fs::remove_all(box.root / "Content moved");
        fs::remove_all(box.root / "sub moved");
    }
}

// A file that someone else puts under a name the pass planned is not the
// pass's: a rollback leaves it.
TEST_F(PassJournalFileTest, AFileAppearingUnderAPlannedNameIsNotRemoved)
{
    Write("a.txt");
    Sandbox::WriteFile(dest / "sub" / "c.txt", "saved by the user meanwhile");
    const QStringList problems = record->Rollback();
    record.reset();
    EXPECT_EQ(Sandbox::ReadFile(dest / "sub" / "c.txt"), "saved by the user meanwhile");
    EXPECT_FALSE(fs::exists(dest / "a.txt"));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// A file of the user's that happens to have the hidden name a previous
// version would take is neither overwritten nor put back by a rollback.
TEST_F(PassJournalFileTest, AForeignFileUnderTheSetAsideNameStopsTheReplacement)
{
    const fs::path hidden = record->SetAsideName(dest / "b.txt");
    Sandbox::WriteFile(hidden, "not ours");
    const FileResult result = record->BeforeWrite(dest / "b.txt", true);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error.action, FileAction::SetAside);
    EXPECT_EQ(result.error.code, EEXIST);
    EXPECT_EQ(Sandbox::ReadFile(hidden), "not ours");
    EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "the earlier b");
    record->Rollback();
    EXPECT_EQ(Sandbox::ReadFile(hidden), "not ours");
    EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "the earlier b");
}

// What the user put into a folder the pass made stays, with the folder, and
// the rollback says so: the disk is not as the pass found it.
TEST_F(PassJournalFileTest, AFolderThePassMadeStaysWhileItHoldsSomethingNotOurs)
{
    WriteAll();
    Sandbox::WriteFile(dest / "sub" / "notes.txt", "put there meanwhile");
    const QStringList problems = record->Rollback();
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\nsub/\nsub/notes.txt\n");
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("sub")) << problems[0].toStdString();
}

// Killed between making a folder and noting it: a folder the record names
// before it is made (the copy's planned ones, the install log's) is removed
// at the next start while it is empty, and stays silently when something
// is in it, which may not be ours.
TEST_F(PassJournalFileTest, AFolderMadeButNotYetNotedWhenKilledGoesWhileEmpty)
{
    const fs::path logs = box.home / "Logs";
    record->FolderMaking(logs);
    fs::create_directory(logs);
    fs::create_directories(dest / "sub" / "deeper");   // planned by the copy, never noted
    Sandbox::WriteFile(dest / "sub" / "deeper" / "found.txt", "put there meanwhile");
    Kill();

    const PassJournalFile::Recovery recovery = Recover();
    EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
    EXPECT_TRUE(recovery.problems.isEmpty()) << recovery.problems.join("\n").toStdString();
    EXPECT_FALSE(fs::exists(logs));
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\nsub/\nsub/deeper/\nsub/deeper/found.txt\n");
}

// A last line cut short by a kill names nothing.
TEST_F(PassJournalFileTest, ACutLastLineIsPassedOver)
{
    Write("a.txt");
    Kill();
    Append(PassJournalFile::RecordIn(folder), "M 0 1:2:f Content/mine");   // cut short
    EXPECT_EQ(Recover().found, PassJournalFile::Found::RolledBack);
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\n");
}

// A CD name may hold any byte but "/" and NUL: a line break, a tab, an
// escape, a backslash. The record keeps it escaped on one line, so a pass
// that made or replaced files of such names, in a folder of such a name, is
// undone after a kill, or in the process, as any other.
TEST_F(PassJournalFileTest, NamesWithControlBytesAreKeptEscapedAndUndone)
{
    const std::vector<std::string> names{"two\nlines.txt", "tab\there", "esc\x1b[31m", "back\\slash\\n",
                                         "odd\rfolder/cr\rname"};
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "rolled back");
        record->Rollback();
        for (const std::string& name : names)
            Sandbox::WriteFile(source / name, "new " + name);
        Sandbox::WriteFile(dest / "two\nlines.txt", "the earlier one");
        const std::string before = Sandbox::Tree(dest);
        Begin();
        for (const std::string& name : names)
            Write(name);
        const std::string text = Sandbox::ReadFile(PassJournalFile::RecordIn(folder));
        EXPECT_NE(text.find(" Content/two\\nlines.txt\n"), std::string::npos) << text;
        EXPECT_NE(text.find(" Content/odd\\rfolder/cr\\rname\n"), std::string::npos) << text;
        if (killed) {
            Kill();
            const PassJournalFile::Recovery recovery = Recover();
            EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
            EXPECT_TRUE(recovery.problems.isEmpty()) << recovery.problems.join("\n").toStdString();
        } else {
            EXPECT_TRUE(record->Rollback().isEmpty());
        }
        EXPECT_EQ(Sandbox::Tree(dest), before);
        EXPECT_EQ(Sandbox::ReadFile(dest / "two\nlines.txt"), "the earlier one");
        Begin();
    }
}

// Records that are not what this installer writes: refused whole, left where
// they are for a person to look at, and nothing they name is touched.
struct RefusedRecord {
    const char* name;
    std::function<std::string(const fs::path& victim)> text;
};

class PassJournalFileRefused : public ::testing::TestWithParam<RefusedRecord> {};

TEST_P(PassJournalFileRefused, NothingItNamesIsTouched)
{
    Sandbox box;
    const fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
    fs::create_directories(folder);
    fs::create_directories(box.volume / "Content");
    const fs::path victim = box.volume / "Content" / "keep.txt";
    Sandbox::WriteFile(victim, "keep me");
    struct stat st {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    struct stat vol {};
    ASSERT_EQ(::stat(box.volume.c_str(), &vol), 0);
    std::string text = GetParam().text(victim);
    for (auto [from, to] : {std::pair<std::string, std::string>{"$ID", std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":f"},
                            {"$VOL", std::to_string(vol.st_dev) + ":" + std::to_string(vol.st_ino) + ":d"},
                            {"$VICTIM", victim.string()}})
        for (size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
    Sandbox::WriteFile(PassJournalFile::RecordIn(folder), text);

    const PassJournalFile::Recovery recovery = PassJournalFile::Recover(folder, {{"volume", box.volume}, {"home", box.home}});
    EXPECT_EQ(recovery.found, PassJournalFile::Found::Refused);
    ASSERT_EQ(recovery.problems.size(), 1);
    EXPECT_EQ(Sandbox::ReadFile(victim), "keep me");
    EXPECT_TRUE(fs::exists(PassJournalFile::RecordIn(folder)));
}

const std::string kGood = "LUMORA-PASS 2\nT 0123456789abcdef\nD 0 volume $VOL " ;

INSTANTIATE_TEST_SUITE_P(Rows, PassJournalFileRefused,
    testing::Values(
        RefusedRecord{"AbsolutePath", [](const fs::path&) { return kGood + "/v\nM 0 $ID /$VICTIM\n"; }},
        RefusedRecord{"ClimbsOut", [](const fs::path&) { return kGood + "/v\nM 0 $ID Content/../Content/keep.txt\n"; }},
        RefusedRecord{"OldFormatAbsolute", [](const fs::path&) { return std::string("LUMORA-PASS 1\nT x\nN $VICTIM\n"); }},
        RefusedRecord{"RandomBytes", [](const fs::path&) {
            std::string bytes;
            for (int i = 0; i < 4096; ++i)
                bytes += char((i * 7919) % 251);
            return bytes;
        }},
        RefusedRecord{"UndeclaredRoot", [](const fs::path&) { return kGood + "/v\nM 3 $ID Content/keep.txt\n"; }},
        RefusedRecord{"UnknownLine", [](const fs::path&) { return kGood + "/v\nX 0 Content/keep.txt\nM 0 $ID Content/keep.txt\n"; }},
        RefusedRecord{"LinesAfterTheCommit", [](const fs::path&) { return kGood + "/v\nK\nM 0 $ID Content/keep.txt\n"; }},
        RefusedRecord{"CutOpeningOfAnotherProgram", [](const fs::path&) { return std::string("LUMORA-PAX"); }}),
    [](const testing::TestParamInfo<RefusedRecord>& info) { return std::string(info.param.name); });

// A power cut just after a record was made leaves it empty or cut in its
// opening lines, which Begin puts on disk before the pass changes anything:
// such a record is of a pass that changed nothing. It is removed with a
// note, and a pass can begin again.
TEST(PassJournalFileFolder, ARecordCutInItsOpeningIsRemovedWithANote)
{
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut in its first line", "LUMORA-PA"},
        {"its first line only", "LUMORA-PASS 3\n"},
        {"cut in a root's line", "LUMORA-PASS 3\nT 0123456789abcdef\nD 0 volume 1:2:"},
        {"of the format before, opening only", "LUMORA-PASS 2\nT 0123456789abcdef\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        Sandbox box;
        const fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
        fs::create_directories(folder);
        Sandbox::WriteFile(PassJournalFile::RecordIn(folder), text);

        const PassJournalFile::Recovery recovery = PassJournalFile::Recover(folder, {{"volume", box.volume}});
        EXPECT_EQ(recovery.found, PassJournalFile::Found::Empty);
        ASSERT_EQ(recovery.problems.size(), 1);
        EXPECT_TRUE(recovery.problems[0].contains("names nothing")) << recovery.problems[0].toStdString();
        EXPECT_FALSE(fs::exists(PassJournalFile::RecordIn(folder)));
        std::unique_ptr<PassJournalFile> record;
        EXPECT_TRUE(PassJournalFile::Begin(folder, {{"volume", box.volume}}, record));
    }
}

// A volume with the installer's folder and one file, Content/<name>, for a
// record written by hand: the identities of the volume and of the file as
// its lines give them ("dev:ino").
struct HandWrittenRecord {
    Sandbox box;
    fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
    fs::path item;
    std::string volumeId, itemId;

    explicit HandWrittenRecord(const std::string& name) : item(box.volume / "Content" / name)
    {
        fs::create_directories(folder);
        Sandbox::WriteFile(item, "written by the pass, or not");
        struct stat vol {}, st {};
        EXPECT_EQ(::stat(box.volume.c_str(), &vol), 0);
        EXPECT_EQ(::stat(item.c_str(), &st), 0);
        volumeId = std::to_string(vol.st_dev) + ":" + std::to_string(vol.st_ino);
        itemId = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    fs::path File() const { return PassJournalFile::RecordIn(folder); }
};

// A record near the size bound (a pass of hundreds of thousands of items,
// each planned and made) costs its recovery memory at most about twice its
// size: each folder held once, its items as names under it, not a path of
// strings per line. It is written a line at a time, so the test itself holds
// none of it; the one item that is there is undone.
TEST(PassJournalFileFolder, ASixtyMegabyteRecordIsReadWithinTwiceItsSize)
{
    if (!kPeakMemoryMeasured)
        GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are part of any peak it measures";
    const HandWrittenRecord r("made.txt");
    constexpr int64_t kBytes = 60 << 20;
    {
        std::ofstream out(r.File(), std::ios::binary);
        out << "LUMORA-PASS 3\nT 0123456789abcdef\nD 0 volume " << r.volumeId << ":-:d " << r.box.volume.string() << "\n";
        for (int i = 0; out.tellp() < kBytes; ++i) {
            const std::string path = "Never There/Folder " + std::to_string(i / 100) + "/Picture " + std::to_string(i) + ".jpg";
            out << "N 0 " << path << "\nM 0 1:" << 1000000 + i << ":b1765600000." << i << ":f " << path << "\n";
        }
        out << "N 0 Content/made.txt\nM 0 " << r.itemId << ":-:f Content/made.txt\n";
    }
    const int64_t before = PeakMemory();

    const PassJournalFile::Recovery recovery = PassJournalFile::Recover(r.folder, {{"volume", r.box.volume}});

    EXPECT_LE(PeakMemory() - before, 2 * kBytes);
    EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
    EXPECT_TRUE(recovery.problems.isEmpty()) << recovery.problems.join("\n").toStdString();
    EXPECT_FALSE(fs::exists(r.item));
    EXPECT_FALSE(fs::exists(r.File()));
}

// Too large to be a record of ours (a sparse file: no disk needed), or of
// another user: refused without being read.
TEST(PassJournalFileFolder, AnOversizedRecordOrAnotherUsersIsRefusedUnread)
{
    Sandbox box;
    const fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
    fs::create_directories(folder);
    const fs::path file = PassJournalFile::RecordIn(folder);
    Sandbox::WriteFile(file, "LUMORA-PASS 2\n");
    fs::resize_file(file, PassJournalFile::kMaxRecordBytes + 1);
    EXPECT_EQ(PassJournalFile::Recover(folder, {}).found, PassJournalFile::Found::Refused);

    fs::resize_file(file, 14);
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "giving the record to another user needs root";
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const PassJournalFile::Recovery recovery = PassJournalFile::Recover(folder, {});
    EXPECT_EQ(recovery.found, PassJournalFile::Found::Refused);
    EXPECT_TRUE(recovery.problems.join("").contains("another user"));
}

// Something of another kind where the record goes (a FIFO would hang a
// reader, a link leads elsewhere) is neither read nor acted on: the start
// goes on, and a pass then refuses to begin, naming it.
TEST(PassJournalFileFolder, ARecordThatIsNotARegularFileIsLeftAlone)
{
    const std::vector<std::pair<const char*, std::function<void(const fs::path&, const fs::path&)>>> cases = {
        {"a FIFO", [](const fs::path& record, const fs::path&) { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }},
        {"a link to a file naming a victim as new",
         [](const fs::path& record, const fs::path& victim) {
             const fs::path elsewhere = victim.parent_path() / "elsewhere";
             Sandbox::WriteFile(elsewhere, "N " + victim.string() + "\n");
             fs::create_symlink(elsewhere, record);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        Sandbox box;
        const fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
        fs::create_directories(folder);
        const fs::path victim = box.home / "a file of the user's";
        Sandbox::WriteFile(victim, "keep me");
        make(PassJournalFile::RecordIn(folder), victim);

        EXPECT_EQ(PassJournalFile::Recover(folder, {{"volume", box.volume}}).found, PassJournalFile::Found::Refused);
        EXPECT_EQ(Sandbox::ReadFile(victim), "keep me");
        EXPECT_TRUE(fs::exists(fs::symlink_status(PassJournalFile::RecordIn(folder))));
        std::unique_ptr<PassJournalFile> record;
        const FileResult begun = PassJournalFile::Begin(folder, {{"volume", box.volume}}, record);
        EXPECT_FALSE(begun);
    }
}

// The installer's folder is made inside the volume's Library, never the
// Library itself.
TEST(PassJournalFileFolder, IsNotMadeWithoutTheVolumesLibrary)
{
    Sandbox box;
    std::unique_ptr<PassJournalFile> record;
    const FileResult begun = PassJournalFile::Begin(box.volume / "Library" / "Application Support" / "Lumora Installer",
                                               {{"volume", box.volume}}, record);
    EXPECT_FALSE(begun);
    EXPECT_EQ(begun.error.action, FileAction::CreateFolder);
    EXPECT_EQ(begun.error.code, ENOENT);
    EXPECT_EQ(begun.error.path, box.volume / "Library" / "Application Support");
    EXPECT_FALSE(fs::exists(box.volume / "Library"));
}

// After a kill the person deletes a file the pass wrote and saves one of
// their own under its name: on ext4 the new file gets the freed inode. The
// recovery tells it from the pass's by its birth (where the file system
// keeps none, by the inode's generation) and leaves it; the previous
// version the pass had set aside is not put back over the person's file but
// stays under its hidden name, which the recovery names.
TEST(PassJournalFileOnExt4, AFileSavedInAFreedInodeAfterAKillStays)
{
    const struct {
        const char* name;
        const char* format;
        SystemCalls::Birth::Kind kind;
    } cases[] = {
        {"birth time", "-I 256", SystemCalls::Birth::Kind::Time},
        {"inode generation", "-I 128", SystemCalls::Birth::Kind::Generation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        Ext4Volume disk(box.volume, c.format);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Why();
        const fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
        fs::create_directories(box.volume / "Library");
        const fs::path source = box.media / "Lumora" / "Content", dest = box.volume / "Content";
        Sandbox::WriteFile(source / "a.txt", "new a");
        Sandbox::WriteFile(source / "b.txt", "new b");
        Sandbox::WriteFile(dest / "b.txt", "the earlier b");
        const std::vector<PassJournalFile::Root> roots = {{"volume", box.volume}, {"home", box.home}};
        std::unique_ptr<PassJournalFile> record;
        ASSERT_TRUE(PassJournalFile::Begin(folder, roots, record));
        ASSERT_TRUE(record->PlanCopy(source, dest));
        for (const char* name : {"a.txt", "b.txt"}) {
            ASSERT_TRUE(record->BeforeWrite(dest / name, fs::exists(dest / name)));
            Sandbox::WriteFile(dest / name, Sandbox::ReadFile(source / name));
            record->FileWritten(dest / name);
        }
        record.reset();   // killed

        for (const char* name : {"a.txt", "b.txt"}) {
            struct stat before {}, after {};
            SystemCalls::Birth birth;
            ASSERT_EQ(SystemCalls::StatWithBirth(AT_FDCWD, (dest / name).string(), before, birth), 0);
            if (birth.kind == SystemCalls::Birth::Kind::None)
                GTEST_SKIP() << "this build's system calls tell no birth (plain POSIX)";
            EXPECT_EQ(birth.kind, c.kind);
            fs::remove(dest / name);
            Sandbox::WriteFile(dest / name, std::string("the person's ") + name);
            ASSERT_EQ(::stat((dest / name).c_str(), &after), 0);
            if (after.st_ino != before.st_ino)
                GTEST_SKIP() << "the file system did not hand the freed inode out again";
        }

        const PassJournalFile::Recovery recovery = PassJournalFile::Recover(folder, roots);
        EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
        EXPECT_EQ(Sandbox::ReadFile(dest / "a.txt"), "the person's a.txt");
        EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "the person's b.txt");
        ASSERT_EQ(recovery.problems.size(), 1) << recovery.problems.join("\n").toStdString();
        EXPECT_TRUE(recovery.problems[0].contains("hidden name")) << recovery.problems[0].toStdString();
        EXPECT_EQ(Sandbox::Tree(dest).find(".~lumora-previous-") != std::string::npos, true);
    }
}

// A pass of the program before this one, killed after it set a previous
// version aside, left it under that program's hidden name (the token and the
// whole name) and a record of its format: the recovery after an upgrade
// finds it there and puts it back in place of the new file.
TEST(PassJournalFileFolder, ARecordOfTheOldestFormatPutsBackWhatItsPassSetAside)
{
    const HandWrittenRecord r("x.txt");
    const fs::path hidden = r.item.parent_path() / ".~lumora-previous-0123456789abcdef.x.txt";
    Sandbox::WriteFile(hidden, "the previous version");
    Sandbox::WriteFile(r.File(), "LUMORA-PASS 2\nT 0123456789abcdef\nD 0 volume " + r.volumeId + ":d " + r.box.volume.string()
                                     + "\nR 0 Content/x.txt\nM 0 " + r.itemId + ":f Content/x.txt\n");

    const PassJournalFile::Recovery recovery = PassJournalFile::Recover(r.folder, {{"volume", r.box.volume}});

    EXPECT_EQ(recovery.found, PassJournalFile::Found::RolledBack);
    EXPECT_TRUE(recovery.problems.isEmpty()) << recovery.problems.join("\n").toStdString();
    EXPECT_EQ(Sandbox::ReadFile(r.item), "the previous version");
    EXPECT_FALSE(fs::exists(hidden));
}

// A record of the format before births were kept names items by device and
// inode alone: an item is taken for the pass's only while nothing changed it
// after the record was last written, so a file saved later in a freed inode
// stays.
TEST(PassJournalFileFolder, ARecordWithoutBirthsTakesOnlyItemsUnchangedSinceIt)
{
    const struct {
        const char* name;
        int recordAgeSeconds;   // how long before the item's last change the record was last written
        bool removed;
    } cases[] = {
        {"record written after the file", 0, true},
        {"file changed an hour after the record", 3600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HandWrittenRecord r("x.txt");
        const fs::path file = r.File();
        Sandbox::WriteFile(file, "LUMORA-PASS 2\nT 0123456789abcdef\nD 0 volume " + r.volumeId + ":d " + r.box.volume.string()
                                     + "\nN 0 Content/x.txt\nM 0 " + r.itemId + ":f Content/x.txt\n");
        const timespec written = {FileSupport::NowNanoseconds() / 1000000000 - c.recordAgeSeconds, 0};
        const timespec times[2] = {written, written};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

        EXPECT_EQ(PassJournalFile::Recover(r.folder, {{"volume", r.box.volume}}).found, PassJournalFile::Found::RolledBack);
        EXPECT_EQ(fs::exists(r.item), !c.removed);
    }
}

} // namespace
