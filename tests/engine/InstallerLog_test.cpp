// The install log across installs and uninstalls, the line list it is read
// into, and pref.txt.
#include "EngineTestSupport.h"
#include "ThemeInstallLog.h"

#include <sys/stat.h>

#include <optional>

namespace {

// The paths the log records, in colon-separated form: volume name first (the sandbox volume
// appears as MacHD), then each folder, and a final colon marking a folder.
const std::string kThemesPath = "MacHD:Library:Application Support:Keynote:Themes:Lumora:";
const std::string kBgPath = "MacHD:Applications:Lumora:Backgrounds:";

class LogTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The writers read these globals for the paths they record.
        Global::osVolume = At(box.volume);
        Global::themeInstallFolder = Folder(box.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora");
        Global::bgInstallFolder = Folder(box.volume / "Applications" / "Lumora" / "Backgrounds");
    }
    // The log lives under the home's Preferences, unlike pref.txt, which PrefTxtTest places on the
    // volume.
    fs::path LogFile() const { return box.home / "Library" / "Preferences" / "Brenwick" / "ThemeInstallLog.log"; }
    // nullopt tells a missing log apart from an empty file.
    std::optional<std::string> Log() const
    {
        if (!fs::exists(LogFile()))
            return std::nullopt;
        return Sandbox::ReadFile(LogFile());
    }
};

// Joins the lines with a newline after each, the last included, as the writers end every line.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// One pass that ends by writing the log.
struct Pass {
    bool install;   // CreateLog, else CreateUninstallLog
    bool themes;
    bool backgrounds;
};
// Shorthands for a pass: Install(themes, backgrounds) writes with CreateLog, Uninstall with
// CreateUninstallLog.
constexpr Pass Install(bool themes, bool backgrounds) { return {true, themes, backgrounds}; }
constexpr Pass Uninstall(bool themes, bool backgrounds) { return {false, themes, backgrounds}; }

struct LogCase {
    const char* name;
    std::optional<std::string> previous;   // the log before the passes
    // Run in order, each by its own Installer.
    std::vector<Pass> passes;
    std::optional<std::string> expected;   // nullopt: no log afterwards
};

class LogSequenceTest : public LogTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogSequenceTest, WritesTheLog)
{
    const LogCase& c = GetParam();
    if (c.previous)
        Sandbox::WriteFile(LogFile(), *c.previous);
    for (const Pass& pass : c.passes) {
        // A new Installer for each pass, so a pass knows earlier ones only through the log on
        // disk.
        Installer fresh;
        if (pass.install)
            fresh.CreateLog(pass.themes, pass.backgrounds);
        else
            fresh.CreateUninstallLog(pass.themes, pass.backgrounds);
    }
    EXPECT_EQ(Log(), c.expected);
}

const std::string kHeader = "Brenwick Keynote Installer";
// The log after both are installed: the header, then a flag line and a path line for each section,
// themes first.
const std::string kBoth = Lines({kHeader, "Themes=yes", "thmpath=" + kThemesPath, "Backgrounds=yes", "bgpath=" + kBgPath});

