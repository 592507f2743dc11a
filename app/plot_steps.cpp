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

MainWindow::ExperimentalMode MainWindow::experimentalMode() const
{
    if (bla == 1 && bla2 == 1) return ExperimentalMode::Shown;
    if (bla == 2 && bla2 == 2) return ExperimentalMode::Removed;
    return ExperimentalMode::None;
}

void MainWindow::drawExperimentalCurve(ExperimentalMode mode)
{
    if (mode == ExperimentalMode::None) return;
    const int count = std::max(0, std::min({td, static_cast<int>(intens.size()), static_cast<int>(ppm.size())}));
    std::vector<double> x(count), y(count);
    for (int i = 0; i < count; ++i) {
        x[i] = axe != 1 ? ppm[i] : ppm[i] * vII / 1e6 + vII;
        y[i] = intens[i];
    }
    const float maxspec = max_array(y.data(), count);
    float scale = 1.0f;
    if (scaleexp == 1 && scaleexp2 == 10000) scale = static_cast<float>(scaleconst);
    // A spectrum with nothing above 0 has no maximum to divide by: it is drawn
    // as it is rather than as infinities.
    const double divisor = maxspec > 0.0f ? maxspec : 1.0;
    for (double& v : y) v = scale * v / divisor;

    const bool shown = mode == ExperimentalMode::Shown;
    signal2->setSamples(x.data(), y.data(), count);
    signal2->setPen(QPen(shown ? Qt::red : Qt::white, 0));
    signal2->setStyle(shown ? QwtPlotCurve::Lines : QwtPlotCurve::NoCurve);
}

void MainWindow::drawCalculatedCurve(const double* x, const double* y, int count)
{
    signal->setSamples(x, y, count);
    signal->setPen(QPen(Qt::blue, 0));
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
