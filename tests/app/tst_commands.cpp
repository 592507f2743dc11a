// The parameter and mode commands on the real window: what each one writes
// into the form and the window's modes, the messages it shows, the dialogs it
// opens and the addresses it hands to the desktop.
#include "mainwindow.h"
#include "messages.h"
#include "urlopener.h"

#include "float_bits.h"

#include "about.h"
#include "coilangle.h"
#include "dialog.h"
#include "scalecalc.h"
#include "scalespec.h"

#include <QtTest>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

const char* const kOvertoneMessage = "This overtone transition is nonexistent.";

// The overtone entries and their multipliers of the Larmor frequency.
const struct {
    // The names run one behind the multipliers: First OT centres on 2 times the Larmor frequency
    // and Eighth OT on 9 times. The tests also derive the spin threshold from the multiplier, as
    // multiplier / 2.
    const char* action;
    int multiplier;
} kOvertones[8] = {{"actionFirst_OT", 2}, {"actionSecond_OT", 3},  {"actionThird_OT", 4},   {"actionFourth_OT", 5},
                   {"actionFifth_OT", 6}, {"actionSixth_OT", 7},   {"actionSeventh_OT", 8}, {"actionEighth_OT", 9}};

// Tie entries: rows are the isotope-pair submenus with their codes, columns the
// entries "Tie Site 2 to Site 1" ... "Tie Site 6 to Site 5".
const struct {
    // The value the command stores in the status member of its column.
    int code;
    // The position gives the meaning, not the name: actionTie_Site_2_to_Site_5 is the first entry
    // of its row and ties site 2 to site 1. The odd spellings must stay as they are, because the
    // actions are looked up by these object names.
    const char* actions[5];
} kTieGrid[6] = {
    {35, {"actionTie_Site_1_to", "actionTie_Site_3_to_SIte_2", "actionTie_Site_4_to_Site_3",
          "actionTie_Site_5_to_Site_4", "actionTie_Site_6_to_Site_5"}},
    {47, {"actionTie_Site_2_to_Site_5", "actionTie_Site_3_to_Site_6", "actionTie_Site_4_to_Site_8",
          "actionTie_Site_5_to_Site_5", "actionTie_Site_6_to_SIte_5"}},
    {63, {"actionTie_Site_2_to_Site_1", "actionTie_Site_3_to_Site_2", "actionTie_Site_4_to_Site_4",
          "actionTie_Site_5_to_Site_6", "actionTie_Site_6_to_Site_6"}},
    {79, {"actionTie_Site_2_to_Site_2", "actionTie_Site_3_to_Site_3", "actionTie_Site_4_to_Site_5",
          "actionTie_Site_5_to_Site_7", "actionTie_Site_6_to_Site_7"}},
    {113, {"actionTie_Site_2_to_Site_3", "actionTie_Site_3_to_Site_4", "actionTie_Site_4_to_Site_6",
           "actionTie_Site_5_to_Site_8", "actionTie_Site_6_to_Site_8"}},
    {185, {"actionTie_Site_2_to_Site_4", "actionTie_Site_3_to_Site_5", "actionTie_Site_4_to_Site_7",
           "actionTie_Site_5_to_SIte_4", "actionTie_Site_6_to_Site_9"}},
};

// Indexed by the target site's number. Entries 0 and 1 are null because site 1 is the source of
// the copy.
const char* const kCopyActions[7] = {nullptr,           nullptr,
                                     "actionTo_Site_2", "actionTo_Site_3",
                                     "actionTo_Fourth_Site", "actionTo_Fifth_Site",
                                     "actionTo_Sixth_Site"};

// The eleven fields of a site in the order the copy writes them.
const char* const kSiteStems[11] = {"Spin", "Larmor", "REL",   "Diso", "CQ",  "Eta",
                                    "Span", "Skew",   "Alpha", "Beta", "Gamma"};

const char* const kExperimentalActions[5] = {
    "actionSet_to_Experimental_Frequency", "actionRemove_Experimental_Spectrum",
    "actionUse_Experimental_Spectral_Width", "actionSet_to_Experimental_Center_Frequency",
    "actionScale_Experimental_Spectrum"};

// Runs trigger(), which opens a modal dialog; a polling timer hands the dialog
// to onOpen while it is open.  Whatever onOpen leaves open is rejected, so a
// failed check cannot block the test.  False when no dialog came up.
bool whileModal(const std::function<void()>& trigger, const std::function<void(QDialog*)>& onOpen)
{
    // trigger() does not return while the dialog is open, so the checks have to run from the
    // dialog's own event loop, which is where the timer fires. seen records that a dialog came up
    // and keeps onOpen from being called twice.
    bool seen = false;
    int ticks = 0;
    QTimer poll;
    poll.setInterval(5);
    // Each tick looks for a dialog. Without one the polling gives up after 1000 ticks of 5 ms,
    // about five seconds.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (shown && !seen) {
            seen = true;
            // Stopped before onOpen runs, because clicks and key presses in there may process
            // events and let the timer fire again.
            poll.stop();
            onOpen(shown);
            // onOpen normally closes the dialog itself. The pointer is compared with the active
            // modal widget first, so a dialog that is already closed is not rejected a second
            // time.
            if (QApplication::activeModalWidget() == shown) shown->reject();
        } else if (++ticks > 1000) {
            poll.stop();
            if (auto* stuck = qobject_cast<QDialog*>(QApplication::activeModalWidget())) stuck->reject();
        }
    });
    poll.start();
    trigger();
    // Needed when trigger() returns without having opened a dialog; the timer would otherwise
    // still be running.
    poll.stop();
    return seen;
}

}  // namespace

