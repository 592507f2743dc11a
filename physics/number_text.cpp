#include "number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

std::string print(double value, std::chars_format format)
{
    // "%f" of the largest double needs 317 characters.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6).ptr;
    return std::string(buffer, end);
}

} // namespace

std::string numberTextG(double value)
{
    return print(value, std::chars_format::general);
}

std::string numberTextF(double value)
{
    return print(value, std::chars_format::fixed);
}

namespace {

// from_chars takes a minus sign but not a plus sign.
std::string_view withoutPlus(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

} // namespace

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<int> parseWholeNumber(std::string_view text)
{
    text = withoutPlus(trimmed(text));
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseNumber(std::string_view text)
{
    text = withoutPlus(trimmed(text));
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond the double range is out of range, not a number.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> parseFloatText(std::string_view text, float scale)
{
    const std::optional<double> d = parseNumber(text);
    if (!d || !std::isfinite(*d) || std::fabs(*d) > FLT_MAX) return std::nullopt;
    const float value = static_cast<float>(*d);
    // The product of two floats is exact in double: it overflows the float
    // product exactly when it lies beyond the float range.
    if (std::fabs(static_cast<double>(value) * scale) > FLT_MAX) return std::nullopt;
    return value;
}

IntegerText parseIntegerText(std::string_view text)
{
    const std::optional<double> d = parseNumber(text);
    if (!d || !std::isfinite(*d)) return {};
    if (const std::optional<int> whole = parseWholeNumber(text)) return {*whole, true};
    // Sign and digits only: an integer beyond the int range, which is not a
    // number here; anything else is a number but no integer, and reads 0.
    const std::string_view digits = withoutPlus(trimmed(text));
    const std::size_t first = !digits.empty() && digits.front() == '-' ? 1 : 0;
    const bool integer = digits.find_first_not_of("0123456789", first) == std::string_view::npos;
    return integer ? IntegerText{} : IntegerText{0, true};
}
