#include "form_fit.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include <algorithm>

namespace {

// The pixel size of the font the form was drawn for.
constexpr int kFormFontPixels = 11;
// Space QLineEdit keeps on each side of its text, inside the frame.
constexpr int kTextSideMargin = 2;

// Ten-character values of the kinds the fields hold; the widest sets the width.
const char* const kTenCharacterValues[] = {"104.262245", "-1234.5678", "1.23456e+9"};

QStyleOptionFrame frameOption(const QLineEdit* field)
{
    // As QLineEdit describes its own frame to the style.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return option;
}

// The width field needs to show text whole, cursor included.
int fieldWidthFor(const QLineEdit* field, const QString& text)
{
    const QStyleOptionFrame option = frameOption(field);
    const QMargins textMargins = field->textMargins();
    const QMargins contents = field->contentsMargins();
    const int cursor = field->style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, field);
    const int inner = field->fontMetrics().horizontalAdvance(text) + cursor + 2 * kTextSideMargin + textMargins.left() +
                      textMargins.right() + contents.left() + contents.right();
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, field->sizeHint().height()), field)
        .width();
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
    // The band's height cap holds for the form's own font; with a larger one
    // the rows would be squeezed below their text.
    if (QFontInfo(band->font()).pixelSize() > kFormFontPixels)
        band->setMaximumHeight(std::max(band->maximumHeight(), band->minimumSizeHint().height()));
}
