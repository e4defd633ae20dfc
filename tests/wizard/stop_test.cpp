// Stopping a pass from the window: the close box (the PowerPoint page keeps
// it; the Keynote page takes it away while it copies), File > Quit and
// Escape ask the stop question while files are being copied. Stopping rolls the pass
// back (the disk, the log and pref.txt as they were) and then quits (close
// box, Quit) or shows the error ending with its reason (Escape); going on
// lets the pass complete.
#include "Interruption.h"
#include "WizardFixture.h"

#include <QAction>
#include <QMainWindow>
#include <map>

namespace {

enum class Request { CloseBox, QuitMenuItem, Escape };

struct StopCase {
    const char* name;
    bool powerPoint;
    Request request;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const QString kQuestion = QStringLiteral("Stop the installation? What was copied so far will be removed.");

// Every file and folder below dir with its bytes, the installer's own
// folder (the record) left out.
std::map<std::string, std::string> Contents(const fs::path& dir)
{
    return Sandbox::Contents(dir, "Library/Application Support/Lumora Installer");
}

class StopPass : public WizardCases<StopCase> {
public:
    void SetUp() override
    {
        WizardFixture::SetUp();
        Interruption::Clear();
        // An earlier installation: its log, its pref.txt and a theme and a
        // template that the pass replaces.
        WriteLog("Brenwick Keynote Installer\nThemes=yes\nthmpath=Elsewhere:\nBackgrounds=no\nbgpath=\n");
        Sandbox::WriteFile(PrefFile(), "Elsewhere:Backgrounds\nElsewhere:Templates\n");
        Sandbox::WriteFile(ThemesDir() / "Lumora Blue.kth", "an earlier theme");
        Sandbox::WriteFile(LumoraApp() / "Templates" / "Lumora Report.pot", "an earlier template");
    }

    // Makes the request once the pass has copied a few files.
    void RequestDuringThePass(Request request)
    {
        const bool made = ContinueActingDuringThePass(3, [request](mainWindow& w) {
            switch (request) {
            case Request::CloseBox: w.Widget()->close(); break;
            case Request::QuitMenuItem: WizardFixture::QuitAction(w)->trigger(); break;
            case Request::Escape: QTest::keyClick(w.Widget(), Qt::Key_Escape); break;
            }
        });
        ASSERT_TRUE(made) << "the pass let too few events through";
    }

    std::map<std::string, std::string> Disk() const
    {
        auto disk = Contents(sb.volume);
        for (const auto& [path, bytes] : Contents(sb.home))
            disk["~/" + path] = bytes;
        return disk;
    }
};

TEST_P(StopPass, StoppingRollsBackThenQuitsOrShowsTheReason)
{
    const StopCase& c = GetParam();
    if (c.powerPoint)
        ToPowerPointLocations();
    else
        ToKeynoteOptions();
    const auto before = Disk();
    if (!c.powerPoint)
        Continue();   // the Destination page; Continue there makes the backgrounds folder, the pass's first change
    dialogs.answers = {true};
    // What the line under the bar says while the pass is undone.
    std::vector<QString> lines;
    Wizard().phaseShown = [&lines, powerPoint = c.powerPoint](const QString& phase) {
        lines.push_back(phase + " | " + (powerPoint ? Wizard().lblLMProgressLine : Wizard().lblProgressLine)->Text());
    };

    RequestDuringThePass(c.request);

    EXPECT_EQ(dialogs.questions, std::vector<QString>{kQuestion});
    const QString stopping = QStringLiteral("Stopping: removing what was copied…");
    EXPECT_EQ(lines, std::vector<QString>{stopping + " | " + stopping});
    Flush();
    EXPECT_EQ(Disk(), before);
    if (c.request == Request::Escape) {
        ASSERT_TRUE(mainWindow::IsOpen());
        mainWindow& w = Wizard();
        EXPECT_EQ(w.mainHeading->Text(), QStringLiteral("Error occured during Installation"));
        EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Close"));
        const QString note = c.powerPoint ? w.lblFinishstmt->Text() : w.lblFinishNote->Text();
        EXPECT_EQ(note, QStringLiteral("You stopped the installation. Nothing was changed."));
    } else {
        EXPECT_FALSE(mainWindow::IsOpen());
    }
}

// Going on: the question is asked once and the pass completes as if nothing
// had happened.
TEST_P(StopPass, GoingOnLetsThePassComplete)
{
    const StopCase& c = GetParam();
    if (c.powerPoint)
        ToPowerPointLocations();
    else
        ToDestination();
    dialogs.answers = {false};

    RequestDuringThePass(c.request);

    EXPECT_EQ(dialogs.questions, std::vector<QString>{kQuestion});
    Flush();
    ASSERT_TRUE(mainWindow::IsOpen());
    EXPECT_TRUE(SameTree(sb.cd() / "Backgrounds", LumoraApp() / "Backgrounds"));
    if (c.powerPoint) {
        EXPECT_EQ(Wizard().continueButton->Caption(), QStringLiteral("Finish"));
        EXPECT_TRUE(SameTree(sb.cd() / "Templates", LumoraApp() / "Templates"));
        EXPECT_EQ(Sandbox::ReadFile(PrefFile()), "MacHD:Applications:Lumora:Backgrounds\nMacHD:Applications:Lumora:Templates\n");
    } else {
        EXPECT_EQ(Wizard().mainHeading->Text(), QStringLiteral("Installation Successful"));
        EXPECT_TRUE(SameTree(sb.cd() / "Themes", ThemesDir()));
        EXPECT_TRUE(Sandbox::ReadFile(LogFile()).find("Backgrounds=yes") != std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(, StopPass, ::testing::Values(
    StopCase{"Keynote_QuitMenuItem", false, Request::QuitMenuItem},
    StopCase{"Keynote_Escape", false, Request::Escape},
    StopCase{"PowerPoint_CloseBox", true, Request::CloseBox},
    StopCase{"PowerPoint_QuitMenuItem", true, Request::QuitMenuItem},
    StopCase{"PowerPoint_Escape", true, Request::Escape}),
    RowName);

// Escape outside a pass is not the stop question's.
TEST_F(WizardFixture, EscapeOutsideAPassAsksNothing)
{
    ToDestination();
    QTest::keyClick(Wizard().Widget(), Qt::Key_Escape);
    EXPECT_TRUE(dialogs.questions.empty());
}

} // namespace
