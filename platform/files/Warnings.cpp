/*
 * Sends installer warnings to stderr under the "lumora" logging category.
 */
#include "Warnings.h"

Q_LOGGING_CATEGORY(lumoraWarnings, "lumora")

void Warn(const QString& text)
{
    // The "%s" format keeps a percent sign in the text printed as-is.
    qCWarning(lumoraWarnings, "%s", qUtf8Printable(text));
}
