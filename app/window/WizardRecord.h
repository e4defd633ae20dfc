#pragma once
// The run record of a window run: it watches the wizard's pages for the
// program chosen and the outcome its end page shows, and tells the record.
// Until the pages run the road's model, the window is the one place those
// are known.
#include "RunRecord.h"

#include <functional>

class mainWindow;

class WizardRecord {
public:
    explicit WizardRecord(RunRecord& record);
    ~WizardRecord();
    WizardRecord(const WizardRecord&) = delete;
    WizardRecord& operator=(const WizardRecord&) = delete;

    // Must come before anyone else wraps the wizard's page changes.
    void Attach(mainWindow& wizard);

private:
    void PageEntered();

    RunRecord& m_record;
    mainWindow* m_wizard = nullptr;
    std::function<void()> m_originalChange;
};