// The expected texts show the rules: an install writes yes and its path in its own section and
// keeps the other section's lines as the previous log had them, or no and an empty path if it had
// none; an uninstall writes no and an empty line where the path was; uninstalling both at once
// leaves no log, while one section at a time leaves both at no; unrecognised values are carried
// verbatim under a rewritten header, and CR line ends come back as newlines.
INSTANTIATE_TEST_SUITE_P(Passes, LogSequenceTest, ::testing::Values(
    LogCase{"FirstInstallOfThemes", std::nullopt, {Install(true, false)},
            Lines({kHeader, "Themes=yes", "thmpath=" + kThemesPath, "Backgrounds=no", "bgpath="})},
    LogCase{"FirstInstallOfBackgrounds", std::nullopt, {Install(false, true)},
            Lines({kHeader, "Themes=no", "thmpath=", "Backgrounds=yes", "bgpath=" + kBgPath})},
    LogCase{"FirstInstallOfNeither", std::nullopt, {Install(false, false)},
            Lines({kHeader, "Themes=no", "thmpath=", "Backgrounds=no", "bgpath="})},
    LogCase{"ThemesThenBackgrounds", std::nullopt, {Install(true, false), Install(false, true)}, kBoth},
    LogCase{"ReinstallOfBoth", std::nullopt, {Install(true, true), Install(true, true)}, kBoth},
    LogCase{"ThenUninstallOfThemes", std::nullopt, {Install(true, false), Install(false, true), Uninstall(true, false)},
            Lines({kHeader, "Themes=no", "", "Backgrounds=yes", "bgpath=" + kBgPath})},
    LogCase{"ThenUninstallOfBackgrounds", std::nullopt, {Install(true, true), Uninstall(false, true)},
            Lines({kHeader, "Themes=yes", "thmpath=" + kThemesPath, "Backgrounds=no", ""})},
    LogCase{"ThenUninstallOfOneAfterTheOther", std::nullopt, {Install(true, true), Uninstall(true, false), Uninstall(false, true)},
            Lines({kHeader, "Themes=no", "", "Backgrounds=no", ""})},
    LogCase{"ThenUninstallOfBoth", std::nullopt, {Install(true, true), Uninstall(true, true)}, std::nullopt},
    LogCase{"UninstallWithoutALog", std::nullopt, {Uninstall(true, false), Uninstall(true, true)}, std::nullopt},
    LogCase{"OtherLinesCarriedVerbatim", Lines({"Edited header", "Themes=YES", "thmpath=Odd=Name:Lumora:", "Backgrounds=maybe", "bgpath=x"}),
            {Install(false, false)},
            Lines({kHeader, "Themes=YES", "thmpath=Odd=Name:Lumora:", "Backgrounds=maybe", "bgpath=x"})},
    // Sections are found by their key: a log in another order (edited, or
    // another installer's) keeps each under its own key.
    LogCase{"SectionsInTheOtherOrder", Lines({kHeader, "Backgrounds=yes", "bgpath=Old:B:", "Themes=no", "thmpath="}),
            {Install(true, false)},
            Lines({kHeader, "Themes=yes", "thmpath=" + kThemesPath, "Backgrounds=yes", "bgpath=Old:B:"})},
    LogCase{"SectionsInTheOtherOrderThenUninstallOfThemes", Lines({kHeader, "Backgrounds=yes", "bgpath=Old:B:", "Themes=yes", "thmpath=Old:T:"}),
            {Uninstall(true, false)},
            Lines({kHeader, "Themes=no", "", "Backgrounds=yes", "bgpath=Old:B:"})},
    LogCase{"CrLineEndsOfAnOlderLog", std::string("Brenwick Keynote Installer\rThemes=yes\rthmpath=Old:Lumora:\rBackgrounds=no\rbgpath=\r"),
            {Install(false, true)},
            Lines({kHeader, "Themes=yes", "thmpath=Old:Lumora:", "Backgrounds=yes", "bgpath=" + kBgPath})},
    // A previous log too short to hold a section counts as not recording it.
    LogCase{"ThreeLineLogThenBackgrounds", Lines({kHeader, "Themes=yes", "thmpath=Old:Lumora:"}), {Install(false, true)},
            Lines({kHeader, "Themes=yes", "thmpath=Old:Lumora:", "Backgrounds=yes", "bgpath=" + kBgPath})},
    LogCase{"ThreeLineLogThenThemes", Lines({kHeader, "Themes=yes", "thmpath=Old:Lumora:"}), {Install(true, false)},
            Lines({kHeader, "Themes=yes", "thmpath=" + kThemesPath, "Backgrounds=no", "bgpath="})},
    LogCase{"FourLineLogThenThemes", Lines({kHeader, "Themes=no", "thmpath=", "Backgrounds=yes"}), {Install(true, false)},
            Lines({kHeader, "Themes=yes", "thmpath=" + kThemesPath, "Backgrounds=no", "bgpath="})},
    LogCase{"TwoLineLogThenBackgrounds", Lines({kHeader, "Themes=yes"}), {Install(false, true)},
            Lines({kHeader, "Themes=no", "thmpath=", "Backgrounds=yes", "bgpath=" + kBgPath})},
    LogCase{"EmptyLogThenNeither", std::string(), {Install(false, false)},
            Lines({kHeader, "Themes=no", "thmpath=", "Backgrounds=no", "bgpath="})},
    LogCase{"ThreeLineLogThenUninstallOfThemes", Lines({kHeader, "Themes=yes", "thmpath=Old:Lumora:"}), {Uninstall(true, false)},
            Lines({kHeader, "Themes=no", "", "Backgrounds=no", "bgpath="})},
    LogCase{"ThreeLineLogThenUninstallOfBackgrounds", Lines({kHeader, "Themes=yes", "thmpath=Old:Lumora:"}), {Uninstall(false, true)},
            Lines({kHeader, "Themes=yes", "thmpath=Old:Lumora:", "Backgrounds=no", ""})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogTest, ThemesFolderPathWithAnEqualsSignIsWrittenWhole)
{
    // An equals sign inside a folder name stays part of the path; only the key's own = separates.
    Global::themeInstallFolder = Folder(box.volume / "a=b" / "Lumora");
    installer.CreateLog(true, false);
    EXPECT_EQ(Log(), Lines({kHeader, "Themes=yes", "thmpath=MacHD:a=b:Lumora:", "Backgrounds=no", "bgpath="}));
}

TEST_F(LogTest, ParseLogFileGivesAnEmptyElementThenTheLines)
{
    // CRLF and LF both end a line, spaces and empty lines are kept, and the final newline adds no
    // trailing element.
    Sandbox::WriteFile(box.root / "log", "one\r\n  two  \n\nfour\n");
    EXPECT_EQ(installer.ParseLogFile(At(box.root / "log")), (QStringList{"", "one", "  two  ", "", "four"}));
    Sandbox::WriteFile(box.root / "empty", "");
    // An empty, missing or unnamed file gives the leading empty element alone.
    EXPECT_EQ(installer.ParseLogFile(At(box.root / "empty")), QStringList{""});
    EXPECT_EQ(installer.ParseLogFile(At(box.root / "missing")), QStringList{""});
    EXPECT_EQ(installer.ParseLogFile(FolderItem()), QStringList{""});
}

// A log that is no plain small file gives no line, at once: a FIFO would
// block the reader, a link could lead anywhere, and no log of five lines is
// larger than its bound (a sparse file: refused before anything is read).
TEST_F(LogTest, ParseLogFileReadsOnlyASmallPlainFile)
{
    // A named pipe; opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo((box.root / "fifo").c_str(), 0644), 0);
    Sandbox::WriteFile(box.root / "real", "Brenwick Keynote Installer\nThemes=yes\n");
    fs::create_symlink(box.root / "real", box.root / "link");
    Sandbox::WriteFile(box.root / "large", "Brenwick Keynote Installer\nThemes=yes\n");
    // One byte past the limit; resize_file extends without writing data, so the size alone must
    // lead to refusal.
    fs::resize_file(box.root / "large", ThemeInstallLog::kSizeLimit + 1);
    for (const char* name : {"fifo", "link", "large"})
        EXPECT_EQ(installer.ParseLogFile(At(box.root / name)), QStringList{""}) << name;
    // The same text as a plain file reads normally: the leading empty element and two lines.
    EXPECT_EQ(installer.ParseLogFile(At(box.root / "real")).size(), 3);
}

TEST_F(LogTest, WhatTheWritersWriteReadsBackAsLines)
{
    installer.CreateLog(true, true);
    // Six elements: the leading empty one, then the five lines CreateLog wrote.
    EXPECT_EQ(installer.ParseLogFile(At(LogFile())),
              (QStringList{"", QString::fromStdString(kHeader), "Themes=yes", QString::fromStdString("thmpath=" + kThemesPath),
                           "Backgrounds=yes", QString::fromStdString("bgpath=" + kBgPath)}));
}

// A log that cannot be rewritten keeps the previous one, byte for byte.
struct UnwritableCase {
    const char* name;
    Pass pass;
};

class UnwritableLogTest : public LogTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableLogTest, KeepsThePreviousLog)
{
    // CRLF line ends make the check byte for byte: a rewrite would produce plain newlines.
    const std::string previous = "Brenwick Keynote Installer\r\nThemes=yes\r\nthmpath=Old:Lumora:\r\nBackgrounds=yes\r\nbgpath=Old:Backgrounds:\r\n";
    Sandbox::WriteFile(LogFile(), previous);
    // Listing of the log's folder, to show afterwards that no other file was left there.
    const std::string before = Sandbox::Tree(LogFile().parent_path());
    {
        ScopedFileFault full([&](FileOp op, const fs::path& target) {
            // Every write in the log's folder fails as on a full disk.
            return op == FileOp::Write && IsInside(target, LogFile().parent_path()) ? ENOSPC : 0;
        });
        if (GetParam().pass.install)
            installer.CreateLog(GetParam().pass.themes, GetParam().pass.backgrounds);
        else
            installer.CreateUninstallLog(GetParam().pass.themes, GetParam().pass.backgrounds);
    }
    EXPECT_EQ(Log(), previous);
    // The folder holds what it held before, so a failed write leaves no extra file beside the log.
    EXPECT_EQ(Sandbox::Tree(LogFile().parent_path()), before);
}

// An install of one section, an install of neither and an uninstall, each against the same
// unwritable folder.
INSTANTIATE_TEST_SUITE_P(Passes, UnwritableLogTest, ::testing::Values(
    UnwritableCase{"InstallOfThemes", Install(true, false)},
    UnwritableCase{"InstallOfNeither", Install(false, false)},
    UnwritableCase{"UninstallOfBackgrounds", Uninstall(false, true)}),
    [](const auto& info) { return std::string(info.param.name); });

class PrefTxtTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // The two folders pref.txt names, in this order.
        Global::LmBackgroundPath = Folder(box.volume / "Applications" / "Lumora" / "Backgrounds");
        Global::LMTemplatePath = Folder(box.volume / "Applications" / "Lumora" / "Templates");
    }
    // pref.txt lives in the volume's Library, not the home's like the log.
    fs::path PrefFile() const { return box.volume / "Library" / "Preferences" / "Brenwick" / "pref.txt"; }
    // Each folder on its own line in colon form, without the final colon the log uses.
    const std::string kDefaultPref = "MacHD:Applications:Lumora:Backgrounds\nMacHD:Applications:Lumora:Templates\n";
};

