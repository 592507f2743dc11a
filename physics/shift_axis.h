#pragma once
// The chemical-shift axis of a spectrum: whether a reference frequency gives
// the points of a spectral window a ppm axis at all, and the words the
// refusals use for one that does not.

#include "spectrum_result.h"

#include <string>

// What keeps a reference frequency from giving a window a ppm axis.
enum class ShiftAxisFault {
    None,
    NoReference,   // 0, negative or not a number
    PointsMeet,    // so far above the window that neighbouring points share one shift
    ShiftsTooLarge // so far below it that the shifts are not finite
};

// The shifts of the NP points of the window (centre middle and width in Hz;
// each point at the centre of its bin) against vI (Hz), in double precision
// as the result set, the plot and a saved tree read back hold them: the
// fault, if any, that keeps them from being finite and apart from their
// neighbours.  A reference far above the window puts every point near
// -1000000 ppm; one far below it gives shifts no double holds.
ShiftAxisFault shiftAxisFault(double vI, float middle, float width, int NP);
bool usableShiftAxis(double vI, float middle, float width, int NP);

// A reference frequency in Hz as the refusals name it: "100 MHz", or "not a
// number" when it is not finite.
std::string referenceText(double vI);

// The reference as the refusals name its source: "the Larmor frequency of
// the main site", "the typed reference frequency", ...
std::string referenceSourceText(ReferenceSource source);

// What is wrong with a reference of this fault, to follow "<reference> is
// 100 MHz": ", but chemical shifts need ...", ", so far above ...".
std::string shiftAxisCause(ShiftAxisFault fault);

// Why "Chemical Shifts" leaves the plot as it is: the spectrum shown was
// calculated by `run`, whose reference gives it no ppm axis.  The advice
// names the references the user can turn to, never the one in use.
std::string storedReferenceRefusal(const SpectrumRun& run);
