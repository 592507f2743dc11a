// The four value dialogs and the About box: their forms, what OK and Cancel
// store, and that each opening starts from the form's default.
#include "about.h"
#include "coilangle.h"
#include "dialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "scalecalc.h"
#include "scalespec.h"

#include <QtTest>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>

#include <functional>
#include <memory>

namespace {

// The values index kKindNames and kValueNames and are walked as 0 to 3 by the loops, so the order
// here and in those tables must match. The loop in resizing() also needs Reference first and
// ScaleCalculated last.
enum Kind { Reference, ScaleExperimental, Coil, ScaleCalculated };

// The caller owns the dialog even though it has a parent: deleted first, it takes itself off the
// parent's child list, so it is not deleted twice. A kind beyond the first three falls to the
// default branch, here and in globalOf().
std::unique_ptr<QDialog> makeDialog(int kind, QWidget* parent)
{
    switch (kind) {
    case Reference: return std::make_unique<Dialog>(parent);
    case ScaleExperimental: return std::make_unique<ScaleSpec>(parent);
    case Coil: return std::make_unique<CoilAngle>(parent);
    default: return std::make_unique<ScaleCalc>(parent);
    }
}

// Returns a reference so that a test can plant a value before the dialog runs and read the same
// variable afterwards.
double& globalOf(int kind)
{
    switch (kind) {
    case Reference: return varia;
    case ScaleExperimental: return scaleconst;
    case Coil: return coildeg;
    default: return scalecalcspec;
    }
}

const char* editOf(int kind)
{
    return kind == ScaleCalculated ? "lineEdit_2" : "lineEdit";
}

// The default as text, compared with the field as it stands: "1" and "1.0" would differ.
const char* defaultOf(int kind)
{
    switch (kind) {
    case Reference: return "";
    case Coil: return "90";
    default: return "1";
    }
}

// Serves both as the object names that form() expects and as the row names in the test output.
const char* const kKindNames[] = {"Dialog", "ScaleSpec", "CoilAngle", "ScaleCalc"};

// What each dialog calls its value when the typed text is not a number.
const char* const kValueNames[] = {"reference frequency", "scale of the experimental spectrum", "coil angle",
                                   "scale of the calculated spectrum"};

// The message for a typed text that is no value: why is what it is
// ("not a number", "outside the range the field takes: ...").
QString noValue(int kind, const QString& text, const QString& why)
{
    // All three texts go into one arg() call, so a percent sign in the typed text is not taken for
    // a placeholder. For Coil, "ten" and "not a number" it gives: The typed coil angle "ten" is
    // not a number; 0 is used.
    return QStringLiteral("The typed %1 \"%2\" is %3; 0 is used.").arg(kValueNames[kind], text, why);
}

// Runs the dialog modally as a command does; act plays the user once the
// dialog is up.  A watchdog closes it should act leave it open.
int runModal(QDialog& dialog, const std::function<void(QDialog*)>& act)
{
    bool acted = false;
    // Has to be queued before exec(), which blocks until the dialog closes; the timer then fires
    // inside the dialog's own event loop, while the locals captured by reference still exist.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (shown == &dialog) {
            acted = true;
            act(shown);
        }
    });
    // Rejecting ends exec(), so an act that returns early costs five seconds instead of hanging
    // the run. The timer is a local and stops when runModal() returns.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, &QDialog::reject);
    watchdog.start(5000);
    const int result = dialog.exec();
    if (!acted) qWarning("the dialog never became the active modal widget");
    // -1 is neither Accepted (1) nor Rejected (0), so a dialog that act never reached fails
    // whichever result the caller expects.
    return acted ? result : -1;
}

// Emptying the field first matters most for an empty text: keyClicks() then sends nothing, and
// without the Backspace the default, such as "90", would stay. Going through key events rather
// than setText() takes the path of a user's typing.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace

// Qt Test runs the private slots as tests and pairs each with its _data slot by name.
// initTestCase() and cleanupTestCase() run once, init() before each test and each data row.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void form_data();
    void form();
    void okStoresTheTypedNumber_data();
    void okStoresTheTypedNumber();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void reopeningShowsTheDefault_data();
    void reopeningShowsTheDefault();
    void resizing();
    void referenceDialogKeepsFormGeometryWhenTheTextFits();
    void aboutBox();
    void aboutShowsTheShippedLogo();

private:
    // Parent of the four value dialogs, shared by the tests. Each test's dialogs are destroyed
    // before it.
    std::unique_ptr<MainWindow> window;
    // What the message sink received since the last init().
    QStringList messages;
};

void TestDialogs::initTestCase()
{
    window = std::make_unique<MainWindow>();
}

