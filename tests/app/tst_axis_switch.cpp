// "Chemical Shifts" and "Frequency" on the real window: the refusal, the x
// scale and curves drawn from either stored result set, the experimental
// overlay in every state.
#include "mainwindow.h"
#include "messages.h"

#include "dialog.h"
#include "scalespec.h"
#include "shift_axis.h"

#include <QtTest>

#include <QAction>
#include <QLineEdit>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
const QString kPpmTitle = QStringLiteral("Chemical Shift (ppm)");
const QString kHzTitle = QStringLiteral("Resonance Frequency (Hz)");
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedReferenceDecidesChemicalShifts_data();
    void storedReferenceDecidesChemicalShifts();
    void refusedSwitchSaysHowToCalculateAgain();
    void narrowOvertoneWindowsHaveAPpmAxis_data();
    void narrowOvertoneWindowsHaveAPpmAxis();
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
    varia = 0.0;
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
    w.spectrumRun = {1e8, 1e8, 400000, 1.5f, 500};
    w.largeSpectrumRun = {4e8, 4e8, 200000, 1.5f, 2000};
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

void TestMainWindow::storedReferenceDecidesChemicalShifts_data()
{
    QTest::addColumn<int>("set");          // large
    QTest::addColumn<double>("vI");        // reference of the current set, Hz
    QTest::addColumn<QString>("larmor");   // the field now
    QTest::addColumn<int>("ref");          // the reference source now
    QTest::addColumn<QString>("refusal");  // empty: redrawn
    const QString none;
    QTest::newRow("reference 0") << 0 << 0.0 << "100" << 0 << "0 MHz";
    QTest::newRow("reference -3 MHz") << 0 << -3e6 << "100" << 0 << "-3 MHz";
    QTest::newRow("reference 1e30 MHz") << 0 << 1e36 << "100" << 1 << "1e+30 MHz";
    QTest::newRow("reference 1e-316 MHz") << 0 << 1e-310 << "100" << 2 << "1e-316 MHz";
    // Far from the window, but its points lie apart, as double precision holds them.
    QTest::newRow("reference 1e-40 MHz") << 0 << 1e-34 << "100" << 2 << none;
    QTest::newRow("reference not a number") << 0 << std::nan("") << "100" << 0 << "not a number";
    QTest::newRow("2000-point set, reference 0") << 1 << 0.0 << "100" << 0 << "0 MHz";
    // A spectrum with its own reference is drawn whatever the form says now.
    QTest::newRow("Larmor field 0 now") << 0 << 1e8 << "0" << 0 << none;
    QTest::newRow("Larmor field no number now") << 0 << 1e8 << "abc" << 0 << none;
    QTest::newRow("2000-point set, Larmor field 0 now") << 1 << 4e8 << "0" << 0 << none;
}

// "Chemical Shifts" asks the current result set for the reference it was
// calculated with; one that gives its window no ppm axis is refused, and
// nothing changes.
void TestMainWindow::storedReferenceDecidesChemicalShifts()
{
    QFETCH(int, set);
    QFETCH(double, vI);
    QFETCH(QString, larmor);
    QFETCH(int, ref);
    QFETCH(QString, refusal);
    MainWindow& w = *window;
    fillResultSets();
    (set == 1 ? w.largeSpectrumRun : w.spectrumRun).vI = vI;
    w.large = set;
    frequency();
    QCOMPARE(w.axe, 1);
    const auto hzScale = xScale();

    w.findChild<QLineEdit*>("Larmor")->setText(larmor);
    w.ref = ref;
    w.change = ref ? 10000 : 0;
    shifts();
    const double* ppm = set == 1 ? w.largetts : w.tts;
    if (!refusal.isEmpty()) {
        QCOMPARE(messages, QStringList{QString::fromStdString(storedReferenceRefusal(set == 1 ? w.largeSpectrumRun
                                                                                              : w.spectrumRun))});
        QVERIFY2(messages[0].contains(" of " + refusal + ", "), qPrintable(messages[0]));
        QCOMPARE(w.axe, 1);
        QCOMPARE(title(), kHzTitle);
        QCOMPARE(xScale(), hzScale);
        QCOMPARE(w.signal->sample(3).x(), (set == 1 ? w.largettf : w.ttf)[3]);
    } else {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(w.axe, 0);
        QCOMPARE(title(), kPpmTitle);
        QCOMPARE(w.signal->sample(3).x(), ppm[3]);
    }
}

