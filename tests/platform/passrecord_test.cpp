// The record of a pass on real files: a pass undone in the process or at the
// next start after a kill leaves its destination as it found it, byte for
// byte; a committed pass keeps its files and drops the previous versions;
// nothing the record does not name is touched.
#include "PassRecord.h"
#include "Sandbox.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PassRecordTest : public ::testing::Test {
public:
    Sandbox box;
    fs::path folder = box.volume / "Library" / "Application Support" / "Lumora Installer";
    fs::path source = box.media / "Lumora" / "Content";
    fs::path dest = box.volume / "Content";
    fs::path commit = box.home / "commit.txt";
    std::unique_ptr<PassRecord> record;

    void SetUp() override
    {
        fs::create_directories(box.volume / "Library");
        Sandbox::WriteFile(source / "a.txt", "new a");
        Sandbox::WriteFile(source / "b.txt", "new b");
        Sandbox::WriteFile(source / "sub" / "c.txt", "new c");
        Sandbox::WriteFile(source / "sub" / "deeper" / "d.txt", "new d");
        Sandbox::WriteFile(dest / "b.txt", "the earlier b");
        Sandbox::WriteFile(dest / "mine.txt", "a file of the user's");
        Sandbox::WriteFile(commit, "the earlier commit file");
        ASSERT_TRUE(PassRecord::Begin(folder, commit, record));
        ASSERT_TRUE(record->PlanCopy(source, dest));
    }

    // As the copy does it: BeforeWrite, then the file under its final name.
    void Write(const std::string& rel)
    {
        const fs::path target = dest / rel;
        fs::create_directories(target.parent_path());
        ASSERT_TRUE(record->BeforeWrite(target, fs::exists(target)));
        Sandbox::WriteFile(target, Sandbox::ReadFile(source / rel));
    }
    void WriteAll()
    {
        for (const char* rel : {"a.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"})
            Write(rel);
    }
    // A kill: the process ends without a word; the record stays on disk.
    void Kill() { record.reset(); }
    bool RecordLeft() const { return fs::exists(PassRecord::RecordIn(folder)); }
};

struct UndoCase {
    const char* name;
    std::function<void(PassRecordTest&)> pass;   // how far it got
    bool killed;                                 // else rolled back in the process
};

TEST_F(PassRecordTest, APassUndoneLeavesItsDestinationAsItWas)
{
    const UndoCase cases[] = {
        {"every file written, rolled back", [](PassRecordTest& t) { t.WriteAll(); }, false},
        {"every file written, killed", [](PassRecordTest& t) { t.WriteAll(); }, true},
        {"killed with a previous version set aside and no new file yet",
         [](PassRecordTest& t) {
             t.Write("a.txt");
             ASSERT_TRUE(t.record->BeforeWrite(t.dest / "b.txt", true));
         },
         true},
        {"killed inside a new folder", [](PassRecordTest& t) { t.Write("a.txt"); t.Write("sub/c.txt"); }, true},
        {"nothing written, killed", [](PassRecordTest&) {}, true},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Sandbox::Contents(dest);
        const std::string commitBefore = Sandbox::ReadFile(commit);
        if (!record) {
            ASSERT_TRUE(PassRecord::Begin(folder, commit, record));
            ASSERT_TRUE(record->PlanCopy(source, dest));
        }
        c.pass(*this);
        if (c.killed) {
            Kill();
            ASSERT_TRUE(RecordLeft());
            EXPECT_EQ(PassRecord::Recover(folder).found, PassRecord::Found::RolledBack);
        } else {
            EXPECT_TRUE(record->Rollback().isEmpty());
            record.reset();
        }
        EXPECT_EQ(Sandbox::Contents(dest), before);
        EXPECT_EQ(Sandbox::ReadFile(commit), commitBefore);
        EXPECT_FALSE(RecordLeft());
        EXPECT_EQ(PassRecord::Recover(folder).found, PassRecord::Found::Nothing);
    }
}

