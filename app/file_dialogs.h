#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file commands ask for names through here.  By default the static Qt
// file dialogs ask (main window as parent, the command's caption, empty start
// directory and filter); tests install a sink that answers with a chosen name,
// or with an empty one for Cancel, without blocking.
enum class FileDialogKind { Open, Save };

QString askFileName(QWidget* parent, FileDialogKind kind, const QString& caption);

using FileDialogSink = std::function<QString(FileDialogKind, const QString& caption)>;
// An empty sink restores the real dialogs.
void setFileDialogSink(FileDialogSink sink);
