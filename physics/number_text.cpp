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

std::optional<double> parseNumber(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // from_chars takes a minus sign but not a plus sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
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
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (end != text.data() + text.size()) return {0, true}; // a number, but no integer
    if (ec == std::errc::result_out_of_range) return {};
    return {value, true};
}
