/*
 * Turns the text typed in a value dialog into the number its OK slot stores, reporting text it
 * cannot use.
 */
#include "dialognumber.h"

#include "calculate_spectrum.h"
#include "messages.h"
#include "number_text.h"

double acceptedNumber(const QString& text, const char* what)
{
    const std::string typed = text.toStdString();
    if (const std::optional<float> value = parseFloatText(typed)) return *value;
    showErrorMessage(QString::fromStdString(typedNumberMessage(what, typed)));
    return 0.0;
}
