#pragma once

#include <QDialog>
#include <QString>

// The value a dialog's OK stores: the typed text as a single-precision
// number.  Text that is none (not a number, or too large for a float) stores
// 0, and a message says why; what names the value in it ("coil angle").
double acceptedNumber(const QString& text, const char* what);

// Runs a value dialog modally on parent, as the value commands do; true when
// OK closed it (its value is then stored), false after Cancel, Escape or the
// close control, which store nothing.
template <class ValueDialog>
bool valueDialogAccepted(QWidget* parent)
{
    ValueDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
