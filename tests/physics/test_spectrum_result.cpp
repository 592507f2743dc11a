/*
 * Checks the steps between a calculated histogram and its stored values: number text, conversion
 * to int and line broadening. broadenOne broadens a single filled bin, so its output is the line
 * shape itself and can be read at known distances from the centre. The last test sets both widths
 * to 0, so what changes is due to the end-bin and clamping rules alone.
 */
#include "calculate_spectrum.h"

#include "calculation_test_forms.h"
#include "fake_form.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace calculation_test;

TEST(Helpers, FixedFormatAndSaturation)
{
    for (double v : {0.0, 83.2415, -0.5, 1e20, 1234.5678905, -83.241500000001, 2236.45})
        EXPECT_EQ(numberTextF(v), printed(v)) << v;
    // NaN becomes 0, values past the int range stop at its ends, and fractions are cut towards
    // zero: 99999.99 gives 99999.
    EXPECT_EQ(saturatingInt(std::nan("")), 0);
    EXPECT_EQ(saturatingInt(1e20), INT_MAX);
    EXPECT_EQ(saturatingInt(-1e20), INT_MIN);
    EXPECT_EQ(saturatingInt(99999.99), 99999);
    EXPECT_EQ(saturatingInt(-2.7), -2);
}

// ------------------------------------------------------------- broadening

// One filled bin b; returns binlb.
std::vector<double> broadenOne(float lb, float gb, int b = 250)
{
    std::vector<double> bin(501, 0.0);
    bin[b] = 3.0;
    const std::vector<double> freq = binEdges(500, 0.0f, 400000.0f); // 800 Hz bins
    std::vector<double> out;
    broadenSpectrum(bin, freq, lb, gb, 1e8f, out);
    return out;
}

TEST(BroadenSpectrum, FullWidthAtHalfHeight)
{
    // 8000 Hz = ten bins: half height exactly five bins either side.
    const std::vector<double> l = broadenOne(8000, 0);
    EXPECT_DOUBLE_EQ(l[250], 3.0);
    EXPECT_NEAR(l[245], 1.5, 1e-12);
    EXPECT_NEAR(l[255], 1.5, 1e-12);
    // Forty bins are 32000 Hz or four full widths, which leaves 3 / (1 + 4 * 16) = 3 / 65.
    EXPECT_NEAR(l[250 + 40], 3.0 / (1 + 4.0 * 32000 * 32000 / 64e6), 1e-12);

    const std::vector<double> g = broadenOne(0, 8000);
    EXPECT_DOUBLE_EQ(g[250], 3.0);
    EXPECT_NEAR(g[245], 1.5, 1e-12);
    EXPECT_NEAR(g[255], 1.5, 1e-12);
    EXPECT_LT(g[250 + 40], 1e-18);

    // Both: the Gaussian runs over the Lorentzian, still symmetric.
    const std::vector<double> lg = broadenOne(4000, 4000);
    EXPECT_NEAR(lg[240], lg[260], 1e-9);
    EXPECT_GT(lg[250], lg[251]);
}

TEST(BroadenSpectrum, LastBinCopyAndZeroFieldClamp)
{
    const std::vector<double> freq = binEdges(500, 0.0f, 400000.0f);
    std::vector<double> bin(501, 0.0), out;
    bin[499] = 2.0;
    bin[500] = 7.0;
    bin[10] = -1.0;
    broadenSpectrum(bin, freq, 0, 0, 5e7f, out);
    // Bin 500 repeats bin 499, so its own 7 is lost.
    EXPECT_EQ(out[500], 2.0);
    EXPECT_EQ(out[499], 2.0);
    EXPECT_EQ(out[10], -1.0);

    // With 0 as the fifth argument negative and NaN bins come out as 0; at 5e7 the same -1 was
    // kept.
    bin.assign(501, 0.0);
    bin[10] = -1.0;
    bin[11] = std::nan("");
    bin[12] = 4.0;
    broadenSpectrum(bin, freq, 0, 0, 0.0f, out);
    EXPECT_EQ(out[10], 0.0);
    EXPECT_EQ(out[11], 0.0);
    EXPECT_EQ(out[12], 4.0);
}

} // namespace
