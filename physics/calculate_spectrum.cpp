// The pipeline: prepare the run, grid and bin every active site, finish the
// result set.
#include "calculate_spectrum.h"

#include "bin_tents.h"
#include "line_precision.h"
#include "number_text.h"
#include "octant_grids.h"
#include "transition_grids.h"

#include <omp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

// The site's values as the grid fill takes them: angles in radians.  The run's
// own values (grid, powder check, coil angle, Boltzmann) are left to the caller.
SiteInput siteInputFrom(const SiteValues& s)
{
    SiteInput in;
    in.vs = s.vs;
    in.rel = s.rel;
    in.S = s.S;
    in.diso = s.diso;
    in.chi = s.chi;
    in.eta = s.eta;
    in.span = s.span;
    in.skew = s.skew;
    // 3.141592654, not full-precision pi, on purpose: stored spectra depend on it.
    in.alpha = static_cast<float>(s.alpha * 3.141592654 / 180.0);
    in.betaa = static_cast<float>(s.betaa * 3.141592654 / 180.0);
    in.gamma = static_cast<float>(s.gamma * 3.141592654 / 180.0);
    return in;
}

} // namespace

int powderCheck(float span, float alpha, float betaa, float gamma)
{
    if (span == 0.0f) return 0;
    auto special = [](float a) { return a == 0.0f || a == 90.0f || a == 180.0f || a == 270.0f; };
    return (!special(alpha) || !special(betaa) || !special(gamma)) ? 1 : 0;
}

double binPosition(int NP, float middle, float width, int v, double fraction)
{
    const double low = static_cast<double>(middle) - 0.5 * static_cast<double>(width);
    return low + (v + fraction) * static_cast<double>(width) / NP;
}

namespace {

bool flat(const std::vector<double>& bin)
{
    return std::all_of(bin.begin() + 1, bin.end(), [](double b) { return b == 0.0; });
}

// binPosition for v = 1..NP; entry 0 is 0.
std::vector<double> binPositions(int NP, float middle, float width, double fraction)
{
    std::vector<double> at(static_cast<std::size_t>(NP) + 1, 0.0);
    for (int v = 1; v <= NP; ++v) at[v] = binPosition(NP, middle, width, v, fraction);
    return at;
}

} // namespace

std::vector<double> binEdges(int NP, float middle, float width)
{
    return binPositions(NP, middle, width, 0.0);
}

std::vector<double> binCentres(int NP, float middle, float width)
{
    return binPositions(NP, middle, width, 0.5);
}

namespace {

// The bins cover the window shifted up by one bin: these are the frequencies
// a line must fall between to show.
std::pair<double, double> windowEnds(int NP, float middle, float width)
{
    return {binPosition(NP, middle, width, 1, 0.0), binPosition(NP, middle, width, NP, 1.0)};
}

// Two significant digits, as "%.2g" writes them in the C locale.
std::string roughText(double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 2).ptr;
    return std::string(buffer, end);
}

std::string windowText(int NP, float middle, float width)
{
    const auto [lowest, highest] = windowEnds(NP, middle, width);
    return numberTextF(lowest / 1e6) + " MHz and " + numberTextF(highest / 1e6) +
           " MHz, the lowest and the highest frequency of the spectral window";
}

} // namespace

std::string emptyWindowMessage(int NP, float middle, float width)
{
    return "No line of the spectrum falls between " + windowText(NP, middle, width) +
           ", so the spectrum is flat.  Move the window onto the lines with the Center and Width fields and "
           "calculate again.";
}

std::string faintWindowMessage(int NP, float middle, float width, double strongest)
{
    return "The lines of the spectrum that fall between " + windowText(NP, middle, width) +
           ", are weaker than single precision holds to three digits (about " + roughText(kFloatIntensityFloor) +
           "; the strongest of them is about " + roughText(strongest) +
           "): the shape shown may be rounding rather than the spectrum.  The high overtones of a small quadrupolar "
           "coupling constant are this weak.";
}

std::string silentWindowMessage(int NP, float middle, float width)
{
    return "The lines of the spectrum that fall between " + windowText(NP, middle, width) +
           ", carry no intensity that the calculation can hold: they are forbidden, or weaker than single "
           "precision keeps (about 1e-45), as the high overtones of a small quadrupolar coupling constant are.  So "
           "the spectrum is flat.";
}

float coilAngle(const CalculationModes& modes)
{
    // 6.2831853, not full-precision 2 pi, on purpose: stored spectra depend on it.
    if (modes.spin1coil == 1 && modes.spin1coil2 == 1000)
        return static_cast<float>(modes.coildeg * 6.2831853 / 360.0);
    return static_cast<float>(1.5707963267948966);
}

