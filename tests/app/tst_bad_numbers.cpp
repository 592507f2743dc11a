// Bad numbers typed into the real window, as a careless user types them: every
// one draws its messages, in order, the fields are repaired, and the plotted
// spectrum is the one the repaired form (or the form with 0) gives.
#include "coilangle.h"
#include "dialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "scalecalc.h"

#include <QtTest>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <qwt_plot_curve.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The test compares whole message lists, so these texts must match the program's wording character
// for character, down to the double space in kZeroReference.
const QString kZeroWidth =
    "A spectral width of 0 Hz, or one too small to tell the points of the spectrum apart, cannot be used.";
const QString kZeroReference = "As this program plots chemical shifts, a Larmor frequency of 0 MHz cannot be used.  "
                               "This problem may be alleviated by changing the units from chemical shift to "
                               "frequency in the scale menu.";
const QString kRelTooLarge = "A relative intensity above 1e12 % cannot be used; 100 % is used instead.";

// Here `what` opens the sentence, so rows pass it with its article and a capital, as in "The
// spectral width".
QString notANumber(const QString& what, const QString& text)
{
    // The two-argument arg() fills both places in one pass, so a typed text that itself held "%1"
    // would be left as typed.
    return QStringLiteral("%1 holds \"%2\", which is not a number; 0 is used.").arg(what, text);
}

// For values typed into a dialog rather than a form field; `what` stands in mid-sentence, so it is
// passed in lower case without an article, as in "coil angle".
QString typedNotANumber(const QString& what, const QString& text)
{
    return QStringLiteral("The typed %1 \"%2\" is not a number; 0 is used.").arg(what, text);
}

// A number typed with a decimal comma: the message shows it with a point.
QString commaDecimal(const QString& what, const QString& text, const QString& pointed)
{
    return QStringLiteral("%1 holds \"%2\", which is not a number: the decimal separator is a point, as in \"%3\"; "
                          "0 is used.")
        .arg(what, text, pointed);
}

// A number beyond what its field takes.
const QString kMHzRange = "numbers from -3.4028233e+32 to 3.4028233e+32 MHz";
// These are the limits of a float. The MHz limits are about a million times smaller, and a value
// within them still fits a float once converted to Hz: 3.4028233e32 * 1e6 is just below
// 3.4028235e38.
const QString kDegreeRange = "numbers from -3.4028235e+38 to 3.4028235e+38 degrees";
// The range depends on the field's unit: "1e35" would fit a float as a plain number, but is too
// large for a field in MHz.
QString tooLarge(const QString& what, const QString& text, const QString& range)
{
    return QStringLiteral("%1 holds \"%2\", which is outside the range the field takes: %3; 0 is used.")
        .arg(what, text, range);
}

// An entry "Field=text" sets a field; "@actionName=text" answers the value
// dialog that the action opens with text and OK; "actionName" alone runs a
// command that opens none.
using Entries = QStringList;

}  // namespace

// Runs each data row twice, once with the bad entries and once with a clean form that should plot
// the same spectrum, then compares the two sets of intensities. In between it checks the messages
// caught by the sink and the texts left in the fields.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void neverASilentBlank_data();
    void neverASilentBlank();

private:
    // A fresh window with a quick grid, the entries applied, then one run of
    // "Calculate Spectrum"; returns the plotted intensities.
    std::vector<double> calculate(const Entries& entries);
    // Has to be called while a window exists, since it looks the action up there.
    void answerDialog(const QString& action, const QString& text);

    // Replaced by each calculate() call, so it holds the form of the latest run only.
    std::unique_ptr<MainWindow> window;
    // Grows through the sink during a run and is not emptied by calculate(); whoever starts a
    // second run clears it first.
    QStringList messages;
};

void TestMainWindow::init()
{
    // These values live outside the window, so a new window does not reset them; without this line
    // one row's typed value could reach the next row.
    varia = coildeg = scalecalcspec = 0.0;
    messages.clear();
    // Installed before calculate() builds a window, so messages raised during construction are
    // caught as well.
    setMessageSink([this](const QString& text) { messages << text; });
}

void TestMainWindow::cleanup()
{
    // The window goes first, while the sink can still record; then the lambda, which holds a
    // pointer to this object, is replaced by an empty one.
    window.reset();
    setMessageSink({});
}

