// "Open Spectrum" and "Save Spectrum" on the real window: the TopSpin tree out
// and back in, the refusals, and what a failed import leaves alone.
#include "coilangle.h"
#include "dialog.h"
#include "scalespec.h"
#include "file_dialogs.h"
#include "mainwindow.h"
#include "messages.h"
#include "special_files.h"

#include "ui_mainwindow.h"

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kHzRefusal = "The spectrum must have a chemical shift scale for saving purposes.";
const char* const kReferenceRefusal = "Could not write the procs file because the Reference frequency is zero.";

QString fixture(const char* dir)
{
    return QStringLiteral(TAMRIS_FIXTURE_DIR "/%1/1r").arg(QLatin1String(dir));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The records of a JCAMP-DX parameter file as a TopSpin reader takes them:
// "##$KEY= value" per line, CR LF ends.
QMap<QByteArray, QByteArray> jcampRecords(const QByteArray& text)
{
    QMap<QByteArray, QByteArray> records;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        const int equals = line.indexOf("= ");
        if (line.startsWith("##$") && equals > 3) records[line.mid(3, equals - 3)] = line.mid(equals + 2);
    }
    return records;
}

// The ppm of each point as the two kinds of reader place it, against the SF
// of procs: TopSpin from procs, point i at OFFSET - i * SW_p / (SF * SI); the
// readers that take acqus put the carrier (SFO1 - SF) * 1e6 Hz at point SI / 2,
// points SW_h / SI Hz apart.
struct ReaderAxes {
    std::vector<double> topSpin, carrier;
};
ReaderAxes readerAxes(const QByteArray& procs, const QByteArray& acqus)
{
    const QMap<QByteArray, QByteArray> p = jcampRecords(procs), a = jcampRecords(acqus);
    const double offset = p["OFFSET"].toDouble(), swp = p["SW_p"].toDouble(), sf = p["SF"].toDouble();
    const double sfo1 = a["SFO1"].toDouble(), swh = a["SW_h"].toDouble();
    const int si = p["SI"].toInt();
    ReaderAxes axes;
    for (int i = 0; i < si; ++i) {
        axes.topSpin.push_back(offset - i * swp / (sf * si));
        axes.carrier.push_back(((sfo1 - sf) * 1e6 - (i - si / 2) * swh / si) / sf);
    }
    return axes;
}

// How far a reader's axis lies from the plotted Hz axis, in points: its ppm
// turned into Hz by the reference the plot was calculated with.
double pointsOff(const std::vector<double>& ppm, const double* ttf, int NP, double vI, double width)
{
    double worst = 0;
    for (int i = 0; i < NP; ++i)
        worst = std::max(worst, std::abs(vI + ppm[i] * vI / 1e6 - ttf[NP - 1 - i]) / (width / NP));
    return worst;
}

QStringList treeListing(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next();
    entries.sort();
    return entries;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void importPlacesPointZeroAtOffset();
    void importFillsTheFieldsAtTheEdgesOfTheirRange_data();
    void importFillsTheFieldsAtTheEdgesOfTheirRange();
    void failedImportLeavesTheLoadedSpectrum_data();
    void failedImportLeavesTheLoadedSpectrum();
    void importRefusesWhatItCannotReadOrHold_data();
    void importRefusesWhatItCannotReadOrHold();
    void exportedSpectrumImportsOntoTheCalculatedCurve();
    void exportTakesTheCurrentResultSet();
    void exportDescribesTheSpectrumItHolds_data();
    void exportDescribesTheSpectrumItHolds();
    void narrowWindowsAreSavedOnTheirAxis_data();
    void narrowWindowsAreSavedOnTheirAxis();
    void experimentalReferenceSavesOnItsAxes();
    void nucleusIsThatOfTheCalculatedSpin();
    void firstOvertoneComesBackOnItsCurve();
    void negativeLarmorExportsItsMagnitude();
    void cancelWritesNothing();
    void exportRefusesBeforeItWrites_data();
    void exportRefusesBeforeItWrites();
    void unmakeableFolderIsReportedWithItsPath();
    void aFifoInTheTreeIsNeverReplaced();

private:
    // The state an import may change, as one comparable value.
    struct Snapshot {
        int td, bla, bla2;
        std::vector<double> intens, ppm;
        double vII, expmid, expwidth;
        QVector<QPointF> curve;
        QColor pen;
        int style;
        double xFrom, xTo;
        QStringList fields;
        QList<bool> actions;
        bool operator==(const Snapshot& o) const
        {
            return td == o.td && bla == o.bla && bla2 == o.bla2 && intens == o.intens && ppm == o.ppm &&
                   vII == o.vII && expmid == o.expmid && expwidth == o.expwidth && curve == o.curve && pen == o.pen &&
                   style == o.style && xFrom == o.xFrom && xTo == o.xTo && fields == o.fields && actions == o.actions;
        }
    };
    Snapshot snapshot() const;
    void savedOnItsAxes(int points, double width, QByteArray& offset);
    QList<QAction*> experimentalActions() const
    {
        const Ui::MainWindow& ui = *window->ui;
        return {ui.actionSet_to_Experimental_Frequency, ui.actionRemove_Experimental_Spectrum,
                ui.actionUse_Experimental_Spectral_Width, ui.actionSet_to_Experimental_Center_Frequency,
                ui.actionScale_Experimental_Spectrum};
    }
    QVector<QPointF> curvePoints(const QwtPlotCurve* c) const
    {
        QVector<QPointF> points;
        for (size_t i = 0; i < c->dataSize(); ++i) points << c->sample(i);
        return points;
    }

    void trigger(const char* action) { window->findChild<QAction*>(action)->trigger(); }
    QLineEdit* field(const QString& name) { return window->findChild<QLineEdit*>(name); }
    void answer(const QString& name) { dialogAnswer = name; }
    void open(const QString& name)
    {
        answer(name);
        trigger("actionOpen");
    }
    void save(const QString& name)
    {
        answer(name);
        trigger("actionSave");
    }
    void calculate()
    {
        field("POWDER")->setText("10");
        trigger("actionCalculate");
    }

    std::unique_ptr<MainWindow> window;
    QStringList messages;
    QStringList asked;  // "Open: caption" per dialog
    QString dialogAnswer;
    std::unique_ptr<QTemporaryDir> scratch;
    std::string previousLocale;
};

