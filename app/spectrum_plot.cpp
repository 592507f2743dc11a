#include "spectrum_plot.h"

#include "tick_scale_draw.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

namespace {

// As many major ticks as the scale engine is asked for at most where there
// is room (Qwt's own default).
constexpr int kMostMajorTicks = 8;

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
    // The y labels' width takes room from the x axis, so that axis comes
    // second.
    fitMajorTicks(yLeft);
    fitMajorTicks(xBottom);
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
// room; where not even two of them have room, those of the engine's single
// step.  A plot not yet on the screen has no size to judge by.
void SpectrumPlot::fitMajorTicks(int axis)
{
    const int room = isHorizontal(axis) ? canvas()->width() : canvas()->height();
    if (!isVisible() || room <= 0) return;
    // Every try is judged on the layout its own labels give: the labels at
    // the ends of an axis decide where its scale begins and ends.
    auto haveRoom = [&] {
        updateAxes();
        updateLayout();
        return labelsHaveRoom(axis);
    };
    // A tick step the caller chose stays while its labels have room; where
    // they have none, the engine chooses the step, as on any other scale.
    if (axisStepSize(axis) != 0.0) {
        if (haveRoom()) return;
        const QwtScaleDiv div = axisScaleDiv(axis);
        setAxisScale(axis, div.lowerBound(), div.upperBound());
    }
    // Asked for fewer steps, the engine returns the ticks whose labels are
    // judged here; for two steps these can be three, where the scale ends
    // on ticks.
    for (int most = kMostMajorTicks; most >= 2; --most) {
        setAxisMaxMajor(axis, most);
        if (haveRoom()) return;
    }
    // Then the two at the ends, a double step apart, may still have room;
    // the tick between them stays, unlabelled.
    const QwtScaleDiv fewest = axisScaleDiv(axis);
    QList<double> ticks = fewest.ticks(QwtScaleDiv::MajorTick);
    std::sort(ticks.begin(), ticks.end());
    if (ticks.size() == 3) {
        const QList<double> medium = fewest.ticks(QwtScaleDiv::MediumTick) << ticks[1];
        setAxisScaleDiv(axis, QwtScaleDiv(fewest.lowerBound(), fewest.upperBound(),
                                          fewest.ticks(QwtScaleDiv::MinorTick), medium, {ticks[0], ticks[2]}));
        updateLayout();
        if (labelsHaveRoom(axis)) return;
    }
    // Two labels have no room either: the engine's single step.
    setAxisMaxMajor(axis, 1);
    haveRoom();
}
