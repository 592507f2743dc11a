#pragma once
// The checks of the run's values before any grid is made: messages, repairs
// of the form and of the run, and the reference frequency.

#include "calculation_form.h"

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

// Why a run cannot go on with the typed or the experimental reference
// frequency in force: on the ppm axis it must be a number above 0.  Empty when
// it may.  The Larmor reference is the table's to check and repair.
std::string referenceRefusal(const CalculationModes& modes);

// Whether a calculation takes this spectral width at this centre frequency
// (both in Hz): above 0, and wide enough that its bin edges stay apart.
bool isUsableWidth(double width, double middle);