TestMainWindow::Snapshot TestMainWindow::snapshot() const
{
    const MainWindow& w = *window;
    Snapshot s{w.td, w.bla, w.bla2, w.intens, w.ppm, w.vII, w.expmid, w.expwidth, curvePoints(w.signal2),
               w.signal2->pen().color(), static_cast<int>(w.signal2->style()),
               w.plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), w.plot->axisScaleDiv(QwtPlot::xBottom).upperBound(),
               {}, {}};
    for (const char* f : {"Center", "Width", "Larmor"}) s.fields << w.findChild<QLineEdit*>(f)->text();
    for (QAction* a : experimentalActions()) s.actions << a->isVisible();
    return s;
}

void TestMainWindow::initTestCase()
{
    // Numbers in files and fields keep the decimal point under a comma locale.
    previousLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
}

void TestMainWindow::cleanupTestCase()
{
    std::setlocale(LC_ALL, previousLocale.c_str());
}

void TestMainWindow::init()
{
    messages.clear();
    asked.clear();
    dialogAnswer.clear();
    // Long and not ASCII: no part of the program may cut or mangle the path.
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    const QString deep = scratch->path() + "/" + QString(110, 'x') + "/Spektren für Kühl " + QString(110, 'y');
    QVERIFY(QDir().mkpath(deep));
    setMessageSink([this](const QString& text) { messages << text; });
    setFileDialogSink([this](FileDialogKind kind, const QString& caption) {
        asked << (kind == FileDialogKind::Open ? "Open: " : "Save: ") + caption;
        return dialogAnswer;
    });
    window = std::make_unique<MainWindow>();
}

void TestMainWindow::cleanup()
{
    window.reset();
    scratch.reset();
    setMessageSink({});
    setFileDialogSink({});
    varia = scaleconst = coildeg = 0.0;
}

void TestMainWindow::importPlacesPointZeroAtOffset()
{
    MainWindow& w = *window;
    open(fixture("four-points"));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(asked, QStringList{"Open: Select a 1r File"});
    QCOMPARE(w.myFilename, fixture("four-points"));
    QCOMPARE(w.td, 4);
    QCOMPARE(w.ppm, (std::vector<double>{10, 7.5, 5, 2.5}));
    QCOMPARE(w.vII, 100e6);
    QCOMPARE(w.expmid, 100e6 + 375);  // a calculation's bin centres fall on the points
    QCOMPARE(w.expwidth, 1000.0);
    QCOMPARE(w.bla, 1);
    QCOMPARE(w.bla2, 1);
    QCOMPARE(curvePoints(w.signal2), (QVector<QPointF>{{10, 0.25}, {7.5, 1}, {5, 0.5}, {2.5, 0}}));
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::red));
    QCOMPARE(w.signal2->style(), QwtPlotCurve::Lines);
    const QwtScaleDiv& x = w.plot->axisScaleDiv(QwtPlot::xBottom);
    QCOMPARE(x.lowerBound(), 10.0);
    QCOMPARE(x.upperBound(), 2.5);
    QCOMPARE(w.plot->axisScaleDiv(QwtPlot::yLeft).ticks(QwtScaleDiv::MajorTick).size(), 6);
    QCOMPARE(field("Center")->text(), QStringLiteral("100.000375"));
    QCOMPARE(field("Width")->text(), QStringLiteral("1000"));
    QCOMPARE(field("Larmor")->text(), QStringLiteral("100"));
    for (QAction* a : experimentalActions()) QVERIFY(a->isVisible());

    // Big-endian integers on the Hz axis with the experimental scale on, then
    // 64-bit floats after a removal: the same spectrum, shown again.
    w.axe = 1;
    w.scaleexp = 1;
    w.scaleexp2 = 10000;
    scaleconst = 2;
    open(fixture("four-points-big-endian"));
    QCOMPARE(curvePoints(w.signal2),
             (QVector<QPointF>{{100001000, 0.5}, {100000750, 2}, {100000500, 1}, {100000250, 0}}));
    w.axe = 0;
    w.scaleexp = w.scaleexp2 = 0;
    trigger("actionRemove_Experimental_Spectrum");
    open(fixture("four-points-float64"));
    QCOMPARE(w.bla, 1);
    QCOMPARE(w.bla2, 1);
    QCOMPARE(w.signal2->pen().color(), QColor(Qt::red));
    QCOMPARE(curvePoints(w.signal2), (QVector<QPointF>{{10, 0.25}, {7.5, 1}, {5, 0.5}, {2.5, 0}}));
    QVERIFY(messages.isEmpty());
}