// The commands leave their effects in four places: the form's fields, the window's mode members,
// the global dialog values and the two sinks for messages and addresses. Each test sets a starting
// state, triggers an action by its object name and compares these places. Most tests also compare
// the whole form, so that a write to the wrong field shows. Functions ending in _data fill the
// rows for the test of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void referenceModes_data();
    void referenceModes();
    void valueCommandsSwitchOnOnlyWithOk_data();
    void valueCommandsSwitchOnOnlyWithOk();
    void centreCommands_data();
    void centreCommands();
    void experimentalWindow_data();
    void experimentalWindow();

    void tieGrid_data();
    void tieGrid();
    void untieAllSites();
    void invertOrder_data();
    void invertOrder();

    void copyWritesElevenFieldsInOrder_data();
    void copyWritesElevenFieldsInOrder();
    void refusedCopyChangesNothing_data();
    void refusedCopyChangesNothing();
    void writtenNumbersReadBackAsTheSameFloat_data();
    void writtenNumbersReadBackAsTheSameFloat();
    void copyKeepsTheFloatRange_data();
    void copyKeepsTheFloatRange();

    void boltzmannCommandsSwapVisibility();
    void removeExperimentalSpectrum();
    void openHelpFile();
    void tutorialVideos_data();
    void tutorialVideos();
    void helpCommandsSayWhenNoProgramOpensThem_data();
    void helpCommandsSayWhenNoProgramOpensThem();
    void aboutBoxHasNoParent();

private:
    void trigger(const QString& action) { window->findChild<QAction*>(action)->trigger(); }
    QLineEdit* field(const QString& name) { return window->findChild<QLineEdit*>(name); }
    // Joins the stem and the site number, so "CQ" and 3 give the field CQ_3. The main site's
    // fields carry no number and go through field().
    QLineEdit* siteField(const char* stem, int site)
    {
        return field(QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(site));
    }
    // A snapshot of all line edits as "name=text". Two equal snapshots mean that no field changed,
    // and a difference names the field in the test's output.
    QStringList allFieldTexts() const
    {
        QStringList texts;
        for (const QLineEdit* edit : window->findChildren<QLineEdit*>())
            texts << edit->objectName() + '=' + edit->text();
        return texts;
    }
    // Column K runs from 1 to 5 and stands for the tie of site K+1 to site K, so status1 belongs
    // to site 2.
    int* statusMember(int column)
    {
        int* const members[5] = {&window->status1, &window->status2, &window->status3, &window->status4,
                                 &window->status5};
        return members[column - 1];
    }
    // Each mode is held in two members that are switched together. The pointers lead into the
    // current window and are valid until cleanup() deletes it. A name other than the first three
    // gives the coil pair.
    std::pair<int*, int*> modePair(const QString& name)
    {
        if (name == "ref") return {&window->ref, &window->change};
        if (name == "scaleexp") return {&window->scaleexp, &window->scaleexp2};
        if (name == "scalecalc") return {&window->scalecalc, &window->scalecalc2};
        return {&window->spin1coil, &window->spin1coil2};
    }
    // These values are globals, not window members, so they outlive the window and have to be
    // reset between tests. A name other than the first three gives coildeg.
    static double& dialogGlobal(const QString& name)
    {
        if (name == "varia") return varia;
        if (name == "scaleconst") return scaleconst;
        if (name == "scalecalcspec") return scalecalcspec;
        return coildeg;
    }
    static void setTutorialAddress(const QString& address)
    {
        QSettings settings("TAMRIS", "TAMRIS");
        settings.setValue("help/tutorialVideosUrl", address);
        // Writes the address out before the command under test reads the settings through an
        // object of its own.
        settings.sync();
    }
    // canonicalPath() resolves symbolic links, so a temporary folder reached through a link is
    // compared under its real path.
    QUrl guideUrl() const { return QUrl::fromLocalFile(QDir(startDir.path()).canonicalPath() + "/TAMRIS.pdf"); }

    std::unique_ptr<MainWindow> window;
    QStringList messages;
    QStringList centreAtMessage;  // the Center text when each message came
    QList<QUrl> opened;
    // The URL sink returns this value. With false a command sees what it would see if no program
    // had opened the address.
    bool desktopOpens = true;  // what the desktop answers the help commands
    QTemporaryDir settingsDir;
    // The process works inside this folder during the tests, so the old working directory must be
    // restored before the folder is deleted.
    QTemporaryDir startDir;
    QString previousDir;
    // A copy of the text, because a later setlocale() call may overwrite the buffer its returned
    // pointer refers to.
    std::string previousLocale;
};

void TestMainWindow::initTestCase()
{
    // The user's real settings stay out of the tests.
    QVERIFY(settingsDir.isValid());
    // A user-scope QSettings falls back to the system scope for keys it lacks, so both scopes are
    // redirected. This has to come before the first settings object is created, since setPath()
    // does not affect existing ones.
    for (auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings::setPath(QSettings::NativeFormat, scope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, scope, settingsDir.path());
    }
    // Started from a folder of its own that holds a copy of the rendered guide:
    // nothing lies beside this test program, so the help commands find the
    // guide in the working directory, the last place they look.
    QVERIFY(startDir.isValid());
    QVERIFY2(QFile::copy(QStringLiteral(TAMRIS_RUN_DIR "/TAMRIS.pdf"), QDir(startDir.path()).filePath("TAMRIS.pdf")),
             "TAMRIS.pdf missing: build the tamris target first");
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(startDir.path()));
    // Numbers written into fields keep the decimal point under a comma locale
    // (the locale may be missing; then the C locale runs the same checks).
    previousLocale = std::setlocale(LC_ALL, nullptr);
    // setlocale() returns null and changes nothing when the locale is not installed, so the result
    // needs no check.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
}

void TestMainWindow::cleanupTestCase()
{
    QDir::setCurrent(previousDir);
    std::setlocale(LC_ALL, previousLocale.c_str());
}

void TestMainWindow::init()
{
    messages.clear();
    centreAtMessage.clear();
    opened.clear();
    desktopOpens = true;
    window = std::make_unique<MainWindow>();
    // Set after the window is built, because this sink reads the window's Center field. The text
    // it records shows whether a command had already written the field when its message came.
    setMessageSink([this](const QString& text) {
        messages << text;
        centreAtMessage << field("Center")->text();
    });
    setUrlSink([this](const QUrl& url) {
        opened << url;
        return desktopOpens;
    });
}

