#include "number_fault_words.h"

#include <climits>
#include <cmath>
#include <optional>

namespace {

// The text as a number would read with a decimal point for each comma, as a
// comma locale writes it; nullopt when it would not read as one either.
std::optional<std::string> withDecimalPoint(std::string_view text)
{
    std::string pointed(trimmed(text));
    if (pointed.find(',') == std::string::npos) return std::nullopt;
    for (char& c : pointed)
        if (c == ',') c = '.';
    const std::optional<double> value = parseNumber(pointed);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    // It reads as a number: only digits, signs, points and exponents, no
    // byte a message could not show, but perhaps many of them.
    constexpr std::size_t kShown = 40;
    if (pointed.size() > kShown) pointed = pointed.substr(0, kShown) + "...";
    return pointed;
}

std::string rangeWords(const FormFieldInfo* field)
{
    if (field && field->kind == FieldKind::Integer)
        return "whole numbers from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
    const std::string largest = floatText(largestFieldValue(field ? field->scale : 1.0f));
    const std::string unit = field && *field->unit ? std::string(" ") + field->unit : std::string();
    return "numbers from -" + largest + " to " + largest + unit;
}

} // namespace

std::string numberFaultWords(NumberFault fault, std::string_view text, const FormFieldInfo* field)
{
    switch (fault) {
    case NumberFault::None: break;
    case NumberFault::NotANumber:
        if (const std::optional<std::string> pointed = withDecimalPoint(text))
            return "not a number: the decimal separator is a point, as in \"" + *pointed + "\"";
        return "not a number";
    case NumberFault::TooLarge: return "too large: the field takes " + rangeWords(field);
    case NumberFault::NotWhole: return "not a whole number";
    }
    return {};
}
