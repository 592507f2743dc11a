// "Calculate Spectrum" on the real window: from the form to the plotted curve.
#include "mainwindow.h"
#include "messages.h"

#include <QtTest>

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const char* const kSkewMessage = "The skew can only take values ranging from -1 to 1.";
const char* const kMemoryMessage = "The powder average quality is too large for this computer's memory.";

// The central transition of the default site (spin 3/2, CQ 10 MHz, eta 0.4 at
// 100 MHz) from second-order perturbation theory, sampled uniformly over the
// sphere into the window's 500 bins of 800 Hz (bin i = [-200 kHz + (i+1) 800 Hz,
// + 800 Hz) about 100 MHz) and normalised to a maximum of 1.
std::vector<double> secondOrderCentralTransition()
{
    // With these numbers nuQ is 5 MHz and k is -(25e12 / 6e8) * (3.75 - 0.75) = -125 kHz, so the
    // bracket A x2² + B x2 + C is scaled by 125 kHz and changes sign.
    const double I = 1.5, eta = 0.4, CQ = 10e6, nu0 = 100e6;
    const double nuQ = 3 * CQ / (2 * I * (2 * I - 1));
    const double k = -(nuQ * nuQ / (6 * nu0)) * (I * (I + 1) - 0.75);
    std::vector<double> h(500, 0.0);
    const int N = 1500;
    for (int a = 0; a < N; ++a) {
        // Midpoints of equal steps in cos theta cover equal solid angles, so each grid point adds
        // a plain 1 to its bin with no sin theta weight. The function is even in cos theta, so
        // half the sphere is enough.
        const double x2 = std::pow((a + 0.5) / N, 2); // cos^2 theta, uniform in cos theta
        for (int b = 0; b < N; ++b) {
            const double c = std::cos(2 * M_PI * (b + 0.5) / N); // cos 2 phi
            const double A = -27.0 / 8 + 9.0 / 4 * eta * c - 3.0 / 8 * eta * eta * c * c;
            const double B = 30.0 / 8 - eta * eta / 2 - 2 * eta * c + 3.0 / 4 * eta * eta * c * c;
            const double C = -3.0 / 8 + eta * eta / 3 - eta / 4 * c - 3.0 / 8 * eta * eta * c * c;
            const double nu = k * (A * x2 * x2 + B * x2 + C);
            // The -1 in the index below matches the window's bins: an offset of 0 Hz gives v = 250
            // and lands in h[249], which covers 0 to 800 Hz. v = 0, the first 800 Hz above -200
            // kHz, belongs to no bin and is dropped.
            const int v = static_cast<int>(std::floor((nu + 200000) / 800.0));
            if (v >= 1 && v <= 500) h[v - 1] += 1;
        }
    }
    const double m = *std::max_element(h.begin(), h.end());
    for (double& v : h) v /= m;
    return h;
}

// Where a central-transition pattern has its features: the outer edges (first
// and last bin above 0.1), its two singular peaks and the step between them.
struct Features {
    int low, high, peak, secondPeak, step;
};