// The largest width and the smallest spectrometer frequency that the fields
// hold go into them with the digits of their floats, not as "%f" would
// write them ("0.000000" for 1e-07).
void TestMainWindow::importFillsTheFieldsAtTheEdgesOfTheirRange_data()
{
    QTest::addColumn<QByteArray>("procsFrom");
    QTest::addColumn<QByteArray>("procsTo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("SW_p the largest float") << QByteArray("##$SW_p= 1000") << QByteArray("##$SW_p= 3.4028235e+38")
                                            << "Width" << "3.4028235e+38";
    QTest::newRow("SF 1e-07 MHz") << QByteArray("##$SF= 100") << QByteArray("##$SF= 1e-07") << "Larmor" << "1e-07";
}

void TestMainWindow::importFillsTheFieldsAtTheEdgesOfTheirRange()
{
    QFETCH(QByteArray, procsFrom);
    QFETCH(QByteArray, procsTo);
    QFETCH(QString, name);
    QFETCH(QString, text);
    const QString dir = scratch->path() + "/edge/pdata/1";
    QVERIFY(QDir().mkpath(dir));
    write(dir + "/procs", bytesOf(QFileInfo(fixture("four-points")).path() + "/procs").replace(procsFrom, procsTo));
    write(dir + "/1r", bytesOf(fixture("four-points")));
    open(dir + "/1r");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(window->bla, 1);
    QCOMPARE(field(name)->text(), text);
}

void TestMainWindow::failedImportLeavesTheLoadedSpectrum_data()
{
    QTest::addColumn<QByteArray>("procsFrom");  // "-": no procs
    QTest::addColumn<QByteArray>("procsTo");
    QTest::addColumn<bool>("withOneR");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("namedFile");
    QTest::newRow("missing procs") << QByteArray("-") << QByteArray() << true
                                   << "The procs file could not be found" << "procs";
    QTest::newRow("missing 1r") << QByteArray() << QByteArray() << false << "The 1r file could not be found" << "1r";
    QTest::newRow("SI 0") << QByteArray("##$SI= 4") << QByteArray("##$SI= 0") << true << "SI = 0" << "procs";
    QTest::newRow("SI beyond 1r") << QByteArray("##$SI= 4") << QByteArray("##$SI= 9") << true << "fewer than the 36"
                                  << "1r";
    QTest::newRow("SF 0") << QByteArray("##$SF= 100") << QByteArray("##$SF= 0") << true << "SF = 0" << "procs";
    QTest::newRow("missing key") << QByteArray("##$OFFSET= 10") << QByteArray("##$OFFSETX= 10") << true
                                 << "has no \"##$OFFSET=\" record" << "procs";
    // Axes no calculation can use.
    QTest::newRow("SW_p 0") << QByteArray("##$SW_p= 1000") << QByteArray("##$SW_p= 0") << true << "SW_p = 0"
                            << "procs";
    QTest::newRow("SW_p -0") << QByteArray("##$SW_p= 1000") << QByteArray("##$SW_p= -0") << true << "SW_p = -0"
                             << "procs";
    QTest::newRow("SW_p negative") << QByteArray("##$SW_p= 1000") << QByteArray("##$SW_p= -20000") << true
                                   << "SW_p = -20000" << "procs";
    QTest::newRow("OFFSET 1e30") << QByteArray("##$OFFSET= 10") << QByteArray("##$OFFSET= 1e30") << true
                                 << "OFFSET = 1e+30" << "procs";
    QTest::newRow("SW_p 1e-7") << QByteArray("##$SW_p= 1000") << QByteArray("##$SW_p= 1e-7") << true
                               << "SW_p = 1e-07" << "procs";
}

void TestMainWindow::failedImportLeavesTheLoadedSpectrum()
{
    QFETCH(QByteArray, procsFrom);
    QFETCH(QByteArray, procsTo);
    QFETCH(bool, withOneR);
    QFETCH(QString, message);
    QFETCH(QString, namedFile);
    MainWindow& w = *window;
    const QString dir = scratch->path() + "/bad ä/pdata/1";
    QVERIFY(QDir().mkpath(dir));
    if (procsFrom != "-")
        write(dir + "/procs", bytesOf(QFileInfo(fixture("four-points")).path() + "/procs").replace(procsFrom, procsTo));
    if (withOneR) write(dir + "/1r", bytesOf(fixture("four-points")));

    // With nothing loaded yet, nothing appears.
    const Snapshot empty = snapshot();
    open(dir + "/1r");
    QCOMPARE(messages.size(), 1);
    QVERIFY(snapshot() == empty);
    QCOMPARE(w.bla, 0);
    QCOMPARE(w.bla2, 0);

    // With a spectrum loaded (and the fields edited since), all of it stays.
    messages.clear();
    open(fixture("four-points-float64"));
    field("Width")->setText("1234");
    const Snapshot loaded = snapshot();
    open(dir + "/1r");
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
    QVERIFY2(messages.first().contains(dir + "/" + namedFile), qPrintable(messages.first()));
    QVERIFY(snapshot() == loaded);
    QCOMPARE(w.myFilename, dir + "/1r");

    // Cancel only empties the name.
    messages.clear();
    open(QString());
    QVERIFY(messages.isEmpty());
    QVERIFY(w.myFilename.isEmpty());
    QVERIFY(snapshot() == loaded);
}

void TestMainWindow::importRefusesWhatItCannotReadOrHold_data()
{
    QTest::addColumn<QString>("procs");  // file, folder, fifo
    QTest::addColumn<QString>("oneR");   // file, zero (a link to /dev/zero)
    QTest::addColumn<double>("available");  // bytes; NaN: finding out runs out of memory
    QTest::addColumn<QString>("says");   // @: the folder of the files
    QTest::newRow("procs a folder") << "folder" << "file" << 1e12
                                    << "The procs file could not be read: @/procs is a folder.";
    QTest::newRow("procs a FIFO") << "fifo" << "file" << 1e12
                                  << "The procs file could not be read: @/procs is a FIFO (named pipe).";
    QTest::newRow("1r a link to /dev/zero") << "file" << "zero" << 1e12
                                            << "The 1r file could not be read: @/1r is a character device.";
    // Four points of 4 bytes, each held as its value, its shift, a point of
    // the curve and a point of the polygon that paints it: 208 bytes.
    QTest::newRow("too little memory") << "file" << "file" << 207.0
                                       << "The spectrum @/1r has SI = 4 points; reading and drawing them needs 208 "
                                          "bytes of memory, more than the 207 bytes available now.";
    QTest::newRow("memory runs out") << "file" << "file" << std::nan("")
                                     << "There was not enough memory to finish this command; the spectra and the "
                                        "plot are as they were before it.";
}

void TestMainWindow::importRefusesWhatItCannotReadOrHold()
{
    QFETCH(QString, procs);
    QFETCH(QString, oneR);
    QFETCH(double, available);
    QFETCH(QString, says);
    MainWindow& w = *window;
    const QString dir = scratch->path() + "/kinds ä/pdata/1";
    QVERIFY(QDir().mkpath(dir));
    const QString fixtureDir = QFileInfo(fixture("four-points")).path();
    const std::filesystem::path fifo = QFile::encodeName(dir + "/procs").toStdString();
    if (procs == "file") write(dir + "/procs", bytesOf(fixtureDir + "/procs"));
    if (procs == "folder") QVERIFY(QDir(dir).mkdir("procs"));
    if (procs == "fifo") QVERIFY(makeFifo(fifo));
    if (oneR == "file") write(dir + "/1r", bytesOf(fixtureDir + "/1r"));
    if (oneR == "zero") QVERIFY(QFile::link("/dev/zero", dir + "/1r"));

    open(fixture("four-points-float64"));
    field("Width")->setText("1234");
    const Snapshot loaded = snapshot();
    QVERIFY(messages.isEmpty());
    w.availableMemory = [available]() -> double {
        if (std::isnan(available)) throw std::bad_alloc();
        return available;
    };
    {
        std::optional<FifoRelease> release;
        if (procs == "fifo") release.emplace(fifo);
        open(dir + "/1r");
        QVERIFY2(!release || !release->released(), "the import waited for a writer");
    }
    QCOMPARE(messages, QStringList{QString(says).replace("@", dir)});
    QVERIFY(snapshot() == loaded);
    QCOMPARE(w.myFilename, dir + "/1r");
}

void TestMainWindow::exportedSpectrumImportsOntoTheCalculatedCurve()
{
    MainWindow& w = *window;
    calculate();
    QVERIFY(messages.isEmpty());
    const QVector<QPointF> blue = curvePoints(w.signal);
    QCOMPARE(blue.size(), 500);

    const QString root = scratch->path() + "/" + QString(110, 'x') + "/Spektren für Kühl " + QString(110, 'y') +
                         "/Probe µ";
    QVERIFY(QFile::encodeName(root).size() > 255);
    save(root);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(asked, QStringList{"Save: Save the bruker files in a new directory"});
    QCOMPARE(w.myFilename, root);
    QCOMPARE(bytesOf(root + "/1/pdata/1/1r").size(), 2000);
    QCOMPARE(bytesOf(root + "/1/acqus"), bytesOf(root + "/1/acqu"));
    const QByteArray procs = bytesOf(root + "/1/pdata/1/procs");
    QVERIFY(procs.contains("\r\n##$OFFSET=" + QByteArray(" ") + QByteArray::number(w.tts[499], 'f', 6) + "\r\n"));
    QVERIFY(procs.contains("$$ " + QFile::encodeName(root) + "/1/pdata/1/proc\r\n"));
    QVERIFY(procs.contains("-0400  ") && procs.contains("@"));

    open(root + "/1/pdata/1/1r");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QVector<QPointF> red = curvePoints(w.signal2);
    QCOMPARE(red.size(), 500);
    // Point i of the file is bin 500 - i of the calculation: the red curve lies
    // on the blue one (the file keeps the values to 1e-5).
    for (int i = 0; i < 500; ++i) {
        const QPointF& b = blue[499 - i];
        QVERIFY2(std::abs(red[i].x() - b.x()) < 1e-9 * std::max(1.0, std::abs(b.x())),
                 qPrintable(QStringLiteral("point %1: %2 against %3").arg(i).arg(red[i].x()).arg(b.x())));
        QVERIFY2(std::abs(red[i].y() - b.y()) < 2e-5,
                 qPrintable(QStringLiteral("point %1: %2 against %3").arg(i).arg(red[i].y()).arg(b.y())));
    }
    // The window comes back as it was calculated.
    QCOMPARE(field("Center")->text(), QStringLiteral("100"));
    QCOMPARE(field("Width")->text(), QStringLiteral("400000"));
    QCOMPARE(field("Larmor")->text(), QStringLiteral("100"));
}

void TestMainWindow::exportTakesTheCurrentResultSet()
{
    MainWindow& w = *window;
    calculate();
    // A 2000-point set whose Hz axis the display showed: OFFSET still comes
    // from its ppm axis, point 0 from its highest-frequency bin.
    w.large = 1;
    w.largeSpectrumRun = {100e6, 100e6, 400000, 1.5f};
    for (int i = 0; i < 2000; ++i) {
        w.largeyaxis[i] = 100000 - 50 * i;
        w.largetts[i] = -2999 + 2.0 * i;  // 2 ppm apart, as 400 kHz over 2000 points at 100 MHz
        w.largexaxis[i] = 99.9e6 + 100.0 * i;
    }
    const QString root = scratch->path() + "/high";
    save(root);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QByteArray oneR = bytesOf(root + "/1/pdata/1/1r");
    QCOMPARE(oneR.size(), 8000);
    qint32 first;
    std::memcpy(&first, oneR.constData(), 4);
    QCOMPARE(first, 100000);
    const QByteArray procs = bytesOf(root + "/1/pdata/1/procs");
    QVERIFY(procs.contains("\r\n##$OFFSET= 999.000000\r\n"));
    QVERIFY(procs.contains("\r\n##$SI= 2000\r\n"));
    QVERIFY(bytesOf(root + "/1/acqus").contains("\r\n##$TD= 2000\r\n"));

    open(root + "/1/pdata/1/1r");
    QCOMPARE(w.td, 2000);
    QCOMPARE(w.ppm[0], 999.0);
    QVERIFY(std::abs(w.ppm[1999] - (-2999.0)) < 1e-9);
}

void TestMainWindow::exportDescribesTheSpectrumItHolds_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("ref");  // 0 Larmor, 1 typed, 2 experimental
    QTest::addColumn<double>("width");  // Hz
    // Points of 1 Hz show half a point at once; the typed reference has more
    // decimals than the files' six, and lies 20 MHz below the centre.
    QTest::newRow("Larmor, 500") << 500 << 0 << 300000.0;
    QTest::newRow("Larmor, 2000, 1 Hz points") << 2000 << 0 << 2000.0;
    QTest::newRow("typed, 500, 1 Hz points") << 500 << 1 << 500.0;
    QTest::newRow("typed, 2000, 1 Hz points") << 2000 << 1 << 2000.0;
    QTest::newRow("experimental, 500") << 500 << 2 << 300000.0;
    QTest::newRow("experimental, 2000, 1 Hz points") << 2000 << 2 << 2000.0;
}

