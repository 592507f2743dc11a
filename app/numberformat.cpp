/*
 * Wraps the core's floatText, converting its std::string result to a QString for Qt callers.
 */
#include "numberformat.h"

#include "number_text.h"

QString formatFloat(double value)
{
    return QString::fromStdString(floatText(value));
}
