#include "calculate_spectrum.h"
#include "shift_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Whether the ppm axis a calculation stores for the window (a flat
// spectrum is enough) has finite points, each above the one before it.
bool storedAxisRises(double vI, float middle, float width, int NP)
{
    std::vector<double> bin(static_cast<std::size_t>(NP) + 1, 0.0);
    SpectrumResult r;
    finishSpectrum(NP, bin, binEdges(NP, middle, width), binCentres(NP, middle, width), 0, 0, 1, vI,
                   CalculationModes{}, r);
    if (r.nonFiniteCleared != 0 || r.tts.size() != static_cast<std::size_t>(NP)) return false;
    for (int i = 1; i < NP; ++i)
        if (!(r.tts[i] > r.tts[i - 1])) return false;
    return true;
}

// Which references give a window a ppm axis: above 0, and neither so far
// above the window that its points share shifts nor so far below it that
// the shifts are not finite, in the double precision the result set holds.
// The judgement is that of the axis a calculation stores.
TEST(ShiftAxis, ReferencesThatGiveTheWindowAnAxis)
{
    using F = ShiftAxisFault;
    const float vs = 500.1234f * 1e6f;  // the Larmor field 500.1234 as a run holds it
    const struct {
        const char* name;
        double vI;
        float middle, width;
        int NP;
        ShiftAxisFault fault;
    } cases[] = {
        {"the default window", 100e6, 100e6f, 400000.0f, 500, F::None},
        {"2000 points", 100e6, 100e6f, 400000.0f, 2000, F::None},
        {"0", 0, 100e6f, 400000.0f, 500, F::NoReference},
        {"negative", -100e6, 100e6f, 400000.0f, 500, F::NoReference},
        {"NaN", std::nan(""), 100e6f, 400000.0f, 500, F::NoReference},
        {"infinite", HUGE_VAL, 100e6f, 400000.0f, 500, F::NoReference},
        {"1e30 MHz: every point at -1000000 ppm", 1e36, 100e6f, 400000.0f, 500, F::PointsMeet},
        // The ends lie 3e-8 ppm apart, neighbours less than a double step.
        {"1e9 MHz over 30 Hz", 1e15, 100e6f, 30.0f, 2000, F::PointsMeet},
        {"1e-40 MHz: shifts near 1e48 ppm", 1e-34, 100e6f, 400000.0f, 500, F::None},
        {"1e-316 MHz: shifts beyond double precision", 1e-310, 100e6f, 400000.0f, 500, F::ShiftsTooLarge},
        // 20000 Hz are 0.0067 ppm at 3000000 MHz, less than a float's step
        // near -1000000 ppm and far more than a double's.
        {"3e6 MHz over 20000 Hz", 3e12, 100e6f, 20000.0f, 500, F::None},
        // Windows whose ends share one float near 1000000 ppm (its step
        // there is 0.0625 ppm).
        {"first overtone of 500.1234 MHz over 30 Hz", vs, 2 * vs, 30.0f, 2000, F::None},
        {"eighth overtone of 100 MHz over 40 Hz", 100e6, 900e6f, 40.0f, 2000, F::None},
        {"sixth overtone of 800 MHz over 100 Hz", 800e6, 5600e6f, 100.0f, 500, F::None},
        {"a NaN window", 100e6, std::nanf(""), 400000.0f, 500, F::ShiftsTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shiftAxisFault(c.vI, c.middle, c.width, c.NP), c.fault);
        EXPECT_EQ(usableShiftAxis(c.vI, c.middle, c.width, c.NP), c.fault == F::None);
        if (std::isfinite(c.vI) && c.vI > 0) {
            EXPECT_EQ(storedAxisRises(c.vI, c.middle, c.width, c.NP), c.fault == F::None);
        }
    }
}

TEST(ShiftAxis, RefusalsNameTheReferenceItsSourceAndTheCause)
{
    EXPECT_EQ(referenceText(100e6), "100 MHz");
    EXPECT_EQ(referenceText(-3e6), "-3 MHz");
    EXPECT_EQ(referenceText(1e36), "1e+30 MHz");
    EXPECT_EQ(referenceText(std::nan("")), "not a number");

    // The advice names the references the user can turn to, not the one the
    // spectrum was calculated with.
    const std::string larmorAdvice =
        "; the plot is left as it is.  Type a reference frequency near the window in \"Change Reference Frequency\" "
        "(Scale > Reference Frequency) or correct the Larmor frequency, calculate the spectrum again and then choose "
        "\"Chemical Shifts\".";
    const std::string otherAdvice =
        "; the plot is left as it is.  Go back to the Larmor frequency of the main site with \"Set as Larmor "
        "Frequency\" or type another reference frequency in \"Change Reference Frequency\" (both in Scale > "
        "Reference Frequency), calculate the spectrum again and then choose \"Chemical Shifts\".";
    const std::string calculated = "The spectrum shown was calculated with a reference frequency of ";
    const struct {
        SpectrumRun run;
        std::string message;
    } cases[] = {
        {{0, 100e6, 400000, 1, 500, ReferenceSource::Larmor},
         calculated + "0 MHz, the Larmor frequency of the main site, but chemical shifts need a reference frequency "
                      "above 0 MHz" + larmorAdvice},
        {{1e36, 100e6, 400000, 1, 500, ReferenceSource::Larmor},
         calculated + "1e+30 MHz, the Larmor frequency of the main site, so far above the spectral window that its "
                      "points would not lie at distinct chemical shifts (all of them near -1000000 ppm)" +
             larmorAdvice},
        {{-3e6, 100e6, 400000, 1, 2000, ReferenceSource::Typed},
         calculated + "-3 MHz, the typed reference frequency, but chemical shifts need a reference frequency above "
                      "0 MHz" + otherAdvice},
        {{1e-310, 100e6, 400000, 1, 500, ReferenceSource::Experimental},
         calculated + "1e-316 MHz, the reference frequency taken from the experimental spectrum, so far below the "
                      "spectral window that the chemical shifts of its points would be too large to hold" +
             otherAdvice},
    };
    for (const auto& c : cases) EXPECT_EQ(storedReferenceRefusal(c.run), c.message);
}

} // namespace
