// What the window says around the copy, when there are no files to count:
// the final write to disk under a full bar, the undoing of a failed pass, the
// clean-up at start-up; the bar stays in sight from the first file to the
// end of the pass, and the end pages keep no progress line.
#include "PassPhase.h"
#include "WizardFixture.h"

#include <cerrno>

namespace {

// The progress page as a phase found it.
struct PhaseSeen {
    QString text;
    int page = -1;
    QString line;
    bool barShown = false;
    bool barFull = false;
};

struct Road {
    const char* name;
    bool powerPoint;
};
void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

class PassPhases : public WizardCases<Road> {
public:
    wizard::Page ProgressPage() const
    {
        return GetParam().powerPoint ? wizard::PowerPointProgress : wizard::KeynoteProgress;
    }
    static ProgressBar* Bar(mainWindow& w, wizard::Page page)
    {
        return page == wizard::PowerPointProgress ? w.installLMProgress : w.installProgress;
    }
    static StaticText* Line(mainWindow& w, wizard::Page page)
    {
        return page == wizard::PowerPointProgress ? w.lblLMProgressLine : w.lblProgressLine;
    }

    // To the page whose Continue starts the pass; every phase the window
    // shows from then on is kept, with the page as it stood.
    void ToThePass()
    {
        if (GetParam().powerPoint)
            ToPowerPointLocations();
        else
            ToDestination();
        Wizard().phaseShown = [this](const QString& text) {
            mainWindow& w = Wizard();
            const auto page = wizard::Page(w.Pages->Value());
            const bool progress = page == wizard::KeynoteProgress || page == wizard::PowerPointProgress;
            PhaseSeen seen{text, page, progress ? Line(w, page)->Text() : QString(),
                           progress && Bar(w, page)->IsShown(),
                           progress && Bar(w, page)->Value() == Bar(w, page)->Maximum()};
            phases.push_back(seen);
        };
    }

    // Starts the pass, looking at the window at every chance the pass lets
    // events through: once the progress page is in front and the first file
    // counted, its bar must be in sight until the pass has ended.
    void RunThePass()
    {
        const wizard::Page progress = ProgressPage();
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [this, progress] {
            mainWindow& w = Wizard();
            if (!w.passRunning || w.Pages->Value() != progress)
                return;
            const bool counting = !Line(w, progress)->Text().isEmpty();
            if (counting && !Bar(w, progress)->IsShown())
                ++barless;
            looks += counting;
        });
        look.start();
        Continue();
    }

    std::vector<PhaseSeen> phases;
    int looks = 0;     // chances seen with files counted
    int barless = 0;   // of them, with no bar in sight
};

// A pass that succeeds: the copy, then "Finishing" under a full bar on the
// progress page, then the end page with no progress line.
TEST_P(PassPhases, FinishingShowsUnderAFullBarAndTheEndPageHasNoProgressLine)
{
    ToThePass();
    RunThePass();
    mainWindow& w = Wizard();
    EXPECT_GT(looks, 0) << "the pass let no events through while it counted files";
    EXPECT_EQ(barless, 0) << "the progress page was seen without its bar";
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0].text, PassPhaseText::kFinishing);
    EXPECT_EQ(phases[0].page, ProgressPage()) << "the pass ended with its page no longer in front";
    EXPECT_EQ(phases[0].line, PassPhaseText::kFinishing);
    EXPECT_TRUE(phases[0].barShown);
    EXPECT_TRUE(phases[0].barFull);

    EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Finish"));
    EXPECT_TRUE(Line(w, ProgressPage())->Text().isEmpty()) << Line(w, ProgressPage())->Text();
    if (GetParam().powerPoint) {
        EXPECT_EQ(Page(), wizard::PowerPointProgress);
        EXPECT_FALSE(w.installLMProgress->IsShown());
        EXPECT_EQ(w.lblFinishstmt->Text(), QStringLiteral("Lumora Toolbar will be available the next time you open PowerPoint®"));
    } else {
        EXPECT_EQ(Page(), wizard::Finish);
        EXPECT_EQ(w.mainHeading->Text(), QStringLiteral("Installation Successful"));
    }
}

// A pass whose copy fails is undone under its bar, and is not told as a
// stop: the end page gives the reason.
TEST_P(PassPhases, AFailedPassIsUndoneUnderItsBarAndNotCalledAStop)
{
    ToThePass();
    ScopedFileFault full([](FileOp op, const fs::path& target) {
        return op == FileOp::Write && target.filename() == "Dusk.jpg" ? ENOSPC : 0;
    });
    RunThePass();
    mainWindow& w = Wizard();
    EXPECT_EQ(barless, 0);
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0].text, PassPhaseText::kUndoing);
    EXPECT_EQ(phases[0].page, ProgressPage());
    EXPECT_EQ(phases[0].line, PassPhaseText::kUndoing);
    EXPECT_TRUE(phases[0].barShown);

    EXPECT_EQ(w.continueButton->Caption(), QStringLiteral("Close"));
    EXPECT_TRUE(Line(w, ProgressPage())->Text().isEmpty()) << Line(w, ProgressPage())->Text();
    const QString note = GetParam().powerPoint ? w.lblFinishstmt->Text() : w.lblFinishNote->Text();
    EXPECT_NE(note, PassPhaseText::kStoppedNote);
    EXPECT_TRUE(IsFailure(w.passFailure, {FileAction::Copy, ENOSPC, sb.cd() / "Backgrounds" / "Dusk.jpg"}));
    EXPECT_TRUE(note.startsWith(w.passFailure.Text())) << note;
    EXPECT_TRUE(note.contains(QStringLiteral("Nothing was changed"))) << note;
}

INSTANTIATE_TEST_SUITE_P(, PassPhases, ::testing::Values(Road{"Keynote", false}, Road{"PowerPoint", true}), RowName);

// At start-up the window shows first, then says it cleans up while the
// clean-up runs, with nothing to press meanwhile; then it is the person's.
TEST_F(WizardFixture, TheStartUpCleanUpShowsOnTheWelcomePage)
{
    mainWindow& w = Wizard();
    std::vector<QString> told;
    w.phaseShown = [&told](const QString& text) { told.push_back(text); };
    ASSERT_TRUE(w.Widget()->isVisible());

    w.ShowPhase(PassPhase::Recovering);
    EXPECT_EQ(Page(), wizard::Welcome);
    EXPECT_TRUE(w.lblStartPhase->IsShown());
    EXPECT_EQ(w.lblStartPhase->Text(), PassPhaseText::kRecovering);
    EXPECT_FALSE(w.continueButton->Enabled());
    EXPECT_FALSE(w.backButton->Enabled());
    EXPECT_EQ(told, std::vector<QString>{PassPhaseText::kRecovering});

    w.ShowPhase(PassPhase::Recovered);
    EXPECT_TRUE(w.lblStartPhase->Text().isEmpty());
    Continue();
    EXPECT_EQ(Page(), wizard::ProgramChoice);
}

} // namespace
