// What the tree walks tell their observers: every folder made, every file
// before and after it is written, the failure that ends a copy, and every item
// a deletion removes or leaves, in the order it happens on disk.
#include "CopyObserver.h"
#include "EngineTestSupport.h"
#include "ReportedCopy.h"

#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Writes each event as one line, paths relative to the sandbox, and keeps
// the failures told.
class Transcript : public CopyObserver {
public:
    explicit Transcript(fs::path root) : m_root(std::move(root)) {}
    QStringList lines;
    std::vector<FileError> failures;
    int refuseWriteOf = 0;   // BeforeWrite refuses the n-th file when set (EDQUOT)

    void FolderCreated(const fs::path& f) override { Add("folder", f); }
    FileResult BeforeWrite(const fs::path& t, bool existed) override
    {
        Add(existed ? "replace" : "write", t);
        if (++m_writes == refuseWriteOf)
            return FileResult::failure(FileError(FileAction::SetAside, EDQUOT, t));
        return FileResult::success();
    }
    void FileWritten(const fs::path& t, const FileStamp&) override { Add("written", t); }
    void Failed(const fs::path& i, const FileError& why) override
    {
        Add("failed", i);
        failures.push_back(why);
    }
    void Deleted(const fs::path& i) override { Add("deleted", i); }
    void DeleteFailed(const fs::path& i, const FileError&) override { Add("kept", i); }

private:
    void Add(const char* what, const fs::path& p)
    {
        lines << QString("%1 %2").arg(what, QString::fromStdString(p.lexically_relative(m_root).string()));
    }
    fs::path m_root;
    int m_writes = 0;
};

class CopyObserverTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Sandbox::WriteFile(box.root / "src" / "a.txt", "A");
        Sandbox::WriteFile(box.root / "src" / "sub" / "b.txt", "B");
        Sandbox::WriteFile(box.root / "dest" / "a.txt", "old");
    }
    Transcript transcript{box.root};
};

// Folders are made as the walk reaches them; written files take their names
// in groups, after the folders made meanwhile.
TEST_F(CopyObserverTest, CopyTellsEachFolderAndFileInDiskOrder)
{
    CopyEvents::Listening listening(transcript);
    ASSERT_TRUE(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1));
    EXPECT_EQ(transcript.lines, QStringList({"folder dest/sub", "replace dest/a.txt", "written dest/a.txt",
                                             "write dest/sub/b.txt", "written dest/sub/b.txt"}));
}

TEST_F(CopyObserverTest, RefusalBeforeWriteEndsTheCopyWithNothingWritten)
{
    transcript.refuseWriteOf = 2;
    CopyEvents::Listening listening(transcript);
    EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1));
    EXPECT_EQ(transcript.lines.last(), "failed dest/sub/b.txt");
    ASSERT_EQ(transcript.failures.size(), 1u);
    EXPECT_TRUE(IsFailure(transcript.failures[0], {FileAction::SetAside, EDQUOT, box.root / "dest" / "sub" / "b.txt"}));
    EXPECT_FALSE(fs::exists(box.root / "dest" / "sub" / "b.txt"));
}

TEST_F(CopyObserverTest, WriteErrorIsTheLastEventWithItsReason)
{
    ScopedFileFault full([](FileOp op, const fs::path& t) { return op == FileOp::Write && t.filename() == "b.txt" ? ENOSPC : 0; });
    CopyEvents::Listening listening(transcript);
    EXPECT_FALSE(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1));
    EXPECT_EQ(transcript.lines.last(), "failed dest/sub/b.txt");
    ASSERT_EQ(transcript.failures.size(), 1u);
    EXPECT_TRUE(IsFailure(transcript.failures[0], {FileAction::Copy, ENOSPC, box.root / "src" / "sub" / "b.txt"}));
}

TEST_F(CopyObserverTest, DeletionTellsWhatWentAndWhatStayed)
{
    ScopedFileFault stuck([](FileOp op, const fs::path& t) { return op == FileOp::Delete && t.filename() == "b.txt" ? EPERM : 0; });
    CopyEvents::Listening listening(transcript);
    installer.DeleteFiles(At(box.root / "src"), bar);
    EXPECT_EQ(transcript.lines, QStringList({"deleted src/a.txt", "kept src/sub/b.txt", "kept src/sub", "kept src"}));
}

TEST_F(CopyObserverTest, NobodyListensOnceTheListenerIsGone)
{
    {
        CopyEvents::Listening listening(transcript);
    }
    ASSERT_TRUE(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1));
    EXPECT_TRUE(transcript.lines.isEmpty());
}

