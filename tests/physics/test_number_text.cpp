#include "number_text.h"

#include "number_fault_words.h"

#include "float_bits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

TEST(ParseNumber, ReadsTheWholeTextOrNothing)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.5", 1.5},       {" -2e3\n", -2000.0}, {"+4", 4.0},  {"100", 100.0}, {"0.000001", 1e-6},
        {"1,5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
        {"1.5x", std::nullopt}, {"+-1", std::nullopt}, {"1e309", std::nullopt}, {"1 2", std::nullopt},
        // Beyond the double range on either side: too large is none, too
        // small reads as 0, as a subnormal reads as itself.
        {"1.8e308", std::nullopt}, {"-1.8e308", std::nullopt}, {"1e-400", 0.0}, {"-1e-400", -0.0},
        {"0.000001e-320", 0.0}, {"1000e-330", 0.0}, {"1e-310", 1e-310}, {"0.001e311", 1e308},
        {"1e99999999999999999999", std::nullopt}, {"1e-99999999999999999999", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNumber(c.text), c.value);
        if (c.value && parseNumber(c.text)) {
            EXPECT_EQ(std::signbit(*parseNumber(c.text)), std::signbit(*c.value));
        }
    }
    EXPECT_TRUE(std::isinf(*parseNumber("inf")));
    EXPECT_TRUE(std::isnan(*parseNumber("nan")));
}

TEST(ParseNumber, IgnoresACommaDecimalLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // A null result means the locale could not be set, and the process is then still in its former
    // one.
    if (!previous) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(parseNumber("2.5"), 2.5);
    EXPECT_EQ(parseNumber("2,5"), std::nullopt);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ParseFloatText, FiniteNumbersInTheFloatRangeOnly)
{
    // Each row a value, or the fault that makes the text none.
    constexpr NumberFault NaN = NumberFault::NotANumber, Large = NumberFault::TooLarge;
    struct Case {
        const char* text;
        float scale;
        std::optional<float> value;
        NumberFault fault = NumberFault::None;
    };
    // Its first significant digit far behind the point, and an exponent that
    // brings it far beyond the double range all the same.
    static const std::string farBehindThePoint = "0." + std::string(1200, '0') + "1e1600";
    const Case cases[] = {
        {"1.5", 1, 1.5f},          {" -2e3 ", 1, -2000.0f},     {"1e-50", 1, 0.0f},
        {"3e38", 1, 3e38f},        {"3.5e38", 1, std::nullopt, Large}, {"1e32", 1e6f, 1e32f},
        {"1e33", 1e6f, std::nullopt, Large}, {"-1e33", 1e6f, std::nullopt, Large}, {"1,5", 1, std::nullopt, NaN},
        {"", 1, std::nullopt, NaN},     {"nan", 1, std::nullopt, NaN},    {"-inf", 1, std::nullopt, NaN},
        {"abc", 1, std::nullopt, NaN},  {"infinity", 1e6f, std::nullopt, NaN},
        // Too large for a double, on either side, is too large for a float;
        // too small for a double reads as 0, as too small for a float does.
        {"1e309", 1, std::nullopt, Large}, {"1.8e308", 1, std::nullopt, Large}, {"-1.8e308", 1, std::nullopt, Large},
        {"1.79e308", 1, std::nullopt, Large}, {"1e-400", 1, 0.0f}, {"-1e-400", 1e6f, -0.0f},
        {farBehindThePoint.c_str(), 1, std::nullopt, Large},
        // A text that rounds to a finite float is that float: the limit is
        // the overflow threshold 2^128 - 2^103, not FLT_MAX.
        {"3.4028235e+38", 1, FLT_MAX},                 // the largest float as it is saved
        {"3.40282347e38", 1, FLT_MAX},                 // as FLT_MAX is usually quoted
        {"-3.4028235e38", 1, -FLT_MAX},
        {"+3.4028235677973362e38", 1, FLT_MAX},        // below the threshold
        {"3.4028235677973366e38", 1, FLT_MAX},         // below it too, though its double is the threshold
        {" 3.4028235677973366e38", 1, FLT_MAX},        // and so with blanks or a sign around it
        {"3.4028235677973366e38 ", 1, FLT_MAX},
        {"+3.4028235677973366e38", 1, FLT_MAX},
        {"3.40282356779733661637539395458142568448e38", 1, std::nullopt, Large}, // the threshold: rounds to infinity
        {"3.4028235677973367e38", 1, std::nullopt, Large},
        {"3.40282357e38", 1, std::nullopt, Large},
        // Times the scale in single precision, as the run multiplies: the
        // largest MHz value and the next float; 1e35 MHz is too large in Hz.
        {"3.4028232e32", 1e6f, 3.4028232e32f},
        {"3.4028233e+32", 1e6f, 3.4028233e32f},
        {"3.4028237e32", 1e6f, std::nullopt, Large},
        {"1e35", 1, 1e35f},        {"1e35", 1e6f, std::nullopt, Large}, {"-1e35", 1e6f, std::nullopt, Large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFloatText(c.text, c.scale), c.value);
        const FloatText read = readFloatText(c.text, c.scale);
        EXPECT_EQ(read.fault, c.fault);
        EXPECT_EQ(read.value, c.value.value_or(0.0f));
    }
}

