// The tick labels of both axes on the real window: on narrow windows, far
// from zero and zoomed in, for the calculated and the imported spectrum,
// each label names its own tick and no two neighbours read the same.
#include "file_dialogs.h"
#include "mainwindow.h"
#include "messages.h"

#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QLocale>

#include <qwt_plot.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The label an axis drew last for a value: the scale draw's own cache, which
// must follow every change of the scale division.
struct DrawnLabel : QwtScaleDraw {
    static QString of(const QwtScaleDraw* draw, const QFont& font, double value)
    {
        return (draw->*(&DrawnLabel::tickLabel))(font, value).text();
    }
};

// Digits after the decimal separator of a label.
int decimalsOf(const QString& label, const QLocale& locale)
{
    const int point = label.indexOf(locale.decimalPoint());
    return point < 0 ? 0 : label.size() - point - 1;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void labelsTellTheTicksApart_data();
    void labelsTellTheTicksApart();
    void labelsNeverRunTogether_data();
    void labelsNeverRunTogether();

private:
    // One step of a row: "Field=text" fills a field, "open:fixture" imports
    // a processed-data fixture, "zoom:x1:x2:y1:y2" zooms through the zoomer,
    // anything else triggers the action of that name.
    void run(const QString& step);
    void checkAxis(int axis, int decimals);

    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

void TestMainWindow::cleanup()
{
    window.reset();
    setMessageSink({});
    setFileDialogSink({});
    QLocale::setDefault(QLocale::system());
}

void TestMainWindow::run(const QString& step)
{
    MainWindow& w = *window;
    if (step.startsWith("open:")) {
        const QString path = QStringLiteral(TAMRIS_FIXTURE_DIR "/%1/1r").arg(step.mid(5));
        setFileDialogSink([path](FileDialogKind, const QString&) { return path; });
        w.findChild<QAction*>("actionOpen")->trigger();
    } else if (step.startsWith("zoom:")) {
        const QStringList v = step.mid(5).split(':');
        w.zoomer->zoom(QRectF(QPointF(v[0].toDouble(), v[2].toDouble()), QPointF(v[1].toDouble(), v[3].toDouble())));
        QCOMPARE(w.zoomer->zoomRectIndex(), 1u);
    } else if (step.contains('=')) {
        auto* field = w.findChild<QLineEdit*>(step.section('=', 0, 0));
        QVERIFY2(field, qPrintable(step));
        field->setText(step.section('=', 1));
    } else {
        auto* action = w.findChild<QAction*>(step);
        QVERIFY2(action, qPrintable(step));
        action->trigger();
    }
    // Painted after every step, so that the labels drawn before a change of
    // scale are in the cache when it comes.
    w.grab();
}

void TestMainWindow::checkAxis(int axis, int decimals)
{
    const QwtPlot& plot = *window->plot;
    const QwtScaleDraw* draw = plot.axisScaleDraw(axis);
    const QFont font = plot.axisWidget(axis)->font();
    QList<double> ticks = plot.axisScaleDiv(axis).ticks(QwtScaleDiv::MajorTick);
    std::sort(ticks.begin(), ticks.end());
    QVERIFY(ticks.size() >= 2);
    const double step = ticks[1] - ticks[0];
    const QLocale locale;

    QStringList labels;
    for (double tick : ticks) {
        const QString label = draw->label(tick).text();
        labels << label;
        const QString where = QStringLiteral("label %1 of tick %2").arg(label).arg(tick, 0, 'g', 17);
        QCOMPARE(DrawnLabel::of(draw, font, tick), label);
        bool ok = false;
        const double value = locale.toDouble(label, &ok);
        QVERIFY2(ok, qPrintable(where));
        QVERIFY2(std::abs(value - tick) <= step / 10, qPrintable(where));
        // Plain positional notation, grouped as the locale groups, with the
        // decimals the step needs and no more (-1: exponent form allowed).
        if (decimals >= 0) {
            QVERIFY2(!label.contains(locale.exponential(), Qt::CaseInsensitive), qPrintable(where));
            QCOMPARE(label, locale.toString(value, 'f', decimals));
            QCOMPARE(decimalsOf(label, locale), decimals);
        }
    }
    for (int i = 1; i < labels.size(); ++i)
        QVERIFY2(labels[i] != labels[i - 1], qPrintable(labels.join(" | ")));
}

void TestMainWindow::labelsTellTheTicksApart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("xDecimals");
    QTest::addColumn<int>("yDecimals");
    const QString en = QStringLiteral("en_US"), de = QStringLiteral("de_DE");
    const QStringList overtone{"Spin=1", "CQ=1", "Width=2000", "actionFirst_OT", "actionCalculate_Figure_2000_pts"};
    const QStringList narrow{"Larmor=500.1234", "Center=500.1234", "Width=30", "actionCalculate"};
    const QString zoom = QStringLiteral("zoom:1499.9995:1500.0005:0.2:0.6");

    QTest::newRow("default form, ppm") << en << QStringList{"actionCalculate"} << 0 << 1;
    QTest::newRow("default form, Hz") << en << QStringList{"actionCalculate", "actionFrequency"} << 0 << 1;
    QTest::newRow("Center 100.05, Width 2000, Hz")
        << en << QStringList{"Center=100.05", "Width=2000", "actionFrequency", "actionCalculate"} << 0 << 1;
    QTest::newRow("first overtone, ppm") << en << overtone << 0 << 1;
    QTest::newRow("first overtone, Hz") << en << (QStringList(overtone) << "actionFrequency") << 0 << 1;
    QTest::newRow("30 Hz at 500.1234 MHz, ppm") << en << narrow << 2 << 1;
    QTest::newRow("30 Hz at 500.1234 MHz, Hz") << en << (QStringList(narrow) << "actionFrequency") << 0 << 1;
    QTest::newRow("0.001 ppm at 1500 ppm") << en << QStringList{"actionCalculate", zoom} << 4 << 2;
    QTest::newRow("0.001 ppm at 1500 ppm, German") << de << QStringList{"actionCalculate", zoom} << 4 << 2;
    QTest::newRow("zoomed, then Frequency and Chemical Shifts")
        << en << QStringList{"actionCalculate", zoom, "actionFrequency", "actionChemical_Shifts"} << 0 << 1;
    // Twelve integer digits stay positional; beyond them exponent form may
    // take over, but the labels still name their ticks.
    QTest::newRow("900,000 MHz, Hz")
        << en << QStringList{"Larmor=900000", "Center=900000", "Width=2000", "actionFrequency", "actionCalculate"}
        << 0 << 1;
    QTest::newRow("2,000,000 MHz, Hz")
        << en << QStringList{"Larmor=2000000", "Center=2000000", "Width=2000", "actionFrequency", "actionCalculate"}
        << -1 << 1;
    // The imported spectrum: 1,000 Hz wide at 100 MHz.
    QTest::newRow("imported, ppm") << en << QStringList{"open:four-points"} << 0 << 1;
    QTest::newRow("imported on the Hz axis") << en << QStringList{"actionFrequency", "open:four-points"} << 0 << 1;
    QTest::newRow("imported on the Hz axis, zoomed, German")
        << de << QStringList{"actionFrequency", "open:four-points", "zoom:100000500:100000500.05:0.5:0.51"} << 2
        << 3;
}

