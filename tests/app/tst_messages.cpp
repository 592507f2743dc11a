// The message seam: by default a modal QErrorMessage without parent, in tests
// a recorder.
#include "messages.h"
#include "file_paths.h"
#include "path_limit.h"

#include <QtTest>

#include <QErrorMessage>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <functional>

namespace {

// Shows text in the real box and hands the open box to inspect before closing it.
void inspectBox(const QString& text, const std::function<void(QErrorMessage&)>& inspect)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QErrorMessage*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = true;
        inspect(*box);
        box->accept();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QErrorMessage*>(w)) w->close();
    });
    watchdog.start(5000);
    showErrorMessage(text);
    QVERIFY2(seen, "no modal QErrorMessage came up");
}

// Where the box's text field ends its lines: for every line but the last of
// a paragraph, the position in the text after it.
QList<int> lineBreaks(QTextEdit& edit)
{
    QList<int> breaks;
    QTextDocument* doc = edit.document();
    doc->size(); // lays the whole text out
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            breaks << block.position() + line.textStart() + line.textLength();
        }
    }
    return breaks;
}

const QString kLongPath = "/home/someone/" + QString(60, 'a') + "/Spektren f\u00fcr K\u00fchl/" + QString(50, 'b') +
                          "/parameters.par";

} // namespace

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void sinkRecordsInOrderWithoutABox();
    void defaultIsAModalErrorMessage();
    void linesBreakBetweenWordsAndNeedNoScrollBar_data();
    void linesBreakBetweenWordsAndNeedNoScrollBar();
};

void TestMessages::sinkRecordsInOrderWithoutABox()
{
    QStringList seen;
    setMessageSink([&](const QString& text) {
        QVERIFY(!QApplication::activeModalWidget());
        seen << text;
    });
    showErrorMessage(QStringLiteral("first"));
    showErrorMessage(QStringLiteral("second"));
    showErrorMessage(QStringLiteral("first"));
    setMessageSink({});
    QCOMPARE(seen, (QStringList{"first", "second", "first"}));
}

void TestMessages::defaultIsAModalErrorMessage()
{
    // Twice the same text: each report gets a box of its own.  The reports are
    // plain text: line breaks, "<" and "&" show as written.
    const QString plain = QStringLiteral("Negative spectral width cannot be used.");
    for (const QString& text : {plain, plain, QStringLiteral("Looked in:\nsites & spins\n<home>")}) {
        QString shown;
        bool parentless = false;
        inspectBox(text, [&](QErrorMessage& box) {
            parentless = box.parentWidget() == nullptr;
            shown = box.findChild<QTextEdit*>()->toPlainText();
        });
        QCOMPARE(shown, text);
        QVERIFY(parentless);
    }
}

void TestMessages::linesBreakBetweenWordsAndNeedNoScrollBar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unbroken");  // a part that may break anywhere, if any
    QTest::newRow("reference refusal")
        << "The reference frequency taken from the experimental spectrum is 1e+30 MHz, but chemical shifts need a "
           "reference frequency above 0 MHz that gives the points of the spectrum finite shifts that are not all the "
           "same; nothing was calculated.  Type another in \"Change Reference Frequency\", or go back to the Larmor "
           "frequency of the main site with \"Set as Larmor Frequency\" (both in Scale > Reference Frequency)."
        << QString();
    QTest::newRow("zero reference")
        << "As this program plots chemical shifts, a Larmor frequency of 0 MHz cannot be used.  This problem may be "
           "alleviated by changing the units from chemical shift to frequency in the scale menu or by changing the "
           "reference frequency."
        << QString();
    QTest::newRow("named pipe") << "The parameter file " + kLongPath + " could not be read: it is a FIFO (named pipe)."
                                << kLongPath;
    QTest::newRow("short path") << QStringLiteral("The parameter file /home/someone/parameters.par could not be read: it "
                                                  "is a FIFO (named pipe).")
                                << QStringLiteral("/home/someone/parameters.par");
    QTest::newRow("not found") << "The procs file of the spectrum " + kLongPath + " could not be found." << kLongPath;
    // A path of thousands of bytes is shown shortened, so that the reason
    // after it is in sight.
    const QString pastTheLimit = "/home/someone/" + QString(4200, 'd') + "/parameters.par";
    const QString refusal =
        localText(checkPathLength(localPath(pastTheLimit), "The parameters are not saved: ").error);
    QVERIFY(refusal.endsWith("bytes long, more than the 4095 bytes a path may have."));
    const QString shownPath = refusal.mid(refusal.indexOf('/'), refusal.indexOf(" would be") - refusal.indexOf('/'));
    QTest::newRow("path past the limit") << refusal << shownPath;
}

// Lines end after a blank (a path wider than a line may break anywhere), and
// the box is large enough to show the whole report.
void TestMessages::linesBreakBetweenWordsAndNeedNoScrollBar()
{
    QFETCH(QString, text);
    QFETCH(QString, unbroken);
    inspectBox(text, [&](QErrorMessage& box) {
        QTextEdit* edit = box.findChild<QTextEdit*>();
        QVERIFY(edit);
        QCOMPARE(edit->toPlainText(), text);
        const QList<int> breaks = lineBreaks(*edit);
        QVERIFY(!breaks.isEmpty());
        const int pathFrom = unbroken.isEmpty() ? -1 : text.indexOf(unbroken);
        for (int at : breaks) {
            if (pathFrom >= 0 && at > pathFrom && at < pathFrom + unbroken.size()) continue;
            QVERIFY2(text.at(at - 1) == ' ', qPrintable("broken at \"" + text.mid(at - 8, 8) + "|" + text.mid(at, 8) + "\""));
        }
        QCOMPARE(edit->verticalScrollBar()->maximum(), 0);
        QCOMPARE(edit->horizontalScrollBar()->maximum(), 0);
        QVERIFY(box.width() <= box.screen()->availableGeometry().width());
    });
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