void TestMainWindow::cleanup()
{
    window.reset();
    setMessageSink({});
    setUrlSink({});
    // The dialog values are globals and would otherwise carry over into the next test.
    varia = scaleconst = coildeg = scalecalcspec = 0.0;
    // Removes a tutorial address stored by one row, so that the next row starts with none.
    QSettings{"TAMRIS", "TAMRIS"}.clear();
}

// --- Reference and centre frequency -----------------------------------------

void TestMainWindow::referenceModes_data()
{
    // The pair ref and change has three states in these rows: 0 and 0 for the Larmor frequency, 1
    // and 10000 for a typed reference, 2 and 10000 for the experimental one.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("startRef");
    QTest::addColumn<int>("startChange");
    QTest::addColumn<int>("ref");
    QTest::addColumn<int>("change");
    QTest::newRow("larmor after typed") << "actionSet_as_Larmor_Frequency" << 1 << 10000 << 0 << 0;
    QTest::newRow("larmor after experimental") << "actionSet_as_Larmor_Frequency" << 2 << 10000 << 0 << 0;
    QTest::newRow("experimental at start") << "actionSet_to_Experimental_Frequency" << 0 << 0 << 2 << 10000;
    QTest::newRow("experimental after typed") << "actionSet_to_Experimental_Frequency" << 1 << 10000 << 2 << 10000;
}