void TestMainWindow::answerDialog(const QString& action, const QString& text)
{
    bool answered = false;
    // Queued before the action is triggered, because a modal dialog keeps trigger() from
    // returning. The timer fires inside the dialog's own event loop and answers it from there.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Leaves `answered` false, which the check after trigger() reports with the name of the
        // action.
        if (!dialog) return;
        answered = true;
        // Looked up by type without a name, so this takes the first line edit found in the dialog.
        dialog->findChild<QLineEdit*>()->setText(text);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window->findChild<QAction*>(action)->trigger();
    // A failure returns from this helper only: the row is marked as failed, but calculate() goes
    // on with its next entry.
    QVERIFY2(answered, qPrintable(action));
}

std::vector<double> TestMainWindow::calculate(const Entries& entries)
{
    // The new window is built before the assignment destroys the previous one, so both exist for a
    // moment during a second run.
    window = std::make_unique<MainWindow>();
    // Typed before the entries, so that a row with its own POWDER entry overrides it.
    window->findChild<QLineEdit*>("POWDER")->setText("10");
    // Order counts: in the overtone row "Larmor=-100" must be in its field before actionFirst_OT
    // is triggered.
    for (const QString& entry : entries) {
        // Without an equals sign indexOf() gives -1, and left(-1) returns the whole string, so
        // `name` is then the complete action name. "LB=" gives an empty text, which is a case of
        // its own.
        const int eq = entry.indexOf('=');
        const QString name = entry.left(eq), text = entry.mid(eq + 1);
        if (eq < 0) {
            window->findChild<QAction*>(name)->trigger();
        } else if (name.startsWith('@')) {
            answerDialog(name.mid(1), text);
        } else {
            auto* field = window->findChild<QLineEdit*>(name);
            // Stops the whole test program, so a misspelt field name in a row cannot pass for a
            // harmless entry.
            if (!field) qFatal("no field %s", qPrintable(name));
            field->setText(text);
        }
    }
    window->findChild<QAction*>("actionCalculate")->trigger();
    // Copied out, because the next calculate() destroys the window that owns the array.
    return std::vector<double>(window->yy, window->yy + 500);
}

