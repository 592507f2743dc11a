#include "field_text.h"

#include <QLineEdit>

void setFieldText(QLineEdit* field, const QString& text)
{
    field->setText(text);
    // The field scrolls to keep the cursor in view.
    field->setCursorPosition(0);
}