TEST(LargestFieldValue, IsTheLastFloatWhoseProductWithTheScaleIsFinite)
{
    EXPECT_EQ(largestFieldValue(1.0f), FLT_MAX);
    const float largest = largestFieldValue(1e6f);
    EXPECT_EQ(floatText(largest), "3.4028233e+32");
    EXPECT_TRUE(std::isfinite(largest * 1e6f));
    EXPECT_FALSE(std::isfinite(std::nextafter(largest, FLT_MAX) * 1e6f));
    EXPECT_EQ(parseFloatText(floatText(largest), 1e6f), largest);
}

// A comma may be a decimal comma or group thousands; the words must not
// advise a number that the user did not mean, nor one the field does not take.
TEST(NumberFaultWords, ACommaIsShownAsEachReadingItMayHave)
{
    const std::string decimal = "not a number: the decimal separator is a point, as in ";
    const std::string both = "not a number: the decimal separator is a point and the fields take no thousands "
                             "separator, as in ";
    const std::string grouped = "not a number: the fields take no thousands separator, as in ";
    const FormFieldInfo* const powder = &formField(FormField::POWDER);
    const struct {
        std::string text;
        std::string words;
        const FormFieldInfo* field = nullptr;
    } rows[] = {
        {"0,4", decimal + "\"0.4\""},
        {" -1,25e3 ", decimal + "\"-1.25e3\""},
        {"400,000", both + "\"400.000\" or \"400000\""},
        {"-400,000", both + "\"-400.000\" or \"-400000\""},
        {"+1,250.5", grouped + "\"+1250.5\""},
        {"1,234,567", grouped + "\"1234567\""},
        {"104,262.245", grouped + "\"104262.245\""},
        // A thousands group is three digits, after a first group of one to
        // three that does not begin with 0: anything else is a decimal comma.
        {"0,1234", decimal + "\"0.1234\""},
        {"1,2345", decimal + "\"1.2345\""},
        {"0,4000", decimal + "\"0.4000\""},
        {"0,400", decimal + "\"0.400\""},
        {"1234,567", decimal + "\"1234.567\""},
        {",400", decimal + "\".400\""},
        {"12,345,6789", "not a number"},
        {"1,2,3", "not a number"},
        {"4,00,000", "not a number"},
        {"abc", "not a number"},
        // A long text is shown shortened.
        {"0," + std::string(45, '7'), decimal + "\"0." + std::string(38, '7') + "...\""},
        {"400,000." + std::string(40, '5'), grouped + "\"400000." + std::string(33, '5') + "...\""},
        // The powder quality takes whole numbers only: no reading with a
        // fraction is advised there.
        {"1,5", "not a number: the field takes whole numbers from -2147483648 to 2147483647", powder},
        {"40,0", decimal + "\"40.0\"", powder},
        {"2,500", grouped + "\"2500\"", powder},
        {"400,000", both + "\"400.000\" or \"400000\"", powder},
        {"1,2,3", "not a number", powder},
    };
    for (const auto& row : rows)
        EXPECT_EQ(numberFaultWords(NumberFault::NotANumber, row.text, row.field), row.words)
            << row.text << (row.field ? " in " + std::string(row.field->stem) : std::string());
}

