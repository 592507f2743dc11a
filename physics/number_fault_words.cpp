#include "number_fault_words.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// Digits in groups of three, as English writes thousands ("400,000",
// "1,234,567.5"): a comma there may be no decimal comma at all.  The first
// group holds one to three digits and begins with no 0, every later one
// exactly three; "0,400" and "1,2345" can only be decimal commas.
bool looksGrouped(std::string_view text)
{
    auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (!digit(i) || text[i] == '0') return false;
    std::size_t lead = 0;
    while (digit(i)) ++i, ++lead;
    if (lead > 3 || i == text.size() || text[i] != ',') return false;
    while (i < text.size() && text[i] == ',') {
        if (!digit(i + 1) || !digit(i + 2) || !digit(i + 3) || digit(i + 4)) return false;
        i += 4;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i)) ++i;
    }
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

std::string rangeWords(const FormFieldInfo* field)
{
    if (field && field->kind == FieldKind::Integer)
        return "whole numbers from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
    const std::string largest = floatText(largestFieldValue(field ? field->scale : 1.0f));
    const std::string unit = field && *field->unit ? std::string(" ") + field->unit : std::string();
    return "numbers from -" + largest + " to " + largest + unit;
}

// Whether a reading of a comma text is worth advising: a finite number, and
// for the integer field a whole one that it takes ("1.5" is none there).
bool fitsField(const std::string& reading, const FormFieldInfo* field)
{
    if (field && field->kind == FieldKind::Integer) return parseIntegerText(reading).fault == NumberFault::None;
    const std::optional<double> value = parseNumber(reading);
    return value && std::isfinite(*value);
}

// Why a text with commas is no number, and the text that is: each comma as a
// decimal point, as a comma locale writes it; where the commas may group
// thousands instead, both readings, so that "400,000" is not taken for 400.
// Only readings the field takes are shown; where the integer field takes
// none of a number's readings, its range is.  nullopt when no reading is a
// number.
std::optional<std::string> commaWords(std::string_view text, const FormFieldInfo* field)
{
    const std::string_view typed = trimmed(text);
    if (typed.find(',') == std::string_view::npos) return std::nullopt;
    std::string pointed(typed), ungrouped;
    for (char& c : pointed)
        if (c == ',') c = '.';
    for (char c : typed)
        if (c != ',') ungrouped += c;
    const bool grouped = looksGrouped(typed);
    const bool asDecimal = fitsField(pointed, field);
    const bool asGrouped = grouped && fitsField(ungrouped, field);
    if (asDecimal && asGrouped)
        return "the decimal separator is a point and the fields take no thousands separator, as in \"" +
               shortened(pointed) + "\" or \"" + shortened(ungrouped) + "\"";
    if (asGrouped) return "the fields take no thousands separator, as in \"" + shortened(ungrouped) + "\"";
    if (asDecimal) return "the decimal separator is a point, as in \"" + shortened(pointed) + "\"";
    if (field && field->kind == FieldKind::Integer && (fitsField(pointed, nullptr) || grouped))
        return "the field takes " + rangeWords(field);
    return std::nullopt;
}

} // namespace

std::string numberFaultWords(NumberFault fault, std::string_view text, const FormFieldInfo* field)
{
    switch (fault) {
    case NumberFault::None: break;
    case NumberFault::NotANumber:
        if (const std::optional<std::string> words = commaWords(text, field)) return "not a number: " + *words;
        return "not a number";
    // Words that fit either sign: "-1e40" lies below the range, not above it.
    case NumberFault::TooLarge: return "outside the range the field takes: " + rangeWords(field);
    case NumberFault::NotWhole: return "not a whole number";
    }
    return {};
}
