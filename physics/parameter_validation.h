#pragma once
// The checks of the run's values before any grid is made: messages, repairs
// of the form and of the run, and the reference frequency.

#include "calculation_form.h"
#include "spectrum_result.h"

#include <string>

// The two messages whose wording depends on the command.
struct CalculationTexts {
    const char* zeroReference;
    const char* quality;
};
// The texts of "Calculate Spectrum" and of "Calculate High Quality Spectrum".
extern const CalculationTexts kCalculateSpectrumTexts;
extern const CalculationTexts kCalculateHighQualitySpectrumTexts;

// The ValidationTable in order, with messages and repairs; fixes run.vI.
void validateParameters(RunValues& run, const CalculationTexts& texts, const CalculationModes& modes,
                        CalculationForm& form);

// Reference frequency in Hz before the zero check.
double referenceFrequency(const RunValues& run, const CalculationModes& modes);

// The source of the reference frequency that the modes put in force.
ReferenceSource referenceSource(const CalculationModes& modes);

// Why a run of NP points cannot go on with the reference frequency in force:
// on the ppm axis it must give the window of the form a ppm axis (see
// usableShiftAxis).  Empty when it may.  Only reads the form.  A Larmor
// field that reads 0 is the table's to report and repair.
std::string referenceRefusal(const CalculationModes& modes, int NP, CalculationForm& form);

// The spectral width that the width checks leave a run with: run.width, or
// the repair's when one of them fails (for the window run.middle).
float checkedWidth(const RunValues& run);

// Whether a calculation takes this spectral width at this centre frequency
// (both in Hz): above 0, and wide enough that its bin edges stay apart.
bool isUsableWidth(double width, double middle);
