#include "TextContrast.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

double Linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

// The contrast of two luminances.
double Ratio(double la, double lb)
{
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    return Ratio(Luminance(a), Luminance(b));
}

// Greys from Qt's usual disabled shade towards black (light backgrounds) or
// white (dark ones), the first that reads well enough. Every control asks
// when its font is set, on the few backgrounds the pages have: each is
// worked out once.
QColor DimmedTextColor(const QColor& background)
{
    thread_local std::vector<std::pair<QRgb, QColor>> known;
    const QRgb key = background.rgba();
    for (const auto& [rgba, grey] : known)
        if (rgba == key)
            return grey;
    const double behind = Luminance(background);
    const bool light = behind > 0.18;
    const auto readable = [behind](const QColor& grey) { return Ratio(Luminance(grey), behind) >= kDimmedContrast; };
    QColor found = light ? QColor(Qt::black) : QColor(Qt::white);
    const int start = 0xBE;
    for (int step = 0; step <= 0xBE; ++step) {
        const int g = light ? start - step : std::min(255, start + step);
        if (readable(QColor(g, g, g))) {
            found = QColor(g, g, g);
            break;
        }
    }
    known.emplace_back(key, found);
    return found;
}
