// The tick labels of both axes on the real window: on narrow windows, far
// from zero and zoomed in, for the calculated and the imported spectrum,
// each label names its own tick and no two neighbours read the same; every
// locale writes the same numbers as the C locale, and no label is cut off.
#include "file_dialogs.h"
#include "mainwindow.h"
#include "messages.h"

#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>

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
#include <tuple>
#include <utility>

namespace {

// The label an axis drew last for a value: the scale draw's own cache, which
// must follow every change of the scale division; and the label painted as
// the axis paints it.
struct DrawnLabel : QwtScaleDraw {
    static QString of(const QwtScaleDraw* draw, const QFont& font, double value)
    {
        return (draw->*(&DrawnLabel::tickLabel))(font, value).text();
    }
    static void paint(const QwtScaleDraw* draw, QPainter* painter, double value)
    {
        (draw->*(&DrawnLabel::drawLabel))(painter, value);
    }
};

// A label as the C locale writes it: the locale's digits, decimal mark,
// signs and exponent mark mapped back and its group separators dropped;
// anything else is kept, so that it shows in a comparison.
QString inC(const QString& label, const QLocale& locale)
{
    const int zero = locale.zeroDigit().unicode();
    QString text;
    for (const QChar ch : label) {
        if (ch == locale.groupSeparator()) continue;
        if (ch == locale.decimalPoint())
            text += '.';
        else if (ch == locale.negativeSign())
            text += '-';
        else if (ch == locale.positiveSign())
            text += '+';
        else if (ch.unicode() >= zero && ch.unicode() <= zero + 9)
            text += QChar('0' + ch.unicode() - zero);
        else if (QString(ch).compare(locale.exponential(), Qt::CaseInsensitive) == 0)
            text += 'e';
        else
            text += ch;
    }
    return text;
}

QList<double> majorTicks(const QwtPlot& plot, int axis)
{
    QList<double> ticks = plot.axisScaleDiv(axis).ticks(QwtScaleDiv::MajorTick);
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

// What an axis shows: its major ticks and the labels drawn at them.
struct AxisReading {
    QList<double> ticks;
    QStringList labels;
};

AxisReading readAxis(const QwtPlot& plot, int axis)
{
    AxisReading reading{majorTicks(plot, axis), {}};
    for (double tick : reading.ticks)
        reading.labels << DrawnLabel::of(plot.axisScaleDraw(axis), plot.axisWidget(axis)->font(), tick);
    return reading;
}

// A coarse powder average, where only the axes matter: the spectra come
// quickly, and their windows and axes are those of the default quality.
const QString coarse = QStringLiteral("POWDER=4");

// Steps that go through the scales whose labels are hardest to write: the
// default form on both axes and zoomed into each, an axis across 10^12 Hz
// and the first overtone of spin 1 at a million ppm.
const QList<QStringList>& session()
{
    static const QList<QStringList> steps{
        {coarse, "actionCalculate"},
        {"zoom:1499.9995:1500.0005:0.2:0.6"},
        {"actionFrequency"},
        {"zoom:100000000:100000000.5:0.2:0.6"},
        {"Larmor=1000000", "Center=1000000", "Width=20000", "actionCalculate"},
        {"Larmor=100", "Width=2000", "Spin=1", "CQ=1", "actionFirst_OT", "actionChemical_Shifts",
         "actionCalculate_Figure_2000_pts"},
    };
    return steps;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void labelsTellTheTicksApart_data();
    void labelsTellTheTicksApart();
    void labelsReadAsInTheCLocale_data();
    void labelsReadAsInTheCLocale();
    void labelsAreNeverCut_data();
    void labelsAreNeverCut();
    void labelsNeverRunTogether_data();
    void labelsNeverRunTogether();

private:
    // A shown window in the locale given, width x height pixels (0: as
    // narrow or as low as it goes), its axis labels fontScale times the
    // desktop's size.
    void openWindow(const QLocale& locale, int width, int height, double fontScale = 1.0);
    // One step of a row: "Field=text" fills a field, "open:fixture" imports
    // a processed-data fixture, "zoom:x1:x2:y1:y2" zooms through the zoomer,
    // anything else triggers the action of that name.
    void run(const QString& step);
    void runAll(const QStringList& steps, bool paint = true);
    // The labels of an axis; notation: 'f' or 'e', then the decimals that
    // every label carries.
    void checkAxis(int axis, const QString& notation);
    // Both axes after each group of steps of the session, in the locale given.
    void readSession(const QLocale& locale, QList<AxisReading>& readings);

    std::unique_ptr<MainWindow> window;
    QStringList messages;
    QList<AxisReading> inTheCLocale;
};

void TestMainWindow::cleanup()
{
    window.reset();
    messages.clear();
    setMessageSink({});
    setFileDialogSink({});
    QLocale::setDefault(QLocale::system());
}

void TestMainWindow::openWindow(const QLocale& locale, int width, int height, double fontScale)
{
    QLocale::setDefault(locale);
    setMessageSink([this](const QString& text) { messages << text; });
    window = std::make_unique<MainWindow>();
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) {
        QFont font = window->plot->axisWidget(axis)->font();
        font.setPointSizeF(font.pointSizeF() * fontScale);
        window->plot->axisWidget(axis)->setFont(font);
    }
    window->resize(width ? width : 1, height ? height : 1);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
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
}

void TestMainWindow::runAll(const QStringList& steps, bool paint)
{
    for (const QString& step : steps) {
        run(step);
        if (QTest::currentTestFailed()) return;
        // Painted after every step, so that the labels drawn before a change
        // of scale are in the cache when it comes.
        if (paint) window->grab();
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

void TestMainWindow::checkAxis(int axis, const QString& notation)
{
    const QwtPlot& plot = *window->plot;
    const QwtScaleDraw* draw = plot.axisScaleDraw(axis);
    const QFont font = plot.axisWidget(axis)->font();
    const QList<double> ticks = majorTicks(plot, axis);
    QVERIFY(ticks.size() >= 2);
    const double step = ticks[1] - ticks[0];
    const char format = notation[0].toLatin1();
    const int decimals = notation.mid(1).toInt();
    const QLocale locale;

    QStringList labels;
    for (double tick : ticks) {
        const QString label = draw->label(tick).text();
        labels << label;
        const QString where = QStringLiteral("label %1 of tick %2").arg(label).arg(tick, 0, 'g', 17);
        QCOMPARE(DrawnLabel::of(draw, font, tick), label);
        bool ok = false;
        const double value = QLocale::c().toDouble(inC(label, locale), &ok);
        QVERIFY2(ok, qPrintable(where));
        QVERIFY2(std::abs(value - tick) <= step / 10, qPrintable(where));
        // Every label of the axis in one notation, grouped as the locale
        // groups, with the decimals the step needs and no more.
        QCOMPARE(label, locale.toString(tick, format, decimals));
    }
    for (int i = 1; i < labels.size(); ++i)
        QVERIFY2(labels[i] != labels[i - 1], qPrintable(labels.join(" | ")));
}

void TestMainWindow::labelsTellTheTicksApart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("x");  // notation: 'f' or 'e', then the decimals
    QTest::addColumn<QString>("y");
    const QString en = QStringLiteral("en_US"), de = QStringLiteral("de_DE");
    const QStringList overtone{"Spin=1", "CQ=1", "Width=2000", "actionFirst_OT", "actionCalculate_Figure_2000_pts"};
    const QStringList narrow{"Larmor=500.1234", "Center=500.1234", "Width=30", "actionCalculate"};
    const QString zoom = QStringLiteral("zoom:1499.9995:1500.0005:0.2:0.6");

    QTest::newRow("default form, ppm") << en << QStringList{"actionCalculate"} << "f0" << "f1";
    QTest::newRow("default form, Hz") << en << QStringList{"actionCalculate", "actionFrequency"} << "f0" << "f1";
    QTest::newRow("Center 100.05, Width 2000, Hz")
        << en << QStringList{"Center=100.05", "Width=2000", "actionFrequency", "actionCalculate"} << "f0" << "f1";
    QTest::newRow("first overtone, ppm") << en << overtone << "f0" << "f1";
    QTest::newRow("first overtone, Hz") << en << (QStringList(overtone) << "actionFrequency") << "f0" << "f1";
    QTest::newRow("30 Hz at 500.1234 MHz, ppm") << en << narrow << "f2" << "f1";
    QTest::newRow("30 Hz at 500.1234 MHz, Hz") << en << (QStringList(narrow) << "actionFrequency") << "f0" << "f1";
    QTest::newRow("0.001 ppm at 1500 ppm") << en << QStringList{"actionCalculate", zoom} << "f4" << "f2";
    QTest::newRow("0.001 ppm at 1500 ppm, German") << de << QStringList{"actionCalculate", zoom} << "f4" << "f2";
    QTest::newRow("zoomed, then Frequency and Chemical Shifts")
        << en << QStringList{"actionCalculate", zoom, "actionFrequency", "actionChemical_Shifts"} << "f0" << "f1";
    // Twelve integer digits stay positional; an axis that reaches 10^12 is
    // written in exponent form throughout, also where it crosses 10^12.
    QTest::newRow("900,000 MHz, Hz")
        << en << QStringList{"Larmor=900000", "Center=900000", "Width=2000", "actionFrequency", "actionCalculate"}
        << "f0" << "f1";
    // (1,000,000 MHz reads as 999,999.995904 MHz, the float nearest it.)
    QTest::newRow("1,000,000 MHz, 20,000 Hz wide, Hz")
        << en << QStringList{"Larmor=1000000", "Center=1000000", "Width=20000", "actionFrequency", "actionCalculate"}
        << "e9" << "f1";
    QTest::newRow("2,000,000 MHz, Hz")
        << en << QStringList{"Larmor=2000000", "Center=2000000", "Width=2000", "actionFrequency", "actionCalculate"}
        << "e10" << "f1";
    // The imported spectrum: 1,000 Hz wide at 100 MHz.
    QTest::newRow("imported, ppm") << en << QStringList{"open:four-points"} << "f0" << "f1";
    QTest::newRow("imported on the Hz axis") << en << QStringList{"actionFrequency", "open:four-points"} << "f0"
                                             << "f1";
    QTest::newRow("imported on the Hz axis, zoomed, German")
        << de << QStringList{"actionFrequency", "open:four-points", "zoom:100000500:100000500.05:0.5:0.51"} << "f2"
        << "f3";
    // A locale whose own parser refuses the grouped numbers it writes.
    QTest::newRow("default form, Hz, Indian English")
        << QStringLiteral("en_IN") << QStringList{"actionCalculate", "actionFrequency"} << "f0" << "f1";
}

void TestMainWindow::labelsTellTheTicksApart()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, steps);
    QFETCH(QString, x);
    QFETCH(QString, y);
    openWindow(QLocale(locale), 900, 700);
    if (QTest::currentTestFailed()) return;
    runAll(steps);
    if (QTest::currentTestFailed()) return;
    checkAxis(QwtPlot::xBottom, x);
    if (QTest::currentTestFailed()) return;
    checkAxis(QwtPlot::yLeft, y);
}