// The case as a user meets it: a spectrum calculated on the Hz axis against
// a typed reference of 0 has no ppm axis; after going back to the Larmor
// frequency and calculating again, it has.
void TestMainWindow::refusedSwitchSaysHowToCalculateAgain()
{
    MainWindow& w = *window;
    w.findChild<QLineEdit*>("POWDER")->setText("8");
    frequency();
    varia = 0.0;
    w.ref = 1;
    w.change = 10000;
    for (const char* command : {"actionCalculate", "actionCalculate_Figure_2000_pts"}) {
        w.findChild<QAction*>(command)->trigger();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        shifts();
        const SpectrumRun& run = w.large == 1 ? w.largeSpectrumRun : w.spectrumRun;
        QCOMPARE(run.vI, 0.0);
        QVERIFY(run.source == ReferenceSource::Typed);
        QCOMPARE(messages, QStringList{QString::fromStdString(storedReferenceRefusal(run))});
        QCOMPARE(w.axe, 1);
        messages.clear();
    }

    w.findChild<QAction*>("actionSet_as_Larmor_Frequency")->trigger();
    w.findChild<QAction*>("actionCalculate")->trigger();
    shifts();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(w.axe, 0);
    QCOMPARE(w.signal->sample(250).x(), w.tts[250]);
    QVERIFY(std::abs(w.tts[250] - (w.ttf[250] - 1e8) / 100) < 1e-6);
}

void TestMainWindow::narrowOvertoneWindowsHaveAPpmAxis_data()
{
    QTest::addColumn<QString>("larmor");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("overtone");  // the Center Frequency menu's action
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("cq");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("mayBeFlat");  // intensities of high overtones below single precision
    // Near 1000000 ppm and more, a float holds shifts in steps of 0.0625 ppm
    // or more: wider than each of these windows.
    QTest::newRow("first overtone of spin 1 at 500.1234 MHz, 30 Hz")
        << "500.1234" << "1" << "actionFirst_OT" << "30" << "0.01" << "actionCalculate" << false;
    QTest::newRow("eighth overtone of spin 9/2 at 100 MHz, 40 Hz")
        << "100" << "4.5" << "actionEighth_OT" << "40" << "0.01" << "actionCalculate_Figure_2000_pts" << true;
    QTest::newRow("sixth overtone of spin 9/2 at 800 MHz, 100 Hz")
        << "800" << "4.5" << "actionSixth_OT" << "100" << "0.01" << "actionCalculate" << true;
}

// A narrow window far from the Larmor frequency is calculated and drawn in
// ppm, on either axis first, and the Larmor field keeps its value.
void TestMainWindow::narrowOvertoneWindowsHaveAPpmAxis()
{
    QFETCH(QString, larmor);
    QFETCH(QString, spin);
    QFETCH(QString, overtone);
    QFETCH(QString, width);
    QFETCH(QString, cq);
    QFETCH(QString, command);
    QFETCH(bool, mayBeFlat);
    MainWindow& w = *window;
    const std::pair<const char*, QString> fields[] = {
        {"Larmor", larmor}, {"Spin", spin}, {"CQ", cq}, {"LB", "0.01"}, {"Width", width}, {"POWDER", "8"}};
    for (const auto& f : fields) w.findChild<QLineEdit*>(f.first)->setText(f.second);
    w.findChild<QAction*>(overtone)->trigger();
    const QString centre = w.findChild<QLineEdit*>("Center")->text();
    const int NP = command == "actionCalculate" ? 500 : 2000;
    auto calculate = [&] {
        w.findChild<QAction*>(command.toLatin1().constData())->trigger();
        if (mayBeFlat && messages.size() == 1 && messages[0].startsWith("The lines of the spectrum that fall between"))
            messages.clear();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const double* yy = NP == 2000 ? w.largeyy : w.yy;
        if (!mayBeFlat) QCOMPARE(*std::max_element(yy, yy + NP), 1.0);
        QCOMPARE(w.findChild<QLineEdit*>("Larmor")->text(), larmor);
        QCOMPARE(w.findChild<QLineEdit*>("Center")->text(), centre);
        QCOMPARE(w.large, NP == 2000 ? 1 : 0);
        QCOMPARE(w.vI, static_cast<double>(larmor.toFloat() * 1e6f));
    };
    auto drawnInPpm = [&] {
        const double* ppm = NP == 2000 ? w.largetts : w.tts;
        QCOMPARE(w.axe, 0);
        QCOMPARE(title(), kPpmTitle);
        for (int i = 1; i < NP; ++i) QVERIFY(ppm[i] > ppm[i - 1]);
        for (int i : {0, NP / 2, NP - 1}) QCOMPARE(w.signal->sample(i).x(), ppm[i]);
        QCOMPARE(xScale(), std::make_pair(ppm[NP - 1], ppm[1]));
    };

    calculate();
    drawnInPpm();

    frequency();
    calculate();
    QCOMPARE(title(), kHzTitle);
    shifts();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    drawnInPpm();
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
