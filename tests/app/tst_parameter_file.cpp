// "Save TAMRIS Parameter File" and "Read TAMRIS parameter File" on the real
// window: the bytes written, the fields read back, refusals and Cancel.
#include "mainwindow.h"
#include "file_dialogs.h"
#include "message_path.h"
#include "messages.h"
#include "special_files.h"

#include "float_bits.h"

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The text an untouched window saves, byte for byte: 15 numbers of the main site, then five groups
// of 11, 70 in all. Two blanks stand between numbers; each group also ends with one, so three
// separate the groups and one ends the file, without a line break.
const QByteArray kDefaultLine = "100  100  100  0  0  40  1.5  400000  10  0  0  0  0.4  0  0"
                                "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                "  0  100  0  1.5  1  0  0  0  0  0  0 ";

// The 70 fields in file order.
QStringList parameterFields()
{
    // The position here is the word's index in the file: POWDER is 5, Spin 6, Span 14. Tests index
    // the words and texts() with these numbers, so the order must match what the program writes.
    QStringList names = {"Larmor", "Center", "LB",   "GB",    "Diso", "POWDER", "Spin", "Width",
                         "CQ",     "Alpha",  "Beta", "Gamma", "Eta",  "Skew",   "Span"};
    const char* const site[11] = {"REL", "Larmor", "Diso", "Spin", "CQ", "Alpha", "Beta", "Gamma", "Eta", "Skew", "Span"};
    // Site k starts at index 15 + 11 * (k - 2). Spin_4 is the fourth name of its group: 15 + 22 +
    // 3 = 40, which the program's messages count as number 41.
    for (int k = 2; k <= 6; ++k)
        for (const char* stem : site) names << QStringLiteral("%1_%2").arg(stem).arg(k);
    return names;
}

// In ascending order, because readRestoresEveryField expects the visible actions to be an unbroken
// run from the first one on.
const char* const kOvertoneActions[8] = {"actionFirst_OT", "actionSecond_OT",  "actionThird_OT",   "actionFourth_OT",
                                         "actionFifth_OT", "actionSixth_OT",   "actionSeventh_OT", "actionEighth_OT"};

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from the function they stand in, so this one has to be void; a
// failure here marks the test as failed but does not end the calling test function.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), static_cast<qint64>(bytes.size()));
}

} // namespace

// Drives a real MainWindow through its named fields and menu actions. The two sinks replace the
// modal boxes and file dialogs, so a test queues the file name a dialog is to return, triggers the
// action and then looks at the fields, the files and the recorded messages.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveWritesTheFormAsOneLine();
    void textThatIsNoNumberIsSavedAsZero();
    void readRestoresEveryField_data();
    void readRestoresEveryField();
    void saveReadSaveGivesTheSameBytes();
    void savedNumbersReadBackBitForBit_data();
    void savedNumbersReadBackBitForBit();
    void theFloatRangeSurvivesSaveAndRead();
    void everyPowderSurvivesSaveAndRead_data();
    void everyPowderSurvivesSaveAndRead();
    void anyWhiteSpaceReadsTheSame();
    void commaLocaleWritesAndReadsTheSameFile();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void cancelAndUnreachableFiles();
    void onlyARegularFileIsRead_data();
    void onlyARegularFileIsRead();
    void onlyARegularFileIsReplaced_data();
    void onlyARegularFileIsReplaced();
    void namesOfAnyLengthAndScript();

private:
    // Looks the field up by its Qt object name; for a name the window does not have, findChild
    // gives null.
    QLineEdit* field(const QString& name) { return window->findChild<QLineEdit*>(name); }
    // The texts in file order, so that one comparison covers all 70 fields and an index means the
    // same as in the file.
    QStringList texts()
    {
        QStringList t;
        for (const QString& name : parameterFields()) t << field(name)->text();
        return t;
    }
    // QAction::isVisible is the action's own flag, so it can be read although no menu is open.
    QList<bool> overtoneVisibility()
    {
        QList<bool> v;
        for (const char* name : kOvertoneActions) v << window->findChild<QAction*>(name)->isVisible();
        return v;
    }
    // The answer has to be queued before the trigger, because the dialog sink takes it while the
    // action runs. An empty QString stands for Cancel. The action has finished when trigger()
    // returns, so the results can be checked at once.
    void save(const QString& answer)
    {
        answers << answer;
        window->findChild<QAction*>("actionSave_Parameters")->trigger();
    }
    // Works as save() does: the queued name is what the Open dialog returns, and an empty one
    // cancels.
    void read(const QString& answer)
    {
        answers << answer;
        window->findChild<QAction*>("actionRead_TAMRIS_parameters")->trigger();
    }
    // Only builds the name inside the temporary folder; nothing is created there.
    QString path(const QString& name) const { return dir->filePath(name); }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> dir;
    QStringList messages;
    QStringList answers;    // what the next dialogs answer
    QStringList questions;  // "Open: caption" / "Save: caption"
};

