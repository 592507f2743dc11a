#pragma once
// The chemical-shift axis of a spectrum: whether a reference frequency gives
// the points of a spectral window a ppm axis at all, and the words the
// refusals use for one that does not.

#include <string>

// True when vI (Hz) is finite and above 0 and the shifts of the NP points of
// the window (centre middle and width in Hz; each point at the centre of its
// bin), in single precision, the precision in which an exported axis is read
// back, are finite and not all one value.  A reference far above the window
// puts every point at -1000000 ppm; one far below it gives shifts no float
// can hold.
bool usableShiftAxis(double vI, float middle, float width, int NP);

// A reference frequency in Hz as the refusals name it: "100 MHz", or "not a
// number" when it is not finite.
std::string referenceText(double vI);

// What the refusals say a ppm axis needs, to follow "chemical shifts need ".
extern const char* const kShiftAxisNeeds;

// Why "Chemical Shifts" leaves the plot as it is: the spectrum shown was
// calculated with the reference vI (Hz), which gives it no ppm axis.
std::string storedReferenceRefusal(double vI);
