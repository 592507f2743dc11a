#include "spectrum_plot.h"

#include "tick_scale_draw.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

namespace {

// As many major ticks as the scale engine is asked for at most where there
// is room (Qwt's own default), and the fewest a narrow axis goes down to.
constexpr int kMostMajorTicks = 8;
constexpr int kFewestMajorTicks = 2;

bool isHorizontal(int axis)
{
    return axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
}

} // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent) : QwtPlot(parent)
{
    // The plot owns its scale draws.
    setAxisScaleDraw(xBottom, new TickScaleDraw);
    setAxisScaleDraw(yLeft, new TickScaleDraw);
}

void SpectrumPlot::replot()
{
    fitMajorTicks(xBottom);
    fitMajorTicks(yLeft);
    QwtPlot::replot();
}

void SpectrumPlot::resizeEvent(QResizeEvent* event)
{
    QwtPlot::resizeEvent(event);
    // The room for the labels changed: the ticks may have to change with it.
    replot();
}

// Whether neighbouring labels of the axis's major ticks, centred on their
// ticks, are at least a blank apart.
bool SpectrumPlot::labelsHaveRoom(int axis) const
{
    QList<double> ticks = axisScaleDiv(axis).ticks(QwtScaleDiv::MajorTick);
    std::sort(ticks.begin(), ticks.end());
    const QwtScaleDraw* draw = axisScaleDraw(axis);
    const QFont font = axisWidget(axis)->font();
    const double blank = QFontMetrics(font).horizontalAdvance(QLatin1Char(' '));
    const QwtScaleMap map = canvasMap(axis);
    auto extent = [&](double tick) {
        const QSizeF size = draw->labelSize(font, tick);
        return isHorizontal(axis) ? size.width() : size.height();
    };
    for (int i = 1; i < ticks.size(); ++i) {
        const double apart = std::fabs(map.transform(ticks[i]) - map.transform(ticks[i - 1]));
        if (apart < (extent(ticks[i]) + extent(ticks[i - 1])) / 2 + blank) return false;
    }
    return true;
}

// The most major ticks, up to the engine's usual number, whose labels have
// room.  A plot not yet on the screen has no size to judge by.
void SpectrumPlot::fitMajorTicks(int axis)
{
    const int room = isHorizontal(axis) ? canvas()->width() : canvas()->height();
    if (!isVisible() || room <= 0) return;
    for (int most = kMostMajorTicks; most >= kFewestMajorTicks; --most) {
        setAxisMaxMajor(axis, most);
        updateAxes();
        if (labelsHaveRoom(axis)) return;
    }
}
