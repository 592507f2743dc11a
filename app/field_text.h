#pragma once

#include <QString>

class QLineEdit;

// The whole text of a form field as a command fills it, shown from its start.
// QLineEdit::setText leaves the cursor at the end, so a text wider than the
// field would show its end: "00.000000" for 100.000000.
void setFieldText(QLineEdit* field, const QString& text);

// A form field's number as a calculation reads it (CalculationForm::readFloat):
// the float its text rounds to, or 0 for text that is no number, which
// includes a value that overflows in the unit the run holds it in (the MHz
// fields in Hz).
float fieldFloat(const QLineEdit* field);