// Choosing a reference only switches the mode: the form stays as it was and nothing is reported.
void TestMainWindow::referenceModes()
{
    QFETCH(QString, action);
    QFETCH(int, startRef);
    QFETCH(int, startChange);
    QFETCH(int, ref);
    QFETCH(int, change);
    window->ref = startRef;
    window->change = startChange;
    varia = 321.5;
    const QStringList before = allFieldTexts();

    trigger(action);

    QCOMPARE(window->ref, ref);
    QCOMPARE(window->change, change);
    QCOMPARE(varia, 321.5);  // kept for a later typed reference
    QCOMPARE(allFieldTexts(), before);
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::valueCommandsSwitchOnOnlyWithOk_data()
{
    // A row describes one way of closing one dialog: which mode pair and global belong to it,
    // their state beforehand, how it is closed, and what has to be there afterwards.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("pair");
    QTest::addColumn<int>("on1");
    QTest::addColumn<int>("on2");
    QTest::addColumn<QString>("global");
    QTest::addColumn<int>("start1");  // the pair before the command
    QTest::addColumn<int>("start2");
    QTest::addColumn<double>("before");  // the value before the command
    QTest::addColumn<QString>("closing");  // ok, cancel, escape, close
    QTest::addColumn<QString>("typed");  // null: keep the dialog's default
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("said");  // the message OK shows, if any

    const struct {
        const char* name;
        const char* action;
        const char* dialogClass;
        const char* pair;
        // The values of the mode pair once the command is on. The second one is 10000 for three of
        // the commands but 1000 for the coil angle.
        int on1, on2;
        const char* global;
        const char* okText;
        // The typed number passes through a float, so 400.13 is expected as double(400.13f), which
        // differs from the double 400.13. 0.25 and 2.5 are exact in both types.
        double okValue;
    } kinds[] = {
        {"reference", "actionChange_Reference_Frequency", "Dialog", "ref", 1, 10000, "varia", "400.13",
         double(400.13f)},
        {"experimental scale", "actionScale_Experimental_Spectrum", "ScaleSpec", "scaleexp", 1, 10000, "scaleconst",
         "0.25", 0.25},
        {"calculated scale", "actionScale_Calculated_Spectrum", "ScaleCalc", "scalecalc", 1, 10000, "scalecalcspec",
         "2.5", 2.5},
        {"coil angle", "actionChange_Coil_Angle", "CoilAngle", "spin1coil", 1, 1000, "coildeg", "54.74",
         double(54.74f)},
    };
    // A null string, which leaves the dialog's text alone. An empty string would be typed in and
    // clear it.
    const QString keep;
    for (const auto& k : kinds) {
        // Fills the six columns that depend on the command and returns the row, so that the caller
        // can stream the remaining seven, from start1 to said, in the order they were declared.
        auto row = [&](const char* what) {
            return &(QTest::addRow("%s %s", k.name, what) << k.action << k.dialogClass << k.pair << k.on1 << k.on2
                                                         << k.global);
        };
        *row("ok") << 0 << 0 << 0.0 << "ok" << k.okText << k.okValue << QString();
        // Before any OK the value is 0: Cancel must not switch it on.
        *row("cancel before any OK") << 0 << 0 << 0.0 << "cancel" << k.okText << 0.0 << QString();
        *row("escape after an OK") << k.on1 << k.on2 << 7.5 << "escape" << k.okText << 7.5 << QString();
        *row("close control after an OK") << k.on1 << k.on2 << 7.5 << "close" << k.okText << 7.5 << QString();
    }
    // The dialog's field starts empty here. OK still switches the typed reference on, replaces the
    // earlier 3.0 with 0 and says so.
    QTest::newRow("reference ok empty") << "actionChange_Reference_Frequency" << "Dialog" << "ref" << 1 << 10000
                                        << "varia" << 0 << 0 << 3.0 << "ok" << keep << 0.0
                                        << "The typed reference frequency \"\" is not a number; 0 is used.";
    // OK replaces the experimental reference: ref goes from 2 to 1 while change stays at 10000.
    // The next row cancels from the same start and must find ref still at 2.
    QTest::newRow("reference ok from experimental") << "actionChange_Reference_Frequency" << "Dialog" << "ref" << 1
                                                    << 10000 << "varia" << 2 << 10000 << 3.0 << "ok" << "123"
                                                    << 123.0 << QString();
    QTest::newRow("reference cancel keeps experimental") << "actionChange_Reference_Frequency" << "Dialog" << "ref"
                                                         << 1 << 10000 << "varia" << 2 << 10000 << 3.0 << "cancel"
                                                         << "123" << 3.0 << QString();
    // The text is left as the dialog offers it, so the expected 90 is the dialog's own default
    // angle.
    QTest::newRow("coil angle ok default") << "actionChange_Coil_Angle" << "CoilAngle" << "spin1coil" << 1 << 1000
                                           << "coildeg" << 0 << 0 << 0.0 << "ok" << keep << 90.0 << QString();
}

void TestMainWindow::valueCommandsSwitchOnOnlyWithOk()
{
    QFETCH(QString, action);
    QFETCH(QString, dialogClass);
    QFETCH(QString, pair);
    QFETCH(int, on1);
    QFETCH(int, on2);
    QFETCH(QString, global);
    QFETCH(int, start1);
    QFETCH(int, start2);
    QFETCH(double, before);
    QFETCH(QString, closing);
    QFETCH(QString, typed);
    QFETCH(double, after);
    QFETCH(QString, said);

    const auto members = modePair(pair);
    *members.first = start1;
    *members.second = start2;
    dialogGlobal(global) = before;

    // A QPointer becomes null when its object is destroyed, so it can be tested after the command
    // has returned and the dialog is gone.
    QPointer<QDialog> seen;
    // A check that fails inside this lambda returns from the lambda only. whileModal() then
    // rejects the dialog, and the checks after the command still run.
    const bool opened = whileModal([&] { trigger(action); },
                                   [&](QDialog* d) {
                                       seen = d;
                                       // Nothing changes while the dialog is open.
                                       QCOMPARE(*members.first, start1);
                                       // The mode and the global must still hold their starting
                                       // values here, before a button is pressed. A command that
                                       // switched on first and undid it on Cancel would fail.
                                       QCOMPARE(*members.second, start2);
                                       QCOMPARE(QString(d->metaObject()->className()), dialogClass);
                                       QCOMPARE(d->parentWidget(), static_cast<QWidget*>(window.get()));
                                       QCOMPARE(dialogGlobal(global), before);
                                       auto* edit = d->findChild<QLineEdit*>();
                                       QVERIFY(edit);
                                       // The text is typed for cancel, escape and close as well,
                                       // so that a dialog which stores its value without OK is
                                       // caught.
                                       if (!typed.isNull()) edit->setText(typed);
                                       auto* box = d->findChild<QDialogButtonBox*>();
                                       QVERIFY(box);
                                       if (closing == "ok") box->button(QDialogButtonBox::Ok)->click();
                                       if (closing == "cancel") box->button(QDialogButtonBox::Cancel)->click();
                                       if (closing == "escape") QTest::keyClick(d, Qt::Key_Escape);
                                       if (closing == "close") d->close();
                                       // Each of the four ways has to close the dialog by itself;
                                       // this is checked before whileModal() would reject one left
                                       // open.
                                       QVERIFY(!d->isVisible());
                                   });
    QVERIFY(opened);
    QVERIFY(seen.isNull());  // built on the command's stack, gone when it returns
    const bool ok = closing == "ok";
    // Only OK may switch the pair on. The other ways must leave the starting state, also when the
    // mode was already on.
    QCOMPARE(*members.first, ok ? on1 : start1);
    QCOMPARE(*members.second, ok ? on2 : start2);
    QCOMPARE(dialogGlobal(global), after);
    QCOMPARE(messages, said.isNull() ? QStringList() : QStringList{said});
}

void TestMainWindow::centreCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("larmor");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("centre");
    QTest::addColumn<bool>("warns");

    // Every overtone at its spin threshold m/2 (passes) and half a unit below
    // it (warns, except First OT, which checks nothing).
    for (const auto& o : kOvertones) {
        const QString centre = QString::number(o.multiplier * 100);
        // First OT has multiplier 2, so its rows use spins 1 and 0.5. Second OT has 3 and gets
        // 1.5, which passes, and 1, which warns.
        const double threshold = o.multiplier / 2.0;
        const QString at = QString::number(threshold), below = QString::number(threshold - 0.5);
        QTest::addRow("%s at spin %s", o.action, qPrintable(at)) << o.action << "100" << at << centre << false;
        QTest::addRow("%s at spin %s", o.action, qPrintable(below))
            << o.action << "100" << below << centre << (o.multiplier > 2);
    }
    QTest::newRow("larmor centre") << "actionSet_as_Larmor_Frequency_2" << "100" << "0" << "100" << false;
    // The field shows the shortest text that reads back as the same float, so 100.123456 becomes
    // 100.12346, more than the six digits of a default number format.
    QTest::newRow("larmor centre, more than six digits")
        << "actionSet_as_Larmor_Frequency_2" << "100.123456" << "1.5" << "100.12346" << false;
    // The text holds two letters O, not zeros. It does not parse, so the centre becomes 0 and no
    // message is shown.
    QTest::newRow("larmor centre, unparsable") << "actionSet_as_Larmor_Frequency_2" << "1OO" << "1.5" << "0" << false;
    // The product is rounded to a float before it is written, so 3 times 100.1 reads 300.3. The
    // next row changes only the spin and gets the same centre with a warning.
    QTest::newRow("second OT 100.1 at 1.5") << "actionSecond_OT" << "100.1" << "1.5" << "300.3" << false;
    QTest::newRow("second OT 100.1 at 1") << "actionSecond_OT" << "100.1" << "1" << "300.3" << true;
    QTest::newRow("eighth OT at 1.5") << "actionEighth_OT" << "100" << "1.5" << "900" << true;
    // 9 * 123456 = 1111104 is written with all seven digits, while 9 * 1e6 in the next row comes
    // out as 9e+06.
    QTest::newRow("eighth OT, seven digits") << "actionEighth_OT" << "123456" << "4.5" << "1111104" << false;
    QTest::newRow("eighth OT, exponent form") << "actionEighth_OT" << "1e6" << "4.5" << "9e+06" << false;
    QTest::newRow("third OT at spin 2") << "actionThird_OT" << "100" << "2" << "400" << false;
    // The Larmor text counts as 0 and the spin of 3 meets the threshold 6 / 2, so there is no
    // message. In the next row an unparsable spin counts as below the threshold of 2.5 and warns,
    // while the centre is still written.
    QTest::newRow("fifth OT, unparsable larmor") << "actionFifth_OT" << "abc" << "3" << "0" << false;
    QTest::newRow("fourth OT, unparsable spin") << "actionFourth_OT" << "100" << "x" << "500" << true;
    // The calculation takes a negative Larmor frequency's magnitude: so do
    // the centre commands, and the window lies where the lines fall.
    QTest::newRow("larmor centre, negative") << "actionSet_as_Larmor_Frequency_2" << "-100" << "1.5" << "100" << false;
    // The magnitude has to drop the sign of a negative zero too, so the field reads 0 and not -0.
    QTest::newRow("larmor centre, minus zero") << "actionSet_as_Larmor_Frequency_2" << "-0" << "1.5" << "0" << false;
    QTest::newRow("first OT, negative larmor") << "actionFirst_OT" << "-100" << "1" << "200" << false;
    QTest::newRow("eighth OT, negative larmor") << "actionEighth_OT" << "-123.25" << "4.5" << "1109.25" << false;
    // A Larmor frequency the calculation reads as no number (1e39 Hz) reads 0 here too.
    QTest::newRow("first OT, larmor beyond the float range in Hz") << "actionFirst_OT" << "1e33" << "1" << "0"
                                                                   << false;
}