TEST_F(PrefTxtTest, NamesBothFoldersWithoutTheirFinalColon)
{
    // Preferences exists but not Brenwick; the call makes that last folder itself.
    fs::create_directories(box.volume / "Library" / "Preferences");
    EXPECT_TRUE(installer.InstallPreftxt());
    EXPECT_EQ(Sandbox::ReadFile(PrefFile()), kDefaultPref);
}

TEST_F(PrefTxtTest, ReplacesAnEarlierFileWhole)
{
    // An earlier file longer than the new text, so any leftover tail would show.
    Sandbox::WriteFile(PrefFile(), "a much longer earlier line one\nan earlier line two\nand a third\n");
    installer.InstallPreftxt();
    EXPECT_EQ(Sandbox::ReadFile(PrefFile()), kDefaultPref);
}

TEST_F(PrefTxtTest, ChosenFoldersAreWrittenAsChosen)
{
    fs::create_directories(box.volume / "Library" / "Preferences" / "Brenwick");
    // Chosen folders, one with = in its name, are written as given.
    Global::LmBackgroundPath = Folder(box.volume / "Users" / "Pics=1");
    Global::LMTemplatePath = Folder(box.volume / "Users" / "Slides");
    installer.InstallPreftxt();
    EXPECT_EQ(Sandbox::ReadFile(PrefFile()), "MacHD:Users:Pics=1\nMacHD:Users:Slides\n");
}

