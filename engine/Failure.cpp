/*
 * Stores failures in the Installer; FailureWatch keeps only the first the walks report, deletion
 * failures included, since DeleteFailed goes through Failed.
 */
#include "Failure.h"
#include "Installer.h"

bool Installer::Fail(const FileError& error)
{
    m_lastFailure = error;
    return false;
}

FailureWatch::FailureWatch(Installer& installer) : m_installer(installer) {}

void FailureWatch::Failed(const std::filesystem::path& item, const FileError& error)
{
    (void)item;
    if (m_seen)
        return;
    m_seen = true;
    m_installer.Fail(error);
}

void FailureWatch::DeleteFailed(const std::filesystem::path& item, const FileError& error)
{
    Failed(item, error);
}
