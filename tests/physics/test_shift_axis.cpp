#include "calculate_spectrum.h"
#include "shift_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The shifts of the points of a window as a calculation stores them, in
// single precision.
std::vector<float> floatShifts(double vI, float middle, float width, int NP)
{
    const std::vector<double> centre = binCentres(NP, middle, width);
    std::vector<float> shifts;
    for (int v = 1; v <= NP; ++v) shifts.push_back(static_cast<float>((centre[v] - vI) / (vI / 1e6)));
    return shifts;
}

// Which references give a window a ppm axis: above 0, and neither so far
// above the window that every point has one shift nor so far below it that
// the shifts leave single precision.
TEST(ShiftAxis, ReferencesThatGiveTheWindowAnAxis)
{
    const struct {
        const char* name;
        double vI;
        float middle, width;
        int NP;
        bool usable;
    } cases[] = {
        {"the default window", 100e6, 100e6f, 400000.0f, 500, true},
        {"2000 points", 100e6, 100e6f, 400000.0f, 2000, true},
        {"0", 0, 100e6f, 400000.0f, 500, false},
        {"negative", -100e6, 100e6f, 400000.0f, 500, false},
        {"NaN", std::nan(""), 100e6f, 400000.0f, 500, false},
        {"infinite", HUGE_VAL, 100e6f, 400000.0f, 500, false},
        {"1e30 MHz: every point at -1000000 ppm", 1e36, 100e6f, 400000.0f, 500, false},
        {"1e-40 MHz: shifts beyond single precision", 1e-34, 100e6f, 400000.0f, 500, false},
        {"1e-20 MHz: shifts near 1e28 ppm still fit a float", 1e-14, 100e6f, 400000.0f, 500, true},
        // 400000 Hz are 0.133 ppm at 3000000 MHz, 20000 Hz less than the
        // float step of 0.0625 ppm near -1000000 ppm.
        {"3e6 MHz over 400000 Hz", 3e12, 100e6f, 400000.0f, 500, true},
        {"3e6 MHz over 20000 Hz", 3e12, 100e6f, 20000.0f, 500, false},
        // Neighbours share a float near 8000000 ppm, the axis still spans 500 ppm.
        {"eighth overtone window at 800 MHz", 800e6, 7200e6f, 400000.0f, 2000, true},
        {"a NaN window", 100e6, std::nanf(""), 400000.0f, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usableShiftAxis(c.vI, c.middle, c.width, c.NP), c.usable);
    }

    // The overtone window really has neighbours on one float: only an axis
    // shrunk to a single value is refused.
    const std::vector<float> overtone = floatShifts(800e6, 7200e6f, 400000.0f, 2000);
    int shared = 0;
    for (std::size_t i = 1; i < overtone.size(); ++i) shared += overtone[i] == overtone[i - 1];
    EXPECT_GT(shared, 0);
    EXPECT_NE(overtone.front(), overtone.back());
    const std::vector<float> collapsed = floatShifts(1e36, 100e6f, 400000.0f, 500);
    EXPECT_EQ(collapsed.front(), collapsed.back());
    EXPECT_EQ(collapsed.front(), -1000000.0f);
}

TEST(ShiftAxis, RefusalsNameTheReference)
{
    EXPECT_EQ(referenceText(100e6), "100 MHz");
    EXPECT_EQ(referenceText(-3e6), "-3 MHz");
    EXPECT_EQ(referenceText(1e36), "1e+30 MHz");
    EXPECT_EQ(referenceText(std::nan("")), "not a number");
    EXPECT_EQ(storedReferenceRefusal(0),
              "The spectrum shown was calculated with a reference frequency of 0 MHz, but chemical shifts need a "
              "reference frequency above 0 MHz that gives the points of the spectrum finite shifts that are not all "
              "the same; the plot is left as it is.  Set a reference frequency that does (the Larmor frequency of the "
              "main site, or one in Scale > Reference Frequency), calculate the spectrum again and then choose "
              "\"Chemical Shifts\".");
}

} // namespace