// Runs before every test function and every data row, so each starts with default fields, an empty
// folder and empty records.
void TestMainWindow::init()
{
    messages.clear();
    answers.clear();
    questions.clear();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Both sinks are set before the window is built, so anything it reported or asked during
    // construction would be recorded instead of opening a modal box that waits for a user.
    setMessageSink([this](const QString& text) { messages << text; });
    setFileDialogSink([this](FileDialogKind kind, const QString& caption) {
        questions << (kind == FileDialogKind::Open ? "Open: " : "Save: ") + caption;
        // Answers are used up in the order they were queued. A dialog nobody queued an answer for
        // counts as cancelled, and its caption still appears in questions.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    window = std::make_unique<MainWindow>();
}

// Runs after a failed or skipped test too. The window goes first, while the sinks it may still
// call are in place; then the folder is deleted with its files, and the sinks, which hold this
// object's pointer, are removed.
void TestMainWindow::cleanup()
{
    window.reset();
    dir.reset();
    setMessageSink({});
    setFileDialogSink({});
}

// Saves the window as it was built, so this fixes the default values as well as the format.
void TestMainWindow::saveWritesTheFormAsOneLine()
{
    save(path("default.par"));
    QCOMPARE(questions, QStringList{"Save: Save the parameters"});
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(readAll(path("default.par")), kDefaultLine);
    // Checks the constant itself: 60 bytes for the main site and 5 * 38 for the other sites.
    QCOMPARE(kDefaultLine.size(), 250);
    QCOMPARE(window->myFilename, path("default.par"));
    // Nothing beside it: the temporary file of the write is gone.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"default.par"});
}

void TestMainWindow::textThatIsNoNumberIsSavedAsZero()
{
    // As the calculation reads them: the file holds numbers only, the values
    // the next calculation would use.
    for (const char* name : {"CQ", "Eta", "Span_6", "Larmor_3", "POWDER"})
        window->findChild<QLineEdit*>(name)->setText("0");
    // The reference file, with a plain 0 in the five fields. Comparing with it later keeps the
    // test independent of how the rest of the line is written.
    save(path("zeros.par"));
    // toFloat-style readers may take "nan" and "inf" as numbers; here both must count as text that
    // is no number. The save gives no message for any of the five.
    window->findChild<QLineEdit*>("CQ")->setText("nan");
    window->findChild<QLineEdit*>("Eta")->setText("inf");
    window->findChild<QLineEdit*>("Span_6")->setText("1,5");
    window->findChild<QLineEdit*>("Larmor_3")->setText("1e33"); // 1e39 Hz: no float
    window->findChild<QLineEdit*>("POWDER")->setText("40.5");   // no whole number
    save(path("bad.par"));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(readAll(path("bad.par")), readAll(path("zeros.par")));
}

// The first two rows fit 2 * spin - 1 visible actions: 2 for 1.5 and 4 for 2.5. Spin 2 does not
// change the menu, so the single action shown for the spin of 1 set beforehand remains.
void TestMainWindow::readRestoresEveryField_data()
{
    QTest::addColumn<QByteArray>("spin");
    QTest::addColumn<int>("highestVisible"); // overtone actions First.. this one
    QTest::newRow("spin 3/2") << QByteArray("1.5") << 2;
    QTest::newRow("spin 5/2") << QByteArray("2.5") << 4;
    QTest::newRow("spin 2 leaves the menu") << QByteArray("2") << 1; // as spin 1 left it
}

void TestMainWindow::readRestoresEveryField()
{
    QFETCH(QByteArray, spin);
    QFETCH(int, highestVisible);
    QByteArray file = kDefaultLine;
    // The first "1.5" in the line is word 7, the main site's Spin, as the six words before it are
    // 100, 100, 100, 0, 0 and 40. The later ones belong to the other sites and stay.
    file.replace(file.indexOf("1.5"), 3, spin);
    writeAll(path("p.par"), file);

    const QStringList defaults = texts();
    // Every field gets a value that differs from the file's, so a field the read passed over would
    // show up in the comparison.
    for (const QString& name : parameterFields()) field(name)->setText("7");
    // Setting the spin to 1 also brings the overtone menu to a known state, which the spin 2 row
    // relies on.
    field("Spin")->setText("1");
    window->findChild<QAction*>("actionChange_Coil_Angle")->setVisible(false);

    read(path("p.par"));
    QCOMPARE(questions, QStringList{"Open: Select a TAMRIS parameter file"});
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QCOMPARE(window->myFilename, path("p.par"));
    QStringList expected = defaults;
    // Index 6 is Spin, the one number in which the file differs from the defaults.
    expected[6] = QString::fromLatin1(spin);
    QCOMPARE(texts(), expected);
    QList<bool> visible;
    for (int i = 0; i < 8; ++i) visible << (i < highestVisible);
    QCOMPARE(overtoneVisibility(), visible);
    // The action was hidden before the read: spins 1.5 and 2.5 bring it back, while spin 2 leaves
    // it hidden, as it leaves the overtone actions.
    QCOMPARE(window->findChild<QAction*>("actionChange_Coil_Angle")->isVisible(), spin != "2");
}

// The first save may normalise what was typed ("32.0" becomes 32, "-1.50" becomes -1.5, "garbage"
// becomes 0). From then on reading and saving must change nothing more.
void TestMainWindow::saveReadSaveGivesTheSameBytes()
{
    field("Larmor")->setText("104.23456");
    field("Width")->setText("1234567");
    field("POWDER")->setText("32.0"); // a whole number, as the calculation reads it
    field("Eta_3")->setText("0.000012345");
    field("REL_4")->setText("garbage");
    field("Gamma_6")->setText("-1.50");
    save(path("first.par"));
    const QByteArray first = readAll(path("first.par"));
    QVERIFY(first.startsWith("104.23456  100  100  0  0  32  1.5  1234567  "));
    // The blanks on both sides make sure this is the whole word and not the end or beginning of a
    // longer number.
    QVERIFY(first.contains("  1.2345e-05  "));

    for (const QString& name : parameterFields()) field(name)->setText("3");
    read(path("first.par"));
    QCOMPARE(field("Larmor")->text(), QStringLiteral("104.23456"));
    QCOMPARE(field("POWDER")->text(), QStringLiteral("32"));
    QCOMPARE(field("REL_4")->text(), QStringLiteral("0"));
    QCOMPARE(field("Gamma_6")->text(), QStringLiteral("-1.5"));
    save(path("second.par"));
    QCOMPARE(readAll(path("second.par")), first);
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::savedNumbersReadBackBitForBit_data()
{
    // Seven to nine significant digits, which "%g" alone would cut to six.
    QTest::addColumn<QString>("text");
    // The shortest text that reads back to the same float. 3.14159265 has the nearest float
    // 3.14159274..., for which 3.1415927 is enough; trailing zeros as in 100.000500 are dropped.
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("centre the import writes") << "100.000500" << QByteArray("100.0005");
    QTest::newRow("Larmor of eight digits") << "104.26163" << QByteArray("104.26163");
    QTest::newRow("seven digits") << "123456.7" << QByteArray("123456.7");
    QTest::newRow("more digits than a float holds") << "3.14159265" << QByteArray("3.1415927");
    QTest::newRow("nine digits") << "100.002106" << QByteArray("100.002106");
    QTest::newRow("small") << "1e-7" << QByteArray("1e-07");
    QTest::newRow("negative zero") << "-0.0" << QByteArray("-0");
}

void TestMainWindow::savedNumbersReadBackBitForBit()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);
    const float value = text.toFloat();
    // POWDER is left out because it takes whole numbers only; a text such as 104.26163 would be
    // saved there as 0.
    for (const QString& name : parameterFields())
        if (name != "POWDER") field(name)->setText(text);
    save(path("first.par"));
    const QByteArray first = readAll(path("first.par"));
    // The first word of the line is Larmor, so this checks the written text itself and not only
    // the value it reads back as.
    QCOMPARE(first.left(first.indexOf(' ')), saved);

    for (const QString& name : parameterFields()) field(name)->setText("3");
    read(path("first.par"));
    for (const QString& name : parameterFields()) {
        if (name == "POWDER") continue;
        bool ok = false;
        const float back = field(name)->text().toFloat(&ok);
        // The bits are compared because == holds 0 and -0 to be equal, and the "negative zero" row
        // would then pass with the sign lost.
        QVERIFY2(ok && floatBits(back) == floatBits(value), qPrintable(name + '=' + field(name)->text()));
    }
    save(path("second.par"));
    QCOMPARE(readAll(path("second.par")), first);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

// The largest float is saved as the shortest text that reads back to it,
// 3.4028235e+38, which lies above FLT_MAX but below the overflow threshold:
// the program reads its own file back; POWDER in another notation of a whole
// number is that number.
void TestMainWindow::theFloatRangeSurvivesSaveAndRead()
{
    // Larmor and CQ fields are not in the list: they are given in MHz and must still fit a float
    // in Hz, so their limit is lower by a factor of 1e6, about 3.4e32.
    const char* const largest[] = {"Diso", "Width", "LB", "Span", "Alpha", "Diso_2", "Gamma_6"};
    for (const char* name : largest) field(name)->setText("3.40282347e38");
    field("Skew")->setText("-3.4028235e38");
    field("POWDER")->setText("4e1");
    save(path("largest.par"));
    const QByteArray first = readAll(path("largest.par"));
    // The first 15 words, the whole main site. LB, Diso, Width, Alpha and Span hold the largest
    // float, Skew its negative, and the "4e1" typed for POWDER is written as 40.
    QVERIFY2(first.startsWith("100  100  3.4028235e+38  0  3.4028235e+38  40  1.5  3.4028235e+38  10  "
                              "3.4028235e+38  0  0  0.4  -3.4028235e+38  3.4028235e+38  "),
             first.constData());

    for (const QString& name : parameterFields()) field(name)->setText("3");
    read(path("largest.par"));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    for (const char* name : largest) QCOMPARE(field(name)->text(), QStringLiteral("3.4028235e+38"));
    QCOMPARE(field("Skew")->text(), QStringLiteral("-3.4028235e+38"));
    QCOMPARE(field("POWDER")->text(), QStringLiteral("40"));
    save(path("again.par"));
    QCOMPARE(readAll(path("again.par")), first);
    QVERIFY(messages.isEmpty());
}

// POWDER is an int: every one the field holds is written and read back as
// itself, also those a float would round (2^24 + 1) or take beyond the int
// range (2^31 - 1 and 2147483584 round to 2^31).
void TestMainWindow::everyPowderSurvivesSaveAndRead_data()
{
    QTest::addColumn<QString>("powder");
    // Floats just below 2^31 are 128 apart. 2147483584 is 2^31 - 64, exactly halfway between two
    // of them, and rounds to the even one, 2^31, which no longer fits an int.
    for (const char* n : {"16777217", "2147483647", "2147483584", "-2147483648"}) QTest::newRow(n) << n;
}

void TestMainWindow::everyPowderSurvivesSaveAndRead()
{
    QFETCH(QString, powder);
    field("POWDER")->setText(powder);
    save(path("powder.par"));
    // simplified() reduces each run of blanks to one and trims the last, so that split() gives no
    // empty words. Word 5 is POWDER; value() gives an empty word instead of asserting if the line
    // is too short.
    const QList<QByteArray> words = readAll(path("powder.par")).simplified().split(' ');
    QCOMPARE(words.value(5), powder.toLatin1());

    field("POWDER")->setText("3");
    read(path("powder.par"));
    QCOMPARE(field("POWDER")->text(), powder);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
}

void TestMainWindow::anyWhiteSpaceReadsTheSame()
{
    const QList<QByteArray> words = kDefaultLine.simplified().split(' ');
    // Confirms that the default line splits into exactly as many words as there are fields, on
    // which the indices in this file depend.
    QCOMPARE(words.size(), 70);
    const QStringList defaults = texts();
    for (const QByteArray& separator : {QByteArray(" "), QByteArray("\t"), QByteArray("\n"), QByteArray("\r\n \t")}) {
        // What follows the 70th number is not looked at: three more words, two of them no numbers,
        // neither change a field nor cause a message.
        writeAll(path("spaced.par"), words.join(separator) + "\n12 more words");
        for (const QString& name : parameterFields()) field(name)->setText("9");
        read(path("spaced.par"));
        QCOMPARE(texts(), defaults);
    }
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::commaLocaleWritesAndReadsTheSameFile()
{
    // Kept as a copy, because a later setlocale call may overwrite the string the returned pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the test can be skipped here without restoring a
    // locale.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QSKIP("The locale de_DE.UTF-8 is not installed.");
    const QLocale previousQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // Until both locales are restored the results are only collected. A failing QCOMPARE returns
    // from the function at once and would leave the German locale in force for the tests that
    // follow.
    save(path("de.par"));
    const QByteArray saved = readAll(path("de.par"));
    field("Eta")->setText("0.25");
    field("CQ_2")->setText("3.75");
    save(path("de2.par"));
    field("Eta")->setText("1");
    field("CQ_2")->setText("1");
    read(path("de2.par"));
    const QString eta = field("Eta")->text(), cq2 = field("CQ_2")->text();

    // The Qt default and the C locale are separate settings, and both were changed, so both are
    // put back before the first check.
    QLocale::setDefault(previousQt);
    std::setlocale(LC_ALL, previous.c_str());
    QCOMPARE(saved, kDefaultLine);
    QCOMPARE(eta, QStringLiteral("0.25"));
    QCOMPARE(cq2, QStringLiteral("3.75"));
    QVERIFY(readAll(path("de2.par")).contains("  0.25  "));
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::refusedFileChangesNothing_data()
{
    const QList<QByteArray> words = kDefaultLine.simplified().split(' ');
    // Puts one word in place of the default at a zero-based index. The messages count from 1, so
    // with(9, "abc") is reported as number 10 (Alpha).
    auto with = [&](int index, const QByteArray& word) {
        QList<QByteArray> w = words;
        w[index] = word;
        return w.join("  ");
    };
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty") << QByteArray() << "it holds 0 numbers where 70 are needed";
    QTest::newRow("69 numbers") << words.mid(0, 69).join("  ") << "it holds 69 numbers where 70 are needed";
    QTest::newRow("a word") << with(9, "abc") << "number 10 (Alpha) reads \"abc\", which is not a number";
    QTest::newRow("decimal comma") << with(6, "1,5")
                                   << "number 7 (Spin) reads \"1,5\", which is not a number: the decimal separator "
                                      "is a point, as in \"1.5\".";
    QTest::newRow("fraction for the grid") << with(5, "40.5") << "number 6 (POWDER) reads \"40.5\", which is not a whole number";
    // Just above the point, about 3.402823568e38, from which a number no longer rounds to the
    // largest float; 3.4028235e+38, which the program writes itself, lies below it and is
    // accepted.
    QTest::newRow("beyond the largest float") << with(4, "3.40282357e38")
                                              << "number 5 (Diso) reads \"3.40282357e38\", which is outside the "
                                                 "range the field takes";
    // 2^31, one more than the largest int.
    QTest::newRow("grid beyond the int range")
        << with(5, "2147483648")
        << "number 6 (POWDER) reads \"2147483648\", which is outside the range the field takes: whole numbers "
           "from -2147483648 to 2147483647.";
    // 1e35 is a float as it stands, but as MHz it makes 1e41 Hz, beyond the largest float. The
    // range in the message is therefore given in MHz.
    QTest::newRow("CQ too large in Hz") << with(8, "1e35")
                                        << "number 9 (CQ) reads \"1e35\", which is outside the range the field "
                                           "takes: numbers from -3.4028233e+32 to 3.4028233e+32 MHz.";
    // Too large even for a double; it must still be reported as out of range and not as text that
    // is no number.
    QTest::newRow("beyond the double range") << with(7, "1.8e308")
                                             << "number 8 (Width) reads \"1.8e308\", which is outside the range "
                                                "the field takes: numbers from -3.4028235e+38 to 3.4028235e+38 Hz.";
    // The bad word is the very last, after 69 good ones. As no field may change, the whole file
    // has to be checked before the first field is set.
    QTest::newRow("last number bad") << with(69, "0x") << "number 70 (Span_6) reads \"0x\", which is not a number";
    // C's number readers accept nan, inf and infinity, so these rows make sure that the file
    // reader turns them down.
    QTest::newRow("nan for the Larmor frequency") << with(0, "nan") << "number 1 (Larmor) reads \"nan\", which is not a number";
    QTest::newRow("inf for the spin") << with(6, "inf") << "number 7 (Spin) reads \"inf\", which is not a number";
    QTest::newRow("-infinity for a site") << with(40, "-infinity")
                                          << "number 41 (Spin_4) reads \"-infinity\", which is not a number";
}

void TestMainWindow::refusedFileChangesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, why);
    writeAll(path("bad.par"), contents);
    // These values differ from those in the file, so a partial read would show. The state to
    // compare with is taken after the edits, since the spin may change the menu too.
    field("Larmor")->setText("123");
    field("Spin")->setText("4.5");
    const QStringList before = texts();
    const QList<bool> visible = overtoneVisibility();

    read(path("bad.par"));
    QCOMPARE(messages.size(), 1);
    // The rows may give only the beginning of the reason, hence contains() and not a comparison of
    // the whole message.
    QVERIFY2(messages[0].contains(path("bad.par") + " is not a TAMRIS parameter file: " + why), qPrintable(messages[0]));
    QCOMPARE(texts(), before);
    QCOMPARE(overtoneVisibility(), visible);
    // The chosen name is taken over even though the file is refused.
    QCOMPARE(window->myFilename, path("bad.par"));
}

void TestMainWindow::cancelAndUnreachableFiles()
{
    const QStringList defaults = texts();
    window->myFilename = "earlier";

    // Cancelled save: no file, the name stays.
    save(QString());
    // A cancelled save keeps the old name, unlike the cancelled read at the end of this test,
    // which empties it.
    QCOMPARE(window->myFilename, QStringLiteral("earlier"));
    QVERIFY(QDir(dir->path()).isEmpty());

    // A save that cannot create its file says so; the name is already taken.
    const QString unwritable = path("no such folder/p.par");
    save(unwritable);
    QCOMPARE(window->myFilename, unwritable);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(unwritable), qPrintable(messages[0]));
    // The missing folder is not created on the way.
    QVERIFY(QDir(dir->path()).isEmpty());

    // A read that cannot open its file says so and changes no field.
    field("CQ")->setText("5");
    read(path("absent.par"));
    // The messages add up over the test: one from the failed save, one from this read. The
    // cancelled dialogs add none.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[1].contains(path("absent.par")), qPrintable(messages[1]));
    QCOMPARE(window->myFilename, path("absent.par"));
    QCOMPARE(field("CQ")->text(), QStringLiteral("5"));

    // Cancelled read: no field changes, the name is emptied.
    read(QString());
    QCOMPARE(window->myFilename, QString());
    QCOMPARE(field("CQ")->text(), QStringLiteral("5"));
    QCOMPARE(messages.size(), 2);
    // With CQ back at its default, one comparison shows that none of the steps above changed any
    // other field.
    field("CQ")->setText("10");
    QCOMPARE(texts(), defaults);
}

void TestMainWindow::onlyARegularFileIsRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::newRow("FIFO") << "fifo.par" << "could not be read: it is a FIFO (named pipe).";
    QTest::newRow("link to /dev/zero") << "zero.par" << "could not be read: it is a character device.";
    QTest::newRow("folder") << "folder.par" << "could not be read: it is a folder.";
}

