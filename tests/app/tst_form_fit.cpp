// The window at the desktop's scaling: CTest runs this program at several
// font DPIs (QT_FONT_DPI, which Qt reads as the desktop's Xft.dpi), once with
// a scale factor of the user's own and once with that setting left empty, and
// each run builds the window as the program starts it.  The form is checked
// with the platform's font, the form's own 8.25 pt and a large one, as it
// opens and shrunk to its least size; the curves are measured in the device
// pixels the screen shows.
#include "file_dialogs.h"
#include "mainwindow.h"
#include "messages.h"
#include "screen_scaling.h"

#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTemporaryDir>

#include <qwt_plot.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

// Where QLineEdit draws its text: the style's contents rectangle less the text
// margins; the text itself keeps 2 pixels from each side.
QRect textArea(const QLineEdit* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    option.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    return contents.marginsRemoved(field->textMargins()).adjusted(2, 0, -2, 0);
}

// Ten-character values of each kind a field holds: a frequency, a negative
// shift, a number in exponent form.
const char* const kSampleTexts[] = {"104.262245", "-1234.5678", "1.23456e+9"};

// The commonest length, in device pixels, of the vertical runs of color in
// image.  A curve's level stretches outnumber its slopes, so for a curve drawn
// w pixels wide this is w.
int commonRunLength(const QImage& image, QRgb color)
{
    std::map<int, int> runs;
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y <= image.height(); ++y) {
            if (y < image.height() && image.pixel(x, y) == color) {
                ++run;
            } else if (run > 0) {
                ++runs[run];
                run = 0;
            }
        }
    }
    int common = 0, count = 0;
    for (const auto& [length, times] : runs)
        if (times > count) {
            common = length;
            count = times;
        }
    return common;
}

// A processed spectrum that falls from its maximum to a level at half of it,
// which then runs across most of the plot.
bool writeLevelSpectrum(const QString& folder)
{
    QFile procs(folder + "/procs");
    QFile oneR(folder + "/1r");
    if (!procs.open(QIODevice::WriteOnly) || !oneR.open(QIODevice::WriteOnly)) return false;
    procs.write("##$BYTORDP= 0\n##$DTYPP= 0\n##$NC_proc= 0\n##$OFFSET= 10\n##$SF= 100\n##$SI= 4\n"
                "##$SW_p= 1000\n##END=\n");
    QDataStream values(&oneR);
    values.setByteOrder(QDataStream::LittleEndian);
    for (qint32 value : {2, 1, 1, 1}) values << value;
    return procs.flush() && oneR.flush();
}

}  // namespace

class TestFormFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scaleFollowsTheFontDpi();
    void userScalingSettingsWin_data();
    void userScalingSettingsWin();
    void everyFieldAndCaptionIsWhole_data();
    void everyFieldAndCaptionIsWhole();
    void curvesKeepTheirWeight_data();
    void curvesKeepTheirWeight();
};

void TestFormFit::initTestCase()
{
    setMessageSink([](const QString& text) { QFAIL(qPrintable("unexpected message: " + text)); });
}

void TestFormFit::scaleFollowsTheFontDpi()
{
    // Fractional factors stay fractional, and the form then meets fonts as at
    // 96 DPI; a factor the user set is the one used, and the fonts keep the
    // rest of the DPI.
    const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
    if (!dpi) QSKIP("run without QT_FONT_DPI");
    const double users = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    const double factor = users > 0 ? users : dpi / 96.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), factor);
    QCOMPARE(screen->logicalDotsPerInch(), dpi / factor);
}

void TestFormFit::userScalingSettingsWin_data()
{
    QTest::addColumn<QString>("set");  // the variables that hold a value
    QTest::addColumn<bool>("follow");
    QTest::addColumn<bool>("fractions");
    QTest::newRow("none") << "" << true << true;
    QTest::newRow("unrelated") << "QT_FONT_DPI QT_USE_PHYSICAL_DPI" << true << true;
    QTest::newRow("rounding policy") << "QT_SCALE_FACTOR_ROUNDING_POLICY" << true << false;
    for (const char* name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR",
                             "QT_SCREEN_SCALE_FACTORS", "QT_DEVICE_PIXEL_RATIO"})
        QTest::newRow(name) << name << false << true;
    QTest::newRow("both") << "QT_SCREEN_SCALE_FACTORS QT_SCALE_FACTOR_ROUNDING_POLICY" << false << false;
}

