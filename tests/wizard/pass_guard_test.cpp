// While a progress page copies, the window's events go on (the copy runs
// on a thread of its own). A close or quit that arrives then must not cut
// the copy off or destroy the window under it: it is refused, and the pass
// runs to its end (a close or quit asks whether to stop, and here the
// answer is to go on).
#include "FileFaults.h"
#include "WizardFixture.h"
#include <QAction>
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <thread>

namespace {

enum class Request { CloseCall, CloseBox, Quit, QuitMenuItem, ContinuePress };

struct GuardCase {
    const char* name;
    bool powerPoint;
    Request request;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }


void Make(Request request, mainWindow& w)
{
    switch (request) {
    case Request::CloseCall: w.Close(); break;
    case Request::CloseBox: w.Widget()->close(); break;
    case Request::Quit: Application::Quit(0); break;
    case Request::QuitMenuItem:
        ASSERT_NE(WizardFixture::QuitAction(w), nullptr);
        WizardFixture::QuitAction(w)->trigger();
        break;
    case Request::ContinuePress:
        // Dimmed while the pass runs, so no click reaches it; its handler
        // refuses a press all the same.
        EXPECT_FALSE(w.continueButton->Enabled());
        w.continueButton_Action();
        break;
    }
}

using PassGuard = WizardCases<GuardCase>;

TEST_P(PassGuard, RequestDuringThePassIsRefusedAndThePassCompletes)
{
    const GuardCase& c = GetParam();
    if (c.powerPoint)
        ToPowerPointLocations();
    else
        ToDestination();
    mainWindow& w = Wizard();

    // At the first chance the pass gives events.
    QString headingAfterRequest;
    const bool made = ContinueActingDuringThePass(1, [&](mainWindow& during) {
        Make(c.request, during);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        headingAfterRequest = mainWindow::IsOpen() ? Wizard().mainHeading->Text() : QString();
    });

    ASSERT_TRUE(made) << "the pass let no events through";
    // The Keynote page takes its close box away while it copies: nothing asks.
    const bool asks = c.request != Request::ContinuePress && (c.powerPoint || c.request != Request::CloseBox);
    EXPECT_EQ(dialogs.questions.size(), asks ? 1u : 0u);
    Flush();
    ASSERT_TRUE(mainWindow::IsOpen());
    EXPECT_TRUE(w.Widget()->isVisible());
    EXPECT_FALSE(w.passRunning);
    EXPECT_EQ(headingAfterRequest, QStringLiteral("Installation in Progress"));
    if (c.powerPoint) {
        EXPECT_EQ(w.mainHeading->Text(), QStringLiteral("Installation completed sucessfully"));
        EXPECT_TRUE(SameTree(sb.cd() / "Backgrounds", LumoraApp() / "Backgrounds"));
        EXPECT_TRUE(SameTree(sb.cd() / "Templates", LumoraApp() / "Templates"));
        EXPECT_TRUE(SameTree(sb.cd() / "LumoraFonts", LumoraApp() / "LumoraFonts"));
        EXPECT_TRUE(fs::exists(PrefFile()));
    } else {
        ASSERT_EQ(Page(), wizard::Finish);
        EXPECT_EQ(w.mainHeading->Text(), QStringLiteral("Installation Successful"));
        EXPECT_TRUE(SameTree(sb.cd() / "Themes", ThemesDir()));
        EXPECT_TRUE(SameTree(sb.cd() / "Backgrounds", LumoraApp() / "Backgrounds"));
        EXPECT_TRUE(SameTree(sb.cd() / "LumoraFonts", LumoraApp() / "LumoraFonts"));
        EXPECT_TRUE(fs::exists(LogFile()));
    }

    // Once the pass has ended the window closes as usual.
    Continue();
    Flush();
    EXPECT_FALSE(mainWindow::IsOpen());
}

INSTANTIATE_TEST_SUITE_P(, PassGuard, ::testing::Values(
    GuardCase{"Keynote_Close", false, Request::CloseCall},
    GuardCase{"Keynote_CloseBox", false, Request::CloseBox},
    GuardCase{"Keynote_Quit", false, Request::Quit},
    GuardCase{"Keynote_QuitMenuItem", false, Request::QuitMenuItem},
    GuardCase{"PowerPoint_Close", true, Request::CloseCall},
    GuardCase{"PowerPoint_CloseBox", true, Request::CloseBox},
    GuardCase{"PowerPoint_Quit", true, Request::Quit},
    GuardCase{"PowerPoint_QuitMenuItem", true, Request::QuitMenuItem},
    GuardCase{"PowerPoint_ContinuePress", true, Request::ContinuePress}),
    RowName);

// The Office location chooser copies the add-in with events let through: a
// press of Go Back or Continue that arrives then must not change the page
// under it. The chooser alone moves on, to the PowerPoint locations page.
using AddInCopyPress = WizardCases<bool>;

TEST_P(AddInCopyPress, ChangesNothing)
{
    const bool back = GetParam();
    const fs::path office = MakeOffice({"Office/StartUp/Powerpoint"});
    const fs::path startUp = office / "Office" / "StartUp" / "Powerpoint";
    ToOfficeLocation();
    mainWindow& w = Wizard();
    dialogs.folderAnswers.push_back(FolderItem(office));

    std::vector<int> entered;   // the pages entered from the press on
    bool pressed = false;
    ScopedFileFault press([&](FileOp op, const fs::path& target) {
        if (op != FileOp::Write || pressed || target.parent_path() != startUp)
            return 0;
        pressed = true;
        const std::function<void()> change = w.Pages->Change;
        w.Pages->Change = [&, change] { entered.push_back(w.Pages->Value()); change(); };
        back ? Back() : Continue();
        return 0;
    });
    Click(w.LMBrowse);

    ASSERT_TRUE(pressed) << "the add-in copy wrote nothing";
    EXPECT_EQ(entered, std::vector<int>{wizard::PowerPointLocations});
    EXPECT_EQ(Page(), wizard::PowerPointLocations);
    EXPECT_EQ(w.mainHeading->Text(), QStringLiteral("Choose your Microsoft Office location"));
    EXPECT_EQ(w.backButton->Caption(), QStringLiteral("Go Back"));
    EXPECT_FALSE(w.passRunning);
    EXPECT_EQ(Sandbox::Tree(startUp), Sandbox::Tree(sb.cd() / "PPA"));
}

INSTANTIATE_TEST_SUITE_P(, AddInCopyPress, ::testing::Values(true, false),
    [](const auto& info) { return std::string(info.param ? "GoBack" : "Continue"); });

TEST_F(WizardFixture, KeynotePassHidesTheCloseBoxUntilTheFinishPage)
{
    ToDestination();
    mainWindow& w = Wizard();
    int looks = 0;
    bool closeBoxDuringPass = false;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!w.passRunning)
            return;
        ++looks;
        closeBoxDuringPass = closeBoxDuringPass || w.CloseButton();
    });
    look.start();
    Continue();
    look.stop();
    EXPECT_GT(looks, 0);
    EXPECT_FALSE(closeBoxDuringPass);
    EXPECT_TRUE(w.CloseButton());
}

