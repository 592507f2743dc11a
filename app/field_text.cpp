/*
 * Fills form fields and reads their numbers back, looking up each field's scale by object name.
 */
#include "field_text.h"

#include "form_fields.h"
#include "number_text.h"

#include <QLineEdit>

void setFieldText(QLineEdit* field, const QString& text)
{
    field->setText(text);
    // The field scrolls to keep the cursor in view.
    field->setCursorPosition(0);
}

float fieldFloat(const QLineEdit* field)
{
    int site = 1;
    const FormFieldInfo* info = fieldOfName(field->objectName().toStdString(), site);
    // A name without a table entry is parsed with scale 1.
    return parseFloatText(field->text().toStdString(), info ? info->scale : 1.0f).value_or(0.0f);
}
