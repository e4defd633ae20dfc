#include "Failure.h"
#include "Installer.h"

bool Installer::Fail(const QString& message, const std::filesystem::path& file)
{
    m_lastFailure = {message, file};
    return false;
}

bool Installer::Fail(const FileResult& result, const FolderItem& file)
{
    return Fail(result.message, file.IsNil() ? std::filesystem::path() : file.NativePath());
}

FailureWatch::FailureWatch(Installer& installer) : m_installer(installer) {}

void FailureWatch::Failed(const std::filesystem::path& item, const QString& reason)
{
    if (m_seen)
        return;
    m_seen = true;
    m_installer.Fail(reason, item);
}

void FailureWatch::DeleteFailed(const std::filesystem::path& item, const QString& reason)
{
    Failed(item, reason);
}
