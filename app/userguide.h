#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where the user guide "TAMRIS.pdf" is looked for, so that the help commands
// find it from any working directory and after installation.

// The folders to look in, in order: beside the executable, the installed data
// folder (share/tamris beside the bin folder of an installed tree, found from
// the executable's own place so that a moved tree still works), then the
// working directory.  Absolute and clean, without repeats.
QStringList guideFolders(const QString& executableDir, const QString& workingDir);
// The same for this process: QCoreApplication::applicationDirPath() and the
// current directory.
QStringList guideFolders();

// The absolute path of the guide in the first folder that holds it as a
// readable file; empty when none does.
QString findGuide(const QStringList& folders);

// What the user is told when the guide is in none of the folders.
QString guideMissingMessage(const QStringList& folders);

// What the user is told when the desktop finds no program to open a guide
// that is there (no PDF viewer), or the tutorial-video address.
QString guideNotOpenedMessage(const QString& guide);
QString addressNotOpenedMessage(const QUrl& address);

// Opens the guide through the URL seam; when it is nowhere, shows the message
// naming the folders instead and opens nothing; when no program opens it,
// says so with its path.
void openUserGuide();
