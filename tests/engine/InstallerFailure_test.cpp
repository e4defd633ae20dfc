// The reason of a failed operation: besides its false, the Installer keeps
// what was being done, the system's number and the file, as the call that
// failed reported them.
#include "EngineTestSupport.h"
#include "SmallVolume.h"

#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// While it lives the process acts as the user "nobody", whom file
// permissions stop (they do not stop root). Nothing to do when not root.
class AsNobody {
public:
    AsNobody() : m_wasRoot(::geteuid() == 0) { m_ok = !m_wasRoot || ::seteuid(65534) == 0; }
    ~AsNobody()
    {
        if (m_wasRoot && ::seteuid(0) != 0)
            std::abort();   // the other tests must not run as nobody
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_wasRoot;
    bool m_ok = false;
};

class FailureTest : public EngineTest {
public:
    using EngineTest::box;

    void SetUp() override
    {
        EngineTest::SetUp();
        box.MakeCD();
    }
    // The Keynote content's places, once the volume is what the row made it.
    void SetUpVolume()
    {
        fs::create_directories(box.volume / "Library");
        Global::osVolume = At(box.volume);
        Global::cdThemeFolder = At(box.cd() / "Themes");
    }
    fs::path ThemesDir() const { return box.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora"; }
};

// Each row brings about one fault while the themes are installed (their folder
// made, then their files copied) and keeps what it needs alive until the
// install has run; it returns a reason to skip, or "".
struct FaultRow {
    const char* name;
    std::function<std::string(FailureTest&, std::vector<std::shared_ptr<void>>&)> arrange;
    bool asNobody;          // the copy runs as a user permissions stop
    FileAction action;
    int code;
    std::function<fs::path(const FailureTest&)> item;   // the file or folder concerned
    FileProblem problem = FileProblem::None;
};
void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class InstallFault : public FailureTest, public ::testing::WithParamInterface<FaultRow> {};

struct FaultRows {
    static std::string FullVolume(FailureTest& t, std::vector<std::shared_ptr<void>>& keep)
    {
        auto mount = std::make_shared<SmallVolume>(t.box.volume, "1m");
        if (!mount->Mounted())
            return mount->Why();
        keep.push_back(mount);
        Sandbox::WriteFile(t.box.cd() / "Themes" / "Huge.kth", std::string(2 << 20, 'h'));
        t.SetUpVolume();
        return {};
    }
    static std::string RefusedWrite(FailureTest& t, std::vector<std::shared_ptr<void>>& keep)
    {
        keep.push_back(std::make_shared<ScopedFileFault>([](FileOp op, const fs::path& target) {
            return op == FileOp::Write && target.filename() == "Lumora Blue.kth" ? EACCES : 0;
        }));
        t.SetUpVolume();
        return {};
    }
    static std::string UnreadableCDFile(FailureTest& t, std::vector<std::shared_ptr<void>>&)
    {
        t.SetUpVolume();
        // Everything but the one CD file is open to the user the copy runs as.
        fs::create_directories(t.ThemesDir());
        fs::permissions(t.box.root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                        | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(t.ThemesDir(), fs::perms::all);
        fs::permissions(t.box.cd() / "Themes" / "Lumora Blue.kth", fs::perms::none);
        return {};
    }
    // The folder above Lumora is open to everyone, writable by its owner only.
    static std::string FolderRefused(FailureTest& t, std::vector<std::shared_ptr<void>>&)
    {
        t.SetUpVolume();
        fs::create_directories(t.ThemesDir().parent_path());
        fs::permissions(t.box.root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                        | fs::perms::others_read | fs::perms::others_exec);
        return {};
    }
    static std::string FileInTheWay(FailureTest& t, std::vector<std::shared_ptr<void>>&)
    {
        t.SetUpVolume();
        Sandbox::WriteFile(t.ThemesDir(), "not a folder");
        return {};
    }
    static std::string ReadOnlyVolume(FailureTest& t, std::vector<std::shared_ptr<void>>& keep)
    {
        auto mount = std::make_shared<SmallVolume>(t.box.volume, "1m");
        if (!mount->Mounted())
            return mount->Why();
        keep.push_back(mount);
        t.SetUpVolume();
        fs::create_directories(t.ThemesDir().parent_path());
        return mount->MakeReadOnly() ? "" : "cannot remount the volume read-only";
    }
};

TEST_P(InstallFault, TheFailureKeepsTheFileAndTheSystemsReason)
{
    std::vector<std::shared_ptr<void>> keep;
    if (const std::string skip = GetParam().arrange(*this, keep); !skip.empty())
        GTEST_SKIP() << skip;
    bool installed;
    {
        std::optional<AsNobody> nobody;
        if (GetParam().asNobody && !nobody.emplace().Ok())
            GTEST_SKIP() << "cannot act as the user nobody";
        installed = installer.InstallThemes(bar);
    }
    EXPECT_FALSE(installed);
    const FaultRow& row = GetParam();
    EXPECT_TRUE(IsFailure(installer.LastFailure(), {row.action, row.code, row.item(*this), row.problem}));
}

fs::path CDTheme(const FailureTest& t, const char* name) { return t.box.cd() / "Themes" / name; }
fs::path HugeTheme(const FailureTest& t) { return CDTheme(t, "Huge.kth"); }
fs::path BlueTheme(const FailureTest& t) { return CDTheme(t, "Lumora Blue.kth"); }
fs::path ThemesFolder(const FailureTest& t) { return t.ThemesDir(); }

INSTANTIATE_TEST_SUITE_P(Faults, InstallFault,
    ::testing::Values(
        FaultRow{"FullVolume", FaultRows::FullVolume, false, FileAction::Copy, ENOSPC, HugeTheme},
        FaultRow{"RefusedWrite", FaultRows::RefusedWrite, false, FileAction::Copy, EACCES, BlueTheme},
        FaultRow{"UnreadableCDFile", FaultRows::UnreadableCDFile, true, FileAction::Copy, EACCES, BlueTheme},
        FaultRow{"FolderRefused", FaultRows::FolderRefused, true, FileAction::CreateFolder, EACCES, ThemesFolder},
        FaultRow{"FileInTheWayOfTheFolder", FaultRows::FileInTheWay, false, FileAction::CreateFolder, EEXIST, ThemesFolder,
                 FileProblem::FileInPlace},
        FaultRow{"ReadOnlyVolume", FaultRows::ReadOnlyVolume, false, FileAction::CreateFolder, EROFS, ThemesFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// pref.txt names two folders; one that is not known must not be formatted.
TEST_F(FailureTest, PrefTxtWithoutItsFoldersFailsWithAReasonInsteadOfRaising)
{
    SetUpVolume();
    fs::create_directories(box.volume / "Library" / "Preferences");
    Global::LMTemplatePath = Folder(box.volume / "Applications" / "Lumora" / "Templates");
    bool written = true;
    EXPECT_NO_THROW(written = installer.InstallPreftxt());
    EXPECT_FALSE(written);
    EXPECT_TRUE(IsFailure(installer.LastFailure(), {FileAction::Write, ENOENT, Installer::PrefFile().NativePath(),
                                                    FileProblem::FoldersUnknown}));
    EXPECT_FALSE(fs::exists(box.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt"));
}

} // namespace
