/*
 * Walks the points of a spectral window to decide whether a reference frequency gives them finite,
 * distinct ppm shifts, and words the refusal when it does not. The fault found by the walk selects
 * the clause that names the cause. The refusal for a stored spectrum repeats the walk on the run's
 * own values and joins reference, source, cause and advice into one message.
 */
#include "shift_axis.h"

#include "calculate_spectrum.h"
#include "number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>

ShiftAxisFault shiftAxisFault(double vI, float middle, float width, int NP)
{
    // Written as a negated test so that NaN is refused along with 0 and negatives; fewer than two
    // points give the same fault.
    if (!(std::isfinite(vI) && vI > 0.0) || NP < 2) return ShiftAxisFault::NoReference;
    // Each point as finishSpectrum places it.  The shifts rise with the
    // frequency; a window no wider than a few double steps of its shifts
    // would draw several points on one.
    double previous = 0.0;
    for (int v = 1; v <= NP; ++v) {
        // For vI = 1e8 Hz, a point at 100000500 Hz gives 500 / 100 = 5 ppm.
        const double shift = (binPosition(NP, middle, width, v, 0.5) - vI) / (vI / 1e6);
        if (!std::isfinite(shift)) return ShiftAxisFault::ShiftsTooLarge;
        // The first point has no neighbour: without v > 1, one lying exactly on vI would match the
        // initial 0.
        if (v > 1 && shift == previous) return ShiftAxisFault::PointsMeet;
        previous = shift;
    }
    return ShiftAxisFault::None;
}

bool usableShiftAxis(double vI, float middle, float width, int NP)
{
    return shiftAxisFault(vI, middle, width, NP) == ShiftAxisFault::None;
}

std::string referenceText(double vI)
{
    if (!std::isfinite(vI)) return "not a number";
    const double mhz = vI / 1000000.0;
    // A reference below every float is named as it is, not as the float 0.
    if (mhz != 0.0 && std::fabs(mhz) < FLT_TRUE_MIN) {
        char text[32];
        // to_chars writes no terminating null, so the string is built from the end pointer it
        // returns.
        return std::string(text, std::to_chars(text, text + sizeof text, mhz, std::chars_format::general, 6).ptr) +
               " MHz";
    }
    return floatText(mhz) + " MHz";
}

std::string referenceSourceText(ReferenceSource source)
{
    switch (source) {
    case ReferenceSource::Typed: return "the typed reference frequency";
    case ReferenceSource::Experimental: return "the reference frequency taken from the experimental spectrum";
    case ReferenceSource::Larmor: break;
    }
    return "the Larmor frequency of the main site";
}

std::string shiftAxisCause(ShiftAxisFault fault)
{
    switch (fault) {
    case ShiftAxisFault::PointsMeet:
        return ", so far above the spectral window that its points would not lie at distinct chemical shifts (all "
               "of them near -1000000 ppm)";
    case ShiftAxisFault::ShiftsTooLarge:
        return ", so far below the spectral window that the chemical shifts of its points would be too large to "
               "hold";
    // None shares this wording, so the clause only makes sense for a reference that has failed the
    // check.
    case ShiftAxisFault::NoReference:
    case ShiftAxisFault::None: break;
    }
    return ", but chemical shifts need a reference frequency above 0 MHz";
}

std::string storedReferenceRefusal(const SpectrumRun& run)
{
    const std::string advice =
        run.source == ReferenceSource::Larmor
            ? "Type a reference frequency near the window in \"Change Reference Frequency\" (Scale > Reference "
              "Frequency) or correct the Larmor frequency"
            : "Go back to the Larmor frequency of the main site with \"Set as Larmor Frequency\" or type another "
              "reference frequency in \"Change Reference Frequency\" (both in Scale > Reference Frequency)";
    // A run with no calculation yet has 0 points and so yields NoReference.
    const ShiftAxisFault fault = shiftAxisFault(run.vI, static_cast<float>(run.middle),
                                                static_cast<float>(run.width), run.points);
    return "The spectrum shown was calculated with a reference frequency of " + referenceText(run.vI) + ", " +
           referenceSourceText(run.source) + shiftAxisCause(fault) + "; the plot is left as it is.  " + advice +
           ", calculate the spectrum again and then choose \"Chemical Shifts\".";
}
