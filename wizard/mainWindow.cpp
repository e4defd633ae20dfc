// The wizard window's life: the single-instance accessor, the Open event
// (step marker, centring, first page) and the two small operations the page
// actions use, ToggleIndicators and ShowMessage.
#include "mainWindow.h"
#include "Application.h"
#include "MenuBar1.h"
#include "ProgressLine.h"
#include <algorithm>

namespace {

mainWindow* s_instance = nullptr;

const QColor kCurrentStep(0x07, 0x91, 0x00);   // #079100
const QColor kOtherStep(0xBF, 0xBF, 0xBF);     // #BFBFBF

} // namespace

mainWindow& mainWindow::instance()
{
    if (!s_instance)
        new mainWindow;   // registers itself; the platform deletes it when it closes
    return *s_instance;
}

bool mainWindow::IsOpen() { return s_instance != nullptr; }

// The instance is registered before the layout and Open run: the page entry
// actions that Open triggers reach the wizard through the accessor, and must
// find this window rather than build a second one.
mainWindow::mainWindow() : Window(620, 420, Frame::Document)
{
    s_instance = this;
    try {
        SetTitle(QStringLiteral("Install Lumora™"));
        SetMenuBar(&MenuBar1::instance());
        BuildLayout();
        RaiseOpen();
    } catch (...) {
        s_instance = nullptr;   // no half-built wizard behind the accessor
        throw;
    }
}

mainWindow::~mainWindow()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void mainWindow::Open()
{
    ToggleIndicators(0, 0);
    Screen screen(0);
    SetLeft(int((screen.Width() - Width()) / 2.0));
    SetTop(int((screen.Height() - Height()) / 2.0));
    Pages->SetValue(wizard::Welcome);
    Show();
}

// A progress page's pass must finish before the window may go: the close
// box and Quit ask whether to stop it, and the window goes once it has
// rolled back (mainWindowPass.cpp).
bool mainWindow::CancelClose()
{
    if (!passRunning)
        return false;
    ProgressLine::PauseScope paused;   // as for Escape (StopRequested)
    AskToStop(true);
    return true;
}

// Marks currentStep as the current step from firstStep on: its marker green
// and its label enabled, every later step grey and dimmed. Earlier steps keep
// what they showed, so a step once reached stays green. Steps outside 0..4
// do not exist and are skipped rather than indexed.
//
// Colour alone does not tell the current step: its marker also carries a dot,
// and every marker says to a screen reader which step it stands for and
// whether it is the current one, done (green) or still to come.
void mainWindow::ToggleIndicators(int firstStep, int currentStep)
{
    for (int i = std::max(firstStep, 0); i < int(indicators.size()); ++i) {
        const bool current = i == currentStep;
        indicators[i]->SetFillColor(current ? kCurrentStep : kOtherStep);
        installSteps[i]->SetEnabled(current);
    }
    for (int i = 0; i < int(indicators.size()); ++i) {
        ::indicators& marker = *indicators[i];
        const bool current = i == currentStep && i >= firstStep;
        QString state = QStringLiteral("not reached yet");
        if (current)
            state = QStringLiteral("current step");
        else if (marker.FillColor() == kCurrentStep)
            state = QStringLiteral("done");
        marker.SetMarked(current);
        marker.SetAccessibleName(installSteps[i]->Text() + QStringLiteral(", ") + state);
    }
}

void mainWindow::ShowMessage(const QString& message)
{
    lblFinishMessage->SetText(message);
}
