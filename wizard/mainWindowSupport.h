#pragma once
// Small checks the wizard's handlers share. The system's own words ("install",
// "Error", the log's "yes") are compared without regard to letter case.
#include "EngineFolders.h"
#include <QString>

namespace wizard {

using EngineFolders::CreateFolderChain;
using EngineFolders::IsPresent;

// What the wizard says where the system volume is needed and was not found.
inline const QString kNoVolumeMessage = QStringLiteral("Cannot find OS Volume. Select alternate location.");

inline bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace wizard