TEST_F(PrefTxtTest, WithoutTheVolumesPreferencesNothingIsWritten)
{
    // With no Library the call fails and creates nothing.
    fs::remove_all(box.volume / "Library");
    EXPECT_FALSE(installer.InstallPreftxt());
    EXPECT_FALSE(fs::exists(box.volume / "Library"));
    // Library alone is not enough: without Preferences the call still fails and leaves Library
    // empty.
    fs::create_directories(box.volume / "Library");
    EXPECT_FALSE(installer.InstallPreftxt());
    EXPECT_EQ(Sandbox::Tree(box.volume / "Library"), "");
}

TEST_F(PrefTxtTest, AnUnwritableFileKeepsThePreviousOne)
{
    const std::string previous = "Old:Backgrounds\nOld:Templates\n";
    Sandbox::WriteFile(PrefFile(), previous);
    {
        ScopedFileFault full([&](FileOp op, const fs::path& target) {
            // Writes inside the Brenwick folder fail as on a full disk.
            return op == FileOp::Write && IsInside(target, PrefFile().parent_path()) ? ENOSPC : 0;
        });
        EXPECT_FALSE(installer.InstallPreftxt());
    }
    EXPECT_EQ(Sandbox::ReadFile(PrefFile()), previous);
    // pref.txt is the only file in its folder, so no partially written file is left beside it.
    EXPECT_EQ(Sandbox::Tree(PrefFile().parent_path()), "pref.txt\n");
}

} // namespace
