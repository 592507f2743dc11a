#pragma once
// The result set of a calculation and the steps that make it from the binned
// histogram: broadening, axes, normalisation, the last guard.

#include "calculation_form.h"

#include <vector>

// Where a run's reference frequency came from.
enum class ReferenceSource { Larmor, Typed, Experimental };

// The settings of the run that made a result set.  They describe its axis
// whatever the form holds since, so the export writes them, not the form.
struct SpectrumRun {
    double vI = 0.0;     // reference frequency, Hz
    double middle = 0.0; // centre frequency, Hz
    double width = 0.0;  // spectral width, Hz
    float spin = 0.0f;   // spin of the main site
    int points = 0;      // spectrum points; 0 until a calculation has made the set
    ReferenceSource source = ReferenceSource::Larmor; // of vI
};

// One result set: NP entries per array.  t and y are the plotted arrays
// (room for NP + 1, entries 0..NP-1 used).  Each point stands at the centre of
// the bin it integrates.
struct SpectrumResult {
    std::vector<double> xaxis; // displayed axis of bins 1..NP, lowest frequency first
    std::vector<int> yaxis;    // normalised x 100000, highest-frequency bin first, unscaled
    std::vector<double> yy;    // plotted intensities
    std::vector<double> ttf;   // Hz axis: bin centres
    std::vector<double> tts;   // ppm axis relative to vI (0 when vI is 0)
    std::vector<double> t, y;
    SpectrumRun run;
    double maxcalc = 0.0;      // maximum the spectrum was normalised by
    // Values the last guard of finishSpectrum had to replace by 0 because
    // they were not finite; the validation keeps it at 0 for every input.
    int nonFiniteCleared = 0;
};

// bin -> binlb (1..NP): zero-field clamp, last-bin copy, Lorentzian, Gaussian.
void broadenSpectrum(std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb, float vs,
                     std::vector<double>& binlb);

// From the broadened histogram to the result set (axes, normalisation, store).
// centre[v] is the centre of bin v, indexed as freq; it sets run.vI only.
void finishSpectrum(int NP, std::vector<double>& bin, const std::vector<double>& freq,
                    const std::vector<double>& centre, float lb, float gb, float vs, double vI,
                    const CalculationModes& modes, SpectrumResult& result);

// A double as an int, truncated toward zero; saturates beyond the int range,
// NaN gives 0.
int saturatingInt(double value);