// A FIFO would hold the window until someone wrote to it, /dev/zero would
// keep it reading for ever: each is refused at once, and no field changes.
void TestMainWindow::onlyARegularFileIsRead()
{
    QFETCH(QString, name);
    QFETCH(QString, says);
    const std::filesystem::path fifo = QFile::encodeName(path("fifo.par")).toStdString();
    QVERIFY(makeFifo(fifo));
    // The name is a link, so the message has to describe what the link leads to, a character
    // device.
    QVERIFY(QFile::link("/dev/zero", path("zero.par")));
    QVERIFY(QDir(dir->path()).mkdir("folder.par"));
    field("CQ")->setText("5");
    field("Spin")->setText("4.5");
    const QStringList before = texts();
    const QList<bool> visible = overtoneVisibility();

    // Has to be in place before the read. The check of released() after it tells whether the
    // reader got stuck waiting for someone to open the FIFO for writing.
    const FifoRelease release(fifo);
    read(path(name));
    QVERIFY2(!release.released(), "the reader waited for a writer");
    QCOMPARE(messages, QStringList{"The parameter file " + path(name) + " " + says});
    QCOMPARE(texts(), before);
    QCOMPARE(overtoneVisibility(), visible);
    QCOMPARE(window->myFilename, path(name));
}