void TestMainWindow::readSession(const QLocale& locale, QList<AxisReading>& readings)
{
    openWindow(locale, 1400, 700);
    if (QTest::currentTestFailed()) return;
    for (const QStringList& steps : session()) {
        runAll(steps, false);
        if (QTest::currentTestFailed()) return;
        readings << readAxis(*window->plot, QwtPlot::xBottom) << readAxis(*window->plot, QwtPlot::yLeft);
    }
    window.reset();
}

// Locales that write and read numbers alike label an axis alike: a row for
// each way in which the locales Qt knows do so, and for the locales named
// here in any case: Indian ones, whose parser refuses the groups they write,
// native digits, a decimal comma.
void TestMainWindow::labelsReadAsInTheCLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QList<QLocale> locales;
    for (const char* name : {"en_IN", "hi_IN", "ta_IN", "bn_IN", "mr_IN", "ar_EG", "de_DE"}) locales << QLocale(name);
    const int named = locales.size();
    locales << QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry);
    QSet<QString> ways;
    for (int i = 0; i < locales.size(); ++i) {
        const QLocale& locale = locales[i];
        const QString grouped = locale.toString(-1234567.0, 'f', 0);
        const QString way = grouped + ' ' + locale.toString(-1234567.891, 'f', 3) + ' ' +
                            locale.toString(2.5e-12, 'e', 3) +
                            (locale.toDouble(grouped) == -1234567.0 ? "" : " unread");
        if (ways.contains(way) && i >= named) continue;
        ways.insert(way);
        QTest::newRow(qPrintable(locale.name() + ' ' + QLocale::scriptToString(locale.script()))) << locale;
    }
}