void TestMainWindow::exportDescribesTheSpectrumItHolds()
{
    QFETCH(int, points);
    QFETCH(int, ref);
    QFETCH(double, width);
    MainWindow& w = *window;
    if (ref == 2) open(fixture("four-points"));  // spectrometer frequency 100 MHz
    w.ref = ref;
    w.change = ref ? 10000 : 0;
    varia = 79.5000004;
    // A centre away from the reference, a window of its own, and a line
    // (10 ppm above the Larmor frequency) in it.
    field("Larmor")->setText("99.2");
    field("Center")->setText("99.201");
    field("Width")->setText(QString::number(width, 'f', 0));
    field("CQ")->setText("0");
    field("Diso")->setText("10");
    field("POWDER")->setText("10");
    trigger(points == 2000 ? "actionCalculate_Figure_2000_pts" : "actionCalculate");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QVector<QPointF> blue = curvePoints(w.signal);
    QCOMPARE(blue.size(), points);
    const double* yy = points == 2000 ? w.largeyy : w.yy;
    QCOMPARE(*std::max_element(yy, yy + points), 1.0);
    const double reference = ref == 1 ? 79.5000004 : ref == 2 ? 100.0 : 99.2;
    QCOMPARE(w.vI, reference * 1e6);
    const double spacing = width / points / reference;  // ppm

    const QString plain = scratch->path() + "/plain";
    save(plain);
    // Everything a user may change after calculating.
    field("Larmor")->setText("50");
    field("Center")->setText("1");
    field("Width")->setText("100000");
    field("Spin")->setText("2");
    w.ref = 1;
    w.change = 10000;
    varia = 123.4;
    const QString edited = scratch->path() + "/edited";
    save(edited);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    for (const char* file : {"/1/acqus", "/1/acqu", "/1/pdata/1/procs", "/1/pdata/1/proc", "/1/pdata/1/1r"})
        QCOMPARE(bytesOf(edited + file).replace(QFile::encodeName(edited), QFile::encodeName(plain)),
                 bytesOf(plain + file));

    // Both readers put every point where the plot has it, within 1/100 of a
    // point; point 0 is the highest-frequency bin.
    const QByteArray procs = bytesOf(edited + "/1/pdata/1/procs");
    const QByteArray acqus = bytesOf(edited + "/1/acqus");
    const ReaderAxes axes = readerAxes(procs, acqus);
    QCOMPARE(static_cast<int>(axes.topSpin.size()), points);
    const double* ttf = points == 2000 ? w.largettf : w.ttf;
    for (const std::vector<double>* axis : {&axes.topSpin, &axes.carrier}) {
        const double off = pointsOff(*axis, ttf, points, w.vI, width);
        QVERIFY2(off <= 0.01, qPrintable(QStringLiteral("%1 of a point off").arg(off)));
    }
    // The records that say one thing twice agree, and say the run's values.
    const QMap<QByteArray, QByteArray> p = jcampRecords(procs);
    const QMap<QByteArray, QByteArray> a = jcampRecords(acqus);
    QVERIFY(std::abs(p["SF"].toDouble() - reference) <= 5e-7);
    QCOMPARE(a["BF1"], p["SF"]);
    QCOMPARE(a["SW_h"], QByteArray::number(width, 'f', 6));
    QCOMPARE(p["SW_p"], a["SW_h"]);
    QVERIFY(std::abs(a["SW"].toDouble() - width / reference) < 1e-6);
    // SFO1: the frequency of point SI/2, the run's centre + width / (2 NP),
    // against the SF written (whose six decimals may leave out 0.5 Hz).
    QVERIFY2(std::abs(a["SFO1"].toDouble() * 1e6 - (99.201e6 + width / (2 * points))) <= 0.5,
             a["SFO1"].constData());
    QCOMPARE(a["NUC1"], QByteArray("<81Br>"));
    QCOMPARE(p["AXNUC"], QByteArray("<81Br>"));
    QCOMPARE(a["TD"], QByteArray::number(points));

    // Read back, the spectrum lies on the calculated curve, and its window goes
    // into the form as it was calculated.
    open(edited + "/1/pdata/1/1r");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QVector<QPointF> red = curvePoints(w.signal2);
    QCOMPARE(red.size(), points);
    for (int i = 0; i < points; ++i) QVERIFY(std::abs(red[i].x() - blue[points - 1 - i].x()) <= 0.01 * spacing);
    QVERIFY2(std::abs(field("Center")->text().toDouble() - 99.201) < 1e-6, qPrintable(field("Center")->text()));
    QCOMPARE(field("Width")->text(), QString::number(width));
    QVERIFY(std::abs(field("Larmor")->text().toDouble() - reference) <= 5e-7);

    // A calculation over the imported window puts its points on the imported
    // ones, as far as the form's single precision lets it: it holds the centre
    // in steps of 8 Hz near 100 MHz.  The import wrote the reference into the
    // Larmor field: the site goes back where it was, inside the window.
    w.ref = 2;
    field("Spin")->setText("1.5");
    field("Larmor")->setText("99.2");
    trigger(points == 2000 ? "actionCalculate_Figure_2000_pts" : "actionCalculate");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QVector<QPointF> again = curvePoints(w.signal);
    double worst = 0;
    for (int i = 0; i < points; ++i) worst = std::max(worst, std::abs(red[i].x() - again[points - 1 - i].x()));
    QVERIFY2(worst * w.vII / 1e6 < 8.0, qPrintable(QStringLiteral("%1 Hz").arg(worst * w.vII / 1e6)));
}

