// What the window says while a pass has no files to count: the clean-up of
// an interrupted pass at start-up, the final write to disk and commit, and
// the undoing of a failed or stopped pass. The text goes where the person is
// looking, under the progress page's bar (on the Welcome page at start-up),
// and the window is redrawn at once: the work that follows may not let a
// paint through before it ends.
#include "mainWindow.h"
#include "Interruption.h"
#include "PassPhase.h"

#include <QMainWindow>
#include <QTimer>

using namespace wizard;

QString PhaseText(PassPhase phase, bool stopped)
{
    switch (phase) {
    case PassPhase::Recovering: return PassPhaseText::kRecovering;
    case PassPhase::Finishing: return PassPhaseText::kFinishing;
    case PassPhase::Stopping: return stopped ? PassPhaseText::kStopping : PassPhaseText::kUndoing;
    case PassPhase::Recovered:
    case PassPhase::RolledBack:
    case PassPhase::RollbackIncomplete: break;
    }
    return {};
}

void mainWindow::ShowPhase(PassPhase phase)
{
    if (phase == PassPhase::Finishing || phase == PassPhase::Stopping)
        m_stopAsked = phase == PassPhase::Stopping && Interruption::Requested();
    const QString text = PhaseText(phase, m_stopAsked);
    switch (phase) {
    case PassPhase::Recovering:
    case PassPhase::Recovered: {
        const bool recovering = phase == PassPhase::Recovering;
        lblStartPhase->SetText(text);
        continueButton->SetEnabled(!recovering);
        backButton->SetEnabled(!recovering);
        break;
    }
    case PassPhase::Finishing:
    case PassPhase::Stopping: {
        stoppedCleanly = false;
        const bool keynote = Pages->Value() == KeynoteProgress;
        if (!keynote && Pages->Value() != PowerPointProgress)
            break;   // no progress page in front (a pass ended by a chooser)
        ProgressBar* bar = keynote ? installProgress : installLMProgress;
        // Finishing: all is copied, so the bar stays full and in sight.
        if (phase == PassPhase::Finishing) {
            bar->SetVisible(true);
            passProgress.SetValue(bar->Maximum());
            bar->SetValue(bar->Maximum());
        }
        (keynote ? lblProgressLine : lblLMProgressLine)->SetText(text);
        // Once the pass is being undone there is nothing left to stop.
        if (phase == PassPhase::Stopping)
            OfferStop(false);
        break;
    }
    case PassPhase::RolledBack:
    case PassPhase::RollbackIncomplete:
        // A signal's stop is no person's: its run ends without an end page.
        stoppedCleanly = m_stopAsked && !Interruption::Signal() && phase == PassPhase::RolledBack;
        m_stopAsked = false;
        return;
    }
    Refresh();
    if (!text.isEmpty() && phaseShown)
        phaseShown(text);
}

void mainWindow::WaitForVolume(std::function<bool()> free, std::function<void()> then)
{
    lblStartPhase->SetText(PassPhaseText::kWaitingForVolume);
    continueButton->SetEnabled(false);
    // The window's own: it goes with the window when the person quits.
    auto* poll = new QTimer(Widget());
    poll->setInterval(kVolumePoll);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, free = std::move(free), then = std::move(then)] {
        if (!free())
            return;
        poll->stop();
        poll->deleteLater();
        lblStartPhase->SetText(QString());
        continueButton->SetEnabled(true);
        then();
    });
    poll->start();
}
