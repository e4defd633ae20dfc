// Names as the CD holds them, any bytes but "/" and NUL: a Latin-1 name
// (no UTF-8), a name of 250 bytes (near the system's limit of 255), names
// holding a line break, a carriage return or an escape, a link whose target
// holds a line break. What an install writes under such names
// a re-install can replace and an uninstall can remove; the records keep
// the bytes, escaped; a terminal never gets a name's control characters.
#include "ProgramRun.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class CdNames : public ::testing::Test, protected Machine {
protected:
    fs::path Themes() const { return sandbox.volume / "Library" / "Application Support" / "Keynote" / "Themes" / "Lumora"; }
    std::string RunRecord() const { return Sandbox::ReadFile(sandbox.home / "Library" / "Logs" / "Lumora Installer.log"); }
};

const std::string kLatin1 = "caf\xe9.kth";
const std::string kTarget = "two\nlines";
// Each would end a line of a record kept as it is, and forge the next.
const std::string kControlNames[] = {"Night\nSky.jpg", "Dusk\r.jpg", "Red\x1b[31m.jpg"};

TEST_F(CdNames, AreInstalledReplacedAndUninstalled)
{
    std::string longName(246, 'n');
    longName += ".jpg";   // 250 bytes
    sandbox.MakeCD();
    Sandbox::WriteFile(sandbox.cd() / "Themes" / kLatin1, "latin");
    Sandbox::WriteFile(sandbox.cd() / "Backgrounds" / longName, "long");
    fs::create_symlink(kTarget, sandbox.cd() / "Themes" / "Odd Link");
    for (const std::string& name : kControlNames)
        Sandbox::WriteFile(sandbox.cd() / "Backgrounds" / name, name);

    Outcome run = RunInstaller({"--unattended", "keynote"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    for (const std::string& name : kControlNames)
        EXPECT_EQ(Sandbox::ReadFile(Lumora() / "Backgrounds" / name), name);
    EXPECT_EQ(Sandbox::ReadFile(Themes() / kLatin1), "latin");
    EXPECT_EQ(Sandbox::ReadFile(Lumora() / "Backgrounds" / longName), "long");
    EXPECT_EQ(fs::read_symlink(Themes() / "Odd Link"), kTarget);
    EXPECT_NE(RunRecord().find("caf\\xe9.kth"), std::string::npos) << RunRecord();

    // Each replaced: the previous version waits under a hidden name of the
    // pass's own, which fits beside a 250-byte name.
    Sandbox::WriteFile(sandbox.cd() / "Themes" / kLatin1, "latin, again");
    Sandbox::WriteFile(sandbox.cd() / "Backgrounds" / longName, "long, again");
    Sandbox::WriteFile(sandbox.cd() / "Backgrounds" / kControlNames[0], "again");
    run = RunInstaller({"--unattended", "keynote"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(Sandbox::ReadFile(Lumora() / "Backgrounds" / kControlNames[0]), "again");
    EXPECT_EQ(Sandbox::ReadFile(Themes() / kLatin1), "latin, again");
    EXPECT_EQ(Sandbox::ReadFile(Lumora() / "Backgrounds" / longName), "long, again");
    EXPECT_EQ(Sandbox::Tree(sandbox.volume).find(".~lumora"), std::string::npos) << Sandbox::Tree(sandbox.volume);

    run = RunInstaller({"--unattended", "uninstall"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Uninstallation Successful")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Kept")) << run.out.toStdString();
    EXPECT_FALSE(fs::exists(Themes()));
    EXPECT_FALSE(fs::exists(Lumora() / "Backgrounds"));
}

// A name with an escape sequence in a failure's message: shown escaped on
// the terminal, never sent to it as it is.
TEST_F(CdNames, ControlCharactersInAMessageAreShownEscaped)
{
    sandbox.MakeCD();
    const std::string name = "Red\x1b[31m.jpg";
    ASSERT_EQ(::mkfifo((sandbox.cd() / "Backgrounds" / name).c_str(), 0644), 0);

    const Outcome run = RunInstaller({"--unattended", "keynote"});

    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE((run.out + run.err).contains(QChar(0x1b))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Red\\x1b[31m.jpg")) << run.err.toStdString();
}

} // namespace