// The copies that move no bar (the add-in, the web updater) tell the same
// events item by item, a folder merged into one of its name, a file that
// changed on the CD replaced and one that did not left as it is.
TEST_F(CopyObserverTest, AnItemCopiedOutsideTheWalksTellsTheSame)
{
    struct Case {
        const char* name;
        int refuseWriteOf;
        QStringList lines;
        bool copied;
    };
    const Case cases[] = {
        {"all copied", 0,
         {"folder dest/src", "folder dest/src/sub", "write dest/src/a.txt", "written dest/src/a.txt",
          "write dest/src/sub/b.txt", "written dest/src/sub/b.txt", "replace dest/src/a.txt", "written dest/src/a.txt"},
         true},
        {"refused before the second write", 2,
         {"folder dest/src", "folder dest/src/sub", "write dest/src/a.txt", "written dest/src/a.txt",
          "write dest/src/sub/b.txt", "failed dest/src/sub/b.txt"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(box.root / "dest" / "src");
        Transcript heard(box.root);
        heard.refuseWriteOf = c.refuseWriteOf;
        CopyEvents::Listening listening(heard);
        // Twice: the second time into the folder the first made, a.txt
        // changed on the CD meanwhile.
        Sandbox::WriteFile(box.root / "src" / "a.txt", "A");
        const FileResult first = ReportedCopy::Into(At(box.root / "src"), At(box.root / "dest"));
        if (first) {
            Sandbox::WriteFile(box.root / "src" / "a.txt", "A, changed");
            EXPECT_TRUE(ReportedCopy::Into(At(box.root / "src"), At(box.root / "dest")));
            EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "src" / "a.txt"), "A, changed");
        }
        EXPECT_EQ(bool(first), c.copied) << first.error.Text().toStdString();
        EXPECT_EQ(heard.lines, c.lines);
        EXPECT_EQ(fs::exists(box.root / "dest" / "src" / "sub" / "b.txt"), c.copied);
    }
}

// The group commit as a copy tells it: each written file's identity first,
// then the group's lines (given descriptors of the files not yet on disk,
// for the one sync: each file's, or one per file system where the sync
// covers whole file systems), and only then the names; the identity told is the one the file keeps under
// its name. Lines that cannot be written, or a sync the disk refuses, end
// the copy before any of the group is named.
class GroupWatch : public CopyObserver {
public:
    QStringList lines;
    std::map<std::string, std::pair<dev_t, ino_t>> told;
    bool refuseLines = false;

    void Naming(const fs::path& t, bool existed, dev_t device, ino_t inode, const SystemCalls::Birth&) override
    {
        lines << QString("naming %1%2").arg(QString::fromStdString(t.filename().string()), existed ? " over" : "");
        told[t.filename().string()] = {device, inode};
    }
    FileResult LinesDue(std::vector<int>& sync, const fs::path& folder) override
    {
        lines << (sync.empty() ? "sync of nothing" : "sync");
        return refuseLines ? FileResult::failure(FileError{FileAction::Write, EIO, folder, {}}) : FileResult::success();
    }
    void FileWritten(const fs::path& t, const FileStamp&) override
    {
        lines << "named " + QString::fromStdString(t.filename().string());
    }
    void Failed(const fs::path&, const FileError& error) override { failure = error; }
    FileError failure;
};

TEST_F(CopyObserverTest, AGroupOfFilesIsToldAndSyncedBeforeAnyTakesItsName)
{
    struct Row {
        const char* name;
        bool refuseLines;
        int syncError;       // the disk's answer to the group's sync
        FileAction failedAt; // when the copy fails
    };
    const Row rows[] = {
        {"synced", false, 0, FileAction::Sync},
        {"lines refused", true, 0, FileAction::Write},
        {"sync refused by the disk", false, EIO, FileAction::Sync},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool refused = row.refuseLines || row.syncError;
        fs::remove_all(box.root / "dest");
        Sandbox::WriteFile(box.root / "dest" / "a.txt", "old");
        GroupWatch watch;
        watch.refuseLines = row.refuseLines;
        ScopedFileFault disk([&](FileOp op, const fs::path&) { return op == FileOp::Sync ? row.syncError : 0; });
        CopyEvents::Listening listening(watch);
        EXPECT_EQ(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1), !refused);
        if (refused) {
            EXPECT_EQ(watch.lines, QStringList({"naming a.txt over", "naming b.txt", "sync"}));
            EXPECT_EQ(watch.failure.action, row.failedAt);
            EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "a.txt"), "old");
            EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "a.txt\nsub/\n");
            continue;
        }
        EXPECT_EQ(watch.lines, QStringList({"naming a.txt over", "naming b.txt", "sync", "named a.txt", "named b.txt"}));
        for (const char* file : {"a.txt", "sub/b.txt"}) {
            struct stat st {};
            ASSERT_EQ(::stat((box.root / "dest" / file).c_str(), &st), 0);
            EXPECT_EQ(watch.told[fs::path(file).filename().string()], std::make_pair(st.st_dev, st.st_ino)) << file;
        }
    }
}