void TestDialogs::init()
{
    // Tests rely on this zero: okStoresTheTypedNumber() expects the three globals it did not touch
    // to be 0.0.
    varia = scaleconst = coildeg = scalecalcspec = 0.0;
    messages.clear();
    setMessageSink([this](const QString& text) { messages << text; });
}

void TestDialogs::cleanupTestCase()
{
    // The sink holds this object's address, so it is replaced while the object still exists.
    // messages is declared after window and therefore destroyed before it.
    setMessageSink({});
}

void TestDialogs::form_data()
{
    // The column type must match what the rows stream in, hence the int() casts of the
    // enumerators.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Dialog") << int(Reference) << "Reference Frequency" << "label"
                            << "Enter a new reference frequency in MHz." << QSize(229, 98);
    QTest::newRow("ScaleSpec") << int(ScaleExperimental) << "Scale Spectrum" << "label"
                               << "Enter a value by which the experimental spectrum will be scaled."
                               << QSize(331, 119);
    QTest::newRow("CoilAngle") << int(Coil) << "Change Coil Angle" << "label"
                               << "Please enter the new coil angle in degrees." << QSize(388, 115);
    QTest::newRow("ScaleCalc") << int(ScaleCalculated) << "Scale Spectrum" << "label_2"
                               << "Enter a value by which the calculated spectrum will be scaled." << QSize(315, 120);
}

void TestDialogs::form()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QSize, size);

    auto dialog = makeDialog(kind, window.get());
    QCOMPARE(dialog->objectName(), QString(kKindNames[kind]));
    QCOMPARE(dialog->parentWidget(), window.get());
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->findChild<QLabel*>(label)->text(), text);
    auto* edit = dialog->findChild<QLineEdit*>(editOf(kind));
    // Stops the test here if the field is missing, before the pointer is used.
    QVERIFY(edit);
    QCOMPARE(edit->text(), QString(defaultOf(kind)));
    // With neither validator nor mask, any text can be typed and reaches OK; the rows with "ten"
    // or "1,5" depend on that.
    QVERIFY(!edit->validator() && edit->inputMask().isEmpty());
    auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box->orientation(), Qt::Horizontal);
    // The reference dialog may grow where the desktop font is larger than the
    // form's; see referenceDialogKeepsFormGeometryWhenTheTextFits.
    if (kind == Reference)
        QVERIFY(dialog->width() >= size.width() && dialog->height() >= size.height());
    else
        QCOMPARE(dialog->size(), size);
}

void TestDialogs::okStoresTheTypedNumber_data()
{
    QTest::addColumn<int>("kind");
    // False leaves the field as it opened and presses OK at once; the text column is then not
    // used.
    QTest::addColumn<bool>("type");
    QTest::addColumn<QString>("text");
    // Compared exactly, so it has to be the float's value widened to double: 123.456789 becomes
    // 123.456787109375.
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("why"); // empty: a number; otherwise a message says why 0 is used
    for (int kind = 0; kind < 4; ++kind) {
        const QString name = kKindNames[kind];
        // Single precision on the way: the typed decimal is not kept exactly.
        QTest::newRow(qPrintable(name + ": 123.456789")) << kind << true << "123.456789" << double(123.456789f)
                                                         << QString();
        // -2.5 has an exact binary form, so this row tests the sign without any rounding.
        QTest::newRow(qPrintable(name + ": -2.5")) << kind << true << "-2.5" << -2.5 << QString();
        // The smallest float above zero is about 1.4e-45, so 1e-50 becomes 0. That counts as a
        // number: 0 is stored and no message is expected, unlike the rows below that also store 0.
        QTest::newRow(qPrintable(name + ": below the float range")) << kind << true << "1e-50" << 0.0 << QString();
        QTest::newRow(qPrintable(name + ": below the double range")) << kind << true << "1e-400" << 0.0 << QString();
        // Text that is not a finite number, or overflows the float it is kept in.
        for (const char* text : {"ten", "", "nan", "inf", "-inf"})
            QTest::newRow(qPrintable(name + ": " + text)) << kind << true << text << 0.0 << "not a number";
        // A comma must neither cut the number to 1 nor be skipped to give 15; the message for it
        // adds a hint.
        QTest::newRow(qPrintable(name + ": 1,5"))
            << kind << true << "1,5" << 0.0 << "not a number: the decimal separator is a point, as in \"1.5\"";
        // 1e309 is too large even for a double, while 1e39 and -3.5e38 fit a double and only
        // exceed the float range.
        for (const char* text : {"1e309", "1e39", "-3.5e38"})
            QTest::newRow(qPrintable(name + ": " + text))
                << kind << true << text << 0.0
                << "outside the range the field takes: numbers from -3.4028235e+38 to 3.4028235e+38";
    }
    // The only untouched default that brings a message: this dialog opens empty, and an empty text
    // is no number.
    QTest::newRow("Dialog: untouched empty default") << int(Reference) << false << "" << 0.0 << "not a number";
    QTest::newRow("ScaleSpec: untouched default") << int(ScaleExperimental) << false << "" << 1.0 << QString();
    QTest::newRow("CoilAngle: untouched default") << int(Coil) << false << "" << 90.0 << QString();
    QTest::newRow("ScaleCalc: untouched default") << int(ScaleCalculated) << false << "" << 1.0 << QString();
}

