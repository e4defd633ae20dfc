#pragma once
// Text for the terminal: in the locale's own encoding when that is UTF-8,
// otherwise in plain ASCII (the installer's words hold ™, ®, ·, … and curly
// quotes, which a C or Latin-1 terminal shows as garbage).
#include <QString>
#include <cstdio>

namespace TerminalText {

// Whether the locale (LC_ALL, LC_CTYPE, LANG) asks for UTF-8.
bool Utf8();
// text as the terminal can show it.
QString Fitted(const QString& text);
// Writes text and a line feed, fitted, flushing the stream.
void Line(std::FILE* out, const QString& text);
// "lumora-installer: text" on stderr, stdout flushed first so the two keep
// their order on a shared terminal.
void Error(const QString& text);
// The columns of the terminal out is, or 0 when it is none.
int Columns(std::FILE* out);

} // namespace TerminalText