void TestMainWindow::centreCommands()
{
    QFETCH(QString, action);
    QFETCH(QString, larmor);
    QFETCH(QString, spin);
    QFETCH(QString, centre);
    QFETCH(bool, warns);
    field("Larmor")->setText(larmor);
    field("Spin")->setText(spin);
    // A starting text that differs from the expected centres, so a command that wrote nothing
    // would be noticed.
    field("Center")->setText("7");

    trigger(action);

    QCOMPARE(field("Center")->text(), centre);
    // The centre commands set the centre alone: the width stays at the form's default, and the
    // reference mode checked further down stays at 0.
    QCOMPARE(field("Width")->text(), QStringLiteral("400000"));
    if (warns) {
        QCOMPARE(messages, QStringList{kOvertoneMessage});
        // The warning does not block the command. The recorded text shows that the new centre was
        // in the field when the message appeared.
        QCOMPARE(centreAtMessage, QStringList{centre});  // written before the warning
    } else {
        QCOMPARE(messages, QStringList{});
    }
    QCOMPARE(window->ref, 0);
    QCOMPARE(window->change, 0);
}

void TestMainWindow::experimentalWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("expmid");   // Hz
    QTest::addColumn<double>("expwidth"); // Hz
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("width");   // the start text when only the centre is set
    // The shortest text of the float each field holds: as many digits as it
    // keeps, no more ("100.123457" and "400000.000000" before).
    const char* const centreOnly = "actionSet_to_Experimental_Center_Frequency";
    const char* const window = "actionUse_Experimental_Spectral_Width";
    // 100123456.7 Hz is 100.1234567 MHz. Floats of this size lie about 0.0000076 apart, so
    // 100.12346 is enough to name the nearest one.
    QTest::newRow("centre") << centreOnly << 100123456.7 << 400000.0 << "100.12346" << "400000";
    QTest::newRow("window") << window << 100123456.7 << 400000.0 << "100.12346" << "400000";
    QTest::newRow("window of round numbers") << window << 400130000.0 << 20000.0 << "400.13" << "20000";
    // Below 8 MHz six decimals lose what the field holds (0.500012).
    QTest::newRow("centre below 8 MHz") << centreOnly << 500012.3 << 20000.0 << "0.5000123" << "400000";
    // A width of less than 1 Hz keeps its seven digits, since the width is written in Hz without
    // rounding to whole numbers.
    QTest::newRow("window of a fraction of a hertz") << window << 500012.3 << 0.1234567 << "0.5000123"
                                                     << "0.1234567";
    QTest::newRow("wide window") << window << 1e9 << 1234567.0 << "1000" << "1234567";
}

void TestMainWindow::experimentalWindow()
{
    QFETCH(QString, action);
    QFETCH(double, expmid);
    QFETCH(double, expwidth);
    QFETCH(QString, centre);
    QFETCH(QString, width);
    window->expmid = expmid;
    window->expwidth = expwidth;
    // Still used after the spectrum was removed.
    window->bla = window->bla2 = 2;

    trigger(action);

    QCOMPARE(field("Center")->text(), centre);
    QCOMPARE(field("Width")->text(), width);
    // Each field holds the float nearest the imported value.
    QCOMPARE(floatBits(field("Center")->text().toFloat()), floatBits(static_cast<float>(expmid / 1e6)));
    // The other action leaves the width at its default, so only this one is compared with the
    // imported width.
    if (action == QLatin1String("actionUse_Experimental_Spectral_Width"))
        QCOMPARE(floatBits(field("Width")->text().toFloat()), floatBits(static_cast<float>(expwidth)));
    QVERIFY(messages.isEmpty());
}

// --- Isotope-pair ties --------------------------------------------------------

void TestMainWindow::tieGrid_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("column");  // K: ties site K+1 to site K
    // Six codes with five columns each give 30 rows. The code and the sites in the row's name make
    // it unique.
    for (const auto& row : kTieGrid)
        for (int k = 1; k <= 5; ++k)
            QTest::addRow("%d: site %d to %d (%s)", row.code, k + 1, k, row.actions[k - 1])
                << row.actions[k - 1] << row.code << k;
}

