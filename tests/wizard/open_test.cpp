// The wizard window as it opens: one instance through the accessor, centred,
// on the Welcome page with step 0 marked and its state at the start values;
// the step markers, the Finish message and the close guard.
#include "MenuBar1.h"
#include "Dialogs.h"
#include "WizardFixture.h"
#include <QMainWindow>
#include <array>
#include <vector>

namespace {

constexpr QRgb kGreen = 0x079100, kGrey = 0xBFBFBF;

// Drops the alpha byte of the QRgb so the fill can be compared with the plain kGreen and kGrey
// values.
QRgb Fill(const mainWindow& w, int step) { return w.indicators[step]->FillColor().rgb() & 0xFFFFFF; }

class Opened : public WizardFixture {
protected:
    // Marker k green with its label enabled for the steps marked true, grey
    // with a dimmed label for the others; markers themselves stay disabled.
    void ExpectSteps(std::array<bool, 5> current)
    {
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            EXPECT_EQ(Fill(Wizard(), k), current[k] ? kGreen : kGrey);
            EXPECT_EQ(Wizard().installSteps[k]->Enabled(), current[k]);
            EXPECT_FALSE(Wizard().indicators[k]->Enabled());
        }
    }
};

TEST_F(Opened, ShowsTheWelcomePageWithStepZeroMarked)
{
    EXPECT_TRUE(Wizard().Widget()->isVisible());
    EXPECT_EQ(Wizard().Title(), "Install Lumora™");
    // The window is a fixed 620 by 420; the centring cases below depend on that size.
    EXPECT_EQ(Wizard().Width(), 620);
    EXPECT_EQ(Wizard().Height(), 420);
    EXPECT_EQ(Wizard().GetMenuBar(), &MenuBar1::instance());
    EXPECT_TRUE(Wizard().CloseButton());
    EXPECT_EQ(Page(), wizard::Welcome);
    EXPECT_TRUE(Wizard().StaticText1->IsShown());
    EXPECT_EQ(Wizard().mainHeading->Text(), "Welcome to the Lumora™ Installer");
    ExpectSteps({true, false, false, false, false});
}

TEST_F(Opened, CannotBeResized)
{
    // Equal minimum and maximum sizes leave the user no room to resize.
    EXPECT_EQ(Wizard().Widget()->minimumSize(), Wizard().Widget()->maximumSize());
}

TEST_F(Opened, StartsWithEveryStatePropertyAtItsInitialValue)
{
    EXPECT_TRUE(Wizard().instTheme);
    EXPECT_TRUE(Wizard().uninstTheme);
    EXPECT_EQ(Wizard().instType, "install");
    EXPECT_TRUE(Wizard().instBg);
    EXPECT_TRUE(Wizard().uninstBg);
    EXPECT_EQ(Wizard().instLocation, "default");
    EXPECT_EQ(Wizard().instStatus, "success");
    EXPECT_TRUE(Wizard().movingForward);
    EXPECT_EQ(Wizard().oInstaller, nullptr);
    EXPECT_FALSE(Wizard().MSOfficePath);
    EXPECT_FALSE(Wizard().LmTempPath);
    EXPECT_FALSE(Wizard().LMBckPath);
    EXPECT_TRUE(Wizard().instKeyTemplates);
    EXPECT_TRUE(Wizard().uninstallKeynoteTempl);
    EXPECT_TRUE(Wizard().instLMFonts);
    EXPECT_FALSE(Wizard().passRunning);
}

struct CentringCase {
    const char* name;
    int screenWidth, screenHeight;
    int left, top;
};

// Left is (screen width − 620) / 2 and top is (screen height − 420) / 2 in integer division: 1024
// × 768 gives 404/2 = 202 and 348/2 = 174, 1025 × 769 gives 405/2 = 202 and 349/2 = 174, and 1280
// × 800 gives 330 and 190.
const CentringCase kCentring[] = {
    {"1024 x 768", 1024, 768, 202, 174},
    {"odd differences drop the half pixel", 1025, 769, 202, 174},
    {"1280 x 800", 1280, 800, 330, 190},
    {"a screen the window's size", 620, 420, 0, 0},
};

TEST_F(Opened, IsCentredOnTheMainScreen)
{
    for (const CentringCase& c : kCentring) {
        SCOPED_TRACE(c.name);
        // Each case closes the window and opens a fresh one after overriding the screen size,
        // because the position is only computed on opening.
        CloseEverything();
        Screen::OverrideSize(c.screenWidth, c.screenHeight);
        EXPECT_EQ(Wizard().Left(), c.left);
        EXPECT_EQ(Wizard().Top(), c.top);
    }
}

