#include "shift_axis.h"

#include "calculate_spectrum.h"
#include "number_text.h"

#include <cfloat>
#include <cmath>

namespace {

// A frequency on the ppm axis as finishSpectrum places it, as a float; NaN
// when the shift lies beyond single precision.
float shiftAsFloat(double frequency, double vI)
{
    const double shift = (frequency - vI) / (vI / 1e6);
    return std::isfinite(shift) && std::fabs(shift) <= FLT_MAX ? static_cast<float>(shift) : NAN;
}

} // namespace

const char* const kShiftAxisNeeds =
    "a reference frequency above 0 MHz that gives the points of the spectrum finite shifts that are not all the same";

bool usableShiftAxis(double vI, float middle, float width, int NP)
{
    if (!(std::isfinite(vI) && vI > 0.0) || NP < 2) return false;
    // The shifts rise with the frequency, so the first and the last point
    // bound them all.  Neighbouring points may share a float far from the
    // reference (an overtone window near 8000000 ppm) and still draw an axis;
    // only an axis shrunk to one value is none.
    const float first = shiftAsFloat(binPosition(NP, middle, width, 1, 0.5), vI);
    const float last = shiftAsFloat(binPosition(NP, middle, width, NP, 0.5), vI);
    return std::isfinite(first) && std::isfinite(last) && first != last;
}

std::string referenceText(double vI)
{
    return std::isfinite(vI) ? floatText(vI / 1000000.0) + " MHz" : "not a number";
}

std::string storedReferenceRefusal(double vI)
{
    return "The spectrum shown was calculated with a reference frequency of " + referenceText(vI) +
           ", but chemical shifts need " + kShiftAxisNeeds +
           "; the plot is left as it is.  Set a reference frequency that does (the Larmor frequency of the main "
           "site, or one in Scale > Reference Frequency), calculate the spectrum again and then choose \"Chemical "
           "Shifts\".";
}