void TestMainWindow::tieGrid()
{
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(int, column);
    // Earlier ties of every site: the command replaces only its own.
    for (int k = 1; k <= 5; ++k) *statusMember(k) = 1000 + k;
    // The expected form is the snapshot taken before the command with one line changed, so a write
    // to another field fails the comparison.
    QStringList expected = allFieldTexts();
    // Column 3 ties site 4 to site 3, so the command has to set REL_4 to 1.
    const QString tiedRel = QStringLiteral("REL_%1").arg(column + 1);
    expected.replaceInStrings(QRegularExpression("^" + tiedRel + "=.*$"), tiedRel + "=1");

    trigger(action);

    // The starting values 1001 to 1005 match none of the codes, so a tie written into the wrong
    // member cannot pass unnoticed.
    for (int k = 1; k <= 5; ++k) QCOMPARE(*statusMember(k), k == column ? code : 1000 + k);
    QCOMPARE(allFieldTexts(), expected);
    QCOMPARE(window->invertorder, 0);
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::untieAllSites()
{
    // One tie for each of sites 2 to 6, taken from five different codes, so that all five status
    // members are set before they are cleared together.
    trigger("actionTie_Site_1_to");
    trigger("actionTie_Site_3_to_Site_6");
    trigger("actionTie_Site_4_to_Site_4");
    trigger("actionTie_Site_5_to_Site_7");
    trigger("actionTie_Site_6_to_Site_9");
    trigger("actionInvert_order");
    QCOMPARE(window->status5, 185);
    // Taken after the ties, so the snapshot already holds the REL values of 1 they wrote.
    const QStringList fields = allFieldTexts();

    trigger("actionUntie_All_Sites");

    for (int k = 1; k <= 5; ++k) QCOMPARE(*statusMember(k), 0);
    // Untying clears the status members only; the inverted order set above stays on.
    QCOMPARE(window->invertorder, 50);
    QCOMPARE(allFieldTexts(), fields);  // the tied sites keep their REL of 1
}

void TestMainWindow::invertOrder_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("once");
    QTest::newRow("normal") << 0 << 50;
    QTest::newRow("inverted") << 50 << 0;
    // The command tests for 50 alone: 50 goes to 0, and another value, such as 7, goes to 50.
    QTest::newRow("any other value") << 7 << 50;
}

void TestMainWindow::invertOrder()
{
    QFETCH(int, start);
    QFETCH(int, once);
    window->invertorder = start;
    trigger("actionInvert_order");
    QCOMPARE(window->invertorder, once);
    trigger("actionInvert_order");
    // The second trigger must lead to the opposite state, which shows a toggle with two values
    // whatever the start was.
    QCOMPARE(window->invertorder, once == 50 ? 0 : 50);
    for (int k = 1; k <= 5; ++k) QCOMPARE(*statusMember(k), 0);
}

// --- Copying the main site ----------------------------------------------------

void TestMainWindow::copyWritesElevenFieldsInOrder_data()
{
    QTest::addColumn<int>("site");
    for (int site = 2; site <= 6; ++site) QTest::addRow("site %d", site) << site;
}

// Checks the values and also the order of the writes, which each field's change signal records as
// it happens.
void TestMainWindow::copyWritesElevenFieldsInOrder()
{
    QFETCH(int, site);
    // Main-site texts that show the formatting: more than six digits kept as
    // far as the float holds them, exponent form both ways, text that does
    // not parse, the default eta.
    field("Larmor")->setText("100.1234567");
    // The negative sign has to survive the copy; the text is already in its shortest form and
    // comes back unchanged.
    field("Diso")->setText("-12.5");
    field("Spin")->setText("2.5");
    field("CQ")->setText("1.5e7");
    field("Alpha")->setText("abc");
    field("Beta")->setText("45");
    field("Gamma")->setText("0.00001");
    field("Skew")->setText("-0.5");
    field("Span")->setText("250");
    // A copy is refused unless the lower sites have a REL above 0, so these are filled first. For
    // site 2 the loop does nothing.
    for (int k = 2; k < site; ++k) siteField("REL", k)->setText("0.5");
    // setText() sends no change signal when the text stays the same. Starting from "#", which is
    // none of the copied values, makes each write visible.
    for (const char* stem : kSiteStems) siteField(stem, site)->setText("#");

    QStringList written;
    // Connected after the "#" texts are set, so the list holds the command's writes alone.
    for (const char* stem : kSiteStems) {
        QLineEdit* edit = siteField(stem, site);
        connect(edit, &QLineEdit::textChanged, this,
                [&written, edit](const QString& text) { written << edit->objectName() + '=' + text; });
    }
    QStringList expected = allFieldTexts();
    // Listed in the order of the stems. REL becomes 100, which this test does not type anywhere,
    // "abc" in Alpha becomes 0, and Eta has the form's default of 0.4.
    const char* const values[11] = {"2.5", "100.12346", "100", "-12.5", "1.5e+07", "0.4",
                                    "250", "-0.5",      "0",   "45",    "1e-05"};
    QStringList order;
    for (int i = 0; i < 11; ++i) {
        const QString name = QStringLiteral("%1_%2").arg(QLatin1String(kSiteStems[i])).arg(site);
        order << name + '=' + values[i];
        // The pattern is anchored at the start and includes the equals sign, so it changes the
        // line of this one field and no field whose name merely contains it.
        expected.replaceInStrings(QRegularExpression("^" + name + "=.*$"), order.last());
    }

    trigger(kCopyActions[site]);

    QCOMPARE(written, order);
    QCOMPARE(allFieldTexts(), expected);  // no other field, no other site
    QVERIFY(messages.isEmpty());

    // The commands keep no state: a second copy gives the same fields.
    trigger(kCopyActions[site]);
    QCOMPARE(allFieldTexts(), expected);
}

