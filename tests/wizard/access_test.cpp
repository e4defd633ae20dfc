// The wizard by keyboard and screen reader: Escape as Go Back before a pass,
// step markers that name their step and state and mark the current step by
// shape as well as colour, readable dimmed step labels, and a progress page
// that is on screen (drawn, the window still mapped) before the pass counts.
#include "TextContrast.h"
#include "WizardFixture.h"

#include <QAccessible>
#include <QMainWindow>
#include <QProgressBar>

namespace {

void PressEscape()
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : WizardFixture::Wizard().Widget(), Qt::Key_Escape);
}

QString AccessibleName(Control* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control->Widget());
    return face ? face->text(QAccessible::Name) : QString();
}

using AccessTest = WizardFixture;

struct EscapeCase {
    const char* name;
    void (*road)(WizardFixture&);
    wizard::Page from;
    wizard::Page reached;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

using EscapeBeforeAPass = WizardCases<EscapeCase>;

TEST_P(EscapeBeforeAPass, GoesBackAsTheButtonDoes)
{
    const EscapeCase& c = GetParam();
    c.road(*this);
    ASSERT_EQ(Page(), c.from);
    Wizard().Widget()->activateWindow();
    PressEscape();
    EXPECT_EQ(Page(), c.reached);
    EXPECT_FALSE(Wizard().movingForward);
}

INSTANTIATE_TEST_SUITE_P(Pages, EscapeBeforeAPass, ::testing::Values(
    EscapeCase{"ProgramChoice", [](WizardFixture&) { WizardFixture::ToProgramChoice(); }, wizard::ProgramChoice, wizard::Welcome},
    EscapeCase{"KeynoteOptions", [](WizardFixture&) { WizardFixture::ToKeynoteOptions(); }, wizard::KeynoteOptions, wizard::Welcome},
    EscapeCase{"Destination", [](WizardFixture&) { WizardFixture::ToDestination(); }, wizard::Destination, wizard::KeynoteOptions},
    EscapeCase{"PowerPointIntro", [](WizardFixture&) { WizardFixture::ToPowerPointIntro(); }, wizard::PowerPointIntro, wizard::Welcome},
    EscapeCase{"OfficeLocation", [](WizardFixture&) { WizardFixture::ToOfficeLocation(); }, wizard::OfficeLocation, wizard::PowerPointIntro},
    EscapeCase{"PowerPointLocations", [](WizardFixture& f) { f.ToPowerPointLocations(); }, wizard::PowerPointLocations, wizard::OfficeLocation}),
    RowName);

// On the Welcome page Go Back reads "Cancel" and quits: so does Escape.
TEST_F(AccessTest, EscapeOnTheWelcomePageCancels)
{
    Wizard();
    PressEscape();
    Flush();
    EXPECT_FALSE(mainWindow::IsOpen());
}

// Where Go Back is disabled (after a pass) Escape does nothing.
TEST_F(AccessTest, EscapeOnTheFinishPageChangesNothing)
{
    ToDestination();
    Continue();
    ASSERT_EQ(Page(), wizard::Finish);
    PressEscape();
    EXPECT_EQ(Page(), wizard::Finish);
    EXPECT_TRUE(mainWindow::IsOpen());
}

TEST_F(AccessTest, StepMarkersNameTheirStepAndItsState)
{
    Wizard();
    const QString steps[] = {"Introduction", "Installation Type", "Select Destination", "Install", "Finish Up"};
    auto expectStates = [&](const char* where, std::array<const char*, 5> states, int current) {
        for (int i = 0; i < 5; ++i) {
            ::indicators* marker = Wizard().indicators[size_t(i)];
            EXPECT_EQ(AccessibleName(marker), steps[i] + QStringLiteral(", ") + states[size_t(i)])
                << where << " step " << i;
            EXPECT_EQ(marker->Marked(), i == current) << where << " step " << i;
        }
    };
    expectStates("welcome", {"current step", "not reached yet", "not reached yet", "not reached yet",
                             "not reached yet"}, 0);
    ToDestination();
    expectStates("destination", {"done", "done", "current step", "not reached yet", "not reached yet"}, 2);
    Continue();
    expectStates("finish", {"done", "done", "done", "done", "current step"}, 4);
}

// The step labels are drawn on the window; the dimmed ones must still read.
TEST_F(AccessTest, DimmedStepLabelsReadOnTheWindow)
{
    Wizard();
    const QColor window = Wizard().Widget()->palette().color(QPalette::Window);
    for (int i = 1; i < 5; ++i) {
        ::installSteps* label = Wizard().installSteps[size_t(i)];
        ASSERT_FALSE(label->Enabled());
        const QColor drawn = label->Widget()->palette().color(QPalette::Disabled, QPalette::WindowText);
        EXPECT_GE(ContrastRatio(drawn, window), kDimmedContrast) << i;
    }
}

// Records paint events of the progress page and whether the window was taken
// off the screen.
class ScreenWatch : public QObject {
public:
    bool painted = false;
    int hides = 0;
    bool paintedBeforeFirstFile = false;
    bool sawFirstFile = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == window)
            hides += event->type() == QEvent::Hide;
        else
            painted = painted || event->type() == QEvent::Paint;
        return false;
    }

public:
    QObject* window = nullptr;
};

struct DrawnCase { const char* name; bool powerPoint; };
void PrintTo(const DrawnCase& c, std::ostream* os) { *os << c.name; }
using ProgressPageOnScreen = WizardCases<DrawnCase>;

// The bar's first step comes before the engine first lets events through:
// whatever was painted by then was drawn by the page itself.
TEST_P(ProgressPageOnScreen, IsDrawnBeforeTheFirstFileAndTheWindowStaysMapped)
{
    if (GetParam().powerPoint)
        ToPowerPointLocations();
    else
        ToDestination();
    mainWindow& w = Wizard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Widget()));
    Rectangle* page = GetParam().powerPoint ? w.Rectangle9 : w.Rectangle4;
    ProgressBar* bar = GetParam().powerPoint ? w.installLMProgress : w.installProgress;

    ScreenWatch watch;
    page->Widget()->installEventFilter(&watch);
    watch.window = w.Widget();
    w.Widget()->installEventFilter(&watch);
    QObject::connect(static_cast<QProgressBar*>(bar->Widget()), &QProgressBar::valueChanged, &watch, [&](int value) {
        if (value > 0 && !watch.sawFirstFile) {
            watch.sawFirstFile = true;
            watch.paintedBeforeFirstFile = watch.painted;
        }
    });
    Continue();

    EXPECT_TRUE(watch.sawFirstFile);
    EXPECT_TRUE(watch.paintedBeforeFirstFile);
    EXPECT_EQ(watch.hides, 0);
    EXPECT_TRUE(w.Widget()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Passes, ProgressPageOnScreen,
    ::testing::Values(DrawnCase{"Keynote", false}, DrawnCase{"PowerPoint", true}),
    RowName);

} // namespace
