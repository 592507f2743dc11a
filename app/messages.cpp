#include "messages.h"

#include <QErrorMessage>
#include <QFontMetrics>
#include <QRect>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {
MessageSink& currentSink()
{
    static MessageSink sink;
    return sink;
}

// Characters a line of the box holds, about: short enough to read, long
// enough that the longest report takes a handful of lines.
constexpr int kLineCharacters = 64;

// The box reads rich text.  The reports are plain: their blanks stay
// breakable blanks (Qt::convertFromPlainText makes each a non-breaking space,
// which leaves the box nowhere to break a line but inside a word), and their
// line ends, runs of blanks and any "<" or "&" in a folder name show as
// written.  A word wider than a line, such as a long path, still breaks.
QString boxText(const QString& text)
{
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// Makes the box's text field wide enough for lines of kLineCharacters and
// tall enough for the whole report, so that no scroll bar is needed, within
// two thirds of the screen.
void fitToText(QErrorMessage& box, const QString& html)
{
    QTextEdit* edit = box.findChild<QTextEdit*>();
    if (!edit || !box.screen()) return;
    const QRect screen = box.screen()->availableGeometry();
    const int frame = 2 * edit->frameWidth();
    const int width = std::min(QFontMetrics(edit->font()).averageCharWidth() * kLineCharacters +
                                   2 * static_cast<int>(std::ceil(edit->document()->documentMargin())),
                               screen.width() * 2 / 3 - frame);
    // Laid out as the field will lay it out: its own font and margins.
    const std::unique_ptr<QTextDocument> probe(edit->document()->clone());
    probe->setHtml(html);
    probe->setTextWidth(width);
    const int height = std::min(static_cast<int>(std::ceil(probe->size().height())), screen.height() * 2 / 3 - frame);
    edit->setMinimumSize(std::max(width + frame, edit->sizeHint().width()),
                         std::max(height + frame, edit->sizeHint().height()));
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
    const QString html = boxText(text);
    // Sized before it shows, so that it comes up whole and centred.
    fitToText(box, html);
    box.showMessage(html);
    box.exec();
}

void setMessageSink(MessageSink sink)
{
    currentSink() = std::move(sink);
}