void TestFormFit::userScalingSettingsWin()
{
    QFETCH(QString, set);
    QFETCH(bool, follow);
    QFETCH(bool, fractions);
    std::set<std::string> names;
    for (const QString& name : set.split(' ', Qt::SkipEmptyParts)) names.insert(name.toStdString());
    const ScreenScaling scaling = screenScalingFor([&](const char* name) { return names.count(name) > 0; });
    QCOMPARE(scaling.followScreenDpi, follow);
    QCOMPARE(scaling.keepFractions, fractions);
}

void TestFormFit::everyFieldAndCaptionIsWhole_data()
{
    QTest::addColumn<qreal>("points");  // 0: the platform's own font
    QTest::addColumn<bool>("narrowest");  // shrunk as far as it goes
    const std::pair<const char*, qreal> fonts[] = {{"platform font", 0.0}, {"8.25 pt", 8.25}, {"16 pt", 16.0}};
    for (const auto& [name, points] : fonts) {
        QTest::addRow("%s", name) << points << false;
        QTest::addRow("%s, narrowest", name) << points << true;
    }
}

void TestFormFit::everyFieldAndCaptionIsWhole()
{
    QFETCH(qreal, points);
    QFETCH(bool, narrowest);
    const QFont original = QApplication::font();
    if (points > 0) {
        QFont font = original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    {
        MainWindow window;
        fitToScreen(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize opened = window.size();
        if (narrowest) {
            window.resize(1, 1);
            QTRY_COMPARE(window.size(), window.minimumSize());
        }

        auto* tabs = window.findChild<QTabWidget*>("tabWidget");
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const QLineEdit* field : tabs->widget(page)->findChildren<QLineEdit*>()) {
                const QFontMetrics metrics = field->fontMetrics();
                const QRect area = textArea(field);
                for (const char* text : kSampleTexts) {
                    // Wider than the text: the cursor stands after its last digit.
                    const int width = metrics.horizontalAdvance(QLatin1String(text));
                    if (area.width() <= width || area.height() < metrics.height())
                        QFAIL(qPrintable(QStringLiteral("%1 shows %2 x %3 of \"%4\", %5 x %6")
                                             .arg(field->objectName())
                                             .arg(area.width())
                                             .arg(area.height())
                                             .arg(QLatin1String(text))
                                             .arg(width)
                                             .arg(metrics.height())));
                }
            }
            for (const QLabel* caption : tabs->widget(page)->findChildren<QLabel*>()) {
                const QSize needed = caption->sizeHint();
                if (caption->width() < needed.width() || caption->height() < needed.height())
                    QFAIL(qPrintable(QStringLiteral("%1 is %2 x %3 for %4 x %5")
                                         .arg(caption->objectName())
                                         .arg(caption->width())
                                         .arg(caption->height())
                                         .arg(needed.width())
                                         .arg(needed.height())));
            }
        }

        // It opens within the screen wherever the screen can hold what it needs.
        const QSize available = window.screen()->availableGeometry().size();
        if (window.minimumSizeHint().boundedTo(available) == window.minimumSizeHint())
            QVERIFY(opened.boundedTo(available) == opened);
    }
    QApplication::setFont(original);
}

void TestFormFit::curvesKeepTheirWeight_data()
{
    QTest::addColumn<bool>("experimental");  // else the calculated curve
    QTest::newRow("calculated") << false;
    QTest::newRow("experimental") << true;
}

void TestFormFit::curvesKeepTheirWeight()
{
    // One pixel of the window's own, which is as many device pixels as the
    // scale factor: at a whole factor exactly that many, at a fraction within
    // one of it.
    QFETCH(bool, experimental);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeLevelSpectrum(folder.path()));
    setFileDialogSink([&](FileDialogKind, const QString&) { return folder.filePath("1r"); });
    MainWindow window;
    fitToScreen(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction*>(experimental ? "actionOpen" : "actionCalculate")->trigger();
    setFileDialogSink({});
    QCoreApplication::processEvents();

    QWidget* canvas = window.findChild<QwtPlot*>()->canvas();
    const QImage image = canvas->grab().toImage();
    const qreal ratio = canvas->devicePixelRatioF();
    const int run = commonRunLength(image, QColor(experimental ? Qt::red : Qt::blue).rgb());
    if (std::fabs(run - ratio) >= 1)
        QFAIL(qPrintable(QStringLiteral("the curve is %1 device pixels wide at a scale factor of %2").arg(run).arg(ratio)));
}

// Not QTEST_MAIN: the scaling is prepared before the application exists, as
// the program does, and fonts keep the screen's DPI.
int main(int argc, char** argv)
{
    prepareScreenScaling();
    QApplication app(argc, argv);
    TestFormFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form_fit.moc"
