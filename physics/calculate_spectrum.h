#pragma once
// The calculation pipeline shared by the calculation commands: read and tie the
// form, validate and repair it, grid and bin every active site, then broaden,
// normalise and fill one result set.  Qt-free: the window is reached through
// CalculationForm, so the pipeline runs the same under a test form.  This
// header also brings in the stages' own headers.

#include "calculation_form.h"
#include "grid_memory.h"
#include "isotope_ties.h"
#include "parameter_validation.h"
#include "spectrum_result.h"

#include <string>
#include <vector>

enum class CalculationStatus {
    Done,         // result filled (also when no line fell in the window: message shown)
    OutOfMemory,  // a site's grid tables would not fit: message shown, result untouched
    BadReference, // refused before anything else: message shown, form and result untouched
};

// The whole command: NP is 500 or 2000.  On Done, result holds the new set;
// otherwise it is left as it was.  Field repairs and ties stay in the form
// after Done and OutOfMemory; a reference that gives the window no ppm axis
// is refused before the form shows, ties or repairs anything.
CalculationStatus calculateSpectrum(int NP, const CalculationTexts& texts, const CalculationModes& modes,
                                    CalculationForm& form, SpectrumResult& result);

// ---- stages, exposed for tests ----

// Reads the settings and the main site, ties site 2 to site 1, reads the main
// spin, counts the active sites and validates (which also fixes vI) for a
// spectrum of NP points.
RunValues prepareCalculation(int NP, const CalculationTexts& texts, const CalculationModes& modes,
                             CalculationForm& form);

// 1 when the span is not 0 and an Euler angle (degrees) is none of 0, 90, 180, 270.
int powderCheck(float span, float alpha, float betaa, float gamma);

// (middle - width/2) + (v + fraction) * width / NP: with fraction 0 the lower
// edge of bin v, with 0.5 its centre, with 1 its upper edge.
double binPosition(int NP, float middle, float width, int v, double fraction);
// freq[v] = binPosition(v, 0) for v = 1..NP; freq[0] = 0.
// Bin v runs from freq[v] to freq[v] + width / NP.
std::vector<double> binEdges(int NP, float middle, float width);
// The centre of each of those bins, freq[v] + width / (2 NP), indexed the same way.
std::vector<double> binCentres(int NP, float middle, float width);

// What a run whose lines all fall outside its window of NP bins says.
std::string emptyWindowMessage(int NP, float middle, float width);

// What a run says whose lines cross the window but leave it flat: every
// intensity there is 0 in single precision.
std::string silentWindowMessage(int NP, float middle, float width);

// What a run says whose window shows lines, the strongest of them of that
// intensity, that single precision holds to fewer than three digits.
std::string faintWindowMessage(int NP, float middle, float width, double strongest);

// Coil angle in radians as a float: pi/2, or coildeg when the option is on.
float coilAngle(const CalculationModes& modes);
