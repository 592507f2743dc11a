#include "numberformat.h"

#include "number_text.h"

QString formatG(double value)
{
    return QString::fromStdString(numberTextG(value));
}

QString formatF(double value)
{
    return QString::fromStdString(numberTextF(value));
}
