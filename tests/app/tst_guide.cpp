// Where the help commands find the user guide: beside the executable, in the
// installed data folder, in the working directory, in that order; and the
// message, with nothing opened, when it is in none of them.  The program is
// started from a temporary folder, not from its own.
#include "mainwindow.h"
#include "messages.h"
#include "urlopener.h"
#include "userguide.h"

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class TestGuide : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void foldersInOrder();
    void firstFolderHoldingTheGuideWins_data();
    void firstFolderHoldingTheGuideWins();
    void helpCommandsOpenTheGuideBesideTheExecutable();
    void withoutAGuideTheCommandsSayWhereTheyLookedAndOpenNothing();

private:
    void trigger(const char* action) { window->findChild<QAction*>(action)->trigger(); }
    static QString guideBesideExecutable()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("TAMRIS.pdf"));
    }

    std::unique_ptr<MainWindow> window;
    QStringList messages;
    QList<QUrl> opened;
    QTemporaryDir settingsDir;
    QTemporaryDir startDir;
    QString previousDir;
};

void TestGuide::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    for (auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
        QSettings::setPath(QSettings::NativeFormat, scope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, scope, settingsDir.path());
    }
    // An empty folder to start from, as a desktop launcher starts the program
    // in the home folder.
    QVERIFY(startDir.isValid());
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(startDir.path()));
}

void TestGuide::cleanupTestCase()
{
    QFile::remove(guideBesideExecutable());
    QDir::setCurrent(previousDir);
}

void TestGuide::init()
{
    QFile::remove(guideBesideExecutable());
    messages.clear();
    opened.clear();
    window = std::make_unique<MainWindow>();
    setMessageSink([this](const QString& text) { messages << text; });
    setUrlSink([this](const QUrl& url) {
        opened << url;
        return true;
    });
}

void TestGuide::cleanup()
{
    window.reset();
    setMessageSink({});
    setUrlSink({});
}

void TestGuide::foldersInOrder()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString root = QDir::cleanPath(base.path());
    QCOMPARE(guideFolders(root + "/prefix/bin", root + "/home"),
             (QStringList{root + "/prefix/bin", root + "/prefix/share/tamris", root + "/home"}));
    // Started from its own folder, that folder is looked in once.
    QCOMPARE(guideFolders(root + "/prefix/bin/", root + "/prefix/bin"),
             (QStringList{root + "/prefix/bin", root + "/prefix/share/tamris"}));

    // This process: its own folder first, the working directory last.
    const QStringList folders = guideFolders();
    QCOMPARE(folders.first(), QCoreApplication::applicationDirPath());
    QCOMPARE(folders.last(), QDir::currentPath());
}

void TestGuide::firstFolderHoldingTheGuideWins_data()
{
    // Which of the three folders (beside the executable, installed, working
    // directory) hold a guide, and which one is found (-1: none).
    QTest::addColumn<QVector<bool>>("holds");
    QTest::addColumn<int>("found");
    QTest::addColumn<bool>("folderNamedLikeTheGuide");
    QTest::newRow("beside the executable") << QVector<bool>{true, false, false} << 0 << false;
    QTest::newRow("installed") << QVector<bool>{false, true, false} << 1 << false;
    QTest::newRow("working directory") << QVector<bool>{false, false, true} << 2 << false;
    QTest::newRow("everywhere") << QVector<bool>{true, true, true} << 0 << false;
    QTest::newRow("installed and working directory") << QVector<bool>{false, true, true} << 1 << false;
    QTest::newRow("nowhere") << QVector<bool>{false, false, false} << -1 << false;
    QTest::newRow("a folder named TAMRIS.pdf is no guide") << QVector<bool>{false, false, true} << 2 << true;
}

void TestGuide::firstFolderHoldingTheGuideWins()
{
    QFETCH(QVector<bool>, holds);
    QFETCH(int, found);
    QFETCH(bool, folderNamedLikeTheGuide);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QDir root(base.path());
    QVERIFY(root.mkpath("prefix/bin") && root.mkpath("prefix/share/tamris") && root.mkpath("home"));
    const QStringList folders = guideFolders(root.filePath("prefix/bin"), root.filePath("home"));
    QCOMPARE(folders.size(), 3);
    for (int i = 0; i < 3; ++i) {
        if (!holds[i]) continue;
        QFile guide(QDir(folders[i]).filePath("TAMRIS.pdf"));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.write("%PDF-1.4\n");
    }
    if (folderNamedLikeTheGuide) QVERIFY(QDir(folders[0]).mkdir("TAMRIS.pdf"));

    const QString guide = findGuide(folders);
    QCOMPARE(guide, found < 0 ? QString() : QDir(folders[found]).filePath("TAMRIS.pdf"));
}

void TestGuide::helpCommandsOpenTheGuideBesideTheExecutable()
{
    QVERIFY2(QFile::copy(QStringLiteral(TAMRIS_RUN_DIR "/TAMRIS.pdf"), guideBesideExecutable()),
             "TAMRIS.pdf missing: build the tamris target first");
    QVERIFY(!QFile::exists(QDir::current().filePath("TAMRIS.pdf")));

    // The tutorial command, with no address set, falls back to the same guide.
    trigger("actionOpen_Help_File");
    trigger("actionTutorial_Videos");

    const QUrl guide = QUrl::fromLocalFile(guideBesideExecutable());
    QCOMPARE(opened, (QList<QUrl>{guide, guide}));
    QVERIFY(messages.isEmpty());
}

void TestGuide::withoutAGuideTheCommandsSayWhereTheyLookedAndOpenNothing()
{
    const QStringList folders = guideFolders();
    QCOMPARE(folders.size(), 3);
    QCOMPARE(findGuide(folders), QString());

    trigger("actionOpen_Help_File");
    trigger("actionTutorial_Videos");

    QVERIFY(opened.isEmpty());
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[1], messages[0]);
    const QStringList lines = messages[0].split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("The user guide TAMRIS.pdf was not found. TAMRIS looked in:"));
    QCOMPARE(lines.mid(1), folders);
}

QTEST_MAIN(TestGuide)
#include "tst_guide.moc"
