/*
 * Records in a RunRecord which program road the wizard took and how a pass ended, by hooking the
 * wizard's page-change callback. Attach saves the existing Change handler and installs a wrapper
 * that runs it first and then PageEntered, which reads the page now shown. The destructor puts the
 * saved handler back while the window is still open.
 */
#include "WizardRecord.h"
#include "Controls.h"
#include "WizardPages.h"
#include "mainWindow.h"

WizardRecord::WizardRecord(RunRecord& record) : m_record(record) {}

WizardRecord::~WizardRecord()
{
    // m_wizard stays null when Attach never ran; IsOpen keeps the restore off a window already
    // closed.
    if (m_wizard && mainWindow::IsOpen())
        m_wizard->Pages->Change = m_originalChange;
}

void WizardRecord::Attach(mainWindow& wizard)
{
    m_wizard = &wizard;
    m_originalChange = wizard.Pages->Change;
    wizard.Pages->Change = [this, original = m_originalChange] {
        if (original)
            original();
        PageEntered();
    };
}

// A page's entry actions have run: the road taken tells the program, and the
// last page of a pass its outcome.
void WizardRecord::PageEntered()
{
    if (!mainWindow::IsOpen())
        return;
    const mainWindow& window = *m_wizard;
    const int page = window.Pages->Value();
    if (page == wizard::KeynoteOptions)
        m_record.SetProgram(RoadProgram::Keynote);
    else if (page == wizard::PowerPointIntro)
        m_record.SetProgram(RoadProgram::PowerPoint);
    if (page == wizard::Finish || page == wizard::PowerPointProgress) {
        // Any status other than a case-insensitive "Success", including an empty one, counts as
        // failure.
        const bool success = window.instStatus.compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0;
        // After a successful PowerPoint pass the heading comes from the finish statement label; in
        // every other case it comes from mainHeading.
        const QString heading = page == wizard::PowerPointProgress && success ? window.lblFinishstmt->Text()
                                                                              : window.mainHeading->Text();
        m_record.SetOutcome(success, heading, window.passFailure);
    }
}
