#pragma once

#include <QString>

class QLineEdit;

// The whole text of a form field as a command fills it, shown from its start.
// QLineEdit::setText leaves the cursor at the end, so a text wider than the
// field would show its end: "00.000000" for 100.000000.
void setFieldText(QLineEdit* field, const QString& text);
