// Receipts as untrusted input: an edited, damaged or oversized receipt is
// refused whole and nothing is deleted on its word; content folders that have
// become links are never entered; a large receipt is read to its end; a
// receipt that cannot be written fails the pass.
#include "EngineTestSupport.h"
#include "FileStamp.h"
#include "PeakMemory.h"
#include "Folders.h"
#include "ThemeInstallLog.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <random>

namespace {

class ReceiptTest : public KeynoteTest {
protected:
    void SetUp() override
    {
        KeynoteTest::SetUp();
        Global::bgInstallFolder = At(BgDir());
    }
    fs::path BgDir() const { return AppDir() / "Backgrounds"; }
    // This volume's receipt of the content.
    static fs::path Receipt(Content content = Content::Backgrounds)
    {
        return ContentReceipt::File(content).NativePath();
    }

    // Installs themes and backgrounds as a pass does, receipts and log included.
    void Install() { Install(installer); }
    void Install(Installer& by)
    {
        ASSERT_TRUE(by.InstallThemes(bar));
        ASSERT_TRUE(by.InstallBackgrounds(bar));
        ASSERT_TRUE(by.CreateLog(true, true));
        Global::themeInstalledFolder = Global::themeInstallFolder;
        Global::bgInstalledFolder = Global::bgInstallFolder;
    }
};

// A receipt line that matches the file as it stands, under the name given.
std::string FileLine(const fs::path& file, const std::string& named)
{
    const FileStamp stamp = FileStamp::Of(FolderItem(file));
    return "file\t" + std::to_string(stamp.size) + "\t" + std::to_string(stamp.modified) + "\t" + named + "\n";
}

ino_t InodeOf(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_ino;
}

std::string Colon(const fs::path& folder)
{
    return FolderItem(folder).AbsolutePath().toStdString();
}

// Every deletion is reported as a failure of the test and refused.
class NoDeletion {
public:
    NoDeletion()
        : m_watch([](FileOp op, const fs::path& target) {
              if (op != FileOp::Delete)
                  return 0;
              ADD_FAILURE() << "tried to delete " << target;
              return EPERM;
          })
    {
    }

private:
    ScopedFileFault m_watch;
};

struct EditedReceipt {
    const char* name;
    // The receipt's text, written over the one the install left; the user's
    // Letter.txt (home/Documents) and an empty home/Documents/Empty are there.
    std::function<std::string(const fs::path& home, const fs::path& bgDir, const fs::path& letter)> text;
    int code;                  // the number the refusal carries
    int64_t extendTo = 0;      // when set, the file is made this long (sparse) after the text
};

class EditedReceiptTest : public ReceiptTest, public ::testing::WithParamInterface<EditedReceipt> {};

const std::string kHeading = "Lumora install receipt\n";

TEST_P(EditedReceiptTest, IsRefusedWholeAndDeletesNothing)
{
    Install();
    const fs::path letter = box.home / "Documents" / "Letter.txt";
    Sandbox::WriteFile(letter, "dear");
    fs::create_directories(box.home / "Documents" / "Empty");
    Sandbox::WriteFile(Receipt(), GetParam().text(box.home, BgDir(), letter));
    if (GetParam().extendTo)
        fs::resize_file(Receipt(), uintmax_t(GetParam().extendTo));
    const std::string before = Sandbox::Tree(box.root);
    const auto documents = Sandbox::Contents(box.home / "Documents");

    FileResult refused;
    EXPECT_FALSE(ContentReceipt::Load(Content::Backgrounds, refused).has_value());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.code, GetParam().code) << refused.error.Text().toStdString();
    EXPECT_EQ(refused.error.path, Receipt());
    {
        NoDeletion watch;
        bar.SetMaximum(7);
        bar.SetValue(100);
        EXPECT_FALSE(installer.UninstallBackgrounds(bar));
    }
    EXPECT_EQ(Sandbox::Tree(box.root), before);
    EXPECT_EQ(Sandbox::Contents(box.home / "Documents"), documents);
    EXPECT_EQ(bar.Value(), 100);
    ASSERT_EQ(installer.uninstallNotes.size(), 1);
    EXPECT_TRUE(installer.uninstallNotes[0].startsWith("Nothing deleted for the backgrounds: ")
                && installer.uninstallNotes[0].contains(QString::fromStdString(Receipt().filename())))
        << installer.uninstallNotes[0].toStdString();
}