// Expects 500 values with at least one above 0.1, because the two edge scans stop only at such a
// value. It also needs a second local maximum at least 10 bins from the highest one, since the
// step is searched between the two.
Features featuresOf(const std::vector<double>& y)
{
    Features f;
    f.low = 0;
    while (y[f.low] <= 0.1) ++f.low;
    f.high = 499;
    while (y[f.high] <= 0.1) --f.high;
    f.peak = static_cast<int>(std::max_element(y.begin(), y.end()) - y.begin());
    f.secondPeak = -1;
    for (int i = 1; i < 499; ++i) {
        // Skipping the bins around the main peak keeps ripple on its shoulders from being taken
        // for the second singularity. Equal neighbours pass, so a flat top still counts as a
        // maximum.
        if (std::abs(i - f.peak) < 10 || y[i] < y[i - 1] || y[i] < y[i + 1]) continue;
        if (f.secondPeak < 0 || y[i] > y[f.secondPeak]) f.secondPeak = i;
    }
    // The margin of 5 bins keeps the steep flanks of both peaks out of the search. Peaks at 150
    // and 260 give the range 155 to 254.
    const int from = std::min(f.peak, f.secondPeak) + 5, to = std::max(f.peak, f.secondPeak) - 5;
    // The step is the bin before the largest drop to its neighbour. For 0.50, 0.48, 0.30, 0.29 the
    // differences are -0.02, -0.18 and -0.01, so the bin holding 0.48 is chosen; the first one
    // wins a tie.
    f.step = from;
    for (int i = from; i < to; ++i)
        if (y[i + 1] - y[i] < y[f.step + 1] - y[f.step]) f.step = i;
    return f;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on, so the watched widget still paints itself.
        return false;
    }
};

} // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so every run starts from
// a new window with the default form. The tests type into the fields, trigger the menu action and
// read the window's public arrays and its plot. The calculation runs inside trigger(), so its
// results and messages are there when the call returns.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultFormPlotsANormalisedSpectrum();
    void centralTransitionLiesWhereSecondOrderTheoryPutsIt();
    void badValueIsReportedRepairedAndCalculated();
    void windowWithoutLinesSaysSoAndDrawsItFlat_data();
    void windowWithoutLinesSaysSoAndDrawsItFlat();
    void tooLargeQualityKeepsThePreviousSpectrum();
    void progressBarPaintsWhileTheSweepRuns();
    void experimentalOverlayIsNormalisedAndFinite();

private:
    void calculate() { window->findChild<QAction*>("actionCalculate")->trigger(); }
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    // A copy, so a test can hold one run's values and compare them with the arrays after the next
    // run.
    std::vector<double> plotted() const { return std::vector<double>(window->yy, window->yy + 500); }

    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

void TestMainWindow::init()
{
    messages.clear();
    // The sink goes in before the window is built, so that messages from its constructor are
    // collected too. They end up in the list instead of a message box that would wait for a click.
    setMessageSink([this](const QString& text) { messages << text; });
    window = std::make_unique<MainWindow>();
}

void TestMainWindow::cleanup()
{
    window.reset();
    setMessageSink({});
}

