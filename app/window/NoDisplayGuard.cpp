// Turning the platform's failure to start into a message and a status.
#include "NoDisplayGuard.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

std::vector<HeldMessage> held;

// The platform's own words for why it could not start: its first message
// (for X11 "could not connect to display :99").
QString Reason()
{
    for (const HeldMessage& message : held)
        if (message.category.startsWith("qt.qpa"))
            return message.text.trimmed();
    return held.empty() ? QString() : held.front().text.trimmed();
}

[[noreturn]] void NoDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    const QString why = display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        ? QStringLiteral("no display is set (DISPLAY is empty)")
        : QStringLiteral("the display cannot be opened (%1)").arg(Reason());
    const QString text = QStringLiteral(
        "lumora-installer: cannot open the window: %1; without a display, install with "
        "--unattended keynote or --unattended powerpoint --office DIR\n").arg(why);
    std::fflush(stdout);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // The application object is half made: leave without running destructors.
    std::_Exit(NoDisplayGuard::kExitStatus);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        NoDisplay();
    held.push_back({type, context.category, context.file, context.function, context.line, text});
}

} // namespace

NoDisplayGuard::NoDisplayGuard() : m_previous(qInstallMessageHandler(Hold)) {}

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(m_previous);
    std::vector<HeldMessage> messages;
    messages.swap(held);
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        if (m_previous)
            m_previous(message.type, context, message.text);
    }
}
