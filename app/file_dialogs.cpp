/*
 * Routes each file-name request to the installed sink, or to Qt's static dialogs while none is
 * set.
 */
#include "file_dialogs.h"

#include <QFileDialog>

#include <utility>

namespace {
FileDialogSink& currentSink()
{
    // Built empty on first use, so a sink can be set whatever the static initialisation order.
    static FileDialogSink sink;
    return sink;
}
}  // namespace

QString askFileName(QWidget* parent, FileDialogKind kind, const QString& caption)
{
    if (currentSink())
        return currentSink()(kind, caption);
    if (kind == FileDialogKind::Open)
        return QFileDialog::getOpenFileName(parent, caption, QString(), QString());
    return QFileDialog::getSaveFileName(parent, caption, QString(), QString());
}

void setFileDialogSink(FileDialogSink sink)
{
    currentSink() = std::move(sink);
}
