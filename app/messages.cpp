#include "messages.h"

#include <QErrorMessage>
#include <QTextDocument>

#include <utility>

namespace {
MessageSink& currentSink()
{
    static MessageSink sink;
    return sink;
}
}  // namespace

void showErrorMessage(const QString& text)
{
    if (currentSink()) {
        currentSink()(text);
        return;
    }
    // A fresh box each time, so "show this message again" never swallows a
    // later report.  Modal before showMessage() shows it: exec() on a box that
    // is already visible would not make it modal any more.
    QErrorMessage box;
    box.setWindowModality(Qt::ApplicationModal);
    // The box reads rich text; the reports are plain, so their line breaks, and
    // a "<" or "&" in a folder name, show as written.
    box.showMessage(Qt::convertFromPlainText(text));
    box.exec();
}

void setMessageSink(MessageSink sink)
{
    currentSink() = std::move(sink);
}
