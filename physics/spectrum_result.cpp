// From the binned histogram to the result set: broadening, axes,
// normalisation and the last guard against values that are not finite.
#include "spectrum_result.h"

#include "max_array.h"

#include <climits>
#include <cmath>

namespace {

// Replaces values that are not finite by 0 and counts them.
int sanitise(std::vector<double>& v)
{
    int cleared = 0;
    for (double& x : v)
        if (!std::isfinite(x)) {
            x = 0.0;
            ++cleared;
        }
    return cleared;
}

} // namespace

int saturatingInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

void broadenSpectrum(std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb, float vs,
                     std::vector<double>& binlb)
{
    const int NP = static_cast<int>(bin.size()) - 1;
    binlb.assign(bin.size(), 0.0);
    if (NP < 2) return;
    if (vs == 0.0f)
        for (int v = 1; v <= NP; ++v)
            if (!(bin[v] > 0.0)) bin[v] = 0.0;
    bin[NP] = bin[NP - 1];

    if (lb > 0.0f) {
        const double lb2 = static_cast<double>(lb) * lb;
        for (int v = 1; v <= NP; ++v)
            for (int l = 1; l <= NP; ++l) {
                const double d = freq[l] - freq[v];
                binlb[l] += bin[v] / (1.0 + (d * 4.0 * d) / lb2);
            }
    } else {
        for (int v = 1; v <= NP; ++v) binlb[v] = bin[v];
    }

    std::vector<double> bingb(bin.size(), 0.0);
    if (gb > 0.0f) {
        const double gb2 = static_cast<double>(gb) * gb;
        for (int v = 1; v <= NP; ++v)
            for (int l = 1; l <= NP; ++l) {
                const double d = freq[l] - freq[v];
                // -4 ln 2 as this literal, in this order, on purpose: stored spectra depend on it.
                bingb[l] += binlb[v] * std::exp(d * (-2.772588722239781) * d / gb2);
            }
    } else {
        for (int v = 1; v <= NP; ++v) bingb[v] = binlb[v];
    }
    for (int v = 1; v <= NP; ++v) binlb[v] = bingb[v];
}

void finishSpectrum(int NP, std::vector<double>& bin, const std::vector<double>& freq,
                    const std::vector<double>& centre, float lb, float gb, float vs, double vI,
                    const CalculationModes& modes, SpectrumResult& result)
{
    const std::size_t size = static_cast<std::size_t>(NP);
    std::vector<double> binlb;
    broadenSpectrum(bin, freq, lb, gb, vs, binlb);

    // A bin's value is its integral from its lower edge to the next: it is
    // drawn at the centre of that interval, where its intensity lies.
    // Without a reference there is no ppm scale: the shifts read 0 rather
    // than the infinities of a division by 0.
    std::vector<double> shift(size + 1, 0.0);
    if (std::isfinite(vI) && vI != 0.0)
        for (int v = 1; v <= NP; ++v) shift[v] = (centre[v] - vI) / (vI / 1e6);
    result.tts.assign(shift.begin() + 1, shift.end());
    if (modes.axe == 1)
        for (int v = 1; v <= NP; ++v) shift[v] = centre[v];
    result.ttf.assign(centre.begin() + 1, centre.begin() + 1 + NP);

    result.t.assign(size + 1, 0.0);
    result.y.assign(size + 1, 0.0);
    for (int i = 0; i < NP; ++i) {
        result.t[i] = shift[i + 1];
        result.y[i] = binlb[i + 1];
    }

    // Divided by the maximum itself, not by its single-precision rounding, so
    // that the largest bin gives exactly 1 and 100000.
    result.maxcalc = largestValue(result.y.data(), NP);
    if (result.maxcalc > 0.0) {
        const bool scaled = modes.scalecalc == 1 && modes.scalecalc2 == 10000;
        for (int i = 0; i < NP; ++i) {
            result.y[i] /= result.maxcalc;
            binlb[i + 1] /= result.maxcalc;
            if (scaled) result.y[i] *= modes.scalecalcspec;
        }
    }

    result.yaxis.assign(size, 0);
    result.xaxis.assign(size, 0.0);
    for (int v = 0; v < NP; ++v) {
        result.yaxis[v] = saturatingInt(binlb[NP - v] * 100000.0);
        result.xaxis[v] = shift[v + 1];
    }
    result.yy.assign(result.y.begin(), result.y.begin() + NP);

    // The last guard: no validated input reaches it.
    result.nonFiniteCleared = 0;
    for (std::vector<double>* v : {&result.xaxis, &result.yy, &result.ttf, &result.tts, &result.t, &result.y})
        result.nonFiniteCleared += sanitise(*v);
    result.run.vI = vI;
}