void TestMainWindow::defaultFormPlotsANormalisedSpectrum()
{
    MainWindow& w = *window;
    calculate();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(w.large, 0);
    QCOMPARE(w.vI, 1e8);
    QVERIFY(w.findChild<QProgressBar*>("progressBar")->isHidden());

    const std::vector<double> y = plotted();
    QCOMPARE(*std::max_element(y.begin(), y.end()), 1.0);
    QVERIFY(*std::min_element(y.begin(), y.end()) >= 0.0);
    QCOMPARE(*std::max_element(w.yaxis, w.yaxis + 500), 100000);
    for (int i = 0; i < 500; ++i) {
        // The first bin centre is 99.8 MHz + 1.5 * 800 Hz = 99,801,200 Hz and the last one
        // 100,200,400 Hz. At a reference of 100 MHz one ppm is 100 Hz, which puts them at -1988
        // and 2004 ppm.
        QCOMPARE(w.ttf[i], 100e6 - 200000 + (i + 1.5) * 800.0);  // bin centres
        QVERIFY(std::abs(w.tts[i] - (w.ttf[i] - 1e8) / 100.0) < 1e-9);
        QCOMPARE(w.xaxis[i], w.tts[i]);
    }

    // The curve: 500 samples of the ppm axis, blue lines one pixel of the
    // window wide (as many device pixels as the screen's scale factor).
    QCOMPARE(static_cast<int>(w.signal->dataSize()), 500);
    QCOMPARE(w.signal->sample(0).x(), w.tts[0]);
    QCOMPARE(w.signal->sample(499).y(), w.yy[499]);
    QCOMPARE(w.signal->pen().color(), QColor(Qt::blue));
    QCOMPARE(w.signal->pen().widthF(), 1.0);
    QVERIFY(!w.signal->pen().isCosmetic());
    QCOMPARE(w.signal->style(), QwtPlotCurve::Lines);

    // Highest ppm on the left, down to the second bin on the right; 0..1 by 0.2.
    const QwtScaleDiv& x = w.plot->axisScaleDiv(QwtPlot::xBottom);
    // The axis is reversed, so its lower bound is the larger number: 2004 ppm on the left and
    // (-200000 + 2.5 * 800) / 100 = -1980 ppm on the right.
    QCOMPARE(x.lowerBound(), w.tts[499]);
    QCOMPARE(x.upperBound(), w.tts[1]);
    const QwtScaleDiv& yd = w.plot->axisScaleDiv(QwtPlot::yLeft);
    QCOMPARE(yd.lowerBound(), 0.0);
    QCOMPARE(yd.upperBound(), 1.0);
    QCOMPARE(yd.ticks(QwtScaleDiv::MajorTick).size(), 6);
    QCOMPARE(w.plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Chemical Shift (ppm)"));
    QCOMPARE(w.plot->canvasBackground().color(), QColor(Qt::white));
    QCOMPARE(w.plot->lineWidth(), 5);
}

void TestMainWindow::centralTransitionLiesWhereSecondOrderTheoryPutsIt()
{
    calculate();
    QVERIFY(messages.isEmpty());
    // Both curves use the same 500 bins and a maximum of 1, so bin numbers and the 0.1 edge
    // threshold can be compared directly.
    const Features theory = featuresOf(secondOrderCentralTransition());
    const Features exact = featuresOf(plotted());
    // Two bins (1.6 kHz) leave room for the higher-order terms that the exact
    // Hamiltonian holds at CQ / nu0 = 0.1 and for the n = 40 grid.
    const std::pair<const char*, std::pair<int, int>> checks[] = {
        {"low edge", {theory.low, exact.low}},
        {"high edge", {theory.high, exact.high}},
        {"main singularity", {theory.peak, exact.peak}},
        {"second singularity", {theory.secondPeak, exact.secondPeak}},
        {"step", {theory.step, exact.step}},
    };
    for (const auto& c : checks)
        QVERIFY2(std::abs(c.second.first - c.second.second) <= 2,
                 qPrintable(QStringLiteral("%1: theory bin %2, calculated bin %3")
                                .arg(c.first)
                                .arg(c.second.first)
                                .arg(c.second.second)));
    // The pattern lies on the low-frequency side of 100 MHz, as second order has it.
    QVERIFY(theory.low < 250 && theory.high > 250);
}

// A value out of range does not stop the run: it is reported once, the field is set back to 0 and
// the curve is calculated with that.
void TestMainWindow::badValueIsReportedRepairedAndCalculated()
{
    field("Skew")->setText("-1.5");
    field("POWDER")->setText("10");
    calculate();
    QCOMPARE(messages, QStringList{kSkewMessage});
    QCOMPARE(field("Skew")->text(), QStringLiteral("0"));
    QCOMPARE(static_cast<int>(window->signal->dataSize()), 500);
    QVERIFY(std::abs(*std::max_element(window->yy, window->yy + 500) - 1.0) < 1e-6);
}

void TestMainWindow::windowWithoutLinesSaysSoAndDrawsItFlat_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("lowest");
    QTest::addColumn<QString>("highest");
    // The limits are the lower edge of the first bin and the upper edge of the last. With 800 Hz
    // bins they are 149.8 + 0.0008 and 149.8 + 501 * 0.0008 MHz; the 2000-point run has 200 Hz
    // bins and so shifts by 0.0002 MHz instead.
    QTest::newRow("Calculate Spectrum") << "actionCalculate" << 500 << "149.800800" << "150.200800";
    QTest::newRow("Calculate High Quality Spectrum")
        << "actionCalculate_Figure_2000_pts" << 2000 << "149.800200" << "150.200200";
}