TEST_F(WizardFixture, PassThatRaisesStillLetsTheWindowClose)
{
    ToDestination();
    mainWindow& w = Wizard();
    {
        ScopedFileFault boom([](FileOp, const fs::path&) -> int { throw std::runtime_error("disk gone"); });
        Continue();
    }
    ASSERT_EQ(unhandled.size(), 1u);
    unhandled.clear();
    EXPECT_FALSE(w.passRunning);
    w.Close();
    Flush();
    EXPECT_FALSE(mainWindow::IsOpen());
}


// The file work of a pass runs on a thread of its own, never on the
// window's (the test's): the window's events go on meanwhile, and no file
// of the content is written or deleted while the window waits on it.
struct ApartCase {
    const char* name;
    void (*road)(WizardFixture&);   // to the page whose Continue runs the pass
    FileOp op;                      // what the pass does to the content's files
};
void PrintTo(const ApartCase& c, std::ostream* os) { *os << c.name; }

using PassApart = WizardCases<ApartCase>;

TEST_P(PassApart, ContentFileWorkRunsOffTheWindowsThread)
{
    const ApartCase& c = GetParam();
    c.road(*this);
    const std::thread::id window = std::this_thread::get_id();
    const fs::path volume = sb.volume;
    std::atomic<int> onWindow{0}, apart{0};
    ScopedFileFault watch([&](FileOp op, const fs::path& target) {
        const bool content = target.string().rfind((volume / "Applications").string(), 0) == 0
            || target.string().rfind((volume / "Library" / "Application Support" / "Keynote").string(), 0) == 0;
        if (op == c.op && content)
            ++(std::this_thread::get_id() == window ? onWindow : apart);
        return 0;
    });
    Continue();
    EXPECT_GT(apart.load(), 0);
    EXPECT_EQ(onWindow.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(, PassApart, ::testing::Values(
    ApartCase{"KeynoteInstall", [](WizardFixture& f) { f.ToDestination(); }, FileOp::Write},
    ApartCase{"PowerPointInstall", [](WizardFixture& f) { f.ToPowerPointLocations(); }, FileOp::Write},
    ApartCase{"KeynoteUninstall",
              [](WizardFixture& f) {
                  f.ToDestination();
                  WizardFixture::Continue();
                  WizardFixture::NewRun();
                  WizardFixture::ChooseUninstall(true, true);
              },
              FileOp::Delete}),
    RowName);

} // namespace
