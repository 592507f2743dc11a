#include "numberformat.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace {

// A private C locale for this thread's formatting only; the process-wide
// locale (set by QApplication from the environment) is left alone.
locale_t cNumericLocale()
{
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

QString format(const char* conversion, double value)
{
    // "%f" of the largest double needs 317 characters.
    char buffer[400];
    const locale_t c = cNumericLocale();
    if (c != static_cast<locale_t>(nullptr)) {
        const locale_t previous = uselocale(c);
        std::snprintf(buffer, sizeof buffer, conversion, value);
        uselocale(previous);
        return QString::fromLatin1(buffer);
    }
    // Qt formats floating point in the C locale itself.
    return QString::asprintf(conversion, value);
}

}  // namespace

QString formatG(double value)
{
    return format("%g", value);
}

QString formatF(double value)
{
    return format("%f", value);
}