void TestMainWindow::neverASilentBlank_data()
{
    QTest::addColumn<Entries>("bad");
    QTest::addColumn<QStringList>("expected");   // messages, in order
    // Most fields keep the bad text while 0 is used in the calculation. Where 0 is no use the
    // field is rewritten, as with Width to 20000 or POWDER to 20. An empty list checks no field.
    QTest::addColumn<Entries>("repaired");       // field texts afterwards
    // An empty list stands for the untouched form with the quick grid of calculate().
    QTest::addColumn<Entries>("same");           // a clean form that plots the same spectrum
    QTest::addColumn<bool>("blank");             // the run itself is a blank (with its messages)
    QTest::addColumn<QStringList>("sameSays");   // what the clean form's run says

    const QString cq = "The quadrupolar coupling constant of the main site";
    QTest::newRow("comma decimal") << Entries{"CQ=1,5"} << QStringList{commaDecimal(cq, "1,5", "1.5")}
                                   << Entries{"CQ=1,5"} << Entries{"CQ=0"} << false << QStringList{};
    QTest::newRow("eta with a decimal comma")
        << Entries{"Eta=0,4"} << QStringList{commaDecimal("The asymmetry parameter of the main site", "0,4", "0.4")}
        << Entries{"Eta=0,4"} << Entries{"Eta=0"} << false << QStringList{};
    QTest::newRow("CQ 1e35 MHz") << Entries{"CQ=1e35"} << QStringList{tooLarge(cq, "1e35", kMHzRange)}
                                 << Entries{"CQ=1e35"} << Entries{"CQ=0"} << false << QStringList{};
    // One above the largest int, so two messages follow: the number is out of range and read as 0,
    // then 0 is refused as not positive and the field becomes 20.
    QTest::newRow("quality beyond the int range")
        << Entries{"POWDER=2147483648"}
        << QStringList{tooLarge("The powder average quality", "2147483648",
                                "whole numbers from -2147483648 to 2147483647"),
                       "The powder average quality only takes a positive integer value"}
        << Entries{"POWDER=20"} << Entries{"POWDER=20"} << false << QStringList{};
    QTest::newRow("eta -1e40") << Entries{"Eta=-1e40"}
                               << QStringList{tooLarge("The asymmetry parameter of the main site", "-1e40",
                                                       "numbers from -3.4028235e+38 to 3.4028235e+38")}
                               << Entries{"Eta=-1e40"} << Entries{"Eta=0"} << false << QStringList{};
    QTest::newRow("quality with a decimal comma")
        << Entries{"POWDER=1,5"}
        << QStringList{"The powder average quality holds \"1,5\", which is not a number: the field takes whole "
                       "numbers from -2147483648 to 2147483647; 0 is used.",
                       "The powder average quality only takes a positive integer value"}
        << Entries{"POWDER=20"} << Entries{"POWDER=20"} << false << QStringList{};
    // Underflows to 0 in a double and is accepted as such: no message, and the text stays.
    QTest::newRow("LB too small for a double") << Entries{"LB=1e-400"} << QStringList{} << Entries{"LB=1e-400"}
                                               << Entries{"LB=0"} << false << QStringList{};
    QTest::newRow("letters") << Entries{"Diso=abc"}
                             << QStringList{notANumber("The isotropic chemical shift of the main site", "abc")}
                             << Entries{} << Entries{"Diso=0"} << false << QStringList{};
    QTest::newRow("empty") << Entries{"LB="} << QStringList{notANumber("The Lorentzian broadening", "")}
                           << Entries{} << Entries{"LB=0"} << false << QStringList{};
    QTest::newRow("eta nan") << Entries{"Eta=nan"}
                             << QStringList{notANumber("The asymmetry parameter of the main site", "nan")}
                             << Entries{} << Entries{"Eta=0"} << false << QStringList{};
    QTest::newRow("skew nan with a span")
        << Entries{"Span=200", "Skew=nan"} << QStringList{notANumber("The skew of the main site", "nan")}
        << Entries{} << Entries{"Span=200", "Skew=0"} << false << QStringList{};
    QTest::newRow("alpha nan") << Entries{"Span=200", "Beta=30", "Alpha=nan"}
                               << QStringList{notANumber("The Euler angle alpha of the main site", "nan")}
                               << Entries{} << Entries{"Span=200", "Beta=30", "Alpha=0"} << false << QStringList{};
    QTest::newRow("alpha 1e309") << Entries{"Span=200", "Beta=30", "Alpha=1e309"}
                                 << QStringList{tooLarge("The Euler angle alpha of the main site", "1e309", kDegreeRange)}
                                 << Entries{} << Entries{"Span=200", "Beta=30", "Alpha=0"} << false << QStringList{};
    // The nan is read as 0, which cannot serve as reference for a ppm axis, hence the second
    // message and the repair to 0.1. Center=0.1 puts the window at that repaired frequency.
    QTest::newRow("larmor nan") << Entries{"CQ=0", "Center=0.1", "Larmor=nan"}
                                << QStringList{notANumber("The Larmor frequency of the main site", "nan"),
                                               kZeroReference}
                                << Entries{"Larmor=0.1"} << Entries{"CQ=0", "Center=0.1", "Larmor=0.1"} << false << QStringList{};
    // Each text is first reported and read as 0, and that 0 then draws the zero-width message too.
    for (const char* width : {"nan", "abc", "inf"})
        QTest::newRow(qPrintable(QStringLiteral("width %1").arg(width)))
            << Entries{QStringLiteral("Width=%1").arg(width)}
            << QStringList{notANumber("The spectral width", width), kZeroWidth} << Entries{"Width=20000"}
            << Entries{"Width=20000"} << false << QStringList{};
    // These are readable numbers, so only the width message appears.
    for (const char* width : {"0", "1e-30"})
        QTest::newRow(qPrintable(QStringLiteral("width %1").arg(width)))
            << Entries{QStringLiteral("Width=%1").arg(width)} << QStringList{kZeroWidth} << Entries{"Width=20000"}
            << Entries{"Width=20000"} << false << QStringList{};
    // Numbers the program's own commands write: the largest float, a whole
    // number with a decimal point or an exponent.
    QTest::newRow("alpha the largest float") << Entries{"Span=200", "Beta=30", "Alpha=3.40282347e38"} << QStringList{}
                                             << Entries{"Alpha=3.40282347e38"}
                                             << Entries{"Span=200", "Beta=30", "Alpha=3.4028235e+38"} << false
                                             << QStringList{};
    // Both spellings mean 10, the quality calculate() types anyway, so the clean form needs no
    // entries.
    for (const char* quality : {"10.0", "1e1"})
        QTest::newRow(qPrintable(QStringLiteral("quality %1").arg(quality)))
            << Entries{QStringLiteral("POWDER=%1").arg(quality)} << QStringList{}
            << Entries{QStringLiteral("POWDER=%1").arg(quality)} << Entries{} << false << QStringList{};
    // The first overtone of a negative Larmor frequency lies at twice its
    // magnitude, where the calculation puts the lines.
    QTest::newRow("first OT of a negative Larmor frequency")
        << Entries{"CQ=1", "Larmor=-100", "actionFirst_OT"} << QStringList{} << Entries{"Center=200"}
        << Entries{"CQ=1", "Center=200"} << false << QStringList{};
    // Fits a float but lies above the limit of 1e12 %, so the field is rewritten to 100 instead of
    // being read as 0.
    QTest::newRow("relative intensity 1e38") << Entries{"REL_2=1e38"} << QStringList{kRelTooLarge}
                                             << Entries{"REL_2=100"} << Entries{"REL_2=100"} << false << QStringList{};
    // The eta message comes before the skew message although Skew_2 is typed first: the expected
    // order is not that of typing.
    QTest::newRow("active site 2")
        << Entries{"REL_2=50", "Span_2=100", "Skew_2=nan", "Eta_2=inf"}
        << QStringList{notANumber("The asymmetry parameter of the second site", "inf"),
                       notANumber("The skew of the second site", "nan")}
        << Entries{"Skew_2=nan", "Eta_2=inf"} << Entries{"REL_2=50", "Span_2=100", "Skew_2=0", "Eta_2=0"} << false << QStringList{};
    // No REL_3 is entered, so the bad numbers of this site must neither draw a message nor change
    // the spectrum.
    QTest::newRow("inactive site 3") << Entries{"CQ_3=abc", "Eta_3=nan"} << QStringList{} << Entries{}
                                     << Entries{} << false << QStringList{};
    QTest::newRow("coil angle inf") << Entries{"@actionChange_Coil_Angle=inf"}
                                    << QStringList{typedNotANumber("coil angle", "inf")} << Entries{}
                                    << Entries{"@actionChange_Coil_Angle=0"} << false << QStringList{};
    QTest::newRow("coil angle 1,5e1") << Entries{"@actionChange_Coil_Angle=1,5e1"}
                                      << QStringList{"The typed coil angle \"1,5e1\" is not a number: the decimal "
                                                     "separator is a point, as in \"1.5e1\"; 0 is used."}
                                      << Entries{} << Entries{"@actionChange_Coil_Angle=0"} << false << QStringList{};
    QTest::newRow("coil angle 1e39") << Entries{"@actionChange_Coil_Angle=1e39"}
                                     << QStringList{"The typed coil angle \"1e39\" is outside the range the field "
                                                    "takes: numbers from -3.4028235e+38 to 3.4028235e+38; 0 is used."}
                                     << Entries{} << Entries{"@actionChange_Coil_Angle=0"} << false << QStringList{};
    // The one row marked blank: a scale of 0 leaves no peak of 1 to check, so the test asks for a
    // message instead.
    QTest::newRow("calculated scale nan") << Entries{"@actionScale_Calculated_Spectrum=nan"}
                                          << QStringList{typedNotANumber("scale of the calculated spectrum", "nan")}
                                          << Entries{} << Entries{"@actionScale_Calculated_Spectrum=0"} << true << QStringList{};
}

