// Renders the user guide from its HTML source into the PDF that "Open Help
// File" shows.  Usage: tamris_guide_pdf GUIDE.html OUTPUT.pdf
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    // A build step has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s GUIDE.html OUTPUT.pdf\n", argv[0]);
        return 2;
    }

    const QString sourcePath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    const QString html = QString::fromUtf8(source.readAll());
    QTextDocument document;
    // Pictures are named relative to the guide's own folder.  They are added
    // as resources up front: the paginated copy that print() lays out does
    // not look them up again.
    const QDir folder = QFileInfo(sourcePath).absoluteDir();
    const QRegularExpression picture(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""));
    for (auto it = picture.globalMatch(html); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QImage image(folder.absoluteFilePath(name));
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read the picture %s\n", qPrintable(name));
            return 1;
        }
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    document.setHtml(html);

    QFile::remove(outputPath);
    {
        QPdfWriter writer(outputPath);
        writer.setTitle(QStringLiteral("TAMRIS User Guide"));
        writer.setCreator(QStringLiteral("TAMRIS"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        // print() paginates a copy of the document, with page numbers.
        document.print(&writer);
    }

    if (QFileInfo(outputPath).size() == 0) {
        std::fprintf(stderr, "no PDF written to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
