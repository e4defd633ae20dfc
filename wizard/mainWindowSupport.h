#pragma once
// Small checks the wizard's handlers share. The system's own words ("install",
// "Error", the log's "yes") are compared without regard to letter case.
#include "EngineFolders.h"
#include "RoadPlan.h"
#include <QString>

namespace wizard {

using EngineFolders::CreateFolderChain;
using EngineFolders::IsPresent;

// What the wizard says where the system volume is needed and was not found.
inline const QString kNoVolumeMessage = RoadTexts::kNoVolume;

inline bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Every handler that copies or deletes runs its file work under this guard
// (the progress pages' passes, the Office location chooser's add-in copy).
// The copy lets events through, so a click can arrive in the middle of it:
// while the guard holds mainWindow::passRunning true, Continue and Go Back
// ignore presses and the window refuses to close, so nothing acts on a page
// the running handler is about to leave. The flag drops also when an
// exception leaves.
class PassGuard {
public:
    explicit PassGuard(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~PassGuard() { m_flag = m_was; }   // a guard inside another keeps the outer one up
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace wizard