void TestMainWindow::onlyARegularFileIsReplaced_data()
{
    QTest::addColumn<QString>("node");  // what stands at node.par
    QTest::addColumn<QString>("name");  // the name saved to
    QTest::newRow("FIFO") << "FIFO" << "node.par";
    QTest::newRow("link to a FIFO") << "FIFO" << "link.par";
    QTest::newRow("device") << "device" << "node.par";
    QTest::newRow("link to a device") << "device" << "link.par";
}

// A FIFO or a device at the name, or behind a link of that name, is never
// replaced by the saved file, even by root: the save says so and leaves it.
void TestMainWindow::onlyARegularFileIsReplaced()
{
    QFETCH(QString, node);
    QFETCH(QString, name);
    const std::filesystem::path at = QFile::encodeName(path("node.par")).toStdString();
    if (node == "FIFO") {
        QVERIFY(makeFifo(at));
    } else if (!makeNullDevice(at)) {
        QSKIP("only root can make a device node");
    }
    // Made in every row. The rows that save to link.par reach the node through it, the others
    // leave it alone.
    QVERIFY(QFile::link(path("node.par"), path("link.par")));
    // QDir::System is needed for FIFOs and devices to be listed, and QDir::Hidden would reveal a
    // leftover temporary file whose name starts with a dot.
    const QStringList entries = QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

    save(path(name));
    QCOMPARE(messages, QStringList{"The file " + path(name) + " could not be written: it is not a regular file."});
    // symlink_status looks at the entry itself without following a link, so a regular file or a
    // link put in the node's place would be noticed.
    QVERIFY(std::filesystem::symlink_status(at).type() ==
            (node == "FIFO" ? std::filesystem::file_type::fifo : std::filesystem::file_type::character));
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), entries);
}

