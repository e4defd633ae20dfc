#include "FileError.h"

#include "FileSupport.h"

namespace {

QString Doing(FileAction action)
{
    switch (action) {
    case FileAction::None: break;
    case FileAction::Open: return QStringLiteral("open");
    case FileAction::Read: return QStringLiteral("read");
    case FileAction::Write: return QStringLiteral("write");
    case FileAction::CreateFolder: return QStringLiteral("create the folder");
    case FileAction::Link: return QStringLiteral("create");
    case FileAction::SetAside: return QStringLiteral("keep the previous version of");
    case FileAction::PutBack: return QStringLiteral("put back the previous version of");
    case FileAction::Delete: return QStringLiteral("delete");
    case FileAction::Stat: return QStringLiteral("look at");
    case FileAction::Sync: return QStringLiteral("put on disk");
    case FileAction::Lock: return QStringLiteral("lock");
    }
    return QStringLiteral("use");
}

} // namespace

QString FileError::Text() const
{
    QString text = QStringLiteral("Cannot %1 %2: %3").arg(Doing(action), FileSupport::Quoted(path), FileSupport::Reason(code));
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text;
}