void TestMainWindow::neverASilentBlank()
{
    QFETCH(Entries, bad);
    QFETCH(QStringList, expected);
    QFETCH(Entries, repaired);
    QFETCH(Entries, same);
    QFETCH(bool, blank);
    QFETCH(QStringList, sameSays);

    const std::vector<double> y = calculate(bad);
    // Compares number, order and wording, so an extra message fails the row just as a missing one
    // does.
    QCOMPARE(messages, expected);
    for (const QString& entry : repaired) {
        const int eq = entry.indexOf('=');
        QCOMPARE(window->findChild<QLineEdit*>(entry.left(eq))->text(), entry.mid(eq + 1));
    }
    // Comes before the comparisons below because std::max and std::max_element can pass over a NaN
    // in the middle of the data without a trace.
    QVERIFY(std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); }));
    QCOMPARE(static_cast<int>(window->signal->dataSize()), 500);
    // A drawn spectrum is scaled to a highest point of 1, so an all-zero one fails here with a
    // distance of 1.
    const double peak = *std::max_element(y.begin(), y.end());
    if (blank)
        QVERIFY(!expected.isEmpty()); // a blank plot, but never a silent one
    else
        QVERIFY2(std::abs(peak - 1.0) < 1e-6, qPrintable(QString::number(peak)));

    // The checks of field texts and curve have to be done by now, since the next run replaces the
    // window.
    messages.clear();
    const std::vector<double> clean = calculate(same);
    QCOMPARE(messages, sameSays);
    // The threads add into the histogram in any order: equal to rounding.
    double apart = 0.0;
    // Keeps the largest difference at any point; the limit of 1e-9 is to be seen against a peak of
    // 1.
    for (int i = 0; i < 500; ++i) apart = std::max(apart, std::abs(y[i] - clean[i]));
    QVERIFY2(apart < 1e-9, qPrintable(QString::number(apart)));
}

QTEST_MAIN(TestMainWindow)
#include "tst_bad_numbers.moc"