void TestMainWindow::namesOfAnyLengthAndScript()
{
    QString folder = dir->path();
    // Three nested folders of 90 characters each. In UTF-8 they take 90, 180 and 180 bytes, so
    // each name stays below the usual 255 bytes for one name while the whole path goes beyond
    // that.
    for (const QChar c : {QChar('x'), QChar(0x00e4), QChar(0x03bb)}) folder += '/' + QString(90, c);
    QVERIFY(QDir().mkpath(folder));
    const QString name = folder + QStringLiteral("/Parameter \u00fc\u00df \u4e2d.par");
    QVERIFY(QFile::encodeName(name).size() > 255);
    field("Diso")->setText("-12.5");
    save(name);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    QVERIFY(QFile::exists(name));
    field("Diso")->setText("0");
    read(name);
    QCOMPARE(field("Diso")->text(), QStringLiteral("-12.5"));
    QVERIFY(messages.isEmpty());

    // Refused, such a name is shown shortened in the middle, with every
    // character whole, and the file's name and the reason in sight.
    writeAll(folder + "/garbled.par", "1 2 x");
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } refusals[] = {
        {"absent.par", "The parameter file ", " could not be found."},
        {"garbled.par", "The file ", " is not a TAMRIS parameter file: number 3 (LB) reads \"x\", which is not a number."},
    };
    for (const auto& r : refusals) {
        messages.clear();
        const QString refused = folder + '/' + r.name;
        read(refused);
        // The expected text comes from pathForMessage itself, so the test requires the messages to
        // show the path exactly as that function shortens it, whatever the length of the temporary
        // folder's name.
        const QString shown = QString::fromStdString(pathForMessage(QFile::encodeName(refused).toStdString()));
        QVERIFY(shown.endsWith(QStringLiteral("/") + r.name));
        // A cut through the two bytes of one of the non-ASCII letters would decode to the
        // replacement character.
        QVERIFY(!shown.contains(QChar::ReplacementCharacter));
        QCOMPARE(messages, QStringList{r.before + shown + r.after});
        QCOMPARE(field("Diso")->text(), QStringLiteral("-12.5"));
    }
}

// Creates the QApplication that widgets need and runs the private slots in the order of their
// declaration. The include after it brings in the moc code, which a Q_OBJECT class declared in a
// .cpp file requires.
QTEST_MAIN(TestMainWindow)
#include "tst_parameter_file.moc"
