// Placed in the bin folder of an installed tree and started from another
// folder, the window's "Open Help File" must open the guide in share/tamris.
#include "mainwindow.h"
#include "messages.h"
#include "urlopener.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <clocale>
#include <cstdio>

// Exits with 0 only when the action opened exactly one URL, the installed guide's, with no
// message, and that file starts as a PDF.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication's constructor adopts the environment's locale on Unix, so the decimal point is
    // set back after it.
    std::setlocale(LC_NUMERIC, "C");
    QStringList messages;
    QList<QUrl> opened;
    // Both sinks are set before the window exists, so that its constructor's messages are caught
    // too.
    setMessageSink([&](const QString& text) { messages << text; });
    setUrlSink([&](const QUrl& url) {
        opened << url;
        return true;
    });

    MainWindow window;
    window.findChild<QAction*>(QStringLiteral("actionOpen_Help_File"))->trigger();

    // QUrl equality does not resolve "..", so it is folded first: /opt/t/bin/../share becomes
    // /opt/t/share.
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tamris/TAMRIS.pdf"));
    for (const QString& text : messages) std::fprintf(stderr, "message: %s\n", qPrintable(text));
    for (const QUrl& url : opened) std::printf("opened: %s\n", qPrintable(url.toString()));
    if (!messages.isEmpty() || opened != QList<QUrl>{QUrl::fromLocalFile(installed)}) {
        std::fprintf(stderr, "expected to open %s and nothing else\n", qPrintable(installed));
        return 1;
    }
    QFile guide(installed);
    // A file shorter than five bytes yields fewer and fails the comparison.
    if (!guide.open(QIODevice::ReadOnly) || guide.read(5) != "%PDF-") {
        std::fprintf(stderr, "%s is no PDF\n", qPrintable(installed));
        return 1;
    }
    return 0;
}
