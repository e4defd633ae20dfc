// The installer's own folders (on the volume: Library, and the record's
// Application Support:Lumora Installer; in the home: Library:Preferences,
// its Brenwick folder, Library:Logs) with a link standing where one of them
// belongs, to a folder elsewhere. Nothing is written through the link, the
// run names it, and every later run says the same: no run writes through it
// once and fails on it later, and nothing is reported as not undone that
// was never set aside.
#include "ProgramRun.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct LinkedFolder {
    const char* name;
    const char* root;       // "volume" or "home"
    const char* folder;     // below the root, made a link to a folder elsewhere
    int status;             // of each run
};

void PrintTo(const LinkedFolder& c, std::ostream* os) { *os << c.name; }

class OwnFolderLinked : public ::testing::TestWithParam<LinkedFolder>, protected Machine {};

TEST_P(OwnFolderLinked, IsRefusedByNameOnEveryRun)
{
    const LinkedFolder& c = GetParam();
    sandbox.MakeCD();
    const fs::path root = std::string(c.root) == "volume" ? sandbox.volume : sandbox.home;
    const fs::path link = root / c.folder;
    const fs::path elsewhere = sandbox.root / "elsewhere";
    // What the folder held, moved elsewhere, and a link to it in its place.
    if (fs::exists(link))
        fs::rename(link, elsewhere);
    else
        fs::create_directories(elsewhere);
    Sandbox::WriteFile(elsewhere / "Keep.txt", "the user's");
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(elsewhere, link);
    const auto before = Sandbox::Contents(elsewhere);

    QString first;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "first run" : "second run");
        const Outcome outcome = RunInstaller({"--unattended", "keynote"});
        EXPECT_EQ(outcome.status, c.status) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(QStringLiteral("“%1").arg(Path(link))) && outcome.err.contains("link"))
            << outcome.err.toStdString();
        EXPECT_FALSE((outcome.out + outcome.err).contains("could not be undone")) << outcome.err.toStdString();
        EXPECT_EQ(Sandbox::Contents(elsewhere), before);
        EXPECT_TRUE(fs::is_symlink(link));
        if (run == 1)
            first = outcome.err;
        else
            EXPECT_EQ(outcome.err, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, OwnFolderLinked, ::testing::Values(
    LinkedFolder{"VolumeLibrary", "volume", "Library", 1},
    LinkedFolder{"VolumeApplicationSupport", "volume", "Library/Application Support", 1},
    LinkedFolder{"RecordFolder", "volume", "Library/Application Support/Lumora Installer", 1},
    LinkedFolder{"HomePreferences", "home", "Library/Preferences", 1},
    LinkedFolder{"HomeBrenwick", "home", "Library/Preferences/Brenwick", 1},
    LinkedFolder{"HomeLogs", "home", "Library/Logs", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Run by root with a user's home: every folder and record it makes there
// is the user's, so that the user's own next run can replace them.
class HomeOwner : public ::testing::Test, protected Machine {};

TEST_F(HomeOwner, OwnsWhatARunAsRootMakesInTheHome)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files for another user";
    sandbox.MakeCD();
    constexpr uid_t kUser = 65534;
    ASSERT_EQ(::chown(sandbox.home.c_str(), kUser, kUser), 0);

    const Outcome run = RunInstaller({"--unattended", "keynote"});

    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    int items = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.home)) {
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser) << entry.path();
        EXPECT_EQ(st.st_gid, kUser) << entry.path();
        ++items;
    }
    EXPECT_GE(items, 8);   // Library, Preferences, Brenwick, the log, three receipts, Logs and its record
}

} // namespace
