// "Chemical Shifts" and "Frequency" on the real window: the refusal, the x
// scale and curves drawn from either stored result set, the experimental
// overlay in every state.
#include "mainwindow.h"
#include "messages.h"

#include "scalespec.h"

#include <QtTest>

#include <QAction>
#include <QLineEdit>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <algorithm>
#include <memory>

namespace {
const char* const kZeroReference = "Chemical shifts cannot be calculated if the reference frequency is zero.";
const QString kPpmTitle = QStringLiteral("Chemical Shift (ppm)");
const QString kHzTitle = QStringLiteral("Resonance Frequency (Hz)");
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void zeroReferenceRefusesChemicalShifts_data();
    void zeroReferenceRefusesChemicalShifts();
    void scalesAndCurvesOfBothResultSets();
    void theLastCalculationChoosesTheSet();
    void beforeAnyCalculationTheZeroSetIsDrawn();
    void experimentalCurveInEveryState();

private:
    void shifts() { window->findChild<QAction*>("actionChemical_Shifts")->trigger(); }
    void frequency() { window->findChild<QAction*>("actionFrequency")->trigger(); }
    QString title() const { return window->plot->axisTitle(QwtPlot::xBottom).text(); }
    std::pair<double, double> xScale() const
    {
        const QwtScaleDiv& d = window->plot->axisScaleDiv(QwtPlot::xBottom);
        return {d.lowerBound(), d.upperBound()};
    }
    // Both result sets filled as a calculation would leave them, with values
    // that tell them apart.
    void fillResultSets();
    void checkCalculatedCurve(const double* x, const double* y, int count);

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
    scaleconst = 0.0;
}

void TestMainWindow::fillResultSets()
{
    MainWindow& w = *window;
    for (int i = 0; i < 500; ++i) {
        w.tts[i] = -9.96 + 0.04 * i;
        w.ttf[i] = 99800800.0 + 800.0 * i;
        w.yy[i] = i / 499.0;
    }
    for (int i = 0; i < 2000; ++i) {
        w.largetts[i] = -50 + 0.05 * i;
        w.largettf[i] = 399900000.0 + 100.0 * i;
        w.largeyy[i] = 1 - i / 1999.0;
    }
    w.xaxis[7] = 123.0; // a calculation on the Hz axis left Hz here
    w.vI = 1e8;
}

void TestMainWindow::checkCalculatedCurve(const double* x, const double* y, int count)
{
    const QwtPlotCurve* c = window->signal;
    QCOMPARE(static_cast<int>(c->dataSize()), count);
    for (int i : {0, 1, count / 2, count - 1}) {
        QCOMPARE(c->sample(i).x(), x[i]);
        QCOMPARE(c->sample(i).y(), y[i]);
    }
    QCOMPARE(c->pen().color(), QColor(Qt::blue));
    QCOMPARE(c->style(), QwtPlotCurve::Lines);
    // Highest value on the left, the second point on the right.
    QCOMPARE(xScale(), std::make_pair(x[count - 1], x[1]));
    const QwtScaleDiv& y01 = window->plot->axisScaleDiv(QwtPlot::yLeft);
    QCOMPARE(std::make_pair(y01.lowerBound(), y01.upperBound()), std::make_pair(0.0, 1.0));
    QCOMPARE(window->zoomer->zoomRectIndex(), 0u);
}

void TestMainWindow::zeroReferenceRefusesChemicalShifts_data()
{
    QTest::addColumn<QString>("larmor");
    QTest::addColumn<int>("ref");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Larmor 0") << "0" << 0 << true;
    QTest::newRow("Larmor no number") << "abc" << 0 << true;
    QTest::newRow("typed reference") << "0" << 1 << false;
    QTest::newRow("experimental reference") << "0" << 2 << false;
    QTest::newRow("Larmor set") << "100" << 0 << false;
}

void TestMainWindow::zeroReferenceRefusesChemicalShifts()
{
    QFETCH(QString, larmor);
    QFETCH(int, ref);
    QFETCH(bool, refused);
    fillResultSets();
    frequency();
    QCOMPARE(window->axe, 1);
    const auto hzScale = xScale();

    window->findChild<QLineEdit*>("Larmor")->setText(larmor);
    window->ref = ref;
    window->change = ref ? 10000 : 0;
    shifts();
    if (refused) {
        QCOMPARE(messages, QStringList{kZeroReference});
        QCOMPARE(window->axe, 1);
        QCOMPARE(title(), kHzTitle);
        QCOMPARE(xScale(), hzScale);
        QCOMPARE(window->signal->sample(3).x(), window->ttf[3]);
    } else {
        QVERIFY(messages.isEmpty());
        QCOMPARE(window->axe, 0);
        QCOMPARE(title(), kPpmTitle);
        QCOMPARE(window->signal->sample(3).x(), window->tts[3]);
    }
}