TEST_F(PassRecordTest, ACommittedPassKeepsItsFilesAlsoWhenKilledBeforeTidyingUp)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed after the commit file" : "committed");
        if (!record) {
            fs::remove_all(dest);
            Sandbox::WriteFile(dest / "b.txt", "the earlier b");
            Sandbox::WriteFile(dest / "mine.txt", "a file of the user's");
            ASSERT_TRUE(PassRecord::Begin(folder, commit, record));
            ASSERT_TRUE(record->PlanCopy(source, dest));
        }
        WriteAll();
        ASSERT_TRUE(record->SyncData());
        // The commit file is replaced as the text streams do it: a new file
        // renamed over the old one.
        Sandbox::WriteFile(box.home / "commit.new", "the new commit file");
        fs::rename(box.home / "commit.new", commit);
        if (killed) {
            Kill();
            EXPECT_EQ(PassRecord::Recover(folder).found, PassRecord::Found::Finished);
        } else {
            record->Commit();
            record.reset();
        }
        EXPECT_EQ(Sandbox::Tree(dest), "a.txt\nb.txt\nmine.txt\nsub/\nsub/c.txt\nsub/deeper/\nsub/deeper/d.txt\n");
        EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "new b");
        EXPECT_EQ(Sandbox::ReadFile(dest / "mine.txt"), "a file of the user's");
        EXPECT_FALSE(RecordLeft());
    }
}

// A file of the user's that happens to have the hidden name a previous
// version would take is neither overwritten nor put back by a rollback.
TEST_F(PassRecordTest, AForeignFileUnderTheSetAsideNameStopsTheReplacement)
{
    const fs::path hidden = record->SetAsideName(dest / "b.txt");
    Sandbox::WriteFile(hidden, "not ours");
    const FileResult result = record->BeforeWrite(dest / "b.txt", true);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.message.contains("b.txt")) << result.message.toStdString();
    EXPECT_EQ(Sandbox::ReadFile(hidden), "not ours");
    EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "the earlier b");
    record->Rollback();
    EXPECT_EQ(Sandbox::ReadFile(hidden), "not ours");
    EXPECT_EQ(Sandbox::ReadFile(dest / "b.txt"), "the earlier b");
}

// What the user put into a folder the pass made stays, with the folder.
TEST_F(PassRecordTest, AFolderThePassMadeStaysWhileItHoldsSomethingNotOurs)
{
    WriteAll();
    Sandbox::WriteFile(dest / "sub" / "notes.txt", "put there meanwhile");
    EXPECT_TRUE(record->Rollback().isEmpty());
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\nsub/\nsub/notes.txt\n");
}

// Names with a line feed or a backslash are recorded and undone whole; a
// last line cut short by a kill names nothing.
TEST_F(PassRecordTest, OddNamesAndACutRecordAreUndoneAsWritten)
{
    Sandbox::WriteFile(source / "two\nlines\\.txt", "odd");
    ASSERT_TRUE(record->PlanCopy(source / "two\nlines\\.txt", dest / "two\nlines\\.txt"));
    Write("two\nlines\\.txt");
    Write("a.txt");
    Kill();
    {
        const int fd = ::open(PassRecord::RecordIn(folder).c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const std::string cut = "N " + (dest / "mine").string();   // "mine.txt" cut short
        ASSERT_EQ(::write(fd, cut.data(), cut.size()), ssize_t(cut.size()));
        ::close(fd);
    }
    EXPECT_EQ(PassRecord::Recover(folder).found, PassRecord::Found::RolledBack);
    EXPECT_EQ(Sandbox::Tree(dest), "b.txt\nmine.txt\n");
}

// Something of another kind where the record goes (a FIFO would hang a
// reader, a link leads elsewhere) is neither read nor acted on: the start
// goes on, and a pass then refuses to begin, naming it.
TEST(PassRecordFolder, ARecordThatIsNotARegularFileIsLeftAlone)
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
        make(PassRecord::RecordIn(folder), victim);

        EXPECT_EQ(PassRecord::Recover(folder).found, PassRecord::Found::Nothing);
        EXPECT_EQ(Sandbox::ReadFile(victim), "keep me");
        EXPECT_TRUE(fs::exists(fs::symlink_status(PassRecord::RecordIn(folder))));
        std::unique_ptr<PassRecord> record;
        const FileResult begun = PassRecord::Begin(folder, box.home / "log", record);
        EXPECT_FALSE(begun);
    }
}

// The installer's folder is made inside the volume's Library, never the
// Library itself.
TEST(PassRecordFolder, IsNotMadeWithoutTheVolumesLibrary)
{
    Sandbox box;
    std::unique_ptr<PassRecord> record;
    const FileResult begun = PassRecord::Begin(box.volume / "Library" / "Application Support" / "Lumora Installer",
                                               box.home / "log", record);
    EXPECT_FALSE(begun);
    EXPECT_TRUE(begun.message.contains("Application Support")) << begun.message.toStdString();
    EXPECT_FALSE(fs::exists(box.volume / "Library"));
}

} // namespace
