#pragma once

#include <QString>

// Numbers written into fields and files always use the decimal point, whatever
// the user's locale, so that QString::toFloat (which reads the C locale) reads
// back what was written.  Same output as the C library's "%g" / "%f".
QString formatG(double value);
QString formatF(double value);