void TestMainWindow::narrowWindowsAreSavedOnTheirAxis_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("larmor");  // MHz
    QTest::addColumn<QString>("centre");  // MHz; empty: the Larmor frequency, or the overtone's
    QTest::addColumn<QString>("overtone");  // the Center Frequency menu's action, or empty
    QTest::addColumn<QString>("width");   // Hz
    QTest::addColumn<QString>("typed");   // a typed reference (MHz), or empty
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("cq");
    QTest::addColumn<QString>("lb");
    QTest::addColumn<int>("sixDecimals");  // OFFSET as TopSpin writes it: 1 yes, 0 no, -1 either
    const QString none;
    // A narrow central line: spin 5/2, a small coupling and broadening.
    // Six decimals of OFFSET put these trees more than 1/100 of a point off.
    QTest::newRow("10 Hz, 500 points") << 500 << "500.1234" << none << none << "10" << none << "2.5" << "0.01"
                                       << "0.01" << 0;
    QTest::newRow("30 Hz, 2000 points") << 2000 << "500.1234" << none << none << "30" << none << "2.5" << "0.01"
                                        << "0.01" << 0;
    QTest::newRow("41 Hz at 787.96 MHz, 2000 points") << 2000 << "787.96" << none << none << "41" << none << "2.5"
                                                      << "0.01" << "0.01" << 0;
    // ... and not these.
    QTest::newRow("41 Hz at 787.96 MHz, 500 points") << 500 << "787.96" << none << none << "41" << none << "2.5"
                                                     << "0.01" << "0.01" << 1;
    QTest::newRow("20 Hz, 500 points") << 500 << "500.1234" << none << none << "20" << none << "2.5" << "0.01"
                                       << "0.01" << 1;
    QTest::newRow("50 Hz, 2000 points") << 2000 << "500.1234" << none << none << "50" << none << "2.5" << "0.01"
                                        << "0.01" << 1;
    // Windows far from their reference, whose shifts a float could not hold apart.
    QTest::newRow("first overtone of spin 1 at 500.1234 MHz, 30 Hz")
        << 500 << "500.1234" << none << "actionFirst_OT" << "30" << none << "1" << "0.01" << "0.01" << -1;
    QTest::newRow("first overtone of spin 1 at 500.1234 MHz, 30 Hz, 2000 points")
        << 2000 << "500.1234" << none << "actionFirst_OT" << "30" << none << "1" << "0.01" << "0.01" << -1;
    QTest::newRow("eighth overtone of spin 9/2 at 100 MHz, 40 Hz")
        << 2000 << "100" << none << "actionEighth_OT" << "40" << none << "4.5" << "1" << "0.01" << -1;
    QTest::newRow("sixth overtone of spin 9/2 at 800 MHz, 100 Hz")
        << 500 << "800" << none << "actionSixth_OT" << "100" << none << "4.5" << "3" << "0.01" << -1;
    // References that six decimals of SF would move by up to 0.5 Hz: the
    // absolute Hz axis of the tree would lie hundreds of points off.
    QTest::newRow("2.5 Hz at 6.0968005 MHz") << 2000 << "6.0968005" << none << none << "2.5" << none << "2.5"
                                             << "1e-8" << "0.02" << -1;
    QTest::newRow("20 Hz against a typed 430.1234567 MHz")
        << 2000 << "500.1234" << none << none << "20" << "430.1234567" << "2.5" << "0.01" << "0.01" << -1;
}

