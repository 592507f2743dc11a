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
    // Twice the same text: each report gets a box of its own.  The reports are
    // plain text: line breaks, "<" and "&" show as written.
    const QString plain = QStringLiteral("Negative spectral width cannot be used.");
    for (const QString& text : {plain, plain, QStringLiteral("Looked in:\nsites & spins\n<home>")}) {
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
        showErrorMessage(text);
        QCOMPARE(shown, text);
        QVERIFY2(parentless, "no modal QErrorMessage came up");
    }
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