// Site N needs a REL above 0 in each of sites 2 to N-1. Zero, negative, empty and unparsable texts
// all count as not used.
void TestMainWindow::refusedCopyChangesNothing_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<QStringList>("rels");  // REL_2, REL_3, ... of the lower sites
    QTest::addColumn<QString>("message");
    const QString third = "Please use the second site before using the third site.";
    const QString fourth = "Please use the second and third sites before using the fourth site.";
    const QString fifth = "Please use the second, third and fourth sites before using the fifth site.";
    const QString sixth = "Please use the second, third, fourth and fifth sites before using the sixth site.";
    QTest::newRow("third, REL_2 zero") << 3 << QStringList{"0"} << third;
    QTest::newRow("third, REL_2 unparsable") << 3 << QStringList{"ten"} << third;
    QTest::newRow("fourth, REL_3 empty") << 4 << QStringList{"20", ""} << fourth;
    QTest::newRow("fourth, REL_3 negative") << 4 << QStringList{"20", "-1"} << fourth;
    // The gap is at site 2 although site 3 is filled: all lower sites are checked, not just the
    // one before. The message depends on the target site and not on which lower site failed.
    QTest::newRow("fourth, REL_2 zero") << 4 << QStringList{"0", "20"} << fourth;
    QTest::newRow("fifth, REL_4 unparsable") << 5 << QStringList{"1", "1", "x"} << fifth;
    QTest::newRow("sixth, REL_5 zero") << 6 << QStringList{"1", "2", "3", "0"} << sixth;
    QTest::newRow("sixth, REL_2 negative") << 6 << QStringList{"-5", "2", "3", "4"} << sixth;
}

void TestMainWindow::refusedCopyChangesNothing()
{
    QFETCH(int, site);
    QFETCH(QStringList, rels);
    QFETCH(QString, message);
    for (int i = 0; i < rels.size(); ++i) siteField("REL", i + 2)->setText(rels[i]);
    // Makes the main site differ from its default, so a copy that had started before the refusal
    // would show in the snapshot.
    field("Larmor")->setText("321");
    const QStringList before = allFieldTexts();

    // A fresh message each time the command is refused.
    trigger(kCopyActions[site]);
    trigger(kCopyActions[site]);

    // The refusal leaves no state behind, so a second attempt is answered with the same text
    // again.
    QCOMPARE(messages, (QStringList{message, message}));
    QCOMPARE(allFieldTexts(), before);
}

// --- Numbers written into fields -------------------------------------------

void TestMainWindow::writtenNumbersReadBackAsTheSameFloat_data()
{
    // Main-site texts of seven to nine significant digits, and the edges of
    // the formatting.
    QTest::addColumn<QString>("text");
    // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216. "-0.0" asks for the
    // sign of zero to be kept, and "100.0005" needs more than six digits.
    for (const char* text : {"100.0005", "100.000500", "104.26163", "123456.7", "3.14159265", "1e-7", "-0.0",
                             "-98.7654321", "100.002106", "16777217"})
        QTest::newRow(text) << text;
}

