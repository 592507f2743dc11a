// Commands that must leave the window as it was: a value dialog closed
// without OK, a calculation refused for its reference frequency, and a
// command that runs out of memory.
#include "coilangle.h"
#include "dialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "scalecalc.h"
#include "scalespec.h"

#include <QtTest>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

const QString kOutOfMemory =
    "There was not enough memory to finish this command; the spectra and the plot are as they were before it.";

const QString kNeedsAReference = ", but chemical shifts need a reference frequency above 0 MHz";
const QString kFarAbove = ", so far above the spectral window that its points would not lie at distinct chemical "
                          "shifts (all of them near -1000000 ppm)";

QString referenceRefusal(const QString& source, const QString& value, const QString& cause = kNeedsAReference)
{
    return source + " is " + value + cause +
           "; nothing was calculated.  Type another in \"Change Reference Frequency\", or go back to the Larmor "
           "frequency of the main site with \"Set as Larmor Frequency\" (both in Scale > Reference Frequency).";
}

QString typedNotANumber(const QString& text)
{
    return QStringLiteral("The typed reference frequency \"%1\" is not a number; 0 is used.").arg(text);
}

// What a calculation or a redraw leaves: the result sets, the curves, the
// scale of the x axis and every field.
struct Snapshot {
    std::vector<double> small, large;  // yy, xaxis, ttf, tts of each set, one after the other
    std::vector<int> yaxis, largeyaxis;
    double vI = 0;
    int largeFlag = 0;
    QVector<QPointF> calculated, experimental;
    QColor experimentalPen;
    double xFrom = 0, xTo = 0;
    QString xTitle;
    QStringList fields;
};

QVector<QPointF> pointsOf(const QwtPlotCurve* c)
{
    QVector<QPointF> points;
    for (size_t i = 0; i < c->dataSize(); ++i) points << c->sample(i);
    return points;
}

// The first difference of b from a, empty when there is none.  The threads add
// into the histogram in any order, so intensities may differ by rounding.
QString difference(const Snapshot& a, const Snapshot& b, double tolerance)
{
    auto near = [tolerance](double x, double y) { return x == y || std::abs(x - y) <= tolerance; };
    auto sameValues = [&](const std::vector<double>& x, const std::vector<double>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!near(x[i], y[i])) return false;
        return true;
    };
    auto sameInts = [&](const std::vector<int>& x, const std::vector<int>& y) {
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::abs(x[i] - y[i]) > (tolerance > 0 ? 1 : 0)) return false;
        return true;
    };
    auto samePoints = [&](const QVector<QPointF>& x, const QVector<QPointF>& y) {
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i)
            if (x[i].x() != y[i].x() || !near(x[i].y(), y[i].y())) return false;
        return true;
    };
    if (!sameValues(a.small, b.small)) return "the 500-point result set";
    if (!sameValues(a.large, b.large)) return "the 2000-point result set";
    if (!sameInts(a.yaxis, b.yaxis) || !sameInts(a.largeyaxis, b.largeyaxis)) return "the exported intensities";
    if (a.vI != b.vI) return QStringLiteral("vI %1 against %2").arg(b.vI).arg(a.vI);
    if (a.largeFlag != b.largeFlag) return "the current result set";
    if (!samePoints(a.calculated, b.calculated)) return "the calculated curve";
    if (!samePoints(a.experimental, b.experimental)) return "the experimental curve";
    if (a.experimentalPen != b.experimentalPen) return "the experimental curve's pen";
    if (a.xFrom != b.xFrom || a.xTo != b.xTo || a.xTitle != b.xTitle) return "the x axis";
    if (a.fields != b.fields) {
        for (int i = 0; i < a.fields.size(); ++i)
            if (a.fields[i] != b.fields[i]) return b.fields[i] + " instead of " + a.fields[i];
    }
    return {};
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelledDialogCalculatesAsWithoutIt_data();
    void cancelledDialogCalculatesAsWithoutIt();
    void badReferenceRefusesTheRun_data();
    void badReferenceRefusesTheRun();
    void badReferenceOnTheHzAxisCalculatesAsBefore_data();
    void badReferenceOnTheHzAxisCalculatesAsBefore();
    void calculationOutOfMemoryKeepsTheWindow();