// In a window wide enough for all of them, each locale shows the ticks of
// the C locale, and its labels are the C locale's in its own digits, marks
// and groups: the same decimals and the same notation.
void TestMainWindow::labelsReadAsInTheCLocale()
{
    QFETCH(QLocale, locale);
    if (inTheCLocale.isEmpty()) {
        readSession(QLocale::c(), inTheCLocale);
        if (QTest::currentTestFailed()) return;
    }
    QList<AxisReading> readings;
    readSession(locale, readings);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(readings.size(), inTheCLocale.size());
    for (int i = 0; i < readings.size(); ++i) {
        const QString where = QStringLiteral("%1 axis after %2")
                                  .arg(i % 2 ? "y" : "x", session()[i / 2].join(", "));
        QVERIFY2(readings[i].ticks == inTheCLocale[i].ticks,
                 qPrintable(where + ": " + readings[i].labels.join(" | ")));
        QStringList mapped;
        for (const QString& label : readings[i].labels) mapped << inC(label, locale);
        QVERIFY2(mapped == inTheCLocale[i].labels, qPrintable(where + ": " + readings[i].labels.join(" | ") + " vs " +
                                                               inTheCLocale[i].labels.join(" | ")));
    }
}

void TestMainWindow::labelsAreNeverCut_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<QStringList>("steps");
    const QStringList hz{coarse, "actionCalculate", "actionFrequency"};
    // A decimal comma, Indian groups, Arabic and Bengali digits; the desktop's
    // font and a large one.
    for (const char* locale : {"de_DE", "en_IN", "ar_EG", "bn_IN"}) {
        for (double scale : {1.0, 2.6}) {
            const QByteArray row = QByteArray(locale) + (scale > 1 ? ", large font, " : ", ");
            QTest::newRow(row + "default form, ppm") << locale << scale << QStringList{coarse, "actionCalculate"};
            QTest::newRow(row + "zoomed to 0.5 Hz")
                << locale << scale << (QStringList(hz) << "zoom:100000000:100000000.5:0.2:0.6");
        }
    }
}

