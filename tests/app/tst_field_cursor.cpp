// Every command that fills a form field leaves it showing the start of its
// text: a number wider than its field must not read as another number
// ("00.000000" for 100.000000).
#include "file_dialogs.h"
#include "mainwindow.h"
#include "messages.h"

#include <QtTest>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

const QByteArray kParameterLine = "100  100  100  0  0  40  1.5  400000  10  0  0  0  0.4  0  0"
                                  "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                  "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                  "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                  "  0  100  0  1.5  1  0  0  0  0  0  0 "
                                  "  0  100  0  1.5  1  0  0  0  0  0  0 ";

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyFilledFieldShowsItsStart();
    void importedCentreFrequencyShowsItsLeadingDigit();

private:
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    void trigger(const char* action) { window->findChild<QAction*>(action)->trigger(); }
    void open(const QString& path)
    {
        answer = path;
        trigger("actionOpen");
    }

    std::unique_ptr<MainWindow> window;
    QStringList messages;
    QString answer; // what the file dialogs answer
};

void TestMainWindow::init()
{
    messages.clear();
    setMessageSink([this](const QString& text) { messages << text; });
    setFileDialogSink([this](FileDialogKind, const QString&) { return answer; });
    window = std::make_unique<MainWindow>();
}

void TestMainWindow::cleanup()
{
    window.reset();
    setMessageSink({});
    setFileDialogSink({});
}

// The commands in turn on one window, each from a form that makes it write:
// every field whose text a command changes has its cursor at 0 afterwards,
// although it was at the end of the text before.
void TestMainWindow::everyFilledFieldShowsItsStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString parameters = dir.filePath("default.par");
    {
        QFile f(parameters);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kParameterLine);
    }
    auto set = [this](const char* name, const char* text) { return [=] { field(name)->setText(text); }; };
    auto none = [] {};
    const struct Row {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> command;
        int written; // fields the command changes at least
    } rows[] = {
        {"Open Spectrum", set("Larmor", "7"), [&] { open(QStringLiteral(TAMRIS_FIXTURE_DIR "/four-points/1r")); },
         3},
        {"Set as Larmor Frequency (centre)", set("Larmor", "123.456"),
         [&] { trigger("actionSet_as_Larmor_Frequency_2"); }, 1},
        {"First OT", set("Spin", "4.5"), [&] { trigger("actionFirst_OT"); }, 1},
        {"Second OT", none, [&] { trigger("actionSecond_OT"); }, 1},
        {"Third OT", none, [&] { trigger("actionThird_OT"); }, 1},
        {"Fourth OT", none, [&] { trigger("actionFourth_OT"); }, 1},
        {"Fifth OT", none, [&] { trigger("actionFifth_OT"); }, 1},
        {"Sixth OT", none, [&] { trigger("actionSixth_OT"); }, 1},
        {"Seventh OT", none, [&] { trigger("actionSeventh_OT"); }, 1},
        {"Eighth OT", none, [&] { trigger("actionEighth_OT"); }, 1},
        {"Set to Experimental Center Frequency", set("Center", "1"),
         [&] { trigger("actionSet_to_Experimental_Center_Frequency"); }, 1},
        {"Use Experimental Spectral Window",
         [&] {
             field("Center")->setText("1");
             field("Width")->setText("1");
         },
         [&] { trigger("actionUse_Experimental_Spectral_Width"); }, 2},
        {"Tie Site 2 to Site 1 (35Cl / 37Cl)", none, [&] { trigger("actionTie_Site_1_to"); }, 1},
        {"Tie Site 3 to Site 2 (63Cu / 65Cu)", none, [&] { trigger("actionTie_Site_3_to_Site_2"); }, 1},
        {"Tie Site 6 to Site 5 (185Re / 187Re)", set("REL_4", "1"), [&] { trigger("actionTie_Site_6_to_Site_9"); },
         1},
        {"To Site 2", none, [&] { trigger("actionTo_Site_2"); }, 4},
        {"To Sixth Site", set("REL_5", "1"), [&] { trigger("actionTo_Sixth_Site"); }, 4},
        {"Read TAMRIS parameter File", [&] { answer = parameters; },
         [&] { trigger("actionRead_TAMRIS_parameters"); }, 15},
        // The run's repairs and ties write through the form: the skew is
        // repaired, the tie of site 2 to site 1 fills site 2 with "%f" texts.
        {"Calculate Spectrum: a repair and a tie",
         [&] {
             field("Skew")->setText("-1.5");
             field("POWDER")->setText("6");
             trigger("actionTie_Site_1_to");
         },
         [&] { trigger("actionCalculate"); }, 5},
        {"Calculate High Quality Spectrum: a repair and a tie",
         [&] {
             field("Skew")->setText("1.5");
             field("Larmor")->setText("123.456");
         },
         [&] { trigger("actionCalculate_Figure_2000_pts"); }, 3},
    };

    const QList<QLineEdit*> fields = window->findChildren<QLineEdit*>();
    for (const Row& row : rows) {
        row.prepare();
        QStringList before;
        for (QLineEdit* edit : fields) {
            edit->end(false);
            before << edit->text();
        }
        row.command();
        int changed = 0;
        for (int i = 0; i < fields.size(); ++i) {
            QLineEdit* edit = fields[i];
            if (edit->text() == before[i]) continue;
            ++changed;
            QVERIFY2(edit->cursorPosition() == 0,
                     qPrintable(QStringLiteral("%1: %2 holds \"%3\" with the cursor at %4")
                                    .arg(row.name, edit->objectName(), edit->text())
                                    .arg(edit->cursorPosition())));
        }
        QVERIFY2(changed >= row.written, qPrintable(QStringLiteral("%1 changed %2 fields").arg(row.name).arg(changed)));
    }
    // The skew repairs are all that was said (twice a run: the tie copies the
    // bad skew into site 2); a spin of 4.5 has every overtone.
    const QString skew = QStringLiteral("The skew can only take values ranging from -1 to 1.");
    QCOMPARE(messages, (QStringList{skew, skew, skew, skew}));
}

// What the user sees: after an import the centre field, narrower than its
// text, shows the text from its first digit.
void TestMainWindow::importedCentreFrequencyShowsItsLeadingDigit()
{
    // The form makes room for ten characters; narrower, as for a longer text.
    QLineEdit* centre = field("Center");
    centre->setFixedWidth(centre->fontMetrics().horizontalAdvance(QStringLiteral("100.00")));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    open(QStringLiteral(TAMRIS_FIXTURE_DIR "/four-points/1r"));
    QCOMPARE(centre->text(), QStringLiteral("100.000375"));
    // The text is wider than the room the field has for it.
    QVERIFY(centre->fontMetrics().horizontalAdvance(centre->text()) > centre->contentsRect().width() - 4);
    centre->grab(); // paints, which scrolls the text to the cursor
    const QRect cursor = centre->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(cursor.left() <= centre->contentsRect().left() + 4, qPrintable(QString::number(cursor.left())));
}

QTEST_MAIN(TestMainWindow)
#include "tst_field_cursor.moc"
