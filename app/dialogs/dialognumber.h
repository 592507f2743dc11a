#pragma once

#include <QString>

// The value a dialog's OK stores: the typed text as a single-precision
// number.  Text that is not a number stores 0, and a message says so; what
// names the value in that message ("coil angle").
double acceptedNumber(const QString& text, const char* what);
