// "Calculate High Quality Spectrum" on the real window: the 2000-point result
// set, its plot, its own messages, and how it shares the window with the
// 500-point command.
#include "mainwindow.h"
#include "messages.h"
#include "scalecalc.h"

#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const char* const kZeroReference =
    "As this program plots chemical shifts, a Larmor frequency of 0 MHz cannot be used.  This problem may be "
    "alleviated by changing the units from chemical shift to frequency in the scale menu or by changing the "
    "reference frequency.";
const char* const kQuality = "The powder average quality takes a positive integer value";
const char* const kMemoryMessage = "The powder average quality is too large for this computer's memory.";

template <typename T, std::size_t N>
std::vector<T> copyOf(const T (&a)[N])
{
    return std::vector<T>(a, a + N);
}

// What a run says when no line falls between its lowest and highest frequency (MHz).
QString emptyWindow(const QString& lowest, const QString& highest)
{
    return "No line of the spectrum falls between " + lowest + " MHz and " + highest +
           " MHz, the lowest and the highest frequency of the spectral window, so the spectrum is flat.  Move the "
           "window onto the lines with the Center and Width fields and calculate again.";
}

bool allFinite(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultFormFillsAndPlotsTheHighQualitySet();
    void zeroReferenceAndQualityHaveTheirOwnTexts();
    void withoutBroadeningTheLastBinRepeats();
    void eachCommandKeepsItsOwnSetCurrent();
    void frequencyAxisWithoutReferenceStaysFinite();
    void calculatedScaleReachesThePlotOnly();

private:
    void calculate500() { window->findChild<QAction*>("actionCalculate")->trigger(); }
    void calculate2000() { window->findChild<QAction*>("actionCalculate_Figure_2000_pts")->trigger(); }
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    std::vector<double> samplesX() const
    {
        std::vector<double> x;
        for (size_t i = 0; i < window->signal->dataSize(); ++i) x.push_back(window->signal->sample(i).x());
        return x;
    }

    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

void TestMainWindow::init()
{
    messages.clear();
    setMessageSink([this](const QString& text) { messages << text; });
    window = std::make_unique<MainWindow>();
}

void TestMainWindow::cleanup()
{
    window.reset();
    setMessageSink({});
    scalecalcspec = 0.0;
}

void TestMainWindow::defaultFormFillsAndPlotsTheHighQualitySet()
{
    MainWindow& w = *window;
    QVERIFY(w.findChild<QAction*>("actionCalculate_Figure_2000_pts")->shortcut().isEmpty());
    calculate2000();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(w.large, 1);
    QCOMPARE(w.vI, 1e8);
    QVERIFY(w.findChild<QProgressBar*>("progressBar")->isHidden());

    QCOMPARE(*std::max_element(w.largeyaxis, w.largeyaxis + 2000), 100000);
    QCOMPARE(*std::max_element(w.largeyy, w.largeyy + 2000), 1.0);
    QVERIFY(*std::min_element(w.largeyy, w.largeyy + 2000) >= 0.0);
    for (int i = 0; i < 2000; ++i) {
        QCOMPARE(w.largettf[i], 100e6 - 200000 + (i + 1.5) * 200.0);  // bin centres
        QVERIFY(std::abs(w.largetts[i] - (w.largettf[i] - 1e8) / 100.0) < 1e-9);
        QCOMPARE(w.largexaxis[i], w.largetts[i]);
        // Export values: highest frequency first, from the unscaled plot values.
        QCOMPARE(w.largeyaxis[1999 - i], static_cast<int>(w.largeyy[i] * 100000.0));
    }
    // The 500-point set is not touched.
    QVERIFY(copyOf(w.yy) == std::vector<double>(500, 0.0));

    QCOMPARE(static_cast<int>(w.signal->dataSize()), 2000);
    QCOMPARE(w.signal->sample(0).x(), w.largetts[0]);
    QCOMPARE(w.signal->sample(1999).y(), w.largeyy[1999]);
    QCOMPARE(w.signal->pen().color(), QColor(Qt::blue));

    // From the last point on the left to the second on the right; 0..1 with
    // ticks the plot chooses.
    const QwtScaleDiv& x = w.plot->axisScaleDiv(QwtPlot::xBottom);
    QCOMPARE(x.lowerBound(), w.largetts[1999]);
    QCOMPARE(x.upperBound(), w.largetts[1]);
    const QwtScaleDiv& y = w.plot->axisScaleDiv(QwtPlot::yLeft);
    QCOMPARE(y.lowerBound(), 0.0);
    QCOMPARE(y.upperBound(), 1.0);
    QCOMPARE(w.plot->axisStepSize(QwtPlot::yLeft), 0.0);
    QCOMPARE(w.plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Chemical Shift (ppm)"));
    QCOMPARE(w.plot->lineWidth(), 5);

    // The 500-point command keeps its fixed 0.2 step.
    calculate500();
    QCOMPARE(w.plot->axisStepSize(QwtPlot::yLeft), 0.2);
}

void TestMainWindow::zeroReferenceAndQualityHaveTheirOwnTexts()
{
    field("Larmor")->setText("0");
    field("POWDER")->setText("0");
    calculate2000();
    // The site, now at 0.1 MHz, lies far outside the window, and the run says so.
    QCOMPARE(messages, (QStringList{kZeroReference, kQuality, emptyWindow("99.800200", "100.200200")}));
    QCOMPARE(field("Larmor")->text(), QStringLiteral("0.1"));
    QCOMPARE(field("POWDER")->text(), QStringLiteral("20"));
    // The ppm axis refers to the centre frequency; the run went on to the plot.
    QCOMPARE(window->large, 1);
    QCOMPARE(window->vI, 1e8);
    QCOMPARE(static_cast<int>(window->signal->dataSize()), 2000);
    QVERIFY(allFinite(copyOf(window->largeyy)) && allFinite(copyOf(window->largetts)));

    // "Calculate Spectrum" says the same in its own words.
    messages.clear();
    field("Larmor")->setText("0");
    field("POWDER")->setText("0");
    calculate500();
    QCOMPARE(messages.size(), 3);
    QVERIFY(messages[0] != kZeroReference && messages[0].startsWith("As this program plots chemical shifts"));
    QVERIFY(messages[1] != kQuality && messages[1].startsWith("The powder average quality"));
    QCOMPARE(messages[2], emptyWindow("99.800800", "100.200800"));
}

void TestMainWindow::withoutBroadeningTheLastBinRepeats()
{
    field("LB")->setText("0");
    field("POWDER")->setText("10");
    calculate2000();
    QVERIFY(messages.isEmpty());
    QCOMPARE(window->largeyaxis[0], window->largeyaxis[1]);
    QCOMPARE(window->largeyy[1999], window->largeyy[1998]);
}

void TestMainWindow::eachCommandKeepsItsOwnSetCurrent()
{
    MainWindow& w = *window;
    field("POWDER")->setText("10");
    calculate2000();
    const std::vector<double> fine = copyOf(w.largeyy), fineX = copyOf(w.largexaxis);
    const std::vector<int> fineExport = copyOf(w.largeyaxis);

    // 500 after 2000: the 500-point set becomes current, the 2000-point set stays.
    field("Width")->setText("300000");
    calculate500();
    QCOMPARE(w.large, 0);
    QCOMPARE(static_cast<int>(w.signal->dataSize()), 500);
    QVERIFY(copyOf(w.largeyy) == fine && copyOf(w.largexaxis) == fineX && copyOf(w.largeyaxis) == fineExport);
    const std::vector<double> coarse = copyOf(w.yy), coarseX = copyOf(w.xaxis);
    const std::vector<int> coarseExport = copyOf(w.yaxis);
    QCOMPARE(w.ttf[0], 100e6 - 150000 + 1.5 * 600.0);

    // 2000 after 500: the other way round, with this run's window.
    calculate2000();
    QCOMPARE(w.large, 1);
    QCOMPARE(w.largettf[0], 100e6 - 150000 + 1.5 * 150.0);
    QVERIFY(copyOf(w.yy) == coarse && copyOf(w.xaxis) == coarseX && copyOf(w.yaxis) == coarseExport);

    // A run refused for want of memory changes neither set nor which is current.
    calculate500();
    const std::vector<double> fineNow = copyOf(w.largeyy), coarseNow = copyOf(w.yy);
    field("POWDER")->setText("2000000000");
    calculate2000();
    QCOMPARE(messages, QStringList{kMemoryMessage});
    QCOMPARE(w.large, 0);
    QVERIFY(copyOf(w.largeyy) == fineNow && copyOf(w.yy) == coarseNow);
    QCOMPARE(static_cast<int>(w.signal->dataSize()), 500);
    QVERIFY(w.findChild<QProgressBar*>("progressBar")->isHidden());
}

void TestMainWindow::frequencyAxisWithoutReferenceStaysFinite()
{
    MainWindow& w = *window;
    w.axe = 1;
    field("Larmor")->setText("0");
    field("POWDER")->setText("10");
    calculate2000();
    // On the Hz axis a zero reference is no fault: vI stays 0.  The site at
    // 0 MHz has no line in the window, which is the one thing said.
    QCOMPARE(messages, QStringList{emptyWindow("99.800200", "100.200200")});
    QCOMPARE(w.vI, 0.0);
    QVERIFY(allFinite(copyOf(w.largetts)) && allFinite(copyOf(w.largeyy)) && allFinite(samplesX()));
    for (int i = 0; i < 2000; ++i) QCOMPARE(w.largexaxis[i], w.largettf[i]);
    QCOMPARE(w.plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Resonance Frequency (Hz)"));
    const QwtScaleDiv& x = w.plot->axisScaleDiv(QwtPlot::xBottom);
    QCOMPARE(x.lowerBound(), w.largettf[1999]);
    QCOMPARE(x.upperBound(), w.largettf[1]);
}

void TestMainWindow::calculatedScaleReachesThePlotOnly()
{
    MainWindow& w = *window;
    field("POWDER")->setText("10");
    w.scalecalc = 1;
    w.scalecalc2 = 10000;
    scalecalcspec = 2.0;
    // An overlay with nothing above 0 is drawn as it is, not divided by 0.
    w.td = 3;
    w.ppm = {10, 0, -10};
    w.intens = {0, 0, 0};
    w.bla = w.bla2 = 1;
    calculate2000();
    QVERIFY(messages.isEmpty());
    QVERIFY(std::abs(*std::max_element(w.largeyy, w.largeyy + 2000) - 2.0) < 1e-6);
    QCOMPARE(*std::max_element(w.largeyaxis, w.largeyaxis + 2000), 100000);
    QCOMPARE(w.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 1.0);
    QCOMPARE(static_cast<int>(w.signal2->dataSize()), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(w.signal2->sample(i).y(), 0.0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_calculate_high_quality.moc"
