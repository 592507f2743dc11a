#include "number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNumber(c.text), c.value);
    }
    EXPECT_TRUE(std::isinf(*parseNumber("inf")));
    EXPECT_TRUE(std::isnan(*parseNumber("nan")));
}

TEST(ParseNumber, IgnoresACommaDecimalLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!previous) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(parseNumber("2.5"), 2.5);
    EXPECT_EQ(parseNumber("2,5"), std::nullopt);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ParseFloatText, FiniteNumbersInTheFloatRangeOnly)
{
    struct Case {
        const char* text;
        float scale;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"1.5", 1, 1.5f},          {" -2e3 ", 1, -2000.0f},     {"1e-50", 1, 0.0f},
        {"3e38", 1, 3e38f},        {"3.5e38", 1, std::nullopt}, {"1e32", 1e6f, 1e32f},
        {"1e33", 1e6f, std::nullopt}, {"-1e33", 1e6f, std::nullopt}, {"1,5", 1, std::nullopt},
        {"", 1, std::nullopt},     {"nan", 1, std::nullopt},    {"-inf", 1, std::nullopt},
        {"1e309", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFloatText(c.text, c.scale), c.value);
    }
}

TEST(ParseIntegerText, IntegersNumbersAndText)
{
    struct Case {
        const char* text;
        int value;
        bool isNumber;
    };
    const Case cases[] = {
        {"40", 40, true},    {" +7 ", 7, true},       {"-3", -3, true},           {"20.5", 0, true},
        {"2e1", 0, true},    {"20.0", 0, true},       {"2147483647", 2147483647, true},
        {"2147483648", 0, false}, {"abc", 0, false},  {"", 0, false},             {"nan", 0, false},
        {"inf", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IntegerText r = parseIntegerText(c.text);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.isNumber, c.isNumber);
    }
}
