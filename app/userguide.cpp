/*
 * Opens the user guide in the desktop's own program, or tells the user why that failed.
 * openUserGuide makes one folder list and gives it to both the search and the message, so the
 * message names exactly the places searched. The other functions only return paths or texts and
 * show nothing themselves.
 */
#include "userguide.h"

#include "file_paths.h"
#include "message_path.h"
#include "messages.h"
#include "urlopener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const char* const kGuideFileName = "TAMRIS.pdf";
// Relative to the executable's folder; the install rules put the program in
// bin/ and the guide in share/tamris/ of the same prefix.
const char* const kInstalledDataFolder = "../share/tamris";

// A folder or file as the messages show it: a very long one shortened in the middle.
QString shownPath(const QString& path)
{
    return localText(pathForMessage(localPath(QDir::toNativeSeparators(path))));
}

}  // namespace

QStringList guideFolders(const QString& executableDir, const QString& workingDir)
{
    const QString candidates[] = {executableDir, QDir(executableDir).filePath(QLatin1String(kInstalledDataFolder)),
                                  workingDir};
    QStringList folders;
    for (const QString& folder : candidates) {
        // Repeats are found by comparing text, so each path is first made absolute and rid of its
        // dots: /opt/t/bin/../share/tamris becomes /opt/t/share/tamris. Symbolic links are not
        // resolved.
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        // The first mention keeps its place: started from the executable's own folder, the list
        // has two entries, not three.
        if (!folders.contains(clean)) folders << clean;
    }
    return folders;
}

QStringList guideFolders()
{
    // Needs the application object to exist, since Qt derives the executable's folder from it.
    return guideFolders(QCoreApplication::applicationDirPath(), QDir::currentPath());
}

QString findGuide(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QFileInfo guide(QDir(folder).filePath(QLatin1String(kGuideFileName)));
        // A folder of that name or an unreadable file does not end the search.
        if (guide.isFile() && guide.isReadable()) return guide.absoluteFilePath();
    }
    return {};
}

QString guideMissingMessage(const QStringList& folders)
{
    QStringList lines{QStringLiteral("The user guide %1 was not found. TAMRIS looked in:")
                          .arg(QLatin1String(kGuideFileName))};
    for (const QString& folder : folders) lines << shownPath(folder);
    return lines.join(QLatin1Char('\n'));
}

QString guideNotOpenedMessage(const QString& guide)
{
    return QStringLiteral("No program on this computer could open the user guide %1.")
        .arg(shownPath(guide));
}

QString addressNotOpenedMessage(const QUrl& address)
{
    return QStringLiteral("No program on this computer could open the tutorial-video address %1.")
        .arg(address.toString());
}

void openUserGuide()
{
    const QStringList folders = guideFolders();
    const QString guide = findGuide(folders);
    if (guide.isEmpty()) {
        showErrorMessage(guideMissingMessage(folders));
        return;
    }
    // fromLocalFile keeps a # or % in the path as part of the file name.
    if (!openExternalUrl(QUrl::fromLocalFile(guide))) showErrorMessage(guideNotOpenedMessage(guide));
}