void TestMainWindow::narrowWindowsAreSavedOnTheirAxis()
{
    QFETCH(int, points);
    QFETCH(QString, larmor);
    QFETCH(QString, centre);
    QFETCH(QString, overtone);
    QFETCH(QString, width);
    QFETCH(QString, typed);
    QFETCH(QString, spin);
    QFETCH(QString, cq);
    QFETCH(QString, lb);
    QFETCH(int, sixDecimals);
    MainWindow& w = *window;
    field("Larmor")->setText(larmor);
    field("Center")->setText(centre.isEmpty() ? larmor : centre);
    field("Width")->setText(width);
    field("Spin")->setText(spin);
    field("CQ")->setText(cq);
    field("LB")->setText(lb);
    field("POWDER")->setText("10");
    if (!overtone.isEmpty()) trigger(overtone.toLatin1().constData());
    if (!typed.isEmpty()) {
        varia = static_cast<float>(typed.toDouble());  // as the dialog stores it
        w.ref = 1;
        w.change = 10000;
    }
    trigger(points == 2000 ? "actionCalculate_Figure_2000_pts" : "actionCalculate");
    // The weak lines of high overtones may lie below single precision, which the run says.
    if (!overtone.isEmpty() && spin == "4.5" && messages.size() == 1 &&
        messages[0].startsWith("The lines of the spectrum that fall between"))
        messages.clear();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));

    QByteArray offset;
    savedOnItsAxes(points, width.toDouble(), offset);
    if (QTest::currentTestFailed()) return;
    if (sixDecimals >= 0) QCOMPARE(offset.size() - offset.indexOf('.') - 1 == 6, sixDecimals == 1);
}

