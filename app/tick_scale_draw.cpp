#include "tick_scale_draw.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// From this magnitude on a positional label would need more than 12 integer
// digits.
constexpr double kPositionalLimit = 1e12;
// More decimals than a double holds significant digits; the search ends here
// even when rounding errors of the ticks keep it from being satisfied.
constexpr int kMostDecimals = 17;

// The distance of neighbouring major ticks; with fewer than two of them,
// the width of the scale.
double tickStep(const QList<double>& sortedTicks, const QwtScaleDiv& div)
{
    double step = 0.0;
    for (int i = 1; i < sortedTicks.size(); ++i) {
        const double d = sortedTicks[i] - sortedTicks[i - 1];
        if (d > 0.0 && (step == 0.0 || d < step)) step = d;
    }
    return step > 0.0 ? step : std::abs(div.range());
}

// Whether, with these decimals, every tick reads back within a tenth of the
// step and no two neighbours read the same.
bool tellsTicksApart(const QList<double>& sortedTicks, double step, const QLocale& locale, char format,
                     int decimals)
{
    QString previous;
    for (int i = 0; i < sortedTicks.size(); ++i) {
        const QString text = locale.toString(sortedTicks[i], format, decimals);
        if (!(std::abs(locale.toDouble(text) - sortedTicks[i]) <= step / 10)) return false;
        if (i > 0 && text == previous) return false;
        previous = text;
    }
    return true;
}

} // namespace

QwtText TickScaleDraw::label(double value) const
{
    QList<double> ticks;
    for (double t : scaleDiv().ticks(QwtScaleDiv::MajorTick))
        if (std::isfinite(t)) ticks << t;
    std::sort(ticks.begin(), ticks.end());
    const double step = tickStep(ticks, scaleDiv());
    if (!std::isfinite(value) || !std::isfinite(step) || !(step > 0.0)) return QwtScaleDraw::label(value);

    double largest = std::abs(value);
    for (double t : ticks) largest = std::max(largest, std::abs(t));
    const char format = largest < kPositionalLimit ? 'f' : 'e';

    // Labels of one axis share their decimals; the ticks are round multiples
    // of the step, so the fewest that tell them apart are the step's own.
    const QLocale locale;
    int decimals = 0;
    while (decimals < kMostDecimals && !tellsTicksApart(ticks, step, locale, format, decimals)) ++decimals;
    return locale.toString(value, format, decimals);
}
