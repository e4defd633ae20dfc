// The uninstall road through the real window, on real folders and links: an
// uninstall removes the files the installation wrote and nothing else, says
// what it kept, and after a partial removal the next one finishes the work.
#include "WizardFixture.h"
#include "FileFaults.h"

#include <functional>
#include <map>

namespace {

const QString kUninstalled = QStringLiteral("Uninstallation Successful");
const QString kErrorHeading = QStringLiteral("Error occured during Installation");

class UninstallRoad : public WizardFixture {
public:
    fs::path Receipts() const { return LogFile().parent_path(); }
    fs::path Documents() const { return sb.home / "Documents"; }

    // The colon path the log records for a folder.
    static std::string Colon(const fs::path& folder) { return FolderItem(folder).AbsolutePath().toStdString(); }
    void WriteLogNaming(const fs::path& themes, const fs::path& backgrounds) const
    {
        WriteLog("Brenwick Keynote Installer\nThemes=yes\nthmpath=" + Colon(themes) + "\nBackgrounds=yes\nbgpath="
                 + Colon(backgrounds) + "\n");
    }

    // Uninstalls everything the log records, ending on the Finish page.
    void UninstallAll()
    {
        ChooseUninstall(true, true);
        Continue();
        ASSERT_EQ(Page(), wizard::Finish);
    }
};

// One machine before the uninstall, and what the uninstall must leave.
struct UninstallCase {
    const char* name;
    std::function<void(UninstallRoad&)> arrange;   // installs, edits the disk and the log
    QString heading;
    std::vector<std::string> kept;                 // files (below the sandbox root) that stay as they were
    std::vector<std::string> gone;                 // files that go
    const char* note;                              // a text of the Finish page's note, "" for none
};
void PrintTo(const UninstallCase& c, std::ostream* os) { *os << c.name; }

class UninstallCases : public UninstallRoad, public ::testing::WithParamInterface<UninstallCase> {};

TEST_P(UninstallCases, RemoveOnlyTheInstallersFiles)
{
    const UninstallCase& c = GetParam();
    c.arrange(*this);
    std::map<std::string, std::string> before;
    for (const std::string& file : c.kept) {
        ASSERT_TRUE(fs::exists(fs::symlink_status(sb.root / file))) << file;
        before[file] = fs::is_symlink(sb.root / file) ? "link" : Sandbox::ReadFile(sb.root / file);
    }
    for (const std::string& file : c.gone)
        ASSERT_TRUE(fs::exists(sb.root / file)) << file;
    const std::string media = Sandbox::Tree(sb.media);

    UninstallAll();

    mainWindow& w = Wizard();
    EXPECT_EQ(w.mainHeading->Text(), c.heading);
    for (const std::string& file : c.kept)
        EXPECT_EQ(fs::is_symlink(sb.root / file) ? "link" : Sandbox::ReadFile(sb.root / file), before[file]) << file;
    for (const std::string& file : c.gone)
        EXPECT_FALSE(fs::exists(fs::symlink_status(sb.root / file))) << file;
    EXPECT_TRUE(w.lblFinishNote->Text().contains(QString::fromUtf8(c.note))) << w.lblFinishNote->Text();
    EXPECT_EQ(Sandbox::Tree(sb.media), media);
}

const std::string kTheme = "MacHD/Library/Application Support/Keynote/Themes/Lumora/Lumora Blue.kth";
const std::string kSubTheme = "MacHD/Library/Application Support/Keynote/Themes/Lumora/Extras/Lumora Grey.kth";
const std::string kBackground = "MacHD/Applications/Lumora/Backgrounds/Dawn.jpg";
const std::string kTemplate = "MacHD/Applications/Lumora/KeynoteTemplates/Lumora Pitch.key";

INSTANTIATE_TEST_SUITE_P(Machines, UninstallCases, ::testing::Values(
    // The user's own theme put beside the installed ones stays, and is told.
    UninstallCase{"UsersThemeInTheThemesFolder", [](UninstallRoad& r) {
        r.InstallForKeynote();
        r.NewRun();
        Sandbox::WriteFile(r.ThemesDir() / "My Theme.kth", "mine"); },
        kUninstalled, {"MacHD/Library/Application Support/Keynote/Themes/Lumora/My Theme.kth"},
        {kTheme, kSubTheme, kBackground, kTemplate}, "Kept 1 file in "},
    // Applications:Lumora is a link to ~/Documents, which holds the user's
    // Backgrounds/my wallpaper.jpg: the uninstall never enters the link, so
    // nothing there is touched (the installer's files there included), and
    // the run ends in error saying why.
    UninstallCase{"LumoraLinkedToDocuments", [](UninstallRoad& r) {
        Sandbox::WriteFile(r.Documents() / "Backgrounds" / "my wallpaper.jpg", "wallpaper");
        r.InstallForKeynote();
        // Moved there after the install, with the link put in its place.
        for (const char* folder : {"Backgrounds", "KeynoteTemplates", "LumoraFonts"}) {
            fs::create_directories(r.Documents() / folder);
            for (const auto& item : fs::directory_iterator(r.LumoraApp() / folder))
                fs::rename(item.path(), r.Documents() / folder / item.path().filename());
        }
        fs::remove_all(r.LumoraApp());
        fs::create_directory_symlink(r.Documents(), r.LumoraApp());
        ASSERT_EQ(Sandbox::Tree(r.Documents() / "Backgrounds"), "Dawn.jpg\nDusk.jpg\nNoon.jpg\nmy wallpaper.jpg\n");
        r.NewRun(); },
        kErrorHeading,
        {"home/Documents/Backgrounds/my wallpaper.jpg", "MacHD/Applications/Lumora", "home/Documents/Backgrounds/Dawn.jpg",
         "home/Documents/KeynoteTemplates/Lumora Pitch.key"},
        {kTheme}, "is not a folder (a link or a file stands in its place)"},
    // A log naming folders that merely end like the installer's.
    UninstallCase{"LogNamingPicturesAndAProject", [](UninstallRoad& r) {
        Sandbox::WriteFile(r.sb.home / "Pictures" / "Backgrounds" / "Dawn.jpg", "jpg dawn");
        Sandbox::WriteFile(r.sb.home / "Pictures" / "Backgrounds" / "Party.jpg", "party");
        Sandbox::WriteFile(r.sb.home / "Projects" / "Themes" / "Lumora" / "Lumora Blue.kth", "theme blue\n");
        r.WriteLogNaming(r.sb.home / "Projects" / "Themes" / "Lumora", r.sb.home / "Pictures" / "Backgrounds"); },
        kErrorHeading,
        {"home/Pictures/Backgrounds/Dawn.jpg", "home/Pictures/Backgrounds/Party.jpg",
         "home/Projects/Themes/Lumora/Lumora Blue.kth"},
        {}, "the installer never puts its backgrounds there"},
    // A log naming the installer's own media.
    UninstallCase{"LogNamingTheInstallersMedia", [](UninstallRoad& r) {
        r.WriteLogNaming(r.sb.cd() / "Themes", r.sb.cd() / "Backgrounds"); },
        kErrorHeading, {"media/Lumora/Themes/Lumora Blue.kth", "media/Lumora/Backgrounds/Dawn.jpg"}, {},
        "Nothing deleted in "},
    // An installed file changed since, or a folder of ours swapped for a link
    // to the user's: what is there now is not the installer's, the link is
    // not entered, and the run says so.
    UninstallCase{"ChangedFileAndFolderSwappedForALink", [](UninstallRoad& r) {
        r.InstallForKeynote();
        r.NewRun();
        Sandbox::WriteFile(r.ThemesDir() / "Lumora Blue.kth", "edited by the user");
        fs::remove_all(r.ThemesDir() / "Extras");
        Sandbox::WriteFile(r.sb.home / "Extras" / "Lumora Grey.kth", "theme grey\n");
        fs::create_directory_symlink(r.sb.home / "Extras", r.ThemesDir() / "Extras"); },
        kErrorHeading, {kTheme, "home/Extras/Lumora Grey.kth"}, {"MacHD/Library/Application Support/Keynote/Themes/Lumora/Lumora Green.kth"},
        "Extras” is not a folder"},
    // A log from before receipts: the CD's listing stands in, and only files
    // holding the CD's bytes go.
    UninstallCase{"LogOlderThanReceipts", [](UninstallRoad& r) {
        r.InstallForKeynote();
        r.NewRun();
        std::vector<fs::path> receipts;
        for (const auto& entry : fs::directory_iterator(r.Receipts()))
            if (entry.path().extension() == ".receipt")
                receipts.push_back(entry.path());
        ASSERT_EQ(receipts.size(), 3u);
        for (const fs::path& receipt : receipts)
            fs::remove(receipt);
        Sandbox::WriteFile(r.LumoraApp() / "Backgrounds" / "Holiday.jpg", "mine");
        Sandbox::WriteFile(r.LumoraApp() / "Backgrounds" / "Dusk.jpg", "my own dusk"); },
        kUninstalled, {"MacHD/Applications/Lumora/Backgrounds/Holiday.jpg", "MacHD/Applications/Lumora/Backgrounds/Dusk.jpg"},
        {kTheme, kSubTheme, kBackground, kTemplate}, "Kept 2 files in "}),
    RowName);

// An install then an uninstall leaves the machine as it was: no file, no
// folder the install made, no log, no receipt. Application Support is the
// home of the installer's own folder (its lock and pass record) from the
// first pass on, and stays.
TEST_F(UninstallRoad, InstallThenUninstallLeavesNothing)
{
    fs::create_directories(sb.volume / "Library" / "Application Support");
    const std::string volumeBefore = Sandbox::Tree(sb.volume);
    InstallForKeynote();
    NewRun();
    fs::remove_all(LumoraApp() / "LumoraFonts");   // fonts are not uninstalled
    UninstallAll();
    EXPECT_EQ(Wizard().mainHeading->Text(), kUninstalled);
    EXPECT_EQ(Sandbox::Tree(sb.volume), volumeBefore);
    EXPECT_EQ(Sandbox::Tree(Receipts()), "");
}

// An uninstall that could not delete one file ends in error; the log keeps
// recording what is still there, and the next uninstall finishes. An install
// is offered as usual meanwhile.
TEST_F(UninstallRoad, StuckFileClearsOnTheNextUninstall)
{
    InstallForKeynote();
    NewRun();
    {
        ScopedFileFault stuck([](FileOp op, const fs::path& target) {
            return op == FileOp::Delete && target.filename() == "Lumora Green.kth" ? EBUSY : 0;
        });
        UninstallAll();
        EXPECT_EQ(Wizard().mainHeading->Text(), kErrorHeading);
    }
    EXPECT_EQ(Sandbox::Tree(ThemesDir()), "Lumora Green.kth\n");
    EXPECT_FALSE(fs::exists(LumoraApp() / "Backgrounds"));
    EXPECT_EQ(Sandbox::ReadFile(LogFile()),
              "Brenwick Keynote Installer\nThemes=yes\n"
              "thmpath=MacHD:Library:Application Support:Keynote:Themes:Lumora:\n"
              "Backgrounds=no\n\n");

    NewRun();
    ToKeynoteOptions();
    EXPECT_TRUE(Wizard().chkInstTheme->Enabled());
    EXPECT_TRUE(Wizard().rbInstall->Value());
    NewRun();
    ChooseUninstall(true, false);
    Continue();
    EXPECT_EQ(Wizard().mainHeading->Text(), kUninstalled);
    EXPECT_FALSE(fs::exists(ThemesDir()));
    EXPECT_EQ(Sandbox::ReadFile(LogFile()), "Brenwick Keynote Installer\nThemes=no\n\nBackgrounds=no\n\n");
}

// A receipt beats a log edited to name another folder: the installer's own
// backgrounds go, the folder the log names keeps everything.
TEST_F(UninstallRoad, ReceiptWinsOverALogNamingAnotherFolder)
{
    InstallForKeynote();
    NewRun();
    Sandbox::WriteFile(sb.home / "Pictures" / "Backgrounds" / "Dawn.jpg", "jpg dawn");
    WriteLogNaming(ThemesDir(), sb.home / "Pictures" / "Backgrounds");
    UninstallAll();
    EXPECT_EQ(Wizard().mainHeading->Text(), kUninstalled);
    EXPECT_FALSE(fs::exists(LumoraApp() / "Backgrounds"));
    EXPECT_EQ(Sandbox::ReadFile(sb.home / "Pictures" / "Backgrounds" / "Dawn.jpg"), "jpg dawn");
    EXPECT_TRUE(Wizard().lblFinishNote->Text().contains("nothing deleted in")) << Wizard().lblFinishNote->Text();
}

} // namespace
