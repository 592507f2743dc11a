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