// Saves the spectrum shown, checks that both readers of the tree and Open
// Spectrum put its points on the plotted axes in ppm and in Hz, and returns
// the OFFSET record as written in `offset`.
void TestMainWindow::savedOnItsAxes(int points, double width, QByteArray& offset)
{
    MainWindow& w = *window;
    const QString root = scratch->path() + "/narrow";
    save(root);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QByteArray procs = bytesOf(root + "/1/pdata/1/procs");
    const ReaderAxes axes = readerAxes(procs, bytesOf(root + "/1/acqus"));
    QCOMPARE(static_cast<int>(axes.topSpin.size()), points);
    const double* ttf = points == 2000 ? w.largettf : w.ttf;
    for (const std::vector<double>* axis : {&axes.topSpin, &axes.carrier}) {
        const double off = pointsOff(*axis, ttf, points, w.vI, width);
        QVERIFY2(off <= 0.01, qPrintable(QStringLiteral("%1 of a point off").arg(off)));
    }

    // The import takes it back onto the calculated curve, on the ppm axis and
    // on the Hz axis it draws from SF.
    open(root + "/1/pdata/1/1r");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QVector<QPointF> red = curvePoints(w.signal2), blue = curvePoints(w.signal);
    QCOMPARE(red.size(), points);
    const double bin = width / points;
    const double spacing = bin / (w.vI / 1e6);  // ppm
    double worst = 0;
    for (int i = 0; i < points; ++i)
        worst = std::max(worst, std::abs(red[i].x() - blue[points - 1 - i].x()) / spacing);
    QVERIFY2(worst <= 0.01, qPrintable(QStringLiteral("%1 of a point off in ppm").arg(worst)));
    trigger("actionFrequency");
    const QVector<QPointF> redHz = curvePoints(w.signal2), blueHz = curvePoints(w.signal);
    worst = 0;
    for (int i = 0; i < points; ++i)
        worst = std::max(worst, std::abs(redHz[i].x() - blueHz[points - 1 - i].x()) / bin);
    QVERIFY2(worst <= 0.01, qPrintable(QStringLiteral("%1 of a point off in Hz").arg(worst)));
    offset = jcampRecords(procs)["OFFSET"];
}

// A spectrum calculated against the reference of an imported tree whose SF
// has seven decimals (Set to Experimental Frequency) saves on its own axes.
void TestMainWindow::experimentalReferenceSavesOnItsAxes()
{
    MainWindow& w = *window;
    const QString folder = scratch->path() + "/seven-decimals";
    QVERIFY(QDir().mkpath(folder));
    const int points = 2000;
    // 2.5 Hz centred on SF: the first point lies 1.25 Hz above it.
    const double sf = 6.0968005, sw = 2.5;
    write(folder + "/procs", QByteArray("##TITLE= Parameter file\n##JCAMPDX= 5.0\n##$BYTORDP= 0\n##$DTYPP= 0\n"
                                        "##$NC_proc= 0\n##$OFFSET= ") +
                                 QByteArray::number(sw / 2 / sf, 'g', 17) + "\n##$SF= " + QByteArray::number(sf, 'g', 17) +
                                 "\n##$SI= 2000\n##$SW_p= 2.5\n##END=\n");
    write(folder + "/1r", QByteArray(points * 4, '\0'));
    open(folder + "/1r");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    trigger("actionSet_to_Experimental_Frequency");
    trigger("actionUse_Experimental_Spectral_Width");
    const std::pair<const char*, const char*> fields[] = {
        {"Spin", "2.5"}, {"CQ", "1e-8"}, {"LB", "0.02"}, {"POWDER", "10"}};
    for (const auto& f : fields) field(f.first)->setText(f.second);
    trigger("actionCalculate_Figure_2000_pts");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(w.vI, sf * 1e6);
    QByteArray offset;
    savedOnItsAxes(points, field("Width")->text().toDouble(), offset);
}

void TestMainWindow::nucleusIsThatOfTheCalculatedSpin()
{
    // Calculated with spin 9/2, saved with the field at 3/2.
    field("Spin")->setText("4.5");
    calculate();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    field("Spin")->setText("1.5");
    const QString root = scratch->path() + "/indium";
    save(root);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(jcampRecords(bytesOf(root + "/1/acqus"))["NUC1"], QByteArray("<115In>"));
    QCOMPARE(jcampRecords(bytesOf(root + "/1/pdata/1/procs"))["AXNUC"], QByteArray("<115In>"));
}

void TestMainWindow::firstOvertoneComesBackOnItsCurve()
{
    // A spin-1 site's first overtone, 1e6 ppm from its reference, on points of
    // 1 Hz (0.01 ppm): a float holds such a shift in steps of 0.0625 ppm.
    MainWindow& w = *window;
    w.spin1coil = 1;
    w.spin1coil2 = 1000;
    coildeg = 54.74;
    field("Spin")->setText("1");
    field("CQ")->setText("0.1");
    field("Larmor")->setText("100");
    field("Center")->setText("200");
    field("Width")->setText("2000");
    field("POWDER")->setText("10");
    trigger("actionCalculate_Figure_2000_pts");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(*std::max_element(w.largeyy, w.largeyy + 2000), 1.0);
    const QVector<QPointF> blue = curvePoints(w.signal);
    const QString root = scratch->path() + "/overtone";
    save(root);
    open(root + "/1/pdata/1/1r");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QVector<QPointF> red = curvePoints(w.signal2);
    QCOMPARE(red.size(), 2000);
    QVERIFY(std::abs(red[0].x() - 1e6) < 20);
    double worst = 0;
    for (int i = 0; i < 2000; ++i) worst = std::max(worst, std::abs(red[i].x() - blue[1999 - i].x()) / 0.01);
    QVERIFY2(worst <= 0.01, qPrintable(QStringLiteral("%1 of a point off").arg(worst)));
}