void TestDialogs::okStoresTheTypedNumber()
{
    QFETCH(int, kind);
    QFETCH(bool, type);
    QFETCH(QString, text);
    QFETCH(double, stored);
    QFETCH(QString, why);

    // 7.25 is the stored value of no row, so a dialog that writes nothing on OK cannot pass, not
    // even where 0 is expected.
    globalOf(kind) = 7.25;
    auto dialog = makeDialog(kind, window.get());
    // A QVERIFY that fails in here leaves only the lambda. OK is then not clicked, the watchdog
    // rejects the dialog, and the result check below fails too.
    const int result = runModal(*dialog, [&](QDialog* d) {
        QVERIFY(d->isModal());
        auto* edit = d->findChild<QLineEdit*>(editOf(kind));
        if (type) typeInto(edit, text);
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // QCOMPARE would accept doubles that are merely close. Seventeen digits are enough to tell any
    // two doubles apart in the failure text.
    QVERIFY2(globalOf(kind) == stored, qPrintable(QString::number(globalOf(kind), 'g', 17)));
    // Comparing the whole list also catches a message given twice, or one given for a valid
    // number.
    QCOMPARE(messages, why.isEmpty() ? QStringList() : QStringList{noValue(kind, type ? text : QString(), why)});
    // Only this dialog's global changed.
    for (int other = 0; other < 4; ++other)
        if (other != kind) QCOMPARE(globalOf(other), 0.0);
}

void TestDialogs::cancelStoresNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("how");
    for (int kind = 0; kind < 4; ++kind)
        for (const char* how : {"Cancel", "Escape", "close"})
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kKindNames[kind], how))) << kind << how;
}

