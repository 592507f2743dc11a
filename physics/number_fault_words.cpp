#include "number_fault_words.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// Digits in groups of three, as English writes thousands ("400,000",
// "1,234,567.5"): a comma there may be no decimal comma at all.
bool looksGrouped(std::string_view text)
{
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    std::size_t lead = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++lead;
    if (lead < 1 || lead > 3 || i == text.size()) return false;
    while (i < text.size() && text[i] == ',') {
        for (int d = 1; d <= 3; ++d)
            if (i + d >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + d]))) return false;
        i += 4;
    }
    if (i < text.size() && text[i] == '.') ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i == text.size();
}

// Shown whole in a message: it reads as a number, so it holds only digits,
// signs, points and exponents, but perhaps many of them.
std::string shortened(std::string text)
{
    constexpr std::size_t kShown = 40;
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return text;
}

// Why a text with commas is no number, and the text that is: each comma as a
// decimal point, as a comma locale writes it; where the commas may group
// thousands instead, both readings, so that "400,000" is not taken for 400.
// nullopt when neither reading is a number.
std::optional<std::string> commaWords(std::string_view text)
{
    const std::string_view typed = trimmed(text);
    if (typed.find(',') == std::string_view::npos) return std::nullopt;
    std::string pointed(typed), ungrouped;
    for (char& c : pointed)
        if (c == ',') c = '.';
    for (char c : typed)
        if (c != ',') ungrouped += c;
    const std::optional<double> decimal = parseNumber(pointed);
    const bool asDecimal = decimal && std::isfinite(*decimal);
    if (looksGrouped(typed)) {
        if (!asDecimal)
            return "the fields take no thousands separator, as in \"" + shortened(ungrouped) + "\"";
        return "the decimal separator is a point and the fields take no thousands separator, as in \"" +
               shortened(pointed) + "\" or \"" + shortened(ungrouped) + "\"";
    }
    if (!asDecimal) return std::nullopt;
    return "the decimal separator is a point, as in \"" + shortened(pointed) + "\"";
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
        if (const std::optional<std::string> words = commaWords(text)) return "not a number: " + *words;
        return "not a number";
    case NumberFault::TooLarge: return "too large: the field takes " + rangeWords(field);
    case NumberFault::NotWhole: return "not a whole number";
    }
    return {};
}