// Each label, painted as its axis paints it but without the axis widget's
// clip, puts no ink outside the widget: nothing of it is cut off, also in the
// narrowest and lowest window.
void TestMainWindow::labelsAreNeverCut()
{
    QFETCH(QString, locale);
    QFETCH(double, fontScale);
    QFETCH(QStringList, steps);
    openWindow(QLocale(locale), 0, 0, fontScale);
    if (QTest::currentTestFailed()) return;
    runAll(steps);
    if (QTest::currentTestFailed()) return;
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) {
        const QwtScaleWidget& widget = *window->plot->axisWidget(axis);
        const QwtScaleDraw* draw = widget.scaleDraw();
        const int margin = QFontMetrics(widget.font()).height();
        for (double tick : majorTicks(*window->plot, axis)) {
            const QRect around =
                draw->boundingLabelRect(widget.font(), tick).adjusted(-margin, -margin, margin, margin);
            QImage image(around.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.translate(-around.topLeft());
            painter.setFont(widget.font());
            painter.setPen(Qt::black);
            DrawnLabel::paint(draw, &painter, tick);
            painter.end();
            QRect ink;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0) ink |= QRect(around.topLeft() + QPoint(x, y), QSize(1, 1));
            const QString label = draw->label(tick).text();
            QVERIFY2(!ink.isEmpty(), qPrintable(label));
            QVERIFY2(widget.rect().contains(ink),
                     qPrintable(QStringLiteral("%1 axis label %2: ink %3,%4 to %5,%6, axis 0,0 to %7,%8")
                                    .arg(axis == QwtPlot::yLeft ? "y" : "x", label)
                                    .arg(ink.left())
                                    .arg(ink.top())
                                    .arg(ink.right())
                                    .arg(ink.bottom())
                                    .arg(widget.width() - 1)
                                    .arg(widget.height() - 1)));
        }
    }
}

