// The message seam: by default a modal QErrorMessage without parent, in tests
// a recorder.
#include "messages.h"

#include <QtTest>

#include <QErrorMessage>
#include <QTextEdit>

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void sinkRecordsInOrderWithoutABox();
    void defaultIsAModalErrorMessage();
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
    // Twice the same text: each report gets a box of its own.
    for (int round = 0; round < 2; ++round) {
        QString shown;
        bool parentless = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QErrorMessage*>(QApplication::activeModalWidget());
            if (!box) return;
            parentless = box->parentWidget() == nullptr;
            shown = box->findChild<QTextEdit*>()->toPlainText();
            box->accept();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QErrorMessage*>(w)) w->close();
        });
        watchdog.start(5000);
        showErrorMessage(QStringLiteral("Negative spectral width cannot be used."));
        QCOMPARE(shown, QStringLiteral("Negative spectral width cannot be used."));
        QVERIFY2(parentless, "no modal QErrorMessage came up");
    }
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
