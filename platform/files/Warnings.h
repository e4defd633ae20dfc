#pragma once
// The installer's own warnings on stderr: a log that was not read, files an
// uninstall kept and why, a file that could not be installed. They carry the
// logging category "lumora", so the unattended mode can show them to the
// administrator while it hides the framework's own chatter about a window
// no one sees.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lumoraWarnings)

void Warn(const QString& text);