void TestMainWindow::labelsNeverRunTogether_data()
{
    QTest::addColumn<int>("width");         // of the window, pixels; 0: as narrow and as low as it goes
    QTest::addColumn<double>("fontScale");  // of the axis labels' font
    QTest::addColumn<bool>("narrowed");     // plotted in a wide window, which is then narrowed
    QTest::addColumn<QStringList>("steps");
    const QStringList hz{coarse, "actionCalculate", "actionFrequency"};
    const QStringList overtone{coarse, "Spin=1", "CQ=1", "Width=2000", "actionFirst_OT", "actionFrequency",
                               "actionCalculate_Figure_2000_pts"};
    const QStringList zoomed = QStringList(hz) << "zoom:100000000:100000000.5:0.2:0.6";
    // Asked for two steps, the engine gives this zoom three ticks.
    const QStringList zoomedOnTicks = QStringList(hz) << "zoom:100000000:100000000.4:0.2:0.6";
    // The narrowest window with the desktop's font and with larger ones, the
    // same window narrowed after plotting, and a wide one.
    const std::tuple<int, double, bool> windows[] = {{0, 1.0, false}, {0, 1.6, false}, {0, 2.6, false},
                                                     {0, 4.0, false}, {0, 1.0, true},  {0, 2.6, true},
                                                     {1400, 1.0, false}};
    for (const auto& [width, scale, narrowed] : windows) {
        const QByteArray w = (width ? QByteArray::number(width) + " px" : QByteArray("narrowest")) +
                             (narrowed ? " after plotting" : "") +
                             (scale > 1 ? ", font " + QByteArray::number(scale) + "x, " : ", ");
        QTest::newRow(w + "default form, Hz") << width << scale << narrowed << hz;
        QTest::newRow(w + "first overtone, Hz") << width << scale << narrowed << overtone;
        QTest::newRow(w + "zoomed to 0.5 Hz") << width << scale << narrowed << zoomed;
        QTest::newRow(w + "zoomed to 0.4 Hz") << width << scale << narrowed << zoomedOnTicks;
        QTest::newRow(w + "default form, ppm") << width << scale << narrowed << QStringList{coarse, "actionCalculate"};
    }
}

// Neighbouring labels of each axis, as large as their ink and centred on
// their ticks, are at least a blank apart; where there is room, the ticks
// are those the scale engine picks by itself.
void TestMainWindow::labelsNeverRunTogether()
{
    QFETCH(int, width);
    QFETCH(double, fontScale);
    QFETCH(bool, narrowed);
    QFETCH(QStringList, steps);
    openWindow(QLocale(QStringLiteral("en_US")), narrowed ? 1400 : width, narrowed ? 900 : width ? 700 : 0,
               fontScale);
    if (QTest::currentTestFailed()) return;
    runAll(steps);
    if (QTest::currentTestFailed()) return;
    if (narrowed) {
        window->resize(width ? width : 1, 1);
        QTRY_VERIFY(window->width() < 1400 && window->height() < 900);
        window->grab();
    }

    const QwtPlot& plot = *window->plot;
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) {
        const char* name = axis == QwtPlot::xBottom ? "x" : "y";
        const QList<double> ticks = majorTicks(plot, axis);
        QVERIFY2(ticks.size() >= 2, name);
        const QFontMetricsF metrics(plot.axisWidget(axis)->font());
        const double blank = metrics.horizontalAdvance(' ');
        const QwtScaleMap map = plot.canvasMap(axis);
        QStringList labels;
        for (double tick : ticks) labels << plot.axisScaleDraw(axis)->label(tick).text();
        auto extent = [&](const QString& label) {
            return axis == QwtPlot::xBottom ? metrics.horizontalAdvance(label)
                                            : metrics.tightBoundingRect(label).height();
        };
        for (int i = 1; i < ticks.size(); ++i) {
            const double apart = std::abs(map.transform(ticks[i]) - map.transform(ticks[i - 1]));
            QVERIFY2(apart >= (extent(labels[i]) + extent(labels[i - 1])) / 2 + blank,
                     qPrintable(QStringLiteral("%1 axis: %2").arg(name, labels.join(" | "))));
        }
    }
    if (width == 1400 && fontScale == 1.0) {
        const QwtScaleDiv& div = plot.axisScaleDiv(QwtPlot::xBottom);
        QwtLinearScaleEngine engine;
        const QwtScaleDiv own = engine.divideScale(div.lowerBound(), div.upperBound(), 8, 5);
        QList<double> expected = own.ticks(QwtScaleDiv::MajorTick);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(majorTicks(plot, QwtPlot::xBottom), expected);
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_tick_labels.moc"
