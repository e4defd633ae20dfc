// An installation as a transaction, as the window takes part in it: the
// journal of the add-in's copy, the stop question, the work run apart while
// the window's events go on, and the account of a pass's end.
//
// A pass is stopped by the person (the close box, File > Quit, Escape, each
// answered by the stop question), by a signal, or by a failed step. Either
// way the road runner ends it (RoadRunner): everything the pass made is
// removed and what it replaced put back, the install log and pref.txt are
// left as they were, and the error ending says why and that nothing was
// changed.
#include "mainWindow.h"
#include "Application.h"
#include "Dialogs.h"
#include "Interruption.h"
#include "ProgressLine.h"
#include "mainWindowSupport.h"

#include <QRect>
#include <QWidget>

namespace {

const QString kStopQuestion = QStringLiteral("Stop the installation? What was copied so far will be removed.");
// How often the page shows where the pass's thread has got to: the bar
// moves smoothly at this rate, and the line keeps its own pace.
constexpr int kProgressTickMs = 20;

const QString kNothingChanged = QStringLiteral("Nothing was changed: what this installation had copied was removed "
                                               "and the files it replaced were put back.");

} // namespace

bool mainWindow::OpenJournal(const FolderItem& commitFile, FileError& failure)
{
    if (journal && journal->IsOpen() && journal->CommitFile() == commitFile)
        return true;
    journal.reset();   // another installation's: rolled back
    if (commitFile.IsNil()) {
        failure = FileError::Own(FileAction::Record, FileProblem::VolumeUnknown);
        return false;
    }
    journal = PassJournal::Begin(commitFile, failure);
    return bool(journal);
}

namespace {

// The bar of the progress page in front, if one is.
ProgressBar* PageBar(const mainWindow& w)
{
    const int page = w.Pages->Value();
    return page == wizard::KeynoteProgress ? w.installProgress
        : page == wizard::PowerPointProgress ? w.installLMProgress
                                             : nullptr;
}

// The bar and the line under it in front, in global coordinates: what the
// stop question leaves in sight (the person answers knowing how far the
// pass has got). Empty with no progress page in front.
QRect ProgressInSight(const mainWindow& w)
{
    const int page = w.Pages->Value();
    const ProgressBar* bar = PageBar(w);
    if (!bar)
        return {};
    const StaticText* line = page == wizard::KeynoteProgress ? w.lblProgressLine : w.lblLMProgressLine;
    QRect area;
    for (const QWidget* widget : {bar->Widget(), line->Widget()})
        area |= QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return area;
}

} // namespace

// The close box and Quit arrive here through CancelClose, Escape through
// StopRequested (Escape); the window stays until the pass has rolled back.
void mainWindow::AskToStop(bool thenQuit)
{
    if (Interruption::Requested())
        return;   // already stopping
    // The pass, on its own thread, waits at its next check point until the
    // answer: what was copied when the question came is what a stop removes.
    Interruption::Hold held;
    if (!Ask(kStopQuestion, QStringLiteral("Stop"), QStringLiteral("Go On"), ProgressInSight(*this)))
        return;
    quitAfterStop = quitAfterStop || thenQuit;
    Interruption::Request();
}

void mainWindow::OfferStop(bool offered)
{
    for (PushButton* stop : {StopButton, LMStopButton}) {
        stop->SetVisible(offered);
        stop->SetEnabled(offered);
    }
}

void mainWindow::RunApart(const std::function<void()>& work, const std::function<void()>& tick)
{
    Application::RunApart(work, tick, kProgressTickMs);
}

void mainWindow::ShowPassProgress(const PassProgress& progress)
{
    ProgressLine::RefreshRunning();
    ProgressBar* bar = PageBar(*this);
    if (!bar)
        return;
    // During a step the bar counts what its line counts; otherwise (a
    // removal, the pass's end) the engine's files.
    int value = 0, maximum = 0;
    if (!ProgressLine::RunningShare(value, maximum)) {
        value = progress.Value();
        maximum = progress.Maximum();
    }
    bar->SetMaximum(maximum);
    bar->SetValue(value);
}

void mainWindow::TakeOutcome(const RoadOutcome& outcome)
{
    passOutcome = outcome;
    passFailure = outcome.failure;
    passUndone = outcome.undone;
    passLeft = outcome.left;
    passCommitted = outcome.result == RoadResult::Succeeded;
    if (outcome.undone && !Interruption::Signal())
        Interruption::Clear();   // the person's stop is answered; a signal still ends the run
}

void mainWindow::StartStepProgress(int value)
{
    passProgress.SetValue(value);
    if (ProgressBar* bar = PageBar(*this))
        bar->SetValue(value);
}

QString mainWindow::PassAccount() const
{
    if (!passFailure.Failed())
        return {};
    const QString failure = passFailure.Text();
    if (!passUndone)
        return failure;
    if (passLeft.isEmpty())
        return failure + QChar(10) + kNothingChanged;
    return failure + QChar(10) + QStringLiteral("These could not be undone:") + QChar(10) + passLeft.join(QChar(10));
}
