// Before a pass writes anything, Continue (and the Office location chooser,
// which copies the add-in) checks that the system volume is one and that the
// chosen content fits. A check that fails shows its message, keeps the page
// and leaves the volume exactly as it was.
#include "SmallVolume.h"
#include "WizardFixture.h"

#include <QRegularExpression>
#include <map>

namespace {

// Every folder and every file's bytes below dir.
std::map<std::string, std::string> Snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        items[name] = entry.is_directory() ? std::string("<folder>") : Sandbox::ReadFile(entry.path());
    }
    return items;
}

struct PreflightCase {
    const char* name;
    std::function<void(WizardFixture&)> road;    // to the page where the pass is asked for
    std::function<void(WizardFixture&)> press;   // the press that would start it
    wizard::Page page;                            // where the wizard must stay
};
void PrintTo(const PreflightCase& c, std::ostream* os) { *os << c.name; }

const PreflightCase kCases[] = {
    {"KeynoteDestination", [](WizardFixture& f) { f.ToDestination(); },
     [](WizardFixture&) { WizardFixture::Continue(); }, wizard::Destination},
    {"KeynoteWithoutBackgrounds",
     [](WizardFixture& f) {
         f.ToKeynoteOptions();
         WizardFixture::Click(WizardFixture::Wizard().chkInstBg);
     },
     [](WizardFixture&) { WizardFixture::Continue(); }, wizard::KeynoteOptions},
    {"OfficeAddIn",
     [](WizardFixture& f) {
         f.MakeOffice({"Office/StartUp/Powerpoint"});
         f.ToOfficeLocation();
         f.Answer({FolderItem(f.Office())});
     },
     [](WizardFixture&) { WizardFixture::Click(WizardFixture::Wizard().LMBrowse); }, wizard::OfficeLocation},
    {"PowerPointLocations", [](WizardFixture& f) { f.ToPowerPointLocations(); },
     [](WizardFixture&) { WizardFixture::Continue(); }, wizard::PowerPointLocations},
};

using Preflight = WizardCases<PreflightCase>;

TEST_P(Preflight, AVolumeTooSmallStopsThePassBeforeAnyWrite)
{
    SmallVolume small(sb.volume, "4m");
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    fs::create_directories(sb.volume / "Library" / "Preferences");
    GetParam().road(*this);
    ASSERT_TRUE(small.LeaveFree(256 * 1024));
    const auto before = Snapshot(sb.volume);

    GetParam().press(*this);

    ASSERT_TRUE(messageWindow::IsOpen());
    const QString message = messageWindow::instance().lblMessage->Text();
    const QRegularExpression form(
        QStringLiteral("^Not enough space on MacHD: the chosen content needs (\\d+) MB and (\\d+) MB is free\\.$"));
    const auto match = form.match(message);
    ASSERT_TRUE(match.hasMatch()) << message;
    EXPECT_EQ(match.captured(2).toInt(), 0);
    EXPECT_GE(match.captured(1).toInt(), 1);
    EXPECT_EQ(Page(), GetParam().page);
    EXPECT_TRUE(Snapshot(sb.volume) == before) << "the volume changed";
}

TEST_P(Preflight, AFolderWithoutLibraryPreferencesIsNoSystemVolume)
{
    fs::remove_all(sb.volume / "Library" / "Preferences");
    GetParam().road(*this);
    const auto before = Snapshot(sb.volume);

    GetParam().press(*this);

    EXPECT_EQ(dialogs.messages, std::vector<QString>{QStringLiteral("Cannot find OS Volume. Select alternate location.")});
    EXPECT_FALSE(messageWindow::IsOpen());
    EXPECT_EQ(Page(), GetParam().page);
    EXPECT_TRUE(Snapshot(sb.volume) == before) << "the volume changed";
}

INSTANTIATE_TEST_SUITE_P(Passes, Preflight, ::testing::ValuesIn(kCases),
                         RowName);

using PreflightTest = WizardFixture;

// With room enough on the same small volume, the pass runs as ever.
TEST_F(PreflightTest, AVolumeWithRoomInstalls)
{
    SmallVolume small(sb.volume, "4m");
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    fs::create_directories(sb.volume / "Library" / "Preferences");
    ToDestination();
    Continue();
    EXPECT_FALSE(messageWindow::IsOpen());
    EXPECT_EQ(Wizard().mainHeading->Text(), QStringLiteral("Installation Successful"));
    EXPECT_TRUE(SameTree(sb.cd() / "Themes", ThemesDir()));
}

// Each volume is checked for what goes to it, and named by its own name: a
// full disk chosen for the backgrounds stops the pass though the system
// volume has room.
TEST_F(PreflightTest, AFullAlternateVolumeIsNamedInTheMessage)
{
    const fs::path disk = sb.root / "Backup Disk";
    SmallVolume small(disk, "4m");
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    ToDestination();
    Wizard().instLocation = QStringLiteral("alternate");
    Global::alternatLoc = FolderItem(disk);
    ASSERT_TRUE(small.LeaveFree(256 * 1024));
    const auto before = Snapshot(sb.volume);

    Continue();

    ASSERT_TRUE(messageWindow::IsOpen());
    EXPECT_TRUE(messageWindow::instance().lblMessage->Text().startsWith(
        QStringLiteral("Not enough space on Backup Disk: the chosen content needs ")))
        << messageWindow::instance().lblMessage->Text();
    EXPECT_EQ(Page(), wizard::Destination);
    EXPECT_TRUE(Snapshot(sb.volume) == before);
    EXPECT_FALSE(fs::exists(disk / "BrenwickBackgrounds"));
}

// The backgrounds alone, into a folder of the user's choosing, need no
// system volume.
TEST_F(PreflightTest, BackgroundsAloneToAnAlternateFolderNeedNoSystemVolume)
{
    fs::remove_all(sb.volume / "Library" / "Preferences");
    const fs::path alternate = sb.root / "Elsewhere";
    fs::create_directories(alternate);
    ToKeynoteOptions();
    for (Control* box : std::initializer_list<Control*>{Wizard().chkInstTheme, Wizard().chkInstallKeyTemplates,
                                                         Wizard().ChkInstallLMFonts})
        Click(box);
    Continue();
    ASSERT_EQ(Page(), wizard::Destination);
    Wizard().instLocation = QStringLiteral("alternate");
    Global::alternatLoc = FolderItem(alternate);
    Continue();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(SameTree(sb.cd() / "Backgrounds", alternate / "BrenwickBackgrounds"));
}

} // namespace
