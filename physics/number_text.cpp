#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::string print(double value, std::chars_format format, int precision)
{
    // "%f" of the largest double needs 317 characters, and one more for each
    // decimal beyond six (numberTextF asks for at most 60).
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr;
    return std::string(buffer, end);
}

// Whether the text reads back to the very float, bit for bit (-0 included),
// both through a double (rounded twice) and straight into a float (once), so
// that it serves either kind of reader.
bool readsBackTo(const std::string& text, float target)
{
    const char* first = text.data();
    const char* last = first + text.size();
    double viaDouble = 0.0;
    float direct = 0.0f;
    const auto d = std::from_chars(first, last, viaDouble);
    const auto f = std::from_chars(first, last, direct);
    if (d.ec != std::errc() || d.ptr != last || f.ec != std::errc() || f.ptr != last) return false;
    const float narrowed = static_cast<float>(viaDouble);
    return std::memcmp(&narrowed, &target, sizeof target) == 0 && std::memcmp(&direct, &target, sizeof target) == 0;
}

} // namespace

std::string floatText(double value)
{
    if (!(std::fabs(value) < kFloatOverflow)) return print(value, std::chars_format::general, 6);
    const float target = static_cast<float>(value);
    // The digits of the value as given first, so that text which "%g" already
    // wrote faithfully stays byte for byte; then those of the float itself.
    // Nine significant digits always single out a float.
    for (int precision = 6; precision <= 9; ++precision)
        for (const double candidate : {value, static_cast<double>(target)}) {
            std::string text = print(candidate, std::chars_format::general, precision);
            if (readsBackTo(text, target)) return text;
        }
    return print(target, std::chars_format::general, 9);
}

std::string numberTextF(double value, int decimals)
{
    return print(value, std::chars_format::fixed, std::clamp(decimals, 0, 60));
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

namespace {

// Whether a decimal text that lies out of the double range lies above it
// (rather than below its smallest step): the power of ten of its first
// significant digit, plus its exponent, is positive.
bool beyondLargestDouble(std::string_view text)
{
    std::size_t i = text.empty() || text.front() != '-' ? 0 : 1;
    long long integerDigits = 0, fractionZeros = 0;
    bool significant = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (significant || text[i] != '0') {
            significant = true;
            ++integerDigits;
        }
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (!significant) {
                if (text[i] == '0')
                    ++fractionZeros;
                else
                    significant = true;
            }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        // Out of range lies a few hundred powers of ten away: a bound keeps
        // the sum from overflowing and the sign right.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
        if (negative) exponent = -exponent;
    }
    const long long place = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
    return place + exponent > 0;
}

} // namespace

DoubleText readDoubleText(std::string_view text)
{
    text = withoutPlus(trimmed(text));
    if (text.empty()) return {};
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return {};
    if (ec == std::errc::result_out_of_range) {
        if (beyondLargestDouble(text)) return {0.0, NumberFault::TooLarge};
        return {text.front() == '-' ? -0.0 : 0.0, NumberFault::None};
    }
    if (ec != std::errc()) return {};
    return {value, NumberFault::None};
}

std::optional<double> parseNumber(std::string_view text)
{
    const DoubleText d = readDoubleText(text);
    if (d.fault != NumberFault::None) return std::nullopt;
    return d.value;
}

FloatText readFloatText(std::string_view text, float scale)
{
    const DoubleText d = readDoubleText(text);
    if (d.fault != NumberFault::None) return {0.0f, d.fault};
    if (!std::isfinite(d.value)) return {};
    constexpr FloatText tooLarge{0.0f, NumberFault::TooLarge};
    float value = 0.0f;
    if (std::fabs(d.value) < kFloatOverflow) {
        // Through the double, as QString::toFloat reads: below the threshold
        // that rounding never leaves the float range.
        value = static_cast<float>(d.value);
    } else {
        // A text within half a double step below the threshold reads as the
        // threshold itself, which rounds on to infinity: only the text
        // rounded once, straight to a float, tells whether it overflows.
        const std::string_view digits = withoutPlus(trimmed(text));
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return tooLarge;
    }
    // The run multiplies in single precision: the product it gets.
    const float product = value * scale;
    if (!std::isfinite(product)) return tooLarge;
    return {value, NumberFault::None};
}

std::optional<float> parseFloatText(std::string_view text, float scale)
{
    const FloatText f = readFloatText(text, scale);
    if (f.fault != NumberFault::None) return std::nullopt;
    return f.value;
}

float largestFieldValue(float scale)
{
    const float infinity = std::numeric_limits<float>::infinity();
    float value = std::min(FLT_MAX, static_cast<float>(kFloatOverflow / std::max(1.0f, scale)));
    while (value > 0.0f && !std::isfinite(value * scale)) value = std::nextafter(value, 0.0f);
    for (float next = std::nextafter(value, infinity); next <= FLT_MAX && std::isfinite(next * scale);
         next = std::nextafter(value, infinity))
        value = next;
    return value;
}

std::optional<int> parseIntegralNumber(std::string_view text)
{
    const std::optional<double> d = parseNumber(text);
    if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
    if (*d < INT_MIN || *d > INT_MAX) return std::nullopt;
    return static_cast<int>(*d);
}

IntegerText parseIntegerText(std::string_view text)
{
    const DoubleText d = readDoubleText(text);
    if (d.fault != NumberFault::None) return {0, d.fault};
    if (!std::isfinite(d.value)) return {};
    if (const std::optional<int> n = parseIntegralNumber(text)) return {*n, NumberFault::None};
    // A number with a fraction is one, but no integer, and reads 0.
    return {0, std::trunc(d.value) == d.value ? NumberFault::TooLarge : NumberFault::NotWhole};
}