RunValues prepareCalculation(int NP, const CalculationTexts& texts, const CalculationModes& modes,
                             CalculationForm& form)
{
    form.showProgress();
    RunValues run;
    run.NP = NP;
    SiteValues& main = run.main;
    readSiteFields(1, form, main);
    run.middle = form.readField(FormField::Center);
    run.lb = form.readField(FormField::LB);
    run.gb = form.readField(FormField::GB);
    run.width = form.readField(FormField::Width);
    run.n = form.readInt(fieldName(FormField::POWDER));

    // The tie of site 2 starts from the main site as typed, sign included.
    applyIsotopeTies(1, main, modes, form);

    main.S = form.readField(FormField::Spin);
    run.sites = countActiveSites(form);
    reportUnreadableFields(run.sites, modes, form);
    validateParameters(run, texts, modes, form);
    return run;
}

CalculationStatus calculateSpectrum(int NP, const CalculationTexts& texts, const CalculationModes& modes,
                                    CalculationForm& form, SpectrumResult& result)
{
    // A reference that gives the window no ppm axis is refused before the
    // form shows, ties or repairs anything (the window and the Larmor field
    // are only read).
    if (const std::string refusal = referenceRefusal(modes, NP, form); !refusal.empty()) {
        form.showMessage(refusal);
        return CalculationStatus::BadReference;
    }
    RunValues run = prepareCalculation(NP, texts, modes, form);

    std::vector<double> bin(static_cast<std::size_t>(NP) + 1, 0.0);
    const std::vector<double> freq = binEdges(NP, run.middle, run.width);
    const float angle = coilAngle(modes);
    const float cangle = std::cos(angle);
    const float sangle = std::sin(angle);
    const bool boltzmann = !(modes.boltz1 == 1 || modes.boltz2 == 10000);

    int progcount = 0;
    float lastVs = 0.0f;
    bool binned = false;
    const auto [lowest, highest] = windowEnds(NP, run.middle, run.width);
    WindowLines inWindow; // over all sites
    for (int j = 1; j <= run.sites; ++j) {
        const SiteValues s = readSiteParameters(j, modes, form);
        lastVs = s.vs;
        const int pc = powderCheck(s.span, s.alpha, s.betaa, s.gamma);
        const int NT = transitionCount(s.S);
        if (NT == 0) continue; // unsupported spin: the site adds nothing

        if (!gridTablesFit(NT, run.n, pc == 1)) {
            form.hideProgress();
            form.showMessage(kOutOfMemoryMessage);
            return CalculationStatus::OutOfMemory;
        }

        SiteInput in = siteInputFrom(s);
        in.n = run.n;
        in.powdercheck = pc;
        in.cangle = cangle;
        in.sangle = sangle;
        in.boltzmann = boltzmann;

        OctantGrids grids;
        const auto progress = [&form](int value) { form.setProgress(value); };
        const int siteStart = progcount;
        GridResult g = fillTransitionGrids(in, grids, progcount, progress);
        form.hideProgress();
        if (g.status == GridStatus::Filled && needsPreciseSweep(g.spans, lowest, highest)) {
            // The window would show the double solve's rounding: the site is
            // solved again, and the progress bar runs again over its points.
            in.precise = true;
            int again = siteStart;
            form.showProgress();
            g = fillTransitionGrids(in, grids, again, progress);
            form.hideProgress();
        }
        if (g.status == GridStatus::OutOfMemory) {
            form.showMessage(kOutOfMemoryMessage);
            return CalculationStatus::OutOfMemory;
        }
        if (g.status != GridStatus::Filled) continue;

        const BinTentsData data{run.n,        bin,          freq,         pc,          grids.vav,
                                grids.Spp,    grids.vavpm,  grids.Spppm,  grids.vavmp, grids.Sppmp,
                                grids.vavmm,  grids.Sppmm,  omp_get_max_threads()};
        runBinTents(g.NT, NP, data);
        binned = true;
        const WindowLines w = windowLines(g.spans, lowest, highest);
        inWindow.meet = inWindow.meet || w.meet;
        inWindow.strongest = std::max(inWindow.strongest, w.strongest);
        grids.release();
    }
    // The flat spectrum is drawn all the same, but not without a word, and
    // the word says whether the lines missed the window or were too weak; so
    // is one whose lines a float holds to fewer than three digits.
    if (binned && flat(bin))
        form.showMessage(inWindow.meet ? silentWindowMessage(NP, run.middle, run.width)
                                       : emptyWindowMessage(NP, run.middle, run.width));
    else if (binned && inWindow.meet && inWindow.strongest < kFloatIntensityFloor)
        form.showMessage(faintWindowMessage(NP, run.middle, run.width, inWindow.strongest));

    finishSpectrum(NP, bin, freq, binCentres(NP, run.middle, run.width), run.lb, run.gb, lastVs, run.vI, modes,
                   result);
    result.run.middle = run.middle;
    result.run.width = run.width;
    result.run.spin = run.main.S;
    result.run.points = NP;
    result.run.source = referenceSource(modes);
    form.hideProgress();
    return CalculationStatus::Done;
}