// A number beyond the field's range, of either sign, is told the range in the
// field's own unit; a value dialog holds a float of no unit.
TEST(NumberFaultWords, ANumberOutsideTheRangeIsToldTheRangeInTheFieldsUnit)
{
    const std::string outside = "outside the range the field takes: ";
    const std::string floats = "numbers from -3.4028235e+38 to 3.4028235e+38";
    const struct {
        const FormFieldInfo* field;
        std::string words;
    } rows[] = {
        {nullptr, outside + floats},
        {&formField(FormField::Eta), outside + floats},
        {&formField(FormField::REL), outside + floats + " %"},
        {&formField(FormField::GB), outside + floats + " Hz"},
        {&formField(FormField::Alpha), outside + floats + " degrees"},
        {&formField(FormField::CQ), outside + "numbers from -3.4028233e+32 to 3.4028233e+32 MHz"},
        {&formField(FormField::POWDER), outside + "whole numbers from -2147483648 to 2147483647"},
    };
    for (const auto& row : rows)
        for (const char* text : {"1e40", "-1e40"})
            EXPECT_EQ(numberFaultWords(NumberFault::TooLarge, text, row.field), row.words)
                << text << (row.field ? " in " + std::string(row.field->stem) : std::string());
}

TEST(ParseIntegerText, IntegersNumbersAndText)
{
    using F = NumberFault;
    struct Case {
        const char* text;
        int value;
        NumberFault fault;
    };
    const Case cases[] = {
        {"40", 40, F::None},    {" +7 ", 7, F::None},       {"-3", -3, F::None},           {"20.5", 0, F::NotWhole},
        {"2147483647", 2147483647, F::None},
        {"2147483648", 0, F::TooLarge}, {"abc", 0, F::NotANumber},  {"", 0, F::NotANumber},
        {"nan", 0, F::NotANumber},   {"inf", 0, F::NotANumber},
        // An integral number in any notation is that integer.
        {"40.0", 40, F::None},  {"4e1", 40, F::None},       {"2e1", 20, F::None},          {"400e-1", 40, F::None},
        {"-0.0", 0, F::None},   {"2147483647.0", 2147483647, F::None},  {"-2.147483648e9", -2147483647 - 1, F::None},
        {"0.5e1", 5, F::None},  {"4.05e1", 0, F::NotWhole},     {"1e-1", 0, F::NotWhole},
        {"1e-400", 0, F::None},
        // Integral, but beyond the int range, as 2147483648 is.
        {"2.147483648e9", 0, F::TooLarge}, {"-2147483649", 0, F::TooLarge}, {"1e300", 0, F::TooLarge},
        {"1e309", 0, F::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IntegerText r = parseIntegerText(c.text);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_EQ(r.isNumber(), c.fault == F::None || c.fault == F::NotWhole);
    }
}

namespace {

// The text as the C library's scanf("%g") reads it into a float, in the C locale.
std::optional<float> scannedFloat(const std::string& text)
{
    float value = 0.0f;
    char rest = 0;
    // The %c catches a leftover character, so exactly one conversion means the number used up the
    // text. Trailing text gives 2, and an empty text gives EOF.
    if (std::sscanf(text.c_str(), "%g%c", &value, &rest) != 1) return std::nullopt;
    return value;
}

std::string printedG(double value, int precision = 6)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    return buffer;
}

bool readsBackBothWays(const std::string& text, float value)
{
    const std::optional<double> read = parseNumber(text);
    const std::optional<float> scanned = scannedFloat(text);
    // Bits are compared because == would take -0 for 0. The two readers can round differently, one
    // going through a double and the other straight to float, so both have to agree.
    return read && scanned && floatBits(static_cast<float>(*read)) == floatBits(value) &&
           floatBits(*scanned) == floatBits(value);
}

// The text reads back to the very float through the program's reader (a
// double narrowed to float) and through scanf("%g").
void expectReadsBack(const std::string& text, float value)
{
    EXPECT_TRUE(readsBackBothWays(text, value)) << text << " for " << value;
}

// Holds LC_NUMERIC at the given locale for a scope.
class NumericLocale {
public:
    // The old name is copied into previous_ before the change, since the next setlocale call may
    // overwrite it. If the new locale is missing, nothing changes and ok() reports false; the
    // destructor is harmless then.
    explicit NumericLocale(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr))
    {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

} // namespace

TEST(FloatText, ShortestTextThatReadsBackToTheSameFloat)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        // Six digits are not enough for these.
        {100.0005, "100.0005"},
        {100.000500, "100.0005"},
        {104.26163, "104.26163"},
        {123456.7, "123456.7"},
        {3.14159265, "3.1415927"},
        {1234567, "1234567"},
        {9 * 123456.0, "1111104"},
        {3.4028234663852886e38, "3.4028235e+38"},
        {1.17549435e-38, "1.1754943e-38"},
        // A value between two floats is written as the float nearest it.
        {16777217, "16777217"},
        {3 * double(100.1f), "300.3"},
        // "%g" reads back: its very bytes.
        {1e-7, "1e-07"},
        {-0.0, "-0"},
        {0.0, "0"},
        {double(0.4f), "0.4"},
        {0.1, "0.1"},
        {400000, "400000"},
        {-1.5, "-1.5"},
        {0.0001, "0.0001"},
        {1.4e-45, "1.4e-45"},
    };
    const NumericLocale c("C");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(floatText(k.value), k.text);
        expectReadsBack(floatText(k.value), static_cast<float>(k.value));
    }
    // A double beyond FLT_MAX that still rounds to it is written as FLT_MAX.
    EXPECT_EQ(floatText(3.4028235e38), "3.4028235e+38");
    EXPECT_EQ(floatText(-3.4028235677973362e38), "-3.4028235e+38");
    // No finite float: as "%g" prints it.
    EXPECT_EQ(floatText(HUGE_VAL), "inf");
    EXPECT_EQ(floatText(-HUGE_VAL), "-inf");
    EXPECT_EQ(floatText(1e39), "1e+39");
}

