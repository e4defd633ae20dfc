// The stop question holds the pass where it is: asked with the page's own
// Stop button in the middle of a big file, the copy waits at its next chunk
// and nothing more is copied or named while the question is open; the bar
// and the line under it show how far the big file had got, and the box
// leaves them in sight. Go On then completes the pass, Stop undoes exactly
// what was copied.
#include "Interruption.h"
#include "WizardFixture.h"

#include <QApplication>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

constexpr std::uintmax_t kBig = 24u << 20;

// The pass's thread at its first check point inside a file (the test hook,
// asked between chunks only) waits there until the question releases it.
enum Gate { kArmed, kReached, kReleased };
std::atomic<int> s_gate{kArmed};

void HoldAtTheFirstChunk()
{
    int armed = kArmed;
    if (!s_gate.compare_exchange_strong(armed, kReached))
        return;
    while (s_gate.load() != kReleased)
        std::this_thread::yield();
}

// Spins the window's events until done(), or a generous guard against a
// condition that never comes: a condition awaited, never a time measured.
// The guard is a time, not a count of spins: the page shows its line on a
// timer, and on a fast machine a count of empty spins can pass before it
// fires once.
bool Until(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QApplication::processEvents();
        std::this_thread::yield();
    }
    return true;
}

// What the person sees of the pass and what is on disk.
struct Seen {
    std::string disk;
    std::uint64_t bytes = 0;
    QString counts;   // the line's first three figures
    bool operator==(const Seen&) const = default;
};

struct HeldCase {
    const char* name;
    bool powerPoint;
    const char* bigFile;   // the last file of the pass's first step
    bool stop;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldPass : public WizardCases<HeldCase> {
public:
    void SetUp() override
    {
        WizardFixture::SetUp();
        Interruption::Clear();
        s_gate = kArmed;
        Interruption::SetCheckPointHook(HoldAtTheFirstChunk);
        // As on a Mac: the folder the installer keeps its record in lies
        // in one that is there already.
        fs::create_directories(sb.volume / "Library" / "Application Support");
    }
    void TearDown() override
    {
        s_gate = kReleased;
        Interruption::SetCheckPointHook(nullptr);
        WizardFixture::TearDown();
    }

    StaticText* Line() const { return GetParam().powerPoint ? Wizard().lblLMProgressLine : Wizard().lblProgressLine; }
    ProgressBar* Bar() const { return GetParam().powerPoint ? Wizard().installLMProgress : Wizard().installProgress; }
    PushButton* Stop() const { return GetParam().powerPoint ? Wizard().LMStopButton : Wizard().StopButton; }

    Seen Now() const
    {
        return {Sandbox::Tree(sb.volume), Wizard().passProgress.Bytes(), Line()->Text().section(QChar(10), 0, 0).section(QStringLiteral(" · "), 0, 2)};
    }
};

// Answers the stop question once it has looked at the held pass.
class Asked : public ScriptedDialogs {
public:
    std::function<void(const QRect&)> look;
    bool Ask(const QString& text, const QString& yes, const QString& no, const QRect& keepClear) override
    {
        s_gate = kReleased;
        if (look)
            look(keepClear);
        return ScriptedDialogs::Ask(text, yes, no, keepClear);
    }
};

TEST_P(HeldPass, TheQuestionHoldsTheCopyInTheMiddleOfABigFile)
{
    const HeldCase& c = GetParam();
    Sandbox::WriteFile(sb.cd() / c.bigFile, std::string(kBig, 'b'));
    const std::string bigName = fs::path(c.bigFile).filename().string();
    Asked asked;
    ScopedDialogDriver driver(asked);
    asked.answers = {c.stop};
    if (c.powerPoint)
        ToPowerPointLocations();
    else
        ToDestination();
    const auto before = Sandbox::Contents(sb.volume, "Library/Application Support/Lumora Installer");

    bool looked = false;
    asked.look = [&](const QRect& keepClear) {
        looked = true;
        ASSERT_TRUE(Until([] { return Interruption::Waiting() > 0; })) << "the pass did not stop at its next chunk";
        // The page catches up with where the copy stands: inside the big file.
        // (The name's spaces do not break: they are no-break spaces there.)
        const auto shown = [&] { return QString(Line()->Text()).replace(QChar(0x00A0), QLatin1Char(' ')); };
        ASSERT_TRUE(Until([&] { return shown().endsWith(QString::fromStdString(bigName)); })) << shown();
        EXPECT_GT(Bar()->Value(), 0);
        EXPECT_LT(Bar()->Value(), Bar()->Maximum());
        EXPECT_GT(Wizard().passProgress.Bytes(), 0u);
        // The box leaves the bar and the line in sight.
        const QWidget* line = Line()->Widget();
        EXPECT_TRUE(keepClear.contains(QRect(line->mapToGlobal(QPoint(0, 0)), line->size()))) << "the line is not kept clear";
        EXPECT_FALSE(Wizard().continueButton->Enabled()) << "no button that looks usable and does nothing";

        const Seen held = Now();
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents();
            std::this_thread::yield();
        }
        EXPECT_EQ(Now(), held) << "the copy went on behind the question";
        EXPECT_GT(Interruption::Waiting(), 0);
    };

    int chances = 0;
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (s_gate.load() != kReached || ++chances != 1)
            return;
        if (!Stop()->IsShown() || !Stop()->Enabled()) {
            ADD_FAILURE() << "no Stop button in sight during the pass";
            s_gate = kReleased;
            return;
        }
        Click(Stop());
    });
    press.start();
    Continue();
    press.stop();

    ASSERT_TRUE(looked) << "the Stop button was never pressed";
    EXPECT_EQ(asked.questions.size(), 1u);
    Flush();
    ASSERT_TRUE(mainWindow::IsOpen());
    EXPECT_FALSE(Stop()->IsShown()) << "Stop is offered only during the pass";
    if (c.stop) {
        EXPECT_EQ(Sandbox::Contents(sb.volume, "Library/Application Support/Lumora Installer"), before);
    } else {
        EXPECT_TRUE(SameTree(sb.cd() / "Backgrounds", LumoraApp() / "Backgrounds"));
        EXPECT_TRUE(Wizard().continueButton->Enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(, HeldPass, ::testing::Values(
    HeldCase{"Keynote_Stop", false, "Themes/Lumora Zenith.kth", true},
    HeldCase{"Keynote_GoOn", false, "Themes/Lumora Zenith.kth", false},
    HeldCase{"PowerPoint_Stop", true, "Backgrounds/Zenith.jpg", true},
    HeldCase{"PowerPoint_GoOn", true, "Backgrounds/Zenith.jpg", false}),
    RowName);

// The Stop button is a button of the keyboard's too, and is not there
// before a pass.
TEST_F(WizardFixture, StopIsReachedByTabAndOnlyDuringAPass)
{
    ToDestination();
    EXPECT_FALSE(Wizard().StopButton->IsShown());
    EXPECT_TRUE(Wizard().StopButton->Widget()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(Wizard().LMStopButton->Widget()->focusPolicy() & Qt::TabFocus);
}

} // namespace