private:
    void trigger(const char* action) { window->findChild<QAction*>(action)->trigger(); }
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    // Opens the value dialog of action and closes it with OK after typing
    // text, or with Cancel when text is null.
    void answer(const char* action, const QString& text);
    // The typed reference (OK on text in its dialog), or with text null the
    // experimental one of an imported spectrum at vII Hz.
    void useReference(const QString& typed, double vII);
    Snapshot snapshot() const;

    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

void TestMainWindow::init()
{
    varia = scaleconst = coildeg = scalecalcspec = 0.0;
    messages.clear();
    setMessageSink([this](const QString& text) { messages << text; });
    window = std::make_unique<MainWindow>();
    MainWindow& w = *window;
    field("POWDER")->setText("10");
    // An experimental spectrum as the import leaves one, so that every
    // calculation redraws it too.
    w.td = 3;
    w.ppm = {500, 0, -500};
    w.intens = {10, 20, 40};
    w.vII = 100e6;
    w.bla = w.bla2 = 1;
}

void TestMainWindow::cleanup()
{
    window.reset();
    setMessageSink({});
    varia = scaleconst = coildeg = scalecalcspec = 0.0;
}

void TestMainWindow::answer(const char* action, const QString& text)
{
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answered = true;
        if (!text.isNull()) dialog->findChild<QLineEdit*>()->setText(text);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        box->button(text.isNull() ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
    });
    trigger(action);
    QVERIFY2(answered, action);
}

void TestMainWindow::useReference(const QString& typed, double vII)
{
    window->vII = vII;
    if (typed.startsWith("Larmor ")) return;  // the field, set before
    if (typed.isNull()) {
        window->ref = 2;
        window->change = 10000;
    } else {
        answer("actionChange_Reference_Frequency", typed);
    }
}

Snapshot TestMainWindow::snapshot() const
{
    const MainWindow& w = *window;
    Snapshot s;
    for (const double* a : {w.yy, w.xaxis, w.ttf, w.tts}) s.small.insert(s.small.end(), a, a + 500);
    for (const double* a : {w.largeyy, w.largexaxis, w.largettf, w.largetts}) s.large.insert(s.large.end(), a, a + 2000);
    s.yaxis.assign(w.yaxis, w.yaxis + 500);
    s.largeyaxis.assign(w.largeyaxis, w.largeyaxis + 2000);
    s.vI = w.vI;
    s.largeFlag = w.large;
    s.calculated = pointsOf(w.signal);
    s.experimental = pointsOf(w.signal2);
    s.experimentalPen = w.signal2->pen().color();
    const QwtScaleDiv& x = w.plot->axisScaleDiv(QwtPlot::xBottom);
    s.xFrom = x.lowerBound();
    s.xTo = x.upperBound();
    s.xTitle = w.plot->axisTitle(QwtPlot::xBottom).text();
    for (const QLineEdit* edit : w.findChildren<QLineEdit*>()) s.fields << edit->objectName() + '=' + edit->text();
    return s;
}

void TestMainWindow::cancelledDialogCalculatesAsWithoutIt_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("earlierOk");  // null: no OK before the Cancel
    QTest::addColumn<QString>("then");       // a command after that OK, if any

    const struct {
        const char* name;
        const char* action;
        const char* ok;
        const char* then;
    } kinds[] = {
        // Back to the Larmor reference after a typed one: Cancel must keep it.
        {"reference", "actionChange_Reference_Frequency", "100.5", "actionSet_as_Larmor_Frequency"},
        {"experimental scale", "actionScale_Experimental_Spectrum", "0.5", ""},
        {"calculated scale", "actionScale_Calculated_Spectrum", "2", ""},
        {"coil angle", "actionChange_Coil_Angle", "54.74", ""},
    };
    for (const auto& k : kinds) {
        QTest::addRow("%s, cancel before any OK", k.name) << k.action << QString() << QString();
        QTest::addRow("%s, cancel after an OK", k.name) << k.action << k.ok << k.then;
    }
}

