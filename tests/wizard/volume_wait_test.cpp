// A second run while another installation holds the volume: the window
// opens and says so on the Welcome page, waits with Continue dimmed (Cancel
// still quits), and goes on by itself once the volume is free.
#include "PassPhase.h"
#include "WizardFixture.h"

namespace {

TEST_F(WizardFixture, AnotherInstallationIsWaitedForAndThenTheWindowGoesOn)
{
    mainWindow& w = Wizard();
    bool otherRunning = true;
    int asked = 0;
    bool wentOn = false;
    w.WaitForVolume([&] { ++asked; return !otherRunning; }, [&] { wentOn = true; });

    EXPECT_EQ(w.lblStartPhase->Text(), PassPhaseText::kWaitingForVolume);
    EXPECT_TRUE(w.lblStartPhase->IsShown());
    EXPECT_FALSE(w.continueButton->Enabled());
    EXPECT_TRUE(w.backButton->Enabled()) << "Cancel quits while it waits";
    // The lock is asked for again and again while the other one runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= 2; }, 20 * mainWindow::kVolumePoll));
    EXPECT_FALSE(wentOn);
    EXPECT_EQ(w.lblStartPhase->Text(), PassPhaseText::kWaitingForVolume);

    otherRunning = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return wentOn; }, 20 * mainWindow::kVolumePoll));
    EXPECT_EQ(w.lblStartPhase->Text(), QString());
    Continue();
    EXPECT_EQ(Page(), wizard::ProgramChoice);
    const int after = asked;
    QApplication::processEvents();
    EXPECT_EQ(asked, after) << "no more asking once the volume is this run's";
}

} // namespace
