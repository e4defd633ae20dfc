// Finding the CD's content and the system volume, and reading an earlier
// installation's log.
#include "WizardFixture.h"
#include <optional>

namespace {

// Empty subclass of WizardFixture; it only gives these tests their own suite name.
class Media : public WizardFixture {};

// Shorthand that builds the expected FolderItem for a sandbox path.
FolderItem At(const fs::path& p) { return FolderItem(p); }

TEST_F(Media, FullCDRecordsEveryFolderAndTheVolume)
{
    // One call fills the system volume from sb.volume and each CD global from its subfolder of
    // sb.cd(); cdBgFolder and cdLMBackgroundPath both point to the same Backgrounds folder.
    Wizard().VerifyCDContents();
    EXPECT_EQ(Global::osVolume, At(sb.volume));
    EXPECT_EQ(Global::cdThemeFolder, At(sb.cd() / "Themes"));
    EXPECT_EQ(Global::cdBgFolder, At(sb.cd() / "Backgrounds"));
    EXPECT_EQ(Global::cdLMBackgroundPath, At(sb.cd() / "Backgrounds"));
    EXPECT_EQ(Global::cdPPA, At(sb.cd() / "PPA"));
    EXPECT_EQ(Global::cdLmTemplatePath, At(sb.cd() / "Templates"));
    EXPECT_EQ(Global::cdKeynoteTemplates, At(sb.cd() / "KeynoteTemplates"));
    EXPECT_EQ(Global::cdLMFonts, At(sb.cd() / "LumoraFonts"));
    EXPECT_EQ(Global::cdLMWebUpdater, At(sb.cd() / "LumoraWebUpdater"));
}

TEST_F(Media, NoContentFolderRecordsNothingButTheVolume)
{
    // With the whole content folder gone, every CD folder global is nil, yet the volume is still
    // found, so the two lookups do not depend on each other.
    fs::remove_all(sb.cd());
    Wizard().VerifyCDContents();
    EXPECT_EQ(Global::osVolume, At(sb.volume));
    for (const FolderItem* item : {&Global::cdThemeFolder, &Global::cdBgFolder, &Global::cdPPA, &Global::cdLmTemplatePath,
                                   &Global::cdLMBackgroundPath, &Global::cdKeynoteTemplates, &Global::cdLMFonts,
                                   &Global::cdLMWebUpdater})
        EXPECT_TRUE(item->IsNil());
}

TEST_F(Media, EachCallSeesTheCDAsItIsNow)
{
    mainWindow& w = Wizard();
    w.VerifyCDContents();
    // Removing one folder between two calls shows that the second call recomputes each global
    // instead of keeping the first call's result, while the remaining folders are still recorded.
    fs::remove_all(sb.cd() / "Themes");
    w.VerifyCDContents();
    EXPECT_TRUE(Global::cdThemeFolder.IsNil());
    EXPECT_EQ(Global::cdBgFolder, At(sb.cd() / "Backgrounds"));
    EXPECT_EQ(Global::cdLMFonts, At(sb.cd() / "LumoraFonts"));
}

TEST_F(Media, MissingSystemVolumeIsNil)
{
    // LUMORA_VOLUME redirects the system-volume lookup to a path that does not exist; the CD
    // folders are still found from sb.cd().
    setenv("LUMORA_VOLUME", (sb.root / "no-such-volume").c_str(), 1);
    Wizard().VerifyCDContents();
    EXPECT_TRUE(Global::osVolume.IsNil());
    EXPECT_EQ(Global::cdThemeFolder, At(sb.cd() / "Themes"));
}

// The install log in the forms it is found in. Folders are given relative to
// the sandbox volume ("MacHD:" in the log); nullopt means nil.
struct LogCase {
    const char* name;
    const char* log;
    // Expected value of Global::themeInstalled after reading the log; backgrounds below is the
    // same for Global::bgInstalled.
    bool themes;
    std::optional<std::string> themesFolder;
    bool backgrounds;
    std::optional<std::string> backgroundsFolder;
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }


using ThemeInstallLog = WizardCases<LogCase>;

TEST_P(ThemeInstallLog, IsReadAsWritten)
{
    const LogCase& c = GetParam();
    WriteLog(c.log);
    // Every row expects true, including the one whose flags are all "no", so a log that is present
    // counts as a previous installation whatever it says.
    EXPECT_TRUE(Wizard().VerifyPrevInstallation());
    EXPECT_EQ(Global::themeInstalled, c.themes);
    EXPECT_EQ(Global::bgInstalled, c.backgrounds);
    // Compares a folder global against sb.volume joined with the relative path, or checks it is
    // nil; the streamed text shows the actual path when a check fails.
    auto expect = [this](const FolderItem& actual, const std::optional<std::string>& relative) {
        if (!relative) {
            EXPECT_TRUE(actual.IsNil()) << actual.NativePath();
            return;
        }
        EXPECT_EQ(actual, FolderItem(sb.volume / *relative)) << (actual.IsNil() ? QString("nil") : actual.AbsolutePath());
    };
    expect(Global::themeInstalledFolder, c.themesFolder);
    expect(Global::bgInstalledFolder, c.backgroundsFolder);
}

// The rows show how the log is read: keys and values match in any case, a bare \r ends a line like
// \n, a colon path such as "MacHD:Themes:Lumora:" becomes Themes/Lumora under the volume, a later
// flag overrides an earlier one while an empty later path leaves the earlier folder, and only the
// first '=' splits key from value, so "a=b=c" stays whole.
INSTANTIATE_TEST_SUITE_P(, ThemeInstallLog, ::testing::Values(
    LogCase{"ThemesOnlyAsWritten",
            "Brenwick Keynote Installer\nThemes=yes\nthmpath=MacHD:Themes:Lumora:\nBackgrounds=no\nbgpath=\n",
            true, "Themes/Lumora", false, std::nullopt},
    LogCase{"BothInCapitals",
            "BRENWICK KEYNOTE INSTALLER\nTHEMES=YES\nTHMPATH=MacHD:T:\nBACKGROUNDS=YES\nBGPATH=MacHD:B:\n",
            true, "T", true, "B"},
    LogCase{"OldMacLineEnds",
            "Brenwick Keynote Installer\rThemes=no\rthmpath=\rBackgrounds=Yes\rbgpath=MacHD:B:\r",
            false, std::nullopt, true, "B"},
    LogCase{"LaterNoWinsButKeepsTheFolder",
            "Brenwick Keynote Installer\nThemes=yes\nthmpath=MacHD:T:\nThemes=no\nthmpath=\n",
            false, "T", false, std::nullopt},
    LogCase{"PathWithEqualsSignReadWhole",
            "Brenwick Keynote Installer\nThemes=yes\nthmpath=MacHD:Art=Work:Themes:\nBackgrounds=yes\nbgpath=MacHD:a=b=c:\n",
            true, "Art=Work/Themes", true, "a=b=c"},
    LogCase{"EmptyPathNamesNoFolder",
            "Brenwick Keynote Installer\nThemes=yes\nthmpath=\nBackgrounds=yes\n\n",
            true, std::nullopt, true, std::nullopt},
    LogCase{"MissingPathLineNamesNoFolder",
            "Brenwick Keynote Installer\nThemes=no\nthmpath=\nBackgrounds=yes\n",
            false, std::nullopt, true, std::nullopt},
    LogCase{"UninstallLogWithEmptyLines",
            "Brenwick Keynote Installer\nThemes=no\n\nBackgrounds=no\n\n",
            false, std::nullopt, false, std::nullopt}),
    RowName);

TEST_F(Media, NoLogGivesFalseAndChangesNothing)
{
    // Sets a theme flag and folder before the call, so the test can show that a missing log leaves
    // them untouched.
    Global::themeInstalled = true;
    Global::themeInstalledFolder = At(sb.volume / "T");
    // No WriteLog here, so there is no log to find.
    EXPECT_FALSE(Wizard().VerifyPrevInstallation());
    EXPECT_TRUE(Global::themeInstalled);
    // bgInstalled was never set by this test and is still false after the call.
    EXPECT_FALSE(Global::bgInstalled);
    EXPECT_EQ(Global::themeInstalledFolder, At(sb.volume / "T"));
}

} // namespace
