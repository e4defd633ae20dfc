/*
 * Makes text printable where it goes: Fitted passes text through under a UTF-8 locale and spells
 * it in ASCII otherwise, Line and Error write fitted lines, and Columns gives the width of a
 * terminal stream.
 */
#include "TerminalText.h"

#include <QByteArray>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace TerminalText {

bool Utf8()
{
    // The first set variable decides, even when it names no UTF-8: with LC_ALL unset, LC_CTYPE="C"
    // and LANG="en_US.UTF-8", the answer is false.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        const QByteArray lower = value.toLower();
        return lower.contains("utf-8") || lower.contains("utf8");
    }
    return false;
}

QString Fitted(const QString& text)
{
    // The locale is read once per process, so a later change to it is not seen.
    static const bool utf8 = Utf8();
    if (utf8)
        return text;
    static const std::pair<QChar, const char*> replacements[] = {
        {QChar(0x2122), "(TM)"}, {QChar(0x00AE), "(R)"}, {QChar(0x00B7), "-"}, {QChar(0x2026), "..."},
        {QChar(0x201C), "\""},   {QChar(0x201D), "\""},  {QChar(0x2018), "'"}, {QChar(0x2019), "'"},
        {QChar(0x2013), "-"},    {QChar(0x2014), "-"}};
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            plain += c;
            continue;
        }
        bool replaced = false;
        for (const auto& [from, to] : replacements) {
            if (c == from) {
                plain += QLatin1String(to);
                replaced = true;
                break;
            }
        }
        // Any other non-ASCII character, including accented letters, becomes a single '?'.
        if (!replaced)
            plain += QLatin1Char('?');
    }
    return plain;
}

void Line(std::FILE* out, const QString& text)
{
    std::fputs((Fitted(text) + QLatin1Char('\n')).toLocal8Bit().constData(), out);
    std::fflush(out);
}

void Error(const QString& text)
{
    std::fflush(stdout);
    Line(stderr, QStringLiteral("lumora-installer: ") + text);
}

int Columns(std::FILE* out)
{
    if (isatty(fileno(out)) != 1)
        return 0;
    winsize size{};
    // A terminal whose size cannot be read counts as 80 columns wide.
    if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

} // namespace TerminalText
