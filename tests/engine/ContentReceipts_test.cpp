// Receipts as untrusted input: an edited, damaged or oversized receipt is
// refused whole and nothing is deleted on its word; content folders that have
// become links are never entered; a large receipt is read to its end; a
// receipt that cannot be written fails the pass.
#include "EngineTestSupport.h"
#include "FileStamp.h"
#include "ThemeInstallLog.h"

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
    fs::path Receipt(const char* name = "Lumora Backgrounds.receipt") const
    {
        return box.home / "Library" / "Preferences" / "Brenwick" / name;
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
                && installer.uninstallNotes[0].contains("Lumora Backgrounds.receipt"))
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
    EXPECT_TRUE(fs::exists(Receipt("Lumora Themes.receipt"))) << "a receipt that names files stays";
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
    EXPECT_EQ(transcript.writes, (std::vector<std::string>{"Lumora Themes.receipt new", "Lumora Backgrounds.receipt new",
                                                           "Lumora Themes.receipt replaced",
                                                           "Lumora Backgrounds.receipt replaced"}));
}

// An install over an install of the same CD that found everything in place
// leaves each receipt as it was: the same file, not written again.
TEST_F(ReceiptTest, AnInstallThatChangedNothingLeavesTheReceiptsAsTheyAre)
{
    Install();
    const std::string themes = Sandbox::ReadFile(Receipt("Lumora Themes.receipt"));
    const std::string backgrounds = Sandbox::ReadFile(Receipt());
    const ino_t inode = InodeOf(Receipt());
    WriteTranscript transcript;
    CopyEvents::Listening listening(transcript);

    Installer again;
    Install(again);

    EXPECT_EQ(transcript.writes, std::vector<std::string>{});
    EXPECT_EQ(Sandbox::ReadFile(Receipt("Lumora Themes.receipt")), themes);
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

} // namespace