void TestMainWindow::labelsTellTheTicksApart()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, steps);
    QFETCH(int, xDecimals);
    QFETCH(int, yDecimals);
    QLocale::setDefault(QLocale(locale));
    setMessageSink([this](const QString& text) { messages << text; });
    window = std::make_unique<MainWindow>();
    window->resize(900, 700);
    window->show();
    for (const QString& step : steps) {
        run(step);
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    checkAxis(QwtPlot::xBottom, xDecimals);
    if (QTest::currentTestFailed()) return;
    checkAxis(QwtPlot::yLeft, yDecimals);
}

void TestMainWindow::labelsNeverRunTogether_data()
{
    QTest::addColumn<int>("width");        // of the window, pixels; 0: as narrow as it goes
    QTest::addColumn<double>("fontScale");  // of the axis labels' font
    QTest::addColumn<QStringList>("steps");
    const QStringList hz{"actionCalculate", "actionFrequency"};
    const QStringList overtone{"Spin=1", "CQ=1", "Width=2000", "actionFirst_OT", "actionFrequency",
                               "actionCalculate_Figure_2000_pts"};
    const QStringList zoomed = QStringList(hz) << "zoom:100000000:100000000.5:0.2:0.6";
    // The narrowest window, with the desktop's font and with a large one.
    for (const auto& [width, scale] : {std::pair<int, double>{0, 1.0}, {0, 1.6}, {1400, 1.0}}) {
        const QByteArray w = (width ? QByteArray::number(width) + " px" : QByteArray("narrowest")) +
                             (scale > 1 ? ", large font, " : ", ");
        QTest::newRow(w + "default form, Hz") << width << scale << hz;
        QTest::newRow(w + "first overtone, Hz") << width << scale << overtone;
        QTest::newRow(w + "zoomed to 0.5 Hz") << width << scale << zoomed;
        QTest::newRow(w + "default form, ppm") << width << scale << QStringList{"actionCalculate"};
    }
}

// Neighbouring labels of the x axis, as wide as their text and centred on
// their ticks, never touch; where there is room, the ticks are those the
// scale engine picks by itself.
void TestMainWindow::labelsNeverRunTogether()
{
    QFETCH(int, width);
    QFETCH(double, fontScale);
    QFETCH(QStringList, steps);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    setMessageSink([this](const QString& text) { messages << text; });
    window = std::make_unique<MainWindow>();
    QFont font = window->plot->axisWidget(QwtPlot::xBottom)->font();
    font.setPointSizeF(font.pointSizeF() * fontScale);
    window->plot->axisWidget(QwtPlot::xBottom)->setFont(font);
    window->resize(width ? width : 1, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (const QString& step : steps) {
        run(step);
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));

    const QwtPlot& plot = *window->plot;
    const QwtScaleDiv& div = plot.axisScaleDiv(QwtPlot::xBottom);
    QList<double> ticks = div.ticks(QwtScaleDiv::MajorTick);
    std::sort(ticks.begin(), ticks.end());
    QVERIFY(ticks.size() >= 2);
    const QFontMetrics metrics(plot.axisWidget(QwtPlot::xBottom)->font());
    const QwtScaleMap map = plot.canvasMap(QwtPlot::xBottom);
    QStringList labels;
    for (double tick : ticks) labels << plot.axisScaleDraw(QwtPlot::xBottom)->label(tick).text();
    for (int i = 1; i < ticks.size(); ++i) {
        const double apart = std::abs(map.transform(ticks[i]) - map.transform(ticks[i - 1]));
        const double half = (metrics.horizontalAdvance(labels[i]) + metrics.horizontalAdvance(labels[i - 1])) / 2.0;
        QVERIFY2(apart > half, qPrintable(labels.join(" | ")));
    }
    if (width == 1400 && fontScale == 1.0) {
        QwtLinearScaleEngine engine;
        const QwtScaleDiv own = engine.divideScale(div.lowerBound(), div.upperBound(), 8, 5);
        QList<double> expected = own.ticks(QwtScaleDiv::MajorTick);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ticks, expected);
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_tick_labels.moc"
