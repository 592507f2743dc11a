#include "tick_scale_draw.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QStringList>

#include <qwt_text_engine.h>

#include <algorithm>
#include <cmath>

namespace {

// From this magnitude on a positional label would need more than 12 integer
// digits.
constexpr double kPositionalLimit = 1e12;
// More decimals than a double holds significant digits; the search ends here
// even when rounding errors of the ticks keep it from being satisfied.
constexpr int kMostDecimals = 17;
// The text format of the labels, drawn by InkTextEngine; Qwt leaves the
// formats from OtherFormat on to its users.
constexpr auto kTickLabelFormat = static_cast<QwtText::TextFormat>(QwtText::OtherFormat);

// Plain text whose laid-out box covers all of its ink.  Qwt lays a tick
// label out by the height of capital letters above the baseline and nothing
// below it, and the axis widget clips what sticks out: the tail of a decimal
// comma, digits of other scripts.  The box grows by the same amount at the
// top and the bottom, so that the label stays centred on its tick.
class InkTextEngine : public QwtPlainTextEngine {
public:
    // Qwt tries every engine that might render a text of its automatic
    // format: this one draws only the texts that name its format.
    bool mightRender(const QString&) const override { return false; }

    void textMargins(const QFont& font, const QString& text, double& left, double& right, double& top,
                     double& bottom) const override
    {
        QwtPlainTextEngine::textMargins(font, text, left, right, top, bottom);
        const QFontMetricsF metrics(font);
        const QRectF ink = metrics.tightBoundingRect(text);
        // The plain box, from the baseline (y grows downwards).
        const double boxTop = top - metrics.ascent();
        const double boxBottom = metrics.descent() - bottom;
        const double beyond = std::max({0.0, boxTop - ink.top(), ink.bottom() - boxBottom});
        top -= beyond;
        bottom -= beyond;
    }
};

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
// step and no two neighbours read the same.  Judged on the C locale's text:
// a locale's digits, marks and groups do not change the number written, and
// some locales' parsers refuse the very groups they write.
bool tellsTicksApart(const QList<double>& sortedTicks, double step, char format, int decimals)
{
    QString previous;
    for (int i = 0; i < sortedTicks.size(); ++i) {
        const QString text = QString::number(sortedTicks[i], format, decimals);
        if (!(std::abs(text.toDouble() - sortedTicks[i]) <= step / 10)) return false;
        if (i > 0 && text == previous) return false;
        previous = text;
    }
    return true;
}

} // namespace

TickScaleDraw::TickScaleDraw()
{
    // Qwt owns its text engines and keeps them until the program ends.
    static const bool registered = (QwtText::setTextEngine(kTickLabelFormat, new InkTextEngine), true);
    (void)registered;
}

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
    int decimals = 0;
    while (decimals < kMostDecimals && !tellsTicksApart(ticks, step, format, decimals)) ++decimals;
    return QwtText(QLocale().toString(value, format, decimals), kTickLabelFormat);
}