TEST_F(Opened, TheAccessorKeepsOneWizardAndMakesAFreshOneAfterClose)
{
    mainWindow* first = &Wizard();
    EXPECT_TRUE(mainWindow::IsOpen());
    EXPECT_EQ(&mainWindow::instance(), first);
    EXPECT_EQ(Window::OpenWindows().size(), 1u);

    // Changes state, the finish message and the step markers before closing, so the next accessor
    // call can show that none of it carries over.
    Wizard().instTheme = false;
    Wizard().instStatus = "Error";
    Wizard().ShowMessage("Click Close button to exit installation. ");
    Wizard().ToggleIndicators(4, 4);
    CloseEverything();
    EXPECT_FALSE(mainWindow::IsOpen());
    EXPECT_TRUE(Window::OpenWindows().empty());

    // The accessor made a new window with start values, the finish message empty and only step 0
    // marked.
    EXPECT_TRUE(Wizard().instTheme);
    EXPECT_EQ(Wizard().instStatus, "success");
    EXPECT_EQ(Wizard().lblFinishMessage->Text(), "");
    ExpectSteps({true, false, false, false, false});
}

struct ToggleCase {
    const char* name;
    std::vector<int> before;        // steps made current earlier, in order
    int step;
    std::array<bool, 5> current;    // green markers with enabled labels afterwards
};

// Making step k current turns k green and greys every later step, while earlier steps keep what
// they had: after 4 then 2, step 1 stays grey because it was never marked; 5 marks nothing and
// greys nothing; −1 greys all five, step 0 included.
const ToggleCase kToggles[] = {
    {"step 0 again", {}, 0, {true, false, false, false, false}},
    {"step 3 right after open keeps 0 and greys 1 and 2", {}, 3, {true, false, false, true, false}},
    {"the last step", {}, 4, {true, false, false, false, true}},
    {"back to step 2 after step 4 greys 3 and 4, keeps 0 and 1", {1, 2, 3, 4}, 2, {true, true, true, false, false}},
    {"back to step 2 after a jump to 4 leaves 1 grey", {4}, 2, {true, false, true, false, false}},
    {"back to step 1 from the Office location page", {1, 2, 3}, 1, {true, true, false, false, false}},
    {"a step past the last changes nothing", {2}, 5, {true, false, true, false, false}},
    {"a step before the first touches only real markers", {2}, -1, {false, false, false, false, false}},
};

TEST_F(Opened, ToggleIndicatorsMarksTheCurrentStepFromThereOn)
{
    for (const ToggleCase& c : kToggles) {
        SCOPED_TRACE(c.name);
        // Resets to the opening state (only step 0 green) so the rows do not depend on each other.
        Wizard().ToggleIndicators(0, 0);
        for (int step : c.before)
            Wizard().ToggleIndicators(step, step);
        Wizard().ToggleIndicators(c.step, c.step);
        ExpectSteps(c.current);
    }
}

TEST_F(Opened, ShowMessageSetsAndEmptiesTheFinishMessage)
{
    Wizard().ShowMessage("Click Finish button to complete Installation. ");
    EXPECT_EQ(Wizard().lblFinishMessage->Text(), "Click Finish button to complete Installation. ");
    Wizard().ShowMessage("Click Close button to exit installation. ");
    EXPECT_EQ(Wizard().lblFinishMessage->Text(), "Click Close button to exit installation. ");
    Wizard().ShowMessage("");
    EXPECT_EQ(Wizard().lblFinishMessage->Text(), "");
}

// A close during a pass asks whether to stop; going on keeps the window.
TEST_F(Opened, StaysOpenWhileAPassRuns)
{
    Wizard().passRunning = true;
    Wizard().Close();
    Flush();
    ASSERT_TRUE(mainWindow::IsOpen());
    EXPECT_TRUE(Wizard().Widget()->isVisible());
    // The close during a pass raised exactly one question and the window stayed visible.
    EXPECT_EQ(dialogs.questions.size(), 1u);

    Wizard().passRunning = false;
    // With the pass over, Close shuts the window.
    Wizard().Close();
    Flush();
    EXPECT_FALSE(mainWindow::IsOpen());
}

} // namespace