// The default site at 100 MHz, the window at 150 MHz: nothing falls in it.
void TestMainWindow::windowWithoutLinesSaysSoAndDrawsItFlat()
{
    QFETCH(QString, command);
    QFETCH(int, points);
    QFETCH(QString, lowest);
    QFETCH(QString, highest);
    field("Center")->setText("150");
    field("POWDER")->setText("10");
    window->findChild<QAction*>(command)->trigger();
    QCOMPARE(messages, QStringList{"No line of the spectrum falls between " + lowest + " MHz and " + highest +
                                   " MHz, the lowest and the highest frequency of the spectral window, so the "
                                   "spectrum is flat.  Move the window onto the lines with the Center and Width "
                                   "fields and calculate again."});
    const QwtPlotCurve* curve = window->signal;
    QCOMPARE(static_cast<int>(curve->dataSize()), points);
    // An empty window has a maximum of 0; exact zeros show that the scaling did not divide by it.
    for (int i = 0; i < points; ++i) QCOMPARE(curve->sample(i).y(), 0.0);
    QCOMPARE(window->large, points == 2000 ? 1 : 0);
    QCOMPARE(window->vI, 1e8);
}

void TestMainWindow::tooLargeQualityKeepsThePreviousSpectrum()
{
    field("POWDER")->setText("10");
    calculate();
    const std::vector<double> before = plotted();
    field("POWDER")->setText("2000000000");
    // Larmor changes together with the quality, so vI staying at 1e8 shows that a refused run
    // takes over none of the form. The last run, with a quality that fits, then brings vI to 2e8.
    field("Larmor")->setText("200");
    calculate();
    QCOMPARE(messages, QStringList{kMemoryMessage});
    QVERIFY(plotted() == before);
    QCOMPARE(window->vI, 1e8);
    QVERIFY(window->findChild<QProgressBar*>("progressBar")->isHidden());
    QCOMPARE(window->signal->sample(250).y(), before[250]);
    // The window still calculates afterwards.
    field("POWDER")->setText("10");
    calculate();
    QCOMPARE(window->vI, 2e8);
}

void TestMainWindow::progressBarPaintsWhileTheSweepRuns()
{
    window->show();
    // A hidden widget gets no paint events, so the window must be on screen before the sweep
    // starts.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* bar = window->findChild<QProgressBar*>("progressBar");
    PaintCounter counter;
    bar->installEventFilter(&counter);
    calculate();
    bar->removeEventFilter(&counter);
    // One paint per new value of 0..100 while the sweep runs.
    QVERIFY2(counter.paints >= 100, qPrintable(QString::number(counter.paints)));
    QVERIFY(bar->isHidden());
}

void TestMainWindow::experimentalOverlayIsNormalisedAndFinite()
{
    MainWindow& w = *window;
    field("POWDER")->setText("10");
    // Stands in for an import: three points at 10, 0 and -10 ppm relative to vII. bla and bla2 at
    // 1 show the overlay, and 2 hides it.
    w.td = 3;
    w.ppm = {10, 0, -10};
    w.vII = 400e6;
    w.bla = w.bla2 = 1;

    w.intens = {0, 0, 0}; // no maximum to divide by
    calculate();
    QCOMPARE(static_cast<int>(w.signal2->dataSize()), 3);
    for (int i = 0; i < 3; ++i) QVERIFY(std::isfinite(w.signal2->sample(i).y()));

    w.intens = {10, 20, 40};
    w.axe = 1;
    calculate();
    // With axe at 1 the overlay is in Hz: 10 ppm of 400 MHz is 4000 Hz above vII. The intensities
    // are divided by their maximum of 40, so 10 becomes 0.25.
    QCOMPARE(w.signal2->sample(0).x(), 400e6 + 4000);
    QCOMPARE(w.signal2->sample(2).y(), 1.0);
    QCOMPARE(w.signal2->sample(0).y(), 0.25);
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::red));
    QCOMPARE(w.signal2->style(), QwtPlotCurve::Lines);
    QCOMPARE(w.plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Resonance Frequency (Hz)"));
    QCOMPARE(w.xaxis[0], w.ttf[0]);

    w.bla = w.bla2 = 2;
    calculate();
    // A removed overlay keeps its samples and is hidden by its style and a white pen.
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::white));
    QCOMPARE(w.signal2->style(), QwtPlotCurve::NoCurve);
    QCOMPARE(w.signal2->sample(2).y(), 1.0);
    QVERIFY(messages.isEmpty());
}

// Supplies a main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_calculate.moc"