// Groups in flight: one is synced while the copy fills the next, and its
// files are named once the sync is done, while the copy goes on (or once
// the next group is complete, or at the end). Whatever the timing: every
// file is told before its group's sync and named after it, in order; and a
// failure while a group is named ends the copy there: the rest of it and the
// group filled meanwhile (whose sync may have begun) are never named. With few descriptors to spare (an
// open file limit of 128) a group is 16 files; here each folder fills one.
class GroupsInFlight : public CopyObserverTest {
protected:
    void SetUp() override
    {
        CopyObserverTest::SetUp();
        fs::remove_all(box.root / "src");
        for (int folder = 0; folder < 4; ++folder)
            for (int file = 0; file < 16; ++file)
                Sandbox::WriteFile(box.root / "src" / Name("d", folder) / Name("f", folder * 16 + file), "x");
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &m_limit), 0);
        struct rlimit low = m_limit;
        low.rlim_cur = 128;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    void TearDown() override
    {
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
        CopyObserverTest::TearDown();
    }
    static std::string Name(const char* prefix, int n) { return prefix + std::to_string(100 + n).substr(1); }

    // What is wrong with the order the watch heard; empty when nothing is.
    // Returns the files named, in the order named.
    static std::string Disorder(const QStringList& lines, std::vector<int>& named)
    {
        int syncs = 0;   // the groups synced so far; group g holds f(16g)..f(16g+15)
        for (const QString& line : lines) {
            const QString file = line.section(' ', 1, 1);
            const int group = file.mid(1).toInt() / 16;
            if (line.startsWith("naming") && group != syncs)
                return "told after its group's sync: " + line.toStdString();
            if (line.startsWith("sync"))
                ++syncs;
            if (line.startsWith("named")) {
                if (group >= syncs)
                    return "named before its group's sync: " + line.toStdString();
                if (!named.empty() && file.mid(1).toInt() != named.back() + 1)
                    return "named out of order: " + line.toStdString();
                named.push_back(file.mid(1).toInt());
            }
        }
        return {};
    }

private:
    struct rlimit m_limit {};
};

class RefusingWatch : public GroupWatch {
public:
    std::string refuse;   // BeforeWrite refuses this file
    FileResult BeforeWrite(const fs::path& t, bool) override
    {
        if (t.filename() == refuse)
            return FileResult::failure(FileError(FileAction::SetAside, EDQUOT, t));
        return FileResult::success();
    }
};

TEST_F(GroupsInFlight, EachGroupIsNamedAfterItsSyncAndAFailureNamesNothingAfterIt)
{
    struct Row {
        const char* name;
        const char* refuse;   // a file whose naming fails, or none
        int named;
    };
    const Row rows[] = {
        {"all named", "", 64},
        // f21 is the sixth of the second group: its five before it are named,
        // the rest and the groups after it never.
        {"a naming refused", "f21", 21},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(box.root / "dest");
        fs::create_directories(box.root / "dest");
        RefusingWatch watch;
        watch.refuse = row.refuse;
        CopyEvents::Listening listening(watch);
        EXPECT_EQ(installer.CopyFiles(At(box.root / "src"), At(box.root / "dest"), bar, 1), !*row.refuse);
        std::vector<int> named;
        EXPECT_EQ(Disorder(watch.lines, named), "") << watch.lines.join(", ").toStdString();
        EXPECT_EQ(int(named.size()), row.named);
        const int groups = (row.named + 15) / 16;
        const int syncs = int(watch.lines.filter(QRegularExpression("^sync$")).size());
        // After a failure, the groups completed meanwhile (two at most, the
        // syncs begun while it waited for its name) are synced, never named.
        EXPECT_TRUE(syncs == groups || (*row.refuse && syncs >= groups && syncs <= groups + 2))
            << syncs << " syncs: one per group of 16, and at most the next two's after a failure";
        int standing = 0;
        for (const auto& item : fs::recursive_directory_iterator(box.root / "dest"))
            standing += item.is_regular_file();
        EXPECT_EQ(standing, row.named) << "only the files named stand, no temporary is left";
    }
}

TEST_F(CopyObserverTest, AFileItemCopiedOutsideTheWalksReportsItsWriteError)
{
    ScopedFileFault full([](FileOp op, const fs::path& t) { return op == FileOp::Write && t.filename() == "a.txt" ? ENOSPC : 0; });
    CopyEvents::Listening listening(transcript);
    const FileResult copied = ReportedCopy::Into(At(box.root / "src" / "a.txt"), At(box.root / "dest"));
    EXPECT_FALSE(copied);
    ASSERT_EQ(transcript.lines.size(), 2) << transcript.lines.join('\n').toStdString();
    EXPECT_EQ(transcript.lines[0], "replace dest/a.txt");
    EXPECT_EQ(transcript.lines[1], "failed dest/a.txt");
    ASSERT_EQ(transcript.failures.size(), 1u);
    EXPECT_TRUE(IsFailure(transcript.failures[0], {FileAction::Copy, ENOSPC, box.root / "src" / "a.txt"}));
    EXPECT_EQ(Sandbox::ReadFile(box.root / "dest" / "a.txt"), "old");
}

}
