// Installing and removing the Keynote content, and what an uninstall refuses
// to touch.
#include "EngineTestSupport.h"
#include "Folders.h"

#include <cstdlib>
#include <functional>

namespace {

// InstallThemes sets the bar's maximum to its count of items and moves the value once per item;
// starting from 0 with the fixture CD, both end at 3.
TEST_F(KeynoteTest, InstallThemesMakesTheThemeFolderAndCopies)
{
    bar.SetValue(0);
    EXPECT_TRUE(installer.InstallThemes(bar));
    // The install records the folder it made in Global::themeInstallFolder; the uninstall tests
    // below copy that value into themeInstalledFolder, which is the folder an uninstall works on.
    EXPECT_EQ(Global::themeInstallFolder, At(ThemesDir()));
    EXPECT_EQ(bar.Maximum(), 3);
    EXPECT_EQ(bar.Value(), 3);
    // Comparing whole trees checks that subfolders such as Extras are recreated, not only the
    // top-level files.
    EXPECT_EQ(Sandbox::Tree(ThemesDir()), Sandbox::Tree(box.cd() / "Themes"));
    EXPECT_EQ(Sandbox::ReadFile(ThemesDir() / "Extras" / "Lumora Grey.kth"), "theme grey\n");
}

TEST_F(KeynoteTest, InstallThemesWithoutThemesOnTheCdStillMakesTheFolder)
{
    // Both the CD folder on disk and the global that names it are cleared, so the install finds no
    // source either way.
    fs::remove_all(box.cd() / "Themes");
    Global::cdThemeFolder = FolderItem();
    bar.SetMaximum(50);
    // The theme folder is made before any copying, so it exists and is empty even though the call
    // returns false.
    EXPECT_FALSE(installer.InstallThemes(bar));
    EXPECT_TRUE(fs::is_directory(ThemesDir()));
    EXPECT_EQ(Sandbox::Tree(ThemesDir()), "");
    EXPECT_EQ(Global::themeInstallFolder, At(ThemesDir()));
    // With nothing to count, the bar is left alone: the 50 set above survives instead of being
    // replaced.
    EXPECT_EQ(bar.Maximum(), 50);
}

TEST_F(KeynoteTest, ReinstallOfThemesCopiesAgain)
{
    ASSERT_TRUE(installer.InstallThemes(bar));
    // A damaged installed theme and a file the user added: a reinstall must overwrite the first
    // from the CD and leave the second.
    Sandbox::WriteFile(ThemesDir() / "Lumora Blue.kth", "damaged");
    Sandbox::WriteFile(ThemesDir() / "User Theme.kth", "the user's");
    // Resetting to 0 makes the final value count this second pass alone; 3 means every CD file was
    // copied again, not only the damaged one.
    bar.SetValue(0);
    EXPECT_TRUE(installer.InstallThemes(bar));
    EXPECT_EQ(bar.Value(), 3);
    EXPECT_EQ(Sandbox::ReadFile(ThemesDir() / "Lumora Blue.kth"), "theme blue\n");
    EXPECT_EQ(Sandbox::ReadFile(ThemesDir() / "User Theme.kth"), "the user's");
}

TEST_F(KeynoteTest, InstallThemesOnAFullDiskFails)
{
    // The recorder makes a write inside the theme folder fail with ENOSPC; the count of one file
    // afterwards pins down how far the copy gets before the full disk stops it.
    BarRecorder copies(bar, FileOp::Write, ThemesDir(), 2, ENOSPC);
    EXPECT_FALSE(installer.InstallThemes(bar));
    EXPECT_EQ(Files(ThemesDir()), 1);
}

// One destination for InstallBackgrounds: how the disk and Global::bgInstallFolder are set up, and
// what the call should return and leave behind.
struct BackgroundsCase {
    const char* name;
    std::function<void(const Sandbox&)> prepare;   // sets Global::bgInstallFolder and the disk
    bool result;
    std::string tree;                              // of root/dest afterwards
    // True when the call reports its three files on the bar (maximum and value both 3); false when
    // it fails without touching the bar, which then keeps the 40 and 0 the test set.
    bool barMoves;
};

class InstallBackgroundsTest : public KeynoteTest, public ::testing::WithParamInterface<BackgroundsCase> {};

TEST_P(InstallBackgroundsTest, Installs)
{
    const BackgroundsCase& c = GetParam();
    // dest exists in every case before prepare runs, so only the cases that name a deeper missing
    // parent or no folder at all find nowhere to install into.
    fs::create_directories(box.root / "dest");
    c.prepare(box);
    bar.SetMaximum(40);
    bar.SetValue(0);
    // Starting from the opposite of the expected result means a throw, which EXPECT_NO_THROW
    // catches without assigning, also fails the comparison below.
    bool result = !c.result;
    EXPECT_NO_THROW(result = installer.InstallBackgrounds(bar));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), c.tree);
    EXPECT_EQ(bar.Maximum(), c.barMoves ? 3 : 40);
    EXPECT_EQ(bar.Value(), c.barMoves ? 3 : 0);
}