TEST(FloatText, AnyFloatReadsBackAndKeepsTheBytesOfGWhereTheyReadBack)
{
    const NumericLocale c("C");
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(20250117u);
    int plain = 0, longer = 0;
    for (int round = 0; round < 100000; ++round) {
        // Random bit patterns cover every exponent; random short decimals the
        // values people type.
        float value;
        if (round % 2 == 0) {
            const std::uint32_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) continue;
        } else {
            value = static_cast<float>(static_cast<double>(random() % 100000000) / std::pow(10.0, random() % 9));
        }
        const std::string text = floatText(value);
        ASSERT_NO_FATAL_FAILURE(expectReadsBack(text, value));
        // The C library's "%g" at the fewest digits, from six up, that read back.
        int precision = 6;
        while (precision < 9 && !readsBackBothWays(printedG(value, precision), value)) ++precision;
        ASSERT_EQ(text, printedG(value, precision)) << value;
        ++(precision == 6 ? plain : longer);
    }
    // Both kinds have to occur often, or the comparison would have exercised only one branch of
    // the writer.
    EXPECT_GT(plain, 1000);
    EXPECT_GT(longer, 1000);
}

TEST(FloatText, KeepsTheDecimalPointUnderACommaLocale)
{
    const NumericLocale german("de_DE.UTF-8");
    if (!german.ok()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    // Shows that the locale is really in force for the C library; without this the next checks
    // could pass for lack of a comma to avoid.
    EXPECT_EQ(printedG(100.5), "100,5"); // the C library now writes a comma
    EXPECT_EQ(floatText(100.0005), "100.0005");
    EXPECT_EQ(floatText(1e-7), "1e-07");
    EXPECT_EQ(numberTextF(-1.5), "-1.500000");
}