using P = const fs::path&;

INSTANTIATE_TEST_SUITE_P(Receipts, EditedReceiptTest, ::testing::Values(
    EditedReceipt{"FolderElsewhere", [](P home, P, P letter) {
        return kHeading + "folder\t" + Colon(home / "Documents") + "\ncreated\t.\n" + FileLine(letter, "Letter.txt"); },
        EBADMSG},
    EditedReceipt{"FolderEndingLikeOurs", [](P home, P, P letter) {
        fs::create_directories(home / "Documents" / "Lumora" / "Backgrounds");
        return kHeading + "folder\t" + Colon(home / "Documents" / "Lumora" / "Backgrounds") + "\n"
            + FileLine(letter, "../../Letter.txt"); },
        EBADMSG},
    EditedReceipt{"DotDotInAName", [](P, P bg, P letter) {
        return kHeading + "folder\t" + Colon(bg) + "\n" + FileLine(letter, "../../../../home/Documents/Letter.txt"); },
        EBADMSG},
    EditedReceipt{"AbsolutePath", [](P, P bg, P letter) {
        return kHeading + "folder\t" + Colon(bg) + "\n" + FileLine(letter, letter.string()); },
        EBADMSG},
    EditedReceipt{"DotName", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\n" + FileLine(bg / "Dawn.jpg", "./Dawn.jpg"); },
        EBADMSG},
    EditedReceipt{"EmptyName", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\n" + FileLine(bg / "Dawn.jpg", "x//Dawn.jpg"); },
        EBADMSG},
    EditedReceipt{"ControlCharacterInAName", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\n" + FileLine(bg / "Dawn.jpg", "Da\x01wn.jpg"); },
        EBADMSG},
    EditedReceipt{"CreatedFolderClimbingOut", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\ncreated\t../../../../home/Documents/Empty\n"
            + FileLine(bg / "Dawn.jpg", "Dawn.jpg"); },
        EBADMSG},
    EditedReceipt{"CreatedAboveWhatTheInstallerMakes", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\ncreated\t../../..\n" + FileLine(bg / "Dawn.jpg", "Dawn.jpg"); },
        EBADMSG},
    EditedReceipt{"TwoFolderLines", [](P home, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\nfolder\t" + Colon(home) + "\n"
            + FileLine(bg / "Dawn.jpg", "Dawn.jpg"); },
        EBADMSG},
    EditedReceipt{"SizeThatIsNoNumber", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\nfile\t12x\t1\tDawn.jpg\n"; },
        EBADMSG},
    EditedReceipt{"UnknownLine", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\n" + FileLine(bg / "Dawn.jpg", "Dawn.jpg") + "delete\t/\n"; },
        EBADMSG},
    EditedReceipt{"NoHeading", [](P, P bg, P) {
        return "folder\t" + Colon(bg) + "\n" + FileLine(bg / "Dawn.jpg", "Dawn.jpg"); },
        EBADMSG},
    EditedReceipt{"NoFolder", [](P, P bg, P) { return kHeading + FileLine(bg / "Dawn.jpg", "Dawn.jpg"); }, EBADMSG},
    EditedReceipt{"Empty", [](P, P, P) { return std::string(); }, EBADMSG},
    EditedReceipt{"GarbageBytes", [](P, P, P) {
        std::mt19937 random(21);
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = char(random());
        return bytes; },
        EBADMSG},
    // Far over what any installation writes: refused before it is read.
    EditedReceipt{"Oversized", [](P, P bg, P) {
        return kHeading + "folder\t" + Colon(bg) + "\n" + FileLine(bg / "Dawn.jpg", "Dawn.jpg"); },
        EFBIG, ContentReceipt::kSizeLimit + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A content folder, or a folder on the way to it or inside it, swapped for a
// link to the user's folder (or for a file) after the install: the uninstall
// never enters it, touches nothing beyond it, and fails saying so.
struct SwappedFolder {
    const char* name;
    Content content;
    fs::path swapped;   // below the volume: the folder that becomes a link
    bool file;          // a file takes its place instead
    std::vector<std::string> gone;   // below the volume: what still goes
};

class SwappedFolderTest : public ReceiptTest, public ::testing::WithParamInterface<SwappedFolder> {};

TEST_P(SwappedFolderTest, IsNeverEntered)
{
    const SwappedFolder& c = GetParam();
    Install();
    const fs::path swapped = box.volume / c.swapped;
    const fs::path users = box.root / "users";
    fs::create_directories(users);
    if (c.file) {
        fs::remove_all(swapped);
        Sandbox::WriteFile(swapped, "a file of the user's");
    } else {
        // The installer's files move along: same names, sizes and times.
        fs::rename(swapped, users / swapped.filename());
        fs::create_directory_symlink(users / swapped.filename(), swapped);
    }
    const auto before = Sandbox::Contents(users);

    const bool removed = c.content == Content::Themes ? installer.UninstallThemes(bar) : installer.UninstallBackgrounds(bar);

    EXPECT_FALSE(removed);
    EXPECT_EQ(Sandbox::Contents(users), before);
    EXPECT_TRUE(fs::exists(fs::symlink_status(swapped)));
    for (const std::string& file : c.gone)
        EXPECT_FALSE(fs::exists(box.volume / file)) << file;
    const QString where = QString::fromStdString(swapped.string());
    EXPECT_TRUE(installer.uninstallNotes.join("\n").contains(QStringLiteral("“%1” is not a folder").arg(where)))
        << installer.uninstallNotes.join("\n").toStdString();
    // What could not be reached stays recorded for a later uninstall.
    FileResult refused;
    const auto receipt = ContentReceipt::Load(c.content, refused);
    ASSERT_TRUE(receipt.has_value()) << refused.error.Text().toStdString();
    EXPECT_FALSE(receipt->entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Folders, SwappedFolderTest, ::testing::Values(
    SwappedFolder{"TheContentFolder", Content::Backgrounds, "Applications/Lumora/Backgrounds", false, {}},
    SwappedFolder{"AFolderOnTheWay", Content::Backgrounds, "Applications/Lumora", false, {}},
    SwappedFolder{"AFolderOnTheWayOfThemes", Content::Themes, "Library/Application Support/Keynote", false, {}},
    SwappedFolder{"AFolderInsideTheContentFolder", Content::Themes,
                  "Library/Application Support/Keynote/Themes/Lumora/Extras", false,
                  {"Library/Application Support/Keynote/Themes/Lumora/Lumora Blue.kth"}},
    SwappedFolder{"AFileInPlaceOfTheContentFolder", Content::Backgrounds, "Applications/Lumora/Backgrounds", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A receipt far over the text files' 1 MiB is read to its end and used: the
// CD's listing never stands in for it (Noon.jpg, holding the CD's bytes but
// not in the receipt, stays). The receipt goes with the log's last step.
TEST_F(ReceiptTest, AHundredThousandEntriesAreReadAndUsed)
{
    Install();
    std::string text = kHeading + "folder\t" + Colon(BgDir()) + "\ncreated\t.\n";
    constexpr int kEntries = 100000;
    for (int i = 0; i < kEntries; ++i)
        text += "file\t1\t1\tNever There/Folder " + std::to_string(i / 100) + "/Picture " + std::to_string(i) + ".jpg\n";
    text += FileLine(BgDir() / "Dawn.jpg", "Dawn.jpg") + FileLine(BgDir() / "Dusk.jpg", "Dusk.jpg");
    Sandbox::WriteFile(Receipt(), text);
    ASSERT_GT(text.size(), 4u * 1024 * 1024);

    EXPECT_TRUE(installer.UninstallBackgrounds(bar));

    EXPECT_EQ(bar.Maximum(), kEntries + 2);
    EXPECT_EQ(Sandbox::Tree(BgDir()), "Noon.jpg\n");
    EXPECT_TRUE(fs::exists(Receipt()));
    installer.CreateUninstallLog(false, true);
    EXPECT_FALSE(fs::exists(Receipt()));
}

// An uninstall cut after it emptied a receipt but before the log stopped
// naming that content: the next uninstall goes by the emptied receipt, so a
// file of the CD's bytes that the person put in the folder meanwhile stays
// (the CD's listing would take it). Once the log no longer names the
// content, the next start drops the emptied receipt, and only that one.
TEST_F(ReceiptTest, AnUninstallCutBeforeItsLogIsFinishedByItsEmptiedReceipts)
{
    Install();
    EXPECT_TRUE(installer.UninstallBackgrounds(bar));
    Sandbox::WriteFile(Receipt(), kHeading + "folder\t" + Colon(BgDir()) + "\n");   // emptied; the log still names it
    fs::create_directories(BgDir());   // the person's own folder now
    fs::copy_file(box.cd() / "Backgrounds" / "Dawn.jpg", BgDir() / "Dawn.jpg");

    Installer next;
    EXPECT_TRUE(next.UninstallBackgrounds(bar));
    EXPECT_EQ(Sandbox::Tree(BgDir()), "Dawn.jpg\n");
    Installer::FinishUninstalls();
    EXPECT_TRUE(fs::exists(Receipt())) << "the log still names the backgrounds";

    Installer logOnly;
    logOnly.CreateUninstallLog(false, true);
    ASSERT_TRUE(fs::exists(Receipt()));
    Installer::FinishUninstalls();
    EXPECT_FALSE(fs::exists(Receipt()));
    EXPECT_TRUE(fs::exists(Receipt(Content::Themes))) << "a receipt that names files stays";
}

// An empty content folder on the CD: the install makes the folder and keeps
// a receipt of it, so the uninstall takes it away without the CD.
TEST_F(ReceiptTest, AnEmptyContentFolderInstallsAndUninstallsCleanly)
{
    fs::remove_all(box.cd() / "Themes");
    fs::create_directories(box.cd() / "Themes");
    Install();
    ASSERT_TRUE(fs::is_directory(ThemesDir()));
    ASSERT_TRUE(fs::exists(Receipt(Content::Themes)));
    fs::remove_all(box.cd());

    EXPECT_TRUE(installer.UninstallThemes(bar)) << installer.uninstallNotes.join('\n').toStdString();
    installer.CreateUninstallLog(true, false);

    EXPECT_FALSE(fs::exists(ThemesDir()));
    EXPECT_FALSE(fs::exists(box.volume / "Library" / "Application Support" / "Keynote"));
    EXPECT_FALSE(fs::exists(Receipt(Content::Themes)));
}

// A receipt near the size bound costs the uninstall memory in proportion to
// it, at most about twice its size (each name held once, not a path of
// strings and a stamp of objects per line). The receipt is written a line
// at a time, so the test itself holds none of it.
TEST_F(ReceiptTest, ASixtyMegabyteReceiptIsReadWithinTwiceItsSize)
{
    if (!kPeakMemoryMeasured)
        GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are part of any peak it measures";
    Install();
    constexpr int64_t kBytes = 60 << 20;
    {
        std::ofstream out(Receipt(), std::ios::binary);
        out << kHeading << "volume\t" << box.volume.string() << "\nfolder\t" << Colon(BgDir()) << "\ncreated\t.\n";
        for (int i = 0; out.tellp() < kBytes; ++i)
            out << "file\t" << 1000 + i % 9000 << "\t1765600000" << 100000000 + i << "\tNever There/Folder " << i / 100
                << "/Picture " << i << ".jpg\n";
        out << FileLine(BgDir() / "Dawn.jpg", "Dawn.jpg");
    }
    const int64_t before = PeakMemory();

    EXPECT_TRUE(installer.UninstallBackgrounds(bar));
    installer.CreateUninstallLog(false, true);

    EXPECT_LE(PeakMemory() - before, 2 * kBytes);
    EXPECT_FALSE(fs::exists(BgDir() / "Dawn.jpg"));
    EXPECT_FALSE(fs::exists(Receipt()));
}

// The pass's journal hears of each receipt before it is written, and whether
// one stood there.
class WriteTranscript : public CopyObserver {
public:
    FileResult BeforeWrite(const fs::path& target, bool existed) override
    {
        if (target.extension() == ".receipt")
            writes.push_back(target.filename().string() + (existed ? " replaced" : " new"));
        return refuse && target.extension() == ".receipt" ? FileResult::failure(FileError(FileAction::SetAside, EIO, target))
                                                          : FileResult::success();
    }
    void Failed(const fs::path& item, const FileError&) override { failed.push_back(item); }

    bool refuse = false;
    std::vector<std::string> writes;
    std::vector<fs::path> failed;
};

TEST_F(ReceiptTest, EachReceiptIsAnnouncedBeforeItIsWritten)
{
    WriteTranscript transcript;
    CopyEvents::Listening listening(transcript);
    Install();
    // Something new on the CD for each receipt, so the second install has
    // more to keep.
    Sandbox::WriteFile(box.cd() / "Themes" / "Lumora Later.kth", "later");
    Sandbox::WriteFile(box.cd() / "Backgrounds" / "Later.jpg", "later");
    Installer again;
    Install(again);
    const std::string themes = Receipt(Content::Themes).filename(), backgrounds = Receipt().filename();
    EXPECT_EQ(transcript.writes, (std::vector<std::string>{themes + " new", backgrounds + " new", themes + " replaced",
                                                           backgrounds + " replaced"}));
}

// An install over an install of the same CD that found everything in place
// leaves each receipt as it was: the same file, not written again.
TEST_F(ReceiptTest, AnInstallThatChangedNothingLeavesTheReceiptsAsTheyAre)
{
    Install();
    const std::string themes = Sandbox::ReadFile(Receipt(Content::Themes));
    const std::string backgrounds = Sandbox::ReadFile(Receipt());
    const ino_t inode = InodeOf(Receipt());
    WriteTranscript transcript;
    CopyEvents::Listening listening(transcript);

    Installer again;
    Install(again);

    EXPECT_EQ(transcript.writes, std::vector<std::string>{});
    EXPECT_EQ(Sandbox::ReadFile(Receipt(Content::Themes)), themes);
    EXPECT_EQ(Sandbox::ReadFile(Receipt()), backgrounds);
    EXPECT_EQ(InodeOf(Receipt()), inode);
}

// A receipt records the files as the installer wrote them: one the user
// changes before the pass commits is not counted as the installer's, and an
// uninstall leaves it.
TEST_F(ReceiptTest, AFileChangedBeforeTheCommitIsNotTheInstallers)
{
    ASSERT_TRUE(installer.InstallBackgrounds(bar));
    Sandbox::WriteFile(BgDir() / "Dawn.jpg", "the user's own dawn");
    ASSERT_TRUE(installer.CreateLog(false, true));
    Global::bgInstalledFolder = Global::bgInstallFolder;

    installer.UninstallBackgrounds(bar);

    EXPECT_EQ(Sandbox::Tree(BgDir()), "Dawn.jpg\n");
    EXPECT_EQ(Sandbox::ReadFile(BgDir() / "Dawn.jpg"), "the user's own dawn");
}

// A receipt that cannot be written fails the pass as the log would: the log
// is not written, the failure names the receipt, and the pass hears of it.
struct UnwritableReceipt {
    const char* name;
    std::function<void(const fs::path& receipt, WriteTranscript& journal)> arrange;
    FileAction action;
    int code;
};

class UnwritableReceiptTest : public ReceiptTest, public ::testing::WithParamInterface<UnwritableReceipt> {};

TEST_P(UnwritableReceiptTest, FailsThePass)
{
    WriteTranscript journal;
    CopyEvents::Listening listening(journal);
    GetParam().arrange(Receipt(), journal);
    ASSERT_TRUE(installer.InstallBackgrounds(bar));

    EXPECT_FALSE(installer.CreateLog(false, true));

    EXPECT_FALSE(fs::exists(ThemeInstallLog::File().NativePath()));
    EXPECT_TRUE(IsFailure(installer.LastFailure(), {GetParam().action, GetParam().code, Receipt()}));
    EXPECT_EQ(journal.failed, std::vector<fs::path>{Receipt()});
    ContentReceipt receipt;
    receipt.folder = FolderItem(BgDir()).AbsolutePath();
    const FileResult saved = receipt.Save(Content::Backgrounds);
    EXPECT_TRUE(IsFailure(saved.error, {GetParam().action, GetParam().code, Receipt()}));
}

INSTANTIATE_TEST_SUITE_P(Faults, UnwritableReceiptTest, ::testing::Values(
    UnwritableReceipt{"AFolderWhereTheReceiptGoes", [](const fs::path& receipt, WriteTranscript&) {
        fs::create_directories(receipt / "inside"); }, FileAction::Write, EISDIR},
    UnwritableReceipt{"TheJournalCannotKeepThePreviousOne", [](const fs::path&, WriteTranscript& journal) {
        journal.refuse = true; }, FileAction::SetAside, EIO}),
    [](const auto& info) { return std::string(info.param.name); });

// Receipts by volume: one home serving two volumes (both named MacHD, so
// their colon paths are the same), a volume folder renamed after its install,
// and receipts from before receipts named their volume.
class VolumeReceiptTest : public ReceiptTest {
protected:
    // Runs what follows on volume, as a run with LUMORA_VOLUME there does.
    void UseVolume(const fs::path& volume)
    {
        fs::create_directories(volume / "Library");
        ::setenv("LUMORA_VOLUME", volume.c_str(), 1);
        Global::osVolume = At(volume);
        Global::bgInstallFolder = At(volume / "Applications" / "Lumora" / "Backgrounds");
        Global::themeInstalledFolder = FolderItem();
        Global::bgInstalledFolder = FolderItem();
    }
    // Uninstalls themes and backgrounds as the log of the home tells them.
    void UninstallAsLogged(Installer& by, bool expected)
    {
        Global::themeInstalledFolder = GetFolderItem(ThemeLine(), 0);
        Global::bgInstalledFolder = GetFolderItem(BgLine(), 0);
        EXPECT_EQ(by.UninstallThemes(bar), expected) << by.uninstallNotes.join('\n').toStdString();
        EXPECT_EQ(by.UninstallBackgrounds(bar), expected) << by.uninstallNotes.join('\n').toStdString();
        by.CreateUninstallLog(expected, expected);   // the receipts of what is gone go with the log's lines
    }
    // The log's path lines: what the uninstall of a later run starts from.
    QString ThemeLine() const { return LogLine(2); }
    QString BgLine() const { return LogLine(4); }
    QString LogLine(int index) const
    {
        const QString text = QString::fromStdString(Sandbox::ReadFile(ThemeInstallLog::File().NativePath()));
        return text.split('\n').value(index).section('=', 1);
    }
    static std::map<std::string, std::string> Receipts(const fs::path& home)
    {
        return Sandbox::Contents(home / "Library" / "Preferences" / "Brenwick", "ThemeInstallLog.log");
    }
};

TEST_F(VolumeReceiptTest, TwoVolumesSharingAHomeKeepTheirOwnReceipts)
{
    const fs::path first = box.volume, second = box.root / "second" / "MacHD";
    Install();
    const auto firstContent = Sandbox::Contents(first);
    const fs::path firstReceipt = Receipt();
    const std::string firstText = Sandbox::ReadFile(firstReceipt);

    UseVolume(second);
    Installer onSecond;
    Install(onSecond);
    EXPECT_NE(Receipt(), firstReceipt);
    EXPECT_EQ(Sandbox::ReadFile(firstReceipt), firstText);
    EXPECT_EQ(Receipts(box.home).size(), 4u);   // themes and backgrounds of each, the log left out
    EXPECT_EQ(Sandbox::Contents(first), firstContent);

    Installer uninstallSecond;
    UninstallAsLogged(uninstallSecond, true);
    EXPECT_FALSE(fs::exists(second / "Applications" / "Lumora" / "Backgrounds"));
    EXPECT_FALSE(fs::exists(second / "Library" / "Application Support" / "Keynote"));
    EXPECT_EQ(Sandbox::Contents(first), firstContent);
    EXPECT_EQ(Sandbox::ReadFile(firstReceipt), firstText);
    EXPECT_TRUE(uninstallSecond.uninstallNotes.join('\n').contains(
        QStringLiteral("Kept “%1”: the receipt of the backgrounds installed on the volume “%2”")
            .arg(QString::fromStdString(firstReceipt.string()), QString::fromStdString(first.string()))))
        << uninstallSecond.uninstallNotes.join('\n').toStdString();

    UseVolume(first);
    Sandbox::WriteFile(ThemeInstallLog::File().NativePath(),
                       "Brenwick Keynote Installer\nThemes=yes\nthmpath=" + Colon(ThemesDir()) + "\nBackgrounds=yes\nbgpath="
                           + Colon(BgDir()) + "\n");
    Installer uninstallFirst;
    UninstallAsLogged(uninstallFirst, true);
    EXPECT_FALSE(fs::exists(BgDir()));
    EXPECT_EQ(Receipts(box.home).size(), 0u);
}

// The volume folder renamed after the install: the colon paths of the log
// and the receipts name a volume that is not there, and the receipts are of
// another volume's path. Nothing is deleted, nothing breaks, the run says
// what it kept, and an install on the renamed volume keeps them too.
TEST_F(VolumeReceiptTest, AVolumeRenamedAfterItsInstallKeepsItsReceiptsAndSaysSo)
{
    Install();
    const auto receipts = Receipts(box.home);
    const fs::path renamed = box.root / "Renamed HD";
    fs::rename(box.volume, renamed);
    UseVolume(renamed);
    const auto content = Sandbox::Contents(renamed);

    Installer uninstall;
    EXPECT_TRUE(Global::bgInstalledFolder.IsNil());
    UninstallAsLogged(uninstall, false);
    EXPECT_EQ(Sandbox::Contents(renamed), content);
    EXPECT_EQ(Receipts(box.home), receipts);
    const QString notes = uninstall.uninstallNotes.join('\n');
    EXPECT_TRUE(notes.contains(QStringLiteral("the receipt of the backgrounds installed on the volume “%1”")
                                   .arg(QString::fromStdString(box.volume.string()))))
        << notes.toStdString();
    EXPECT_TRUE(notes.contains("Nothing deleted for the backgrounds on this volume")) << notes.toStdString();

    Installer again;
    Install(again);
    auto now = Receipts(box.home);
    for (const auto& [name, text] : receipts)
        EXPECT_EQ(now[name], text) << name;
    EXPECT_EQ(now.size(), receipts.size() * 2);
}

// Receipts written before receipts named their volume (the content's name
// alone, no volume line): one whose colon path leads to this volume is this
// volume's and goes with its uninstall; one naming a volume that is not here
// is kept and told of, and nothing is deleted on its word.
struct OlderReceipt {
    const char* name;
    std::string (*folder)(const fs::path& bgDir);
    bool ours;
};

class OlderReceiptTest : public VolumeReceiptTest, public ::testing::WithParamInterface<OlderReceipt> {};

TEST_P(OlderReceiptTest, CountsForTheVolumeItsPathNames)
{
    ASSERT_TRUE(installer.InstallBackgrounds(bar));
    ASSERT_TRUE(installer.CreateLog(false, true));
    const fs::path older = Receipt().parent_path() / "Lumora Backgrounds.receipt";
    fs::remove(Receipt());
    Sandbox::WriteFile(older, kHeading + "folder\t" + GetParam().folder(BgDir()) + "\ncreated\t.\n"
                                  + FileLine(BgDir() / "Dawn.jpg", "Dawn.jpg") + FileLine(BgDir() / "Dusk.jpg", "Dusk.jpg")
                                  + FileLine(BgDir() / "Noon.jpg", "Noon.jpg"));
    Global::bgInstalledFolder = Global::bgInstallFolder;

    Installer uninstall;
    EXPECT_EQ(uninstall.UninstallBackgrounds(bar), GetParam().ours) << uninstall.uninstallNotes.join('\n').toStdString();
    uninstall.CreateUninstallLog(false, GetParam().ours);

    EXPECT_EQ(fs::exists(BgDir()), !GetParam().ours);
    EXPECT_EQ(fs::exists(older), !GetParam().ours);
    EXPECT_EQ(uninstall.uninstallNotes.join('\n').contains(QString::fromStdString("Kept “" + older.string() + "”")),
              !GetParam().ours)
        << uninstall.uninstallNotes.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, OlderReceiptTest, ::testing::Values(
    OlderReceipt{"NamingThisVolume", [](const fs::path& bg) { return Colon(bg); }, true},
    OlderReceipt{"NamingAVolumeNotHere", [](const fs::path&) { return std::string("Old HD:Applications:Lumora:Backgrounds:"); },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