void TestDialogs::cancelStoresNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, how);

    globalOf(kind) = 7.25;
    auto dialog = makeDialog(kind, window.get());
    const int result = runModal(*dialog, [&](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(editOf(kind));
        // A valid number other than 7.25, so a value stored by mistake would show up as 5.
        typeInto(edit, "5");
        if (how == "Cancel")
            QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (how == "Escape")
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            d->close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(globalOf(kind), 7.25);
}

void TestDialogs::reopeningShowsTheDefault_data()
{
    QTest::addColumn<int>("kind");
    for (int kind = 0; kind < 4; ++kind) QTest::newRow(kKindNames[kind]) << kind;
}

void TestDialogs::reopeningShowsTheDefault()
{
    QFETCH(int, kind);
    // The second opening starts with 42 already stored by the first, so a field filled from the
    // global instead of the form's default would show "42".
    for (int opening = 0; opening < 2; ++opening) {
        auto dialog = makeDialog(kind, window.get());
        QString shown;
        runModal(*dialog, [&](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(editOf(kind));
            shown = edit->text();
            typeInto(edit, "42");
            QTest::keyClick(edit, Qt::Key_Return);  // Return presses OK
        });
        QCOMPARE(shown, QString(defaultOf(kind)));
        QCOMPARE(globalOf(kind), 42.0);
    }
}

void TestDialogs::resizing()
{
    // The reference dialog's content has a fixed place and size; the others
    // follow the dialog.
    Dialog reference(window.get());
    reference.show();
    auto* content = reference.findChild<QWidget*>("verticalLayoutWidget");
    const QRect before = content->geometry();
    QCOMPARE(before.topLeft(), QPoint(10, 10));
    QCOMPARE(content->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    reference.resize(700, 400);
    // Lets pending resize and layout events run, so that an unchanged geometry is not just one
    // that has not been updated yet.
    QCoreApplication::processEvents();
    QCOMPARE(content->geometry(), before);

    // Starts after Reference, whose fixed content was checked above.
    for (int kind = ScaleExperimental; kind <= ScaleCalculated; ++kind) {
        auto dialog = makeDialog(kind, window.get());
        dialog->show();
        auto* edit = dialog->findChild<QLineEdit*>(editOf(kind));
        const int width = edit->width();
        dialog->resize(dialog->width() + 200, dialog->height());
        QCoreApplication::processEvents();
        // The field takes up the whole 200 pixels; the margins beside it do not grow.
        QCOMPARE(edit->width(), width + 200);
        // Nothing is cut off at the opening size.
        auto* label = dialog->findChild<QLabel*>(kind == ScaleCalculated ? "label_2" : "label");
        QVERIFY(label->width() >= label->sizeHint().width());
    }
}

void TestDialogs::referenceDialogKeepsFormGeometryWhenTheTextFits()
{
    // With a font small enough for the form, the geometry is exactly the form's;
    // with the desktop's font the content grows until nothing is cut off.
    const QFont original = QApplication::font();
    QFont tiny = original;
    // A size in pixels does not depend on the screen's DPI, so the exact sizes below hold on any
    // desktop.
    tiny.setPixelSize(6);
    QApplication::setFont(tiny);
    {
        Dialog small(window.get());
        QCOMPARE(small.size(), QSize(229, 98));
        QCOMPARE(small.findChild<QWidget*>("verticalLayoutWidget")->geometry(), QRect(10, 10, 210, 80));
        About about;
        QCOMPARE(about.size(), QSize(370, 142));
        QCOMPARE(about.findChild<QLabel*>("label")->geometry(), QRect(160, 50, 201, 81));
    }
    // Restored only after the block has destroyed both small dialogs, and before the next one is
    // built with the desktop's font.
    QApplication::setFont(original);

    Dialog reference(window.get());
    auto* content = reference.findChild<QWidget*>("verticalLayoutWidget");
    QCOMPARE(content->pos(), QPoint(10, 10));
    QVERIFY(content->width() >= content->sizeHint().width() && content->height() >= content->sizeHint().height());
    // The gaps beside and below the content stay the form's as it grows. QRect's right() is left +
    // width - 1: content 210 wide at 10 ends at 219, leaving 10 of 229, and 80 high ends at 89,
    // leaving 9 of 98.
    QCOMPARE(reference.width() - content->geometry().right(), 229 - 219);
    QCOMPARE(reference.height() - content->geometry().bottom(), 98 - 89);
}

void TestDialogs::aboutBox()
{
    About about;
    QCOMPARE(about.objectName(), QStringLiteral("About"));
    QVERIFY(!about.parentWidget());
    QCOMPARE(about.windowTitle(), QStringLiteral("About TAMRIS"));
    // Without a layout the children stay where the form puts them, which is why exact rectangles
    // can be expected here.
    QVERIFY(!about.layout());
    QVERIFY(about.findChildren<QAbstractButton*>().isEmpty());

    auto* picture = about.findChild<QWidget*>("Picturewid");
    QCOMPARE(picture->geometry(), QRect(10, 10, 121, 121));
    QVERIFY(picture->isEnabled());
    // The ":/" prefix names a compiled-in resource, so the picture does not depend on the current
    // folder; aboutShowsTheShippedLogo() checks the result on screen.
    QCOMPARE(picture->styleSheet(), QStringLiteral("background-image: url(:/logo.png)"));

    auto* title = about.findChild<QLabel*>("thing");
    QCOMPARE(title->geometry(), QRect(160, 10, 151, 41));
    QCOMPARE(title->text(), QStringLiteral("TAMRIS:"));
    QCOMPARE(title->font().pointSize(), 16);
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().family(), QFont().family());

    auto* text = about.findChild<QLabel*>("label");
    QCOMPARE(text->pos(), QPoint(160, 50));
    QVERIFY(text->width() >= text->sizeHint().width() && text->height() >= text->sizeHint().height());
    const QStringList lines = text->text().split('\n');
    // Also guards the indexing below, since a failure returns before lines[2] is read.
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[0].startsWith('T'));
    QVERIFY(lines[1].contains(QStringLiteral("Version")));
    QVERIFY(lines[2].isEmpty());
    // QLabel guesses the format of its text by default; taken as rich text, the line breaks would
    // collapse into spaces.
    QVERIFY(!Qt::mightBeRichText(text->text()));

    // Escape closes it: there is no button.
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
}

void TestDialogs::aboutShowsTheShippedLogo()
{
    // Started from a folder that holds no picture, the box still shows the
    // logo: it is compiled into the program.
    const QString previous = QDir::currentPath();
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid() && QDir::setCurrent(elsewhere.path()));
    // Loaded after the change of folder, so the macro has to hold an absolute path. A file that
    // cannot be read gives a null image of size 0 x 0, which the size check below catches.
    const QImage logo(QStringLiteral(TAMRIS_LOGO_FILE));
    QCOMPARE(logo.size(), QSize(121, 121));

    About about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const QImage shot = about.grab().toImage();
    // Put back before the pixel checks, so that a failing one does not leave the program in a
    // folder that QTemporaryDir is about to delete.
    QDir::setCurrent(previous);
    // The picture area shows the logo pixel for pixel.
    for (const QPoint& p : {QPoint(1, 60), QPoint(60, 60), QPoint(60, 95)})
        QCOMPARE(shot.pixelColor(QPoint(10, 10) + p).rgb(), logo.pixelColor(p).rgb());
}

// Creates the QApplication before the test object. The moc file is included below because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
