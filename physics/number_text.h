#pragma once
// Numbers as text in the C locale: the decimal point whatever the process
// locale, so that text written into a field or a file reads back as the same
// number.

#include <optional>
#include <string>
#include <string_view>

// The overflow threshold of single precision, 2^128 - 2^103: FLT_MAX plus half
// its last step.  A real below it in magnitude rounds to a finite float (at
// most FLT_MAX), one from it on to infinity.
inline constexpr double kFloatOverflow = 0x1.ffffffp127;

// The single-precision value nearest `value` as the shortest "%g" text that
// reads back to exactly that float: "%g" itself (six significant digits)
// where that reads back, else seven, eight or nine digits.  Reading back means
// both ways a float is read here: the text as a double narrowed to float (the
// program's own readers, as QString::toFloat) and the text straight into a float
// (C's scanf("%g")).  A value that rounds to no finite float is printed as
// "%g" does.
std::string floatText(double value);
// As the C library's "%f" prints it: six decimals (or as many as asked), no
// exponent.
std::string numberTextF(double value, int decimals = 6);

// White space as the C library sees it in the C locale.
constexpr bool isBlankChar(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without the white space around it.
std::string_view trimmed(std::string_view text);

// The whole text (white space around it allowed) as a base-10 int with an
// optional sign; nullopt when it is no such integer or lies beyond the int
// range.
std::optional<int> parseWholeNumber(std::string_view text);

// Why a text is no value of the field it stands for.
enum class NumberFault {
    None,
    NotANumber, // unparsable or empty text, NaN, infinity
    TooLarge,   // a number beyond the largest the field holds
    NotWhole,   // a number with a fraction where a whole number is due
};

// The whole text as a number in the same notation ("1.5", "-2e3", "inf",
// "nan"), white space around it allowed, or why it is none: NotANumber when
// it does not read as one, TooLarge beyond the double range.  A number too
// small for a double ("1e-400") reads as 0 with its sign, as "1e-320" reads as
// the double nearest it.  Independent of the process locale: "1,5" never
// reads as 1.5.
struct DoubleText {
    double value = 0.0;
    NumberFault fault = NumberFault::NotANumber;
};
DoubleText readDoubleText(std::string_view text);
// The value of readDoubleText; nullopt for either fault.
std::optional<double> parseNumber(std::string_view text);

// A form field or a dialog text as the single-precision value it is held in:
// the number rounded to the nearest float, so "3.4028235e+38" is FLT_MAX.
// NotANumber: unparsable or empty text, NaN, infinity.  TooLarge: a value
// that rounds to no finite float (it reaches kFloatOverflow), or to none once
// multiplied by scale in single precision (the factor it is used with, 1e6
// from MHz to Hz).
struct FloatText {
    float value = 0.0f;
    NumberFault fault = NumberFault::NotANumber;
};
FloatText readFloatText(std::string_view text, float scale = 1.0f);
// The value of readFloatText; nullopt for either fault.
std::optional<float> parseFloatText(std::string_view text, float scale = 1.0f);

// The largest float whose product with scale in single precision is finite:
// FLT_MAX for a scale of 1, about 3.4e32 for the MHz fields.
float largestFieldValue(float scale);

// The whole text as a number of integral value in any notation ("40",
// "40.0", "4e1", "-3"), within the int range; nullopt otherwise.
std::optional<int> parseIntegralNumber(std::string_view text);

// A field read as an integer: a number of integral value in any notation
// (see parseIntegralNumber).  A number with a fraction ("20.5") reads as 0 and
// is still a number, though no whole one (NotWhole); an integral value beyond
// the int range is TooLarge.
struct IntegerText {
    int value = 0;
    NumberFault fault = NumberFault::NotANumber;
    bool isNumber() const { return fault == NumberFault::None || fault == NumberFault::NotWhole; }
};
IntegerText parseIntegerText(std::string_view text);
