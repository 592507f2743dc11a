#include "form_fit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include <algorithm>

namespace {

// Space QLineEdit keeps on each side of its text, inside the frame.
constexpr int kTextSideMargin = 2;

// Ten-character values of the kinds the fields hold; the widest sets the width.
const char* const kTenCharacterValues[] = {"104.262245", "-1234.5678", "1.23456e+9"};

QStyleOptionFrame frameOption(const QLineEdit* field, const QRect& rect)
{
    // As QLineEdit describes its own frame to the style.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = rect;
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return option;
}

// The width field needs to show text whole, cursor included.
int fieldWidthFor(const QLineEdit* field, const QString& text)
{
    const QStyleOptionFrame option = frameOption(field, field->contentsRect());
    const QMargins textMargins = field->textMargins();
    const QMargins contents = field->contentsMargins();
    const int cursor = field->style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, field);
    const int inner = field->fontMetrics().horizontalAdvance(text) + cursor + 2 * kTextSideMargin + textMargins.left() +
                      textMargins.right() + contents.left() + contents.right();
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, field->sizeHint().height()), field)
        .width();
}

// The least height at which a field shows its font's full height, or a
// caption its text.
int wholeHeight(const QWidget* widget)
{
    const auto* field = qobject_cast<const QLineEdit*>(widget);
    if (!field) return widget->sizeHint().height();
    const QSize hint = field->sizeHint();
    const QStyleOptionFrame option = frameOption(field, QRect(QPoint(0, 0), hint));
    const QMargins textMargins = field->textMargins();
    const int textHeight = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).height() -
                           textMargins.top() - textMargins.bottom();
    return field->fontMetrics().height() + hint.height() - textHeight;
}

// The least height at which every caption and field of layout is whole.
int wholeHeight(const QLayout* layout)
{
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    const bool stacked = box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop);
    int height = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        const int part = item->layout() ? wholeHeight(item->layout()) : item->widget() ? wholeHeight(item->widget()) : 0;
        height = stacked ? height + part + (i > 0 ? layout->spacing() : 0) : std::max(height, part);
    }
    const QMargins margins = layout->contentsMargins();
    return height + margins.top() + margins.bottom();
}

}  // namespace

void fitFormToFont(QTabWidget* band)
{
    for (QLineEdit* field : band->findChildren<QLineEdit*>()) {
        int width = 0;
        for (const char* value : kTenCharacterValues)
            width = std::max(width, fieldWidthFor(field, QString::fromLatin1(value)));
        field->setMinimumWidth(width);
    }
    // The height cap holds while the pages' rows stay whole under it, as with
    // the form's own font; with a larger font the rows take their full height.
    int pages = 0, whole = 0;
    for (int i = 0; i < band->count(); ++i) {
        const QLayout* page = band->widget(i)->layout();
        pages = std::max(pages, page->minimumSize().height());
        whole = std::max(whole, wholeHeight(page));
    }
    const int needed = band->minimumSizeHint().height() - pages + whole;
    if (needed > band->maximumHeight())
        band->setMaximumHeight(needed);
}