void TestMainWindow::writtenNumbersReadBackAsTheSameFloat()
{
    QFETCH(QString, text);
    const float value = text.toFloat();
    for (const char* stem : kSiteStems)
        if (QLatin1String(stem) != QLatin1String("REL")) field(stem)->setText(text);
    // The largest threshold is 9 / 2 for Eighth OT, so this spin passes for all eight commands
    // used below.
    field("Spin")->setText("4.5");  // no overtone warning

    // The copy: every site field reads back as the main site's float.
    trigger("actionTo_Site_2");
    for (const char* stem : kSiteStems) {
        // REL is not taken from the typed text, and Spin was overwritten with 4.5, so neither can
        // be compared with it.
        if (QLatin1String(stem) == QLatin1String("REL") || QLatin1String(stem) == QLatin1String("Spin")) continue;
        // QCOMPARE accepts a small relative difference between two floats, so the values go
        // through floatBits() before they are compared.
        QCOMPARE(floatBits(siteField(stem, 2)->text().toFloat()), floatBits(value));
    }

    // Centre := |Larmor|, and centre := m x |Larmor| rounded to a float once.
    const float larmor = std::fabs(value);
    trigger("actionSet_as_Larmor_Frequency_2");
    QCOMPARE(floatBits(field("Center")->text().toFloat()), floatBits(larmor));
    for (const auto& o : kOvertones) {
        trigger(o.action);
        // toFloat() returns 0 for text it cannot read. The flag tells such a failure from a centre
        // that really is 0.
        bool ok = false;
        const float centre = field("Center")->text().toFloat(&ok);
        QVERIFY(ok);
        // A float has 24 significant bits and the multiplier at most 4, so the product is exact in
        // a double and the cast is the only rounding. Other roundings on the way could end on a
        // neighbouring float.
        QCOMPARE(floatBits(centre), floatBits(static_cast<float>(o.multiplier * static_cast<double>(larmor))));
    }
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::copyKeepsTheFloatRange_data()
{
    // A text that rounds to a finite float is that float, up to the overflow
    // threshold (2^128 - 2^103), not FLT_MAX; beyond it, no number (0).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("copied");
    QTest::newRow("the largest float as saved") << "3.4028235e+38" << "3.4028235e+38";
    QTest::newRow("FLT_MAX as quoted") << "3.40282347e38" << "3.4028235e+38";
    // The text lies above FLT_MAX but just below the threshold of about 3.4028235677973366e38, so
    // it still rounds to the largest float, here with a minus sign.
    QTest::newRow("negative, just below the threshold") << "-3.4028235677973362e38" << "-3.4028235e+38";
    // Slightly above the threshold, so it would round to infinity and is treated like text that
    // does not parse.
    QTest::newRow("beyond the threshold") << "3.40282357e38" << "0";
    QTest::newRow("infinity") << "inf" << "0";
}

void TestMainWindow::copyKeepsTheFloatRange()
{
    QFETCH(QString, text);
    QFETCH(QString, copied);
    for (const char* stem : {"Diso", "Span", "Gamma"}) field(stem)->setText(text);
    trigger("actionTo_Site_2");
    for (const char* stem : {"Diso", "Span", "Gamma"}) QCOMPARE(siteField(stem, 2)->text(), copied);
    QVERIFY(messages.isEmpty());
}

// --- Options, help and About --------------------------------------------------

void TestMainWindow::boltzmannCommandsSwapVisibility()
{
    auto* add = window->findChild<QAction*>("actionAdd_Boltzmann_Effects");
    auto* remove = window->findChild<QAction*>("actionRemove_Boltzmann_Effects");
    // At the start the effects are included, so only the command that removes them is offered.
    // Each command hides itself and shows the other.
    QVERIFY(!add->isVisible() && remove->isVisible());

    remove->trigger();
    // Removing sets the pair to 1 and 10000, and adding sets both back to 0.
    QCOMPARE(window->boltz1, 1);
    QCOMPARE(window->boltz2, 10000);
    QVERIFY(add->isVisible() && !remove->isVisible());

    add->trigger();
    QCOMPARE(window->boltz1, 0);
    QCOMPARE(window->boltz2, 0);
    QVERIFY(!add->isVisible() && remove->isVisible());
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::removeExperimentalSpectrum()
{
    window->bla = window->bla2 = 1;
    window->td = 3;
    window->intens = {1, 2, 3};
    window->ppm = {1.0, 0.0, -1.0};
    window->vII = 100e6;
    window->expmid = 100.5e6;
    window->expwidth = 2e5;
    // Shown here by hand, because no file is imported in this test and the check at the end needs
    // them visible beforehand.
    for (const char* name : kExperimentalActions) window->findChild<QAction*>(name)->setVisible(true);

    trigger("actionRemove_Experimental_Spectrum");

    // The value 2 marks a removed overlay. The imported centre and width are kept, so the commands
    // that copy them into the form go on working.
    QCOMPARE(window->bla, 2);
    QCOMPARE(window->bla2, 2);
    // The imported data and the experimental commands stay.
    QCOMPARE(window->td, 3);
    QCOMPARE(window->intens, (std::vector<double>{1, 2, 3}));
    QCOMPARE(window->ppm.size(), size_t(3));
    QCOMPARE(window->vII, 100e6);
    QCOMPARE(window->expmid, 100.5e6);
    QCOMPARE(window->expwidth, 2e5);
    for (const char* name : kExperimentalActions) QVERIFY2(window->findChild<QAction*>(name)->isVisible(), name);
}

void TestMainWindow::openHelpFile()
{
    trigger("actionOpen_Help_File");
    QCOMPARE(opened, QList<QUrl>{guideUrl()});
    QVERIFY(opened[0].isLocalFile());

    QVERIFY(messages.isEmpty());
    // Opens the file behind the address and reads its first bytes, so the test fails if the
    // command hands over a path that does not exist or is not a PDF.
    QFile guide(opened[0].toLocalFile());
    QVERIFY(guide.open(QIODevice::ReadOnly));
    QCOMPARE(guide.read(5), QByteArray("%PDF-"));
}

void TestMainWindow::tutorialVideos_data()
{
    QTest::addColumn<QString>("setting");  // null: not set
    QTest::addColumn<QString>("url");      // empty: the bundled guide
    QTest::newRow("not set") << QString() << QString();
    // An address of spaces alone counts as not set, so the command falls back to the guide.
    QTest::newRow("blank") << "   " << QString();
    QTest::newRow("web page") << "https://videos.example.org/tamris/tutorials"
                              << "https://videos.example.org/tamris/tutorials";
    QTest::newRow("without scheme") << "videos.example.org/tamris" << "http://videos.example.org/tamris";
}

void TestMainWindow::tutorialVideos()
{
    QFETCH(QString, setting);
    QFETCH(QString, url);
    if (!setting.isNull()) setTutorialAddress(setting);

    trigger("actionTutorial_Videos");

    QCOMPARE(opened, QList<QUrl>{url.isEmpty() ? guideUrl() : QUrl(url)});
    QVERIFY(messages.isEmpty());
}

void TestMainWindow::helpCommandsSayWhenNoProgramOpensThem_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("setting");  // the tutorial-video address, null: not set
    QTest::addColumn<QString>("message");  // empty: the guide's message
    QTest::newRow("help file") << "actionOpen_Help_File" << QString() << QString();
    QTest::newRow("tutorial without an address") << "actionTutorial_Videos" << QString() << QString();
    QTest::newRow("tutorial address")
        << "actionTutorial_Videos" << "https://videos.example.org/tamris"
        << "No program on this computer could open the tutorial-video address https://videos.example.org/tamris.";
}

void TestMainWindow::helpCommandsSayWhenNoProgramOpensThem()
{
    QFETCH(QString, action);
    QFETCH(QString, setting);
    QFETCH(QString, message);
    if (!setting.isNull()) setTutorialAddress(setting);
    // The command still hands the address over; the message follows from the answer it gets back.
    desktopOpens = false;  // a desktop without a PDF viewer or a browser

    trigger(action);

    // Without a tutorial address both commands end at the guide, so they share its message. With
    // an address, the message must name that address instead.
    const QUrl expected = setting.isNull() ? guideUrl() : QUrl(setting);
    QCOMPARE(opened, QList<QUrl>{expected});
    if (message.isEmpty())
        message = "No program on this computer could open the user guide " +
                  QDir::toNativeSeparators(guideUrl().toLocalFile()) + '.';
    QCOMPARE(messages, QStringList{message});
}

void TestMainWindow::aboutBoxHasNoParent()
{
    QPointer<QDialog> seen;
    const bool shown = whileModal([&] { trigger("actionAbout"); },
                                  [&](QDialog* d) {
                                      seen = d;
                                      QCOMPARE(QString(d->metaObject()->className()), QStringLiteral("About"));
                                      QVERIFY(!d->parentWidget());
                                      // whileModal() finds a dialog through the active modal
                                      // widget, so the box has to be modal to be seen here at all.
                                      QVERIFY(d->isModal());
                                      d->close();
                                  });
    QVERIFY(shown);
    // With no parent to delete the box, this shows that the command itself has disposed of it by
    // the time it returns.
    QVERIFY(seen.isNull());
    QVERIFY(opened.isEmpty() && messages.isEmpty());
}

// The generated main() creates the application object before the test object, so the widgets and
// the modal event loops used above have one to run in.
QTEST_MAIN(TestMainWindow)
#include "tst_commands.moc"