void TestMainWindow::scalesAndCurvesOfBothResultSets()
{
    MainWindow& w = *window;
    fillResultSets();

    w.large = 0;
    shifts();
    QCOMPARE(title(), kPpmTitle);
    checkCalculatedCurve(w.tts, w.yy, 500);
    QVERIFY(std::abs(xScale().first - 10) < 1e-9 && std::abs(xScale().second + 9.92) < 1e-9);

    w.zoomer->zoom(QRectF(0, 0, 1, 0.5));
    frequency();
    QCOMPARE(title(), kHzTitle);
    checkCalculatedCurve(w.ttf, w.yy, 500);
    QCOMPARE(xScale(), std::make_pair(100200000.0, 99801600.0));

    w.large = 1;
    frequency();
    checkCalculatedCurve(w.largettf, w.largeyy, 2000);
    shifts();
    checkCalculatedCurve(w.largetts, w.largeyy, 2000);

    // The switch stores nothing.
    QCOMPARE(w.xaxis[7], 123.0);
    QCOMPARE(w.vI, 1e8);
    QCOMPARE(w.tts[499], -9.96 + 0.04 * 499);
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::theLastCalculationChoosesTheSet()
{
    MainWindow& w = *window;
    w.findChild<QLineEdit*>("POWDER")->setText("8");
    auto calculate = [&](const char* action) { w.findChild<QAction*>(action)->trigger(); };

    calculate("actionCalculate_Figure_2000_pts");
    calculate("actionCalculate");
    frequency();
    checkCalculatedCurve(w.ttf, w.yy, 500);

    calculate("actionCalculate");
    calculate("actionCalculate_Figure_2000_pts");
    shifts();
    checkCalculatedCurve(w.largetts, w.largeyy, 2000);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

void TestMainWindow::beforeAnyCalculationTheZeroSetIsDrawn()
{
    MainWindow& w = *window;
    w.td = 3;
    w.ppm = {10, 0, -10};
    w.intens = {1, 2, 4};
    w.vII = 400e6;
    w.bla = w.bla2 = 1;
    shifts();
    QCOMPARE(static_cast<int>(w.signal->dataSize()), 500);
    for (int i = 0; i < 500; ++i) QCOMPARE(w.signal->sample(i).y(), 0.0);
    QCOMPARE(xScale(), std::make_pair(0.0, 0.0));
    QCOMPARE(static_cast<int>(w.signal2->dataSize()), 3);
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::red));
}

void TestMainWindow::experimentalCurveInEveryState()
{
    MainWindow& w = *window;
    fillResultSets();
    w.td = 3;
    w.ppm = {10, 0, -10};
    w.intens = {10, 20, 40};
    w.vII = 400e6;
    w.bla = w.bla2 = 1;

    frequency();
    QCOMPARE(w.signal2->sample(0).x(), 400e6 + 4000);
    QCOMPARE(w.signal2->sample(2).x(), 400e6 - 4000);
    QCOMPARE(w.signal2->sample(0).y(), 0.25);
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::red));
    QCOMPARE(w.signal2->style(), QwtPlotCurve::Lines);

    // A new experimental scale shows at the switch; the x scale still comes
    // from the calculated set.
    w.scaleexp = 1;
    w.scaleexp2 = 10000;
    scaleconst = 0.5;
    shifts();
    QCOMPARE(w.signal2->sample(0).x(), 10.0);
    QCOMPARE(w.signal2->sample(2).y(), 0.5);
    QCOMPARE(xScale(), std::make_pair(w.tts[499], w.tts[1]));

    // Removed: recomputed, but drawn white without a line.
    w.bla = w.bla2 = 2;
    w.intens = {40, 20, 10};
    frequency();
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::white));
    QCOMPARE(w.signal2->style(), QwtPlotCurve::NoCurve);
    QCOMPARE(w.signal2->sample(0).y(), 0.5);
    QCOMPARE(w.signal2->sample(0).x(), 400e6 + 4000);

    // Parameters without intensities: the curve is not touched.
    w.bla = 0;
    w.bla2 = 1;
    w.intens = {1, 1, 1};
    shifts();
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::white));
    QCOMPARE(w.signal2->sample(0).x(), 400e6 + 4000);
    QCOMPARE(w.signal2->sample(0).y(), 0.5);
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_axis_switch.moc"
