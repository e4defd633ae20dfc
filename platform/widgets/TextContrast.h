#pragma once
// How readable a text colour is on a background, by the relative luminance
// ratio of WCAG 2 (1:1 for equal colours up to 21:1 for black on white).
// Disabled captions are drawn in a grey that keeps at least 3:1 on the
// background behind them: dimmed, so the user sees they do not apply now,
// but still readable (Qt's own disabled grey nearly vanishes on the light
// grey pages).
#include <QColor>

double ContrastRatio(const QColor& a, const QColor& b);

// The lightest grey, no lighter than Qt's disabled text, with at least
// kDimmedContrast against background.
inline constexpr double kDimmedContrast = 3.0;
QColor DimmedTextColor(const QColor& background);