void TestMainWindow::cancelledDialogCalculatesAsWithoutIt()
{
    QFETCH(QString, action);
    QFETCH(QString, earlierOk);
    QFETCH(QString, then);
    const QByteArray name = action.toLatin1();

    if (!earlierOk.isNull()) answer(name.constData(), earlierOk);
    if (!then.isEmpty()) trigger(then.toLatin1().constData());
    trigger("actionCalculate");
    const Snapshot without = snapshot();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(int(without.calculated.size()), 500);

    answer(name.constData(), QString());
    // The redraw of the axis switch, then the next calculation.
    trigger("actionChemical_Shifts");
    QString diff = difference(without, snapshot(), 0);
    QVERIFY2(diff.isEmpty(), qPrintable("redraw: " + diff));
    trigger("actionCalculate");
    diff = difference(without, snapshot(), 1e-9);
    QVERIFY2(diff.isEmpty(), qPrintable("calculation: " + diff));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

void TestMainWindow::badReferenceRefusesTheRun_data()
{
    QTest::addColumn<QString>("typed");  // null: the experimental reference
    QTest::addColumn<double>("vII");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("said");

    const QString typedSource = "The typed reference frequency";
    const QString experimentalSource = "The reference frequency taken from the experimental spectrum";
    QTest::newRow("typed 0") << "0" << 100e6 << "actionCalculate"
                             << QStringList{referenceRefusal(typedSource, "0 MHz")};
    QTest::newRow("typed -100") << "-100" << 100e6 << "actionCalculate"
                                << QStringList{referenceRefusal(typedSource, "-100 MHz")};
    QTest::newRow("typed -100, 2000 points") << "-100" << 100e6 << "actionCalculate_Figure_2000_pts"
                                             << QStringList{referenceRefusal(typedSource, "-100 MHz")};
    QTest::newRow("typed nan") << "nan" << 100e6 << "actionCalculate"
                               << QStringList{typedNotANumber("nan"), referenceRefusal(typedSource, "0 MHz")};
    QTest::newRow("experimental 0") << QString() << 0.0 << "actionCalculate"
                                    << QStringList{referenceRefusal(experimentalSource, "0 MHz")};
    QTest::newRow("experimental nan") << QString() << std::nan("") << "actionCalculate"
                                      << QStringList{referenceRefusal(experimentalSource, "not a number")};
    // So far above the window that its points share shifts: refused as 0 is.
    QTest::newRow("typed 1e30") << "1e30" << 100e6 << "actionCalculate"
                                << QStringList{referenceRefusal(typedSource, "1e+30 MHz", kFarAbove)};
    QTest::newRow("experimental 1e30 MHz") << QString() << 1e36 << "actionCalculate_Figure_2000_pts"
                                           << QStringList{referenceRefusal(experimentalSource, "1e+30 MHz", kFarAbove)};
    // So is the Larmor reference, whose field keeps its value.
    QTest::newRow("Larmor 1e30 MHz")
        << "Larmor 1e30" << 100e6 << "actionCalculate"
        << QStringList{"The Larmor frequency of the main site is 1e+30 MHz" + kFarAbove +
                       "; nothing was calculated.  Type a reference frequency near the window in \"Change Reference "
                       "Frequency\" (Scale > Reference Frequency), correct the Larmor frequency, or calculate on "
                       "the frequency axis (Scale > Frequency)."};
}

void TestMainWindow::badReferenceRefusesTheRun()
{
    QFETCH(QString, typed);
    QFETCH(double, vII);
    QFETCH(QString, command);
    QFETCH(QStringList, said);
    MainWindow& w = *window;

    trigger("actionCalculate");
    QVERIFY(messages.isEmpty());
    // Bad values elsewhere in the form are neither reported nor repaired.
    field("Skew")->setText("-2");
    field("Width")->setText("-5");
    const bool larmor = typed.startsWith("Larmor ");
    if (larmor) field("Larmor")->setText(typed.mid(7));
    const Snapshot before = snapshot();

    useReference(typed, vII);
    trigger(command.toLatin1().constData());
    QCOMPARE(messages, said);
    const QString diff = difference(before, snapshot(), 0);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(w.findChild<QProgressBar*>("progressBar")->isHidden());

    // Back to the Larmor frequency of the main site, or a usable one, as the message says.
    messages.clear();
    if (larmor)
        field("Larmor")->setText("100");
    else
        trigger("actionSet_as_Larmor_Frequency");
    field("Skew")->setText("0");
    field("Width")->setText("400000");
    trigger(command.toLatin1().constData());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(w.vI, 1e8);
}

void TestMainWindow::badReferenceOnTheHzAxisCalculatesAsBefore_data()
{
    QTest::addColumn<QString>("typed");  // null: the experimental reference
    QTest::addColumn<double>("vII");
    QTest::addColumn<double>("vI");
    QTest::newRow("typed 0") << "0" << 100e6 << 0.0;
    QTest::newRow("typed -100") << "-100" << 100e6 << -100e6;
    QTest::newRow("experimental 0") << QString() << 0.0 << 0.0;
}

// On the frequency axis the reference plays no part: the spectrum is the one
// the Larmor reference gives, and the field stays as typed.
void TestMainWindow::badReferenceOnTheHzAxisCalculatesAsBefore()
{
    QFETCH(QString, typed);
    QFETCH(double, vII);
    QFETCH(double, vI);
    MainWindow& w = *window;

    trigger("actionFrequency");
    trigger("actionCalculate");
    const Snapshot larmor = snapshot();
    QVERIFY(messages.isEmpty());

    useReference(typed, vII);
    trigger("actionCalculate");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(w.vI, vI);
    QCOMPARE(field("Larmor")->text(), QStringLiteral("100"));
    for (int i = 0; i < 500; ++i) QCOMPARE(w.ttf[i], larmor.small[1000 + i]);
    // The overlay's Hz axis comes from its own spectrometer frequency.
    if (vII == 100e6) QCOMPARE(pointsOf(w.signal2), larmor.experimental);
    const QVector<QPointF> curve = pointsOf(w.signal);
    for (int i = 0; i < 500; ++i) {
        QCOMPARE(curve[i].x(), larmor.calculated[i].x());
        QVERIFY(std::abs(curve[i].y() - larmor.calculated[i].y()) < 1e-9);
    }
}

// Memory running out deep inside a calculation (here while its first message
// is shown) ends the command with a message; what the window showed and
// stored stays.
void TestMainWindow::calculationOutOfMemoryKeepsTheWindow()
{
    MainWindow& w = *window;
    trigger("actionCalculate");
    field("Skew")->setText("-2");
    const Snapshot before = snapshot();

    bool thrown = false;
    setMessageSink([&](const QString& text) {
        if (!thrown) {
            thrown = true;
            throw std::bad_alloc();
        }
        messages << text;
    });
    trigger("actionCalculate_Figure_2000_pts");
    QVERIFY(thrown);
    QCOMPARE(messages, QStringList{kOutOfMemory});
    const QString diff = difference(before, snapshot(), 0);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(w.findChild<QProgressBar*>("progressBar")->isHidden());
}

QTEST_MAIN(TestMainWindow)
#include "tst_unchanged_window.moc"