// Sandbox::Tree lists paths relative to the folder it is given, sorted, one per line, with a
// trailing slash on folders; these are the CD's three backgrounds.
const std::string kAllBackgrounds = "Backgrounds/\nBackgrounds/Dawn.jpg\nBackgrounds/Dusk.jpg\nBackgrounds/Noon.jpg\n";

INSTANTIATE_TEST_SUITE_P(Destinations, InstallBackgroundsTest, ::testing::Values(
    BackgroundsCase{"EmptyFolder", [](const Sandbox& b) {
        fs::create_directories(b.root / "dest" / "Backgrounds");
        // The plain case: an existing empty folder receives all three files.
        Global::bgInstallFolder = FolderItem(b.root / "dest" / "Backgrounds"); }, true, kAllBackgrounds, true},
    BackgroundsCase{"NotYetThere", [](const Sandbox& b) {
        // The folder does not exist yet; its parent does, and the install makes it.
        Global::bgInstallFolder = FolderItem(b.root / "dest" / "Backgrounds"); }, true, kAllBackgrounds, true},
    BackgroundsCase{"AlternateBrenwickBackgrounds", [](const Sandbox& b) {
        Global::alternatLoc = FolderItem(b.root / "dest");
        // The destination is a child of Global::alternatLoc with a different name; the install
        // uses whatever folder bgInstallFolder names.
        Global::bgInstallFolder = Global::alternatLoc.Child("BrenwickBackgrounds"); }, true,
        "BrenwickBackgrounds/\nBrenwickBackgrounds/Dawn.jpg\nBrenwickBackgrounds/Dusk.jpg\nBrenwickBackgrounds/Noon.jpg\n", true},
    BackgroundsCase{"HoldsAFile", [](const Sandbox& b) {
        // A file of the user's already in the folder is kept alongside the copies.
        Sandbox::WriteFile(b.root / "dest" / "Backgrounds" / "Mine.jpg", "mine");
        Global::bgInstallFolder = FolderItem(b.root / "dest" / "Backgrounds"); }, true,
        "Backgrounds/\nBackgrounds/Dawn.jpg\nBackgrounds/Dusk.jpg\nBackgrounds/Mine.jpg\nBackgrounds/Noon.jpg\n", true},
    BackgroundsCase{"HoldsAnEmptyFolder", [](const Sandbox& b) {
        // An empty subfolder is neither removed nor filled.
        fs::create_directories(b.root / "dest" / "Backgrounds" / "Old");
        Global::bgInstallFolder = FolderItem(b.root / "dest" / "Backgrounds"); }, true, kAllBackgrounds + "Backgrounds/Old/\n", true},
    BackgroundsCase{"NilDestination", [](const Sandbox&) {}, false, "", false},
    BackgroundsCase{"ParentMissing", [](const Sandbox& b) {
        // Only the last folder is made: a missing parent makes the call fail and nothing appears
        // under dest.
        Global::bgInstallFolder = FolderItem(b.root / "dest" / "gone" / "Backgrounds"); }, false, "", false},
    BackgroundsCase{"NoBackgroundsOnTheCd", [](const Sandbox& b) {
        // No CD folder named at all gives false without creating the destination.
        Global::cdBgFolder = FolderItem();
        Global::bgInstallFolder = FolderItem(b.root / "dest" / "Backgrounds"); }, false, "", false},
    BackgroundsCase{"CdFolderRemoved", [](const Sandbox& b) {
        // The global still names the CD folder but it is gone from disk; the result is the same as
        // with none named, and the destination is not created.
        fs::remove_all(b.cd() / "Backgrounds");
        Global::bgInstallFolder = FolderItem(b.root / "dest" / "Backgrounds"); }, false, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A half-filled folder from an earlier run: the missing and the truncated
// backgrounds are copied, the user's own picture stays.
TEST_F(KeynoteTest, SecondInstallOfBackgroundsCompletesWhatTheFirstLeft)
{
    Global::bgInstallFolder = Folder(AppDir() / "Backgrounds");
    ASSERT_TRUE(installer.InstallBackgrounds(bar));
    // The good bytes, kept to compare against after the second install.
    const std::string dawn = Sandbox::ReadFile(AppDir() / "Backgrounds" / "Dawn.jpg");
    // What an earlier run left: Dawn cut to half its size, Noon missing, and a picture of the
    // user's added.
    Sandbox::WriteFile(AppDir() / "Backgrounds" / "Dawn.jpg", dawn.substr(0, dawn.size() / 2));
    fs::remove(AppDir() / "Backgrounds" / "Noon.jpg");
    Sandbox::WriteFile(AppDir() / "Backgrounds" / "Holiday.jpg", "the user's");
    EXPECT_TRUE(installer.InstallBackgrounds(bar));
    // The truncated file gets its full CD content back, so an existing file of the same name is
    // not taken as already installed.
    EXPECT_EQ(Sandbox::ReadFile(AppDir() / "Backgrounds" / "Dawn.jpg"), dawn);
    EXPECT_EQ(Sandbox::Tree(AppDir() / "Backgrounds"), "Dawn.jpg\nDusk.jpg\nHoliday.jpg\nNoon.jpg\n");
    EXPECT_EQ(Sandbox::ReadFile(AppDir() / "Backgrounds" / "Holiday.jpg"), "the user's");
}

TEST_F(KeynoteTest, InstallBackgroundsIntoARefusingFolderFails)
{
    Global::bgInstallFolder = Folder(box.root / "dest" / "Backgrounds");
    // Every write inside dest fails with EACCES; other operations go through.
    ScopedFileFault refuse([&](FileOp op, const fs::path& target) {
        return op == FileOp::Write && IsInside(target, box.root / "dest") ? EACCES : 0;
    });
    EXPECT_FALSE(installer.InstallBackgrounds(bar));
    // Only the empty Backgrounds folder remains: the folder is made, then each file write is
    // refused and nothing partial is left.
    EXPECT_EQ(Sandbox::Tree(box.root / "dest"), "Backgrounds/\n");
}

TEST_F(KeynoteTest, InstallKeynoteTemplatesMakesTheFoldersAndCopies)
{
    // From 0, maximum and value both end at 2, one step for each of the CD's two templates; the
    // folders up to KeynoteTemplates are created on the way.
    bar.SetValue(0);
    EXPECT_TRUE(installer.InstallKeynoteTemplates(bar));
    EXPECT_EQ(bar.Maximum(), 2);
    EXPECT_EQ(bar.Value(), 2);
    EXPECT_EQ(Sandbox::Tree(AppDir() / "KeynoteTemplates"), "Lumora Pitch.key\nLumora Report.key\n");
    EXPECT_EQ(Sandbox::ReadFile(AppDir() / "KeynoteTemplates" / "Lumora Pitch.key"), "key pitch");
}

TEST_F(KeynoteTest, InstallKeynoteTemplatesCompletesAFilledFolder)
{
    // WriteFile creates the folders, so the destination already exists and holds a file the
    // install must keep.
    Sandbox::WriteFile(AppDir() / "KeynoteTemplates" / "Old.key", "old");
    bar.SetMaximum(42);
    bar.SetValue(17);
    EXPECT_TRUE(installer.InstallKeynoteTemplates(bar));
    EXPECT_EQ(bar.Maximum(), 2);
    // The value is not reset: the caller's 17 plus two steps gives 19, while the maximum is
    // replaced by the count, 2, whatever the caller had.
    EXPECT_EQ(bar.Value(), 19);
    EXPECT_EQ(Sandbox::Tree(AppDir() / "KeynoteTemplates"), "Lumora Pitch.key\nLumora Report.key\nOld.key\n");
}

TEST_F(KeynoteTest, InstallKeynoteTemplatesWithoutThemOnTheCdFails)
{
    Global::cdKeynoteTemplates = FolderItem();
    bool result = true;
    // Missing templates on the CD give false rather than an exception, and the destination folder
    // is still created.
    EXPECT_NO_THROW(result = installer.InstallKeynoteTemplates(bar));
    EXPECT_FALSE(result);
    EXPECT_TRUE(fs::is_directory(AppDir() / "KeynoteTemplates"));
}

TEST_F(KeynoteTest, InstallKeynoteTemplatesWithoutAVolumeFails)
{
    // Without a volume there is nowhere to build the path: the call fails without throwing and
    // creates nothing under the sandbox volume.
    Global::osVolume = FolderItem();
    bool result = true;
    EXPECT_NO_THROW(result = installer.InstallKeynoteTemplates(bar));
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(box.volume / "Applications"));
}

TEST_F(KeynoteTest, UninstallThemesRunsTheBarDownAndKeepsTheFoldersAbove)
{
    ASSERT_TRUE(installer.InstallThemes(bar));
    // Uninstalls work on Global::themeInstalledFolder, the folder a log would name; here it is
    // copied from what the install just recorded.
    Global::themeInstalledFolder = Global::themeInstallFolder;
    bar.SetValue(100);
    // Records the bar's value at each deletion inside the theme folder.
    BarRecorder steps(bar, FileOp::Delete, ThemesDir());

    EXPECT_TRUE(installer.UninstallThemes(bar));

    EXPECT_EQ(bar.Maximum(), 3);
    // The maximum becomes the item count, 3, and the recorded values run Range(2, 0): the
    // count-down starts from the count, not from the 100 set above.
    EXPECT_EQ(steps.values, Range(2, 0));
    EXPECT_FALSE(fs::exists(ThemesDir()));
    // Only the Lumora folder goes; Keynote's Themes folder above it stays.
    EXPECT_TRUE(fs::is_directory(ThemesDir().parent_path()));
}

TEST_F(KeynoteTest, UninstallBackgroundsRemovesTheRecordedFolder)
{
    Global::bgInstallFolder = Folder(AppDir() / "Backgrounds");
    ASSERT_TRUE(installer.InstallBackgrounds(bar));
    // As with the themes, the folder the install recorded becomes the one the uninstall is told
    // about.
    Global::bgInstalledFolder = Global::bgInstallFolder;
    bar.SetValue(100);
    BarRecorder steps(bar, FileOp::Delete, AppDir() / "Backgrounds");
    EXPECT_TRUE(installer.UninstallBackgrounds(bar));
    EXPECT_EQ(bar.Maximum(), 3);
    EXPECT_EQ(steps.values, Range(2, 0));
    EXPECT_FALSE(fs::exists(AppDir() / "Backgrounds"));
    // The application folder holding Backgrounds stays; only the recorded folder is removed.
    EXPECT_TRUE(fs::is_directory(AppDir()));
}

// Without a receipt (a log from before receipts), the files holding the CD's
// bytes go; the folder goes when that leaves it empty.
TEST_F(KeynoteTest, UninstallBackgroundsRemovesAnAlternateBrenwickBackgrounds)
{
    // Bytes equal to the CD's Dawn.jpg, so the file counts as the installer's.
    Sandbox::WriteFile(box.home / "Pictures" / "BrenwickBackgrounds" / "Dawn.jpg", "jpg dawn");
    Sandbox::WriteFile(box.home / "Pictures" / "Holiday.jpg", "mine");
    // Set directly, with no install beforehand, so no receipt exists for this folder.
    Global::bgInstalledFolder = At(box.home / "Pictures" / "BrenwickBackgrounds");
    EXPECT_TRUE(installer.UninstallBackgrounds(bar));
    // BrenwickBackgrounds is gone once its only file is; the user's picture beside it stays.
    EXPECT_EQ(Sandbox::Tree(box.home / "Pictures"), "Holiday.jpg\n");
}

// Nothing recorded fails; recorded folders removed by hand leave nothing of
// the installer's behind, which is what an uninstall is for.
TEST_F(KeynoteTest, UninstallWithNothingRecordedFailsAndOfWhatIsGoneSucceeds)
{
    // With neither installed folder recorded, both uninstalls return false.
    EXPECT_FALSE(installer.UninstallThemes(bar));
    EXPECT_FALSE(installer.UninstallBackgrounds(bar));
    Global::themeInstalledFolder = At(ThemesDir());
    // Recorded, but these folders were never made.
    Global::bgInstalledFolder = At(AppDir() / "Backgrounds");
    bar.SetMaximum(9);
    bar.SetValue(100);
    EXPECT_TRUE(installer.UninstallThemes(bar));
    EXPECT_TRUE(installer.UninstallBackgrounds(bar));
    EXPECT_EQ(bar.Maximum(), 9);
    // Nothing to delete means the bar keeps the 9 and 100 set above; it is not reset to a count of
    // zero.
    EXPECT_EQ(bar.Value(), 100);
}

TEST_F(KeynoteTest, UninstallWithAnUndeletableFileRemovesTheRestAndFails)
{
    Global::bgInstallFolder = Folder(AppDir() / "Backgrounds");
    ASSERT_TRUE(installer.InstallBackgrounds(bar));
    Global::bgInstalledFolder = Global::bgInstallFolder;
    ScopedFileFault stuck([&](FileOp op, const fs::path& target) {
        // Deleting Dawn.jpg fails with EBUSY; every other deletion proceeds.
        return op == FileOp::Delete && target.filename() == "Dawn.jpg" ? EBUSY : 0;
    });
    EXPECT_FALSE(installer.UninstallBackgrounds(bar));
    // The other files go, but the folder, no longer empty, stays with Dawn intact; the call
    // reports false for the one failure.
    EXPECT_EQ(Sandbox::Tree(AppDir() / "Backgrounds"), "Dawn.jpg\n");
    EXPECT_EQ(Sandbox::ReadFile(AppDir() / "Backgrounds" / "Dawn.jpg"), "jpg dawn");
}

TEST_F(KeynoteTest, UninstallKeynoteTemplatesCountsDownFromTheCallersValue)
{
    fs::remove_all(box.cd() / "KeynoteTemplates");
    // Ten templates replace the fixture's two, so the count-down below is large enough to see.
    for (int i = 0; i < 10; ++i)
        Sandbox::WriteFile(box.cd() / "KeynoteTemplates" / ("T" + std::to_string(i) + ".key"), "t");
    ASSERT_TRUE(installer.InstallKeynoteTemplates(bar));
    bar.SetValue(100);
    EXPECT_TRUE(installer.uninstallKeynoteTemplates(bar));
    EXPECT_EQ(bar.Maximum(), 10);
    // The maximum becomes 10, but the value counts down from the caller's 100 by one per template,
    // ending at 90, instead of being reset to the count.
    EXPECT_EQ(bar.Value(), 90);
    EXPECT_FALSE(fs::exists(AppDir() / "KeynoteTemplates"));
    // KeynoteTemplates is removed while the application folder above it stays.
    EXPECT_TRUE(fs::is_directory(AppDir()));
}

// Templates never installed leave nothing to remove: no error, so that an
// uninstall of themes alone can succeed. Without a volume nothing is known.
TEST_F(KeynoteTest, UninstallKeynoteTemplatesWithoutThemHasNothingToDo)
{
    bar.SetMaximum(5);
    EXPECT_TRUE(installer.uninstallKeynoteTemplates(bar));
    EXPECT_EQ(bar.Maximum(), 5);
    // The bar keeps its 5, and no folder is created to find out that nothing is there.
    EXPECT_FALSE(fs::exists(AppDir()));
    Global::osVolume = FolderItem();
    // Without a volume the same call fails, since the templates folder cannot be located at all.
    EXPECT_FALSE(installer.uninstallKeynoteTemplates(bar));
}

// Applications:Lumora linked to a folder of the user's: an install does not
// go through the link (the step fails), and an uninstall after the folder
// was swapped for the link never enters it: nothing there is touched, and
// it says so.
TEST_F(KeynoteTest, KeynoteTemplatesThroughALinkTouchNothingThere)
{
    const fs::path elsewhere = box.root / "elsewhere" / "Lumora";
    // A folder of the user's elsewhere, holding a template the installer never put there.
    Sandbox::WriteFile(elsewhere / "KeynoteTemplates" / "Precious.key", "precious");
    fs::create_directories(box.volume / "Applications");
    // AppDir becomes a directory symlink to the user's folder, so any path the install builds
    // under it leads into elsewhere.
    fs::create_directory_symlink(elsewhere, AppDir());
    const auto untouched = Sandbox::Contents(elsewhere);
    EXPECT_FALSE(installer.InstallKeynoteTemplates(bar));
    EXPECT_EQ(Sandbox::Contents(elsewhere), untouched);

    // fs::remove on a symlink removes the link itself, leaving elsewhere as it was; a real install
    // then supplies installer files.
    fs::remove(AppDir());
    ASSERT_TRUE(installer.InstallKeynoteTemplates(bar));
    for (const auto& item : fs::directory_iterator(AppDir() / "KeynoteTemplates"))
        fs::rename(item.path(), elsewhere / "KeynoteTemplates" / item.path().filename());
    fs::remove_all(AppDir());
    // Swap the real folder for the link again, the state the uninstall must not step into.
    fs::create_directory_symlink(elsewhere, AppDir());
    const auto before = Sandbox::Contents(elsewhere);
    EXPECT_FALSE(installer.uninstallKeynoteTemplates(bar));
    EXPECT_EQ(Sandbox::Contents(elsewhere), before);
    ASSERT_EQ(installer.uninstallNotes.size(), 1);
    // Exactly one note is left for the user, naming the application folder as not a folder; on
    // failure the message shows the note's text.
    EXPECT_TRUE(installer.uninstallNotes[0].contains("Applications/Lumora” is not a folder"))
        << installer.uninstallNotes[0].toStdString();
}

// A log is a file the user can edit: the folder it names is deleted only when
// it is shaped like the one the install made, and never when it is or holds
// the volume, the home folder or the installer.
enum class Kind { Themes, Backgrounds };

// One tampered log entry: which uninstall reads it, and a function that prepares the disk and
// returns the path to record.
struct TamperedCase {
    const char* name;
    Kind kind;
    std::function<fs::path(Sandbox&)> recorded;   // prepares the disk; gives the folder the log names
};

class TamperedLogTest : public KeynoteTest, public ::testing::WithParamInterface<TamperedCase> {};

TEST_P(TamperedLogTest, DeletesNothing)
{
    const TamperedCase& c = GetParam();
    // A user document and a background in the application folder give every case something to
    // lose.
    Sandbox::WriteFile(box.home / "Documents" / "Letter.txt", "dear");
    Sandbox::WriteFile(box.volume / "Applications" / "Lumora" / "Backgrounds" / "Dawn.jpg", "jpg");
    const FolderItem recorded = At(c.recorded(box));
    (c.kind == Kind::Themes ? Global::themeInstalledFolder : Global::bgInstalledFolder) = recorded;
    // Snapshot of the whole sandbox; the uninstall must leave it identical.
    const std::string before = Sandbox::Tree(box.root);
    // Every deletion is reported and stopped, so a fault here harms nothing.
    ScopedFileFault watch([](FileOp op, const fs::path& target) {
        if (op != FileOp::Delete)
            return 0;
        ADD_FAILURE() << "tried to delete " << target;
        return EPERM;
    });
    bar.SetMaximum(7);
    // The bar keeps these values afterwards, so the refusal comes before the uninstall sets up its
    // count.
    bar.SetValue(100);

    const bool result = c.kind == Kind::Themes ? installer.UninstallThemes(bar) : installer.UninstallBackgrounds(bar);

    EXPECT_FALSE(result);
    EXPECT_EQ(Sandbox::Tree(box.root), before);
    EXPECT_EQ(bar.Maximum(), 7);
    EXPECT_EQ(bar.Value(), 100);
}

// Points an environment variable somewhere new; the Sandbox restores it.
fs::path Repoint(const char* variable, const fs::path& to)
{
    // The folder is created first, so the variable names a folder that exists.
    fs::create_directories(to);
    // The last argument 1 overwrites any value the variable already had.
    setenv(variable, to.c_str(), 1);
    return to;
}

INSTANTIATE_TEST_SUITE_P(Paths, TamperedLogTest, ::testing::Values(
    TamperedCase{"ThemesAtHome", Kind::Themes, [](Sandbox& b) { return b.home; }},
    TamperedCase{"ThemesAtTheVolume", Kind::Themes, [](Sandbox& b) { return b.volume; }},
    TamperedCase{"ThemesAtStuff", Kind::Themes, [](Sandbox& b) {
        // A folder holding a user file, in no place the installer uses.
        Sandbox::WriteFile(b.root / "Stuff" / "x.txt", "x");
        return b.root / "Stuff"; }},
    TamperedCase{"ThemesAtTheLumoraApplicationFolder", Kind::Themes, [](Sandbox& b) { return b.volume / "Applications" / "Lumora"; }},
    TamperedCase{"ThemesAtTheLibrary", Kind::Themes, [](Sandbox& b) {
        // Created here, so the recorded Library exists whatever the fixture made.
        fs::create_directories(b.volume / "Library");
        return b.volume / "Library"; }},
    TamperedCase{"ThemesAtTheInstallerFolder", Kind::Themes, [](Sandbox& b) {
        // The installer's media folder is pointed at root/Themes/Lumora, a path shaped like the
        // themes folder, so shape alone must not allow its deletion.
        return Repoint("LUMORA_MEDIA", b.root / "Themes" / "Lumora"); }},
    TamperedCase{"ThemesLinkedToHome", Kind::Themes, [](Sandbox& b) {
        fs::create_directories(b.root / "Themes");
        // A link named Lumora inside a Themes folder, leading to home: the right name, but the
        // link must not be followed.
        fs::create_directory_symlink(b.home, b.root / "Themes" / "Lumora");
        return b.root / "Themes" / "Lumora"; }},
    TamperedCase{"ThemesThroughDotDot", Kind::Themes, [](Sandbox& b) {
        fs::create_directories(b.home / "Themes" / "Lumora");
        // Two .. steps climb from Themes/Lumora back to home itself.
        return b.home / "Themes" / "Lumora" / ".." / ".."; }},
    TamperedCase{"BackgroundsAtStuff", Kind::Backgrounds, [](Sandbox& b) {
        Sandbox::WriteFile(b.root / "Stuff" / "x.txt", "x");
        return b.root / "Stuff"; }},
    TamperedCase{"BackgroundsAtHome", Kind::Backgrounds, [](Sandbox& b) { return b.home; }},
    TamperedCase{"BackgroundsAtAHomeNamedBackgrounds", Kind::Backgrounds, [](Sandbox& b) {
        Sandbox::WriteFile(b.root / "Backgrounds" / "diary.txt", "mine");
        fs::create_directories(b.root / "Backgrounds" / "Library" / "Preferences");
        // HOME is repointed to a folder named Backgrounds that holds a Library/Preferences and a
        // user's file, like a real home.
        return Repoint("HOME", b.root / "Backgrounds"); }},
    TamperedCase{"BackgroundsAtTheInstallerFolder", Kind::Backgrounds, [](Sandbox& b) {
        Sandbox::WriteFile(b.root / "cd" / "Backgrounds" / "Lumora" / "x", "x");
        // The installer's media is cd/Backgrounds itself, which holds a Lumora folder.
        return Repoint("LUMORA_MEDIA", b.root / "cd" / "Backgrounds"); }},
    TamperedCase{"BackgroundsHoldingTheInstallerFolder", Kind::Backgrounds, [](Sandbox& b) {
        Sandbox::WriteFile(b.root / "Backgrounds" / "cd" / "Lumora" / "x", "x");
        Repoint("LUMORA_MEDIA", b.root / "Backgrounds" / "cd");
        // The recorded folder contains the installer's media folder rather than being it.
        return b.root / "Backgrounds"; }},
    TamperedCase{"BackgroundsHoldingTheVolume", Kind::Backgrounds, [](Sandbox& b) {
        Sandbox::WriteFile(b.root / "Backgrounds" / "MacHD" / "Library" / "x", "x");
        // Both the volume global and LUMORA_VOLUME point inside the recorded folder, so deleting
        // it would delete the volume.
        Global::osVolume = FolderItem(Repoint("LUMORA_VOLUME", b.root / "Backgrounds" / "MacHD"));
        return b.root / "Backgrounds"; }},
    TamperedCase{"BackgroundsLinkedToHome", Kind::Backgrounds, [](Sandbox& b) {
        // Backgrounds is a link leading to home.
        fs::create_directory_symlink(b.home, b.root / "Backgrounds");
        return b.root / "Backgrounds"; }},
    TamperedCase{"BackgroundsAtTheFileSystemRoot", Kind::Backgrounds, [](Sandbox&) { return fs::path("/"); }},
    // Folders that merely end like the installer's, holding the CD's files.
    TamperedCase{"ThemesInAProjectEndingLikeOurs", Kind::Themes, [](Sandbox& b) {
        fs::create_directories(b.home / "Projects" / "Themes");
        // A full copy of the CD's themes, in a folder whose last two names match the themes folder
        // but that is not the one the install made.
        fs::copy(b.cd() / "Themes", b.home / "Projects" / "Themes" / "Lumora", fs::copy_options::recursive);
        return b.home / "Projects" / "Themes" / "Lumora"; }},
    TamperedCase{"BackgroundsInPictures", Kind::Backgrounds, [](Sandbox& b) {
        fs::create_directories(b.home / "Pictures");
        // Pictures/Backgrounds holds the same files as the CD but lies outside the application
        // folder.
        fs::copy(b.cd() / "Backgrounds", b.home / "Pictures" / "Backgrounds", fs::copy_options::recursive);
        return b.home / "Pictures" / "Backgrounds"; }},
    TamperedCase{"BackgroundsOnTheInstallerMedia", Kind::Backgrounds, [](Sandbox& b) {
        // The CD's own Backgrounds folder, holding exactly the installer's files.
        return b.cd() / "Backgrounds"; }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
