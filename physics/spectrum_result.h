#pragma once
// The result set of a calculation and the steps that make it from the binned
// histogram: broadening, axes, normalisation, the last guard.

#include "calculation_form.h"

#include <vector>

// One result set: NP entries per array.  t and y are the plotted arrays
// (room for NP + 1, entries 0..NP-1 used).
struct SpectrumResult {
    std::vector<double> xaxis; // displayed axis of bins 1..NP, lowest frequency first
    std::vector<int> yaxis;    // normalised x 100000, highest-frequency bin first, unscaled
    std::vector<double> yy;    // plotted intensities
    std::vector<double> ttf;   // Hz axis: lower bin edges
    std::vector<double> tts;   // ppm axis relative to vI (0 when vI is 0)
    std::vector<double> t, y;
    double vI = 0.0;           // reference frequency of the run, Hz
    double maxcalc = 0.0;      // maximum the spectrum was normalised by
    // Values the last guard of finishSpectrum had to replace by 0 because
    // they were not finite; the validation keeps it at 0 for every input.
    int nonFiniteCleared = 0;
};

// bin -> binlb (1..NP): zero-field clamp, last-bin copy, Lorentzian, Gaussian.
void broadenSpectrum(std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb, float vs,
                     std::vector<double>& binlb);

// From the broadened histogram to the result set (axes, normalisation, store).
void finishSpectrum(int NP, std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb,
                    float vs, double vI, const CalculationModes& modes, SpectrumResult& result);

// A double as an int, truncated toward zero; saturates beyond the int range,
// NaN gives 0.
int saturatingInt(double value);
