#pragma once

#include <QString>

// Numbers written into fields always use the decimal point, whatever the
// user's locale, so that QString::toFloat (which reads the C locale) reads
// back what was written.
// The single-precision value nearest `value` as the shortest "%g"-style text
// that reads back to that very float (floatText of the core).
QString formatFloat(double value);