void TestMainWindow::cancelWritesNothing()
{
    MainWindow& w = *window;
    calculate();
    const QString root = scratch->path() + "/first";
    save(root);
    QVERIFY(QFile::remove(root + "/1/pdata/1/1r"));
    const QStringList before = treeListing(scratch->path());

    // Right after that export, and after an import from a tree.
    save(QString());
    QCOMPARE(w.myFilename, root);
    open(fixture("four-points"));
    const QStringList fixtureTree = treeListing(QStringLiteral(TAMRIS_FIXTURE_DIR));
    save(QString());
    QCOMPARE(asked.size(), 4);
    QVERIFY(messages.isEmpty());
    QCOMPARE(treeListing(scratch->path()), before);
    QCOMPARE(treeListing(QStringLiteral(TAMRIS_FIXTURE_DIR)), fixtureTree);
}

void TestMainWindow::exportRefusesBeforeItWrites_data()
{
    QTest::addColumn<bool>("calculated");
    QTest::addColumn<int>("axe");
    QTest::addColumn<int>("ref");
    QTest::addColumn<QString>("calculatedWith");
    QTest::addColumn<QString>("larmorAtExport");
    QTest::addColumn<QString>("message");
    QTest::newRow("axis in Hz") << true << 1 << 0 << "100" << "100" << kHzRefusal;
    QTest::newRow("nothing calculated") << false << 0 << 0 << "100" << "100" << kReferenceRefusal;
    // Calculated on the Hz axis, then shown in ppm: the run's reference counts,
    // not the form's or the mode's now.
    QTest::newRow("run without reference") << true << 0 << 0 << "0" << "100" << kReferenceRefusal;
    QTest::newRow("run with a negative reference")
        << true << 0 << 1 << "-100" << "100"
        << "The spectrum is not saved: the reference frequency of its calculation, -100 MHz, is not above 0.";
    // References whose trees the import would refuse: the refusal gives the
    // import's reason, from the run's reference, whatever the Larmor field
    // holds now.
    QTest::newRow("run with a reference of 1e-50 MHz")
        << true << 0 << 1 << "1e-50" << "100"
        << "The spectrum is not saved: the procs file of the spectrum gives SF = 1e-50: the Larmor field would read "
           "0 MHz, which no calculation can use.";
    QTest::newRow("run with a reference of 1e30 MHz")
        << true << 0 << 1 << "1e30" << "100"
        << "The spectrum is not saved: the procs file of the spectrum gives OFFSET = -1e+06, SW_p = 4e+05 and SF = "
           "1e+30: its points do not lie at distinct, finite shifts.";
}

void TestMainWindow::exportRefusesBeforeItWrites()
{
    // calculatedWith: the Larmor field's text for the calculation, or with
    // ref 1 the typed reference (MHz).
    QFETCH(bool, calculated);
    QFETCH(int, axe);
    QFETCH(int, ref);
    QFETCH(QString, calculatedWith);
    QFETCH(QString, larmorAtExport);
    QFETCH(QString, message);
    MainWindow& w = *window;
    if (calculated) {
        // On the Hz axis, where a calculation takes any reference.
        w.axe = 1;
        w.ref = ref;
        w.change = ref ? 10000 : 0;
        if (ref == 1)
            varia = calculatedWith.toDouble();
        else
            field("Larmor")->setText(calculatedWith);
        calculate();
        // A Larmor frequency of 0 leaves every line outside the window, which the run says.
        if (ref == 0 && calculatedWith == "0" && messages.size() == 1 &&
            messages[0].startsWith("No line of the spectrum falls between"))
            messages.clear();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }
    w.axe = axe;
    field("Larmor")->setText(larmorAtExport);
    const QString root = scratch->path() + "/refused";
    const QStringList before = treeListing(scratch->path());
    save(root);
    QCOMPARE(messages, QStringList{message});
    QVERIFY(asked.isEmpty());
    QVERIFY(w.myFilename.isEmpty());
    QCOMPARE(treeListing(scratch->path()), before);
}

void TestMainWindow::negativeLarmorExportsItsMagnitude()
{
    // The calculation takes a negative Larmor frequency by its magnitude; so
    // does the export, or its procs would give a negative SF that no reader
    // (this one included) takes.
    field("Larmor")->setText("-100");
    calculate();
    const QString root = scratch->path() + "/negative";
    save(root);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QVERIFY(bytesOf(root + "/1/pdata/1/procs").contains("\r\n##$SF= 100.000000\r\n"));
    open(root + "/1/pdata/1/1r");
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(window->td, 500);
}

void TestMainWindow::unmakeableFolderIsReportedWithItsPath()
{
    calculate();
    // After a cancelled import, say, the name may be that of a file.
    write(scratch->path() + "/a file", "x");
    const QString root = scratch->path() + "/a file/tree";
    save(root);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(root), qPrintable(messages.first()));
    QCOMPARE(bytesOf(scratch->path() + "/a file"), QByteArray("x"));
}

void TestMainWindow::aFifoInTheTreeIsNeverReplaced()
{
    calculate();
    const QString root = scratch->path() + "/tree";
    save(root);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QString procs = root + "/1/pdata/1/procs";
    QVERIFY(QFile::remove(procs));
    QVERIFY(makeFifo(QFile::encodeName(procs).toStdString()));
    const QStringList listing = treeListing(scratch->path());
    const QByteArray oneR = bytesOf(root + "/1/pdata/1/1r");
    const QByteArray acqus = bytesOf(root + "/1/acqus");

    // Another spectrum into the same tree: none of its files is written.
    field("CQ")->setText("3");
    calculate();
    save(root);
    QCOMPARE(messages, QStringList{"The file " + procs + " could not be written: it is not a regular file."});
    QCOMPARE(treeListing(scratch->path()), listing);
    QVERIFY(std::filesystem::is_fifo(QFile::encodeName(procs).toStdString()));
    QCOMPARE(bytesOf(root + "/1/pdata/1/1r"), oneR);
    QCOMPARE(bytesOf(root + "/1/acqus"), acqus);
}

QTEST_MAIN(TestMainWindow)
#include "tst_spectrum_files.moc"
