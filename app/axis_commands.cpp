// "Chemical Shifts" and "Frequency": the unit of the x axis, redrawn at once
// from the stored result set without calculating.
#include "mainwindow.h"

#include "messages.h"
#include "shift_axis.h"

void MainWindow::on_actionChemical_Shifts_triggered()
{
    // The ppm axis drawn is the one the current set was calculated with,
    // whatever the form holds now.  Before any calculation the set holds
    // zeros and is drawn as such.
    const SpectrumRun& run = large == 1 ? largeSpectrumRun : spectrumRun;
    if (run.points != 0 && !usableShiftAxis(run.vI, static_cast<float>(run.middle), static_cast<float>(run.width),
                                            run.points)) {
        showErrorMessage(QString::fromStdString(storedReferenceRefusal(run)));
        return;
    }
    runCommand([this] { redrawInAxisUnit(0); });
}

void MainWindow::on_actionFrequency_triggered()
{
    runCommand([this] { redrawInAxisUnit(1); });
}

void MainWindow::redrawInAxisUnit(int unit)
{
    const ExperimentalMode mode = experimentalMode();
    QVector<QPointF> points;
    if (mode != ExperimentalMode::None) points = experimentalPoints(ppm, intens, td, vII, unit);
    axe = unit;
    drawExperimentalCurve(mode, points);

    // The points as the last calculation stored them: a calculated scale
    // factor set since then waits for the next calculation.
    const bool hz = axe == 1;
    const int NP = large == 1 ? 2000 : 500;
    const double* x = large == 1 ? (hz ? largettf : largetts) : (hz ? ttf : tts);
    const double* y = large == 1 ? largeyy : yy;
    drawCalculatedCurve(x, y, NP);
    // Highest value on the left; the second point ends the scale on the right.
    refreshPlot(x[NP - 1], x[1], 0);
}
