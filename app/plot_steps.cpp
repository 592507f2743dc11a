// The plot steps shared by the calculation commands, the spectrum import and
// the switch of the x-axis unit.
#include "mainwindow.h"

#include "max_array.h"
#include "scalespec.h"

#include <QPen>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_zoomer.h>

#include <algorithm>
#include <vector>

namespace {

// One pixel of the window's own: unlike a cosmetic pen, which is one device
// pixel, a pen of width 1 scales with the screen's device pixel ratio, so the
// curves keep their weight on a high-DPI screen and are unchanged at 96 DPI.
QPen curvePen(Qt::GlobalColor color)
{
    return QPen(color, 1);
}

}  // namespace

MainWindow::ExperimentalMode MainWindow::experimentalMode() const
{
    if (bla == 1 && bla2 == 1) return ExperimentalMode::Shown;
    if (bla == 2 && bla2 == 2) return ExperimentalMode::Removed;
    return ExperimentalMode::None;
}

QVector<QPointF> MainWindow::experimentalPoints(const std::vector<double>& shifts, const std::vector<double>& values,
                                                int count, double spectrometer, int unit) const
{
    count = std::max(0, std::min({count, static_cast<int>(values.size()), static_cast<int>(shifts.size())}));
    QVector<QPointF> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = QPointF(unit != 1 ? shifts[i] : shifts[i] * spectrometer / 1e6 + spectrometer, values[i]);
    const float maxspec = max_array(values.data(), count);
    float scale = 1.0f;
    if (scaleexp == 1 && scaleexp2 == 10000) scale = static_cast<float>(scaleconst);
    // A spectrum with nothing above 0 has no maximum to divide by: it is drawn
    // as it is rather than as infinities.
    const double divisor = maxspec > 0.0f ? maxspec : 1.0;
    for (QPointF& p : points) p.setY(scale * p.y() / divisor);
    return points;
}

void MainWindow::drawExperimentalCurve(ExperimentalMode mode, const QVector<QPointF>& points)
{
    if (mode == ExperimentalMode::None) return;
    const bool shown = mode == ExperimentalMode::Shown;
    // The curve shares the points rather than copying them.
    signal2->setSamples(points);
    signal2->setPen(curvePen(shown ? Qt::red : Qt::white));
    signal2->setStyle(shown ? QwtPlotCurve::Lines : QwtPlotCurve::NoCurve);
}

void MainWindow::drawCalculatedCurve(const double* x, const double* y, int count)
{
    signal->setSamples(x, y, count);
    signal->setPen(curvePen(Qt::blue));
    signal->setStyle(QwtPlotCurve::Lines);
}

void MainWindow::refreshPlot(double xFrom, double xTo, double yStep)
{
    plot->setAxisTitle(QwtPlot::xBottom, axe == 1 ? tr("Resonance Frequency (Hz)") : tr("Chemical Shift (ppm)"));
    plot->setAxisScale(QwtPlot::yLeft, 0, 1, yStep);
    plot->setAxisScale(QwtPlot::xBottom, xFrom, xTo, 0);
    plot->setCanvasBackground(Qt::white);
    plot->setLineWidth(5);
    plot->replot();
    zoomer->setZoomBase(true);
}
