#include "TextContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Greys from Qt's usual disabled shade towards black (light backgrounds) or
// white (dark ones), the first that reads well enough.
QColor DimmedTextColor(const QColor& background)
{
    const bool light = Luminance(background) > 0.18;
    const int start = 0xBE;
    for (int step = 0; step <= 0xBE; ++step) {
        const int g = light ? start - step : std::min(255, start + step);
        const QColor grey(g, g, g);
        if (ContrastRatio(grey, background) >= kDimmedContrast)
            return grey;
    }
    return light ? QColor(Qt::black) : QColor(Qt::white);
}
