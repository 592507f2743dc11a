// Whole overtone windows against the exact reference: a window is either the
// spectrum within 1 % or says why its lines cannot be trusted.  The
// reference spectrum takes every grid point's lines from exact_reference.h
// and is binned and finished as the run's own, from float tables scaled so
// that single precision holds even its faintest lines.
#include "calculate_spectrum.h"

#include "bin_tents.h"
#include "calculation_test_forms.h"
#include "exact_reference.h"
#include "fake_form.h"
#include "octant_grids.h"
#include "spin_table.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kGridN = 40;

// 2^100: lifts the faintest reference line (about 1e-70) into the normal
// floats; the normalised spectrum does not see the factor.
const double kLift = std::ldexp(1.0, 100);

struct Site {
    float S;
    int k;        // the overtone's level distance (1 is the fundamental)
    float eta;
    double ratio; // CQ / Larmor
    double larmor = 100e6;
};

// Boltzmann's constant over Planck's (Hz per kelvin), the run's temperature.
constexpr long double kBoltzmannHz = 20836618190.0L;
constexpr long double kTemperature = 295.0L;

// The reference lines of every point of the octant ++ grid, weighted by the
// population differences as the run weights them and lifted by kLift.
template <int NL>
void referenceGrids(const Site& s, OctantGrids& grids, double& lowest, double& highest)
{
    constexpr int NT = NL * (NL - 1) / 2;
    ASSERT_TRUE(grids.allocate(NT, kGridN, false));
    lowest = HUGE_VAL;
    highest = -HUGE_VAL;
    const float vs = static_cast<float>(s.larmor), chi = static_cast<float>(s.ratio * s.larmor);
    const float c = std::cos(1.5707963267948966f), sn = std::sin(1.5707963267948966f);
    sweepGridPoints(kGridN, 0, [&](int I, int J) {
        const ReferenceLines<NL> ref =
            referenceLines<NL>(orientGridPoint(I, J, kGridN), vs, 0.0, chi, s.eta, c, sn);
        long double z = 0, pop[NL];
        for (int a = 0; a < NL; ++a) z += pop[a] = std::exp(-ref.E[a] / (kBoltzmannHz * kTemperature));
        double vm[NT], Sp[NT];
        for (int t = 0; t < NT; ++t) {
            int a, b;
            transitionPair(NL, t, a, b);
            vm[t] = static_cast<double>(ref.E[a] - ref.E[b]);
            Sp[t] = static_cast<double>(ref.intensity[a][b] * 100 * std::fabs(pop[a] - pop[b]) / z) * kLift;
            if (b - a == s.k) {
                lowest = std::min(lowest, vm[t]);
                highest = std::max(highest, vm[t]);
            }
        }
        storeOctantPoint(I, J, NT, vm, Sp, grids);
    });
}

// The reference spectrum of the window the run used, as the run finishes its own.
std::vector<double> referenceSpectrum(const OctantGrids& grids, int NT, float vs, const SpectrumResult& r)
{
    const int NP = r.run.points;
    const float middle = static_cast<float>(r.run.middle), width = static_cast<float>(r.run.width);
    std::vector<double> bin(NP + 1, 0.0);
    const std::vector<double> freq = binEdges(NP, middle, width);
    const BinTentsData data{kGridN,    bin,       freq,        0,         grids.vav,   grids.Spp,
                            grids.vavpm, grids.Spppm, grids.vavmp, grids.Sppmp, grids.vavmm, grids.Sppmm,
                            omp_get_max_threads()};
    runBinTents(NT, NP, data);
    SpectrumResult ref;
    finishSpectrum(NP, bin, freq, binCentres(NP, middle, width), 0.0f, 0.0f, vs, 0.0,
                   CalculationModes{}, ref);
    return ref.yy;
}

// Summed |difference| over the summed reference, both normalised to a maximum of 1.
double relativeDifference(const std::vector<double>& y, const std::vector<double>& ref)
{
    const double my = *std::max_element(y.begin(), y.end()), mr = *std::max_element(ref.begin(), ref.end());
    double diff = 0, sum = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        const double a = my > 0 ? y[i] / my : 0.0, b = mr > 0 ? ref[i] / mr : 0.0;
        diff += std::fabs(a - b);
        sum += b;
    }
    return sum > 0 ? diff / sum : HUGE_VAL;
}

std::string text(double value, const char* format)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

enum class Outcome {
    Agrees, // plotted without a word, within 1 % of the reference
    Faint,  // plotted with the word that single precision holds it to few digits
    Flat,   // flat, with the word that its lines are too weak to hold
};

struct WindowCase {
    const char* name;
    Site site;
    Outcome outcome;
};

template <int NL>
void expectWindow(const WindowCase& c)
{
    constexpr int NT = NL * (NL - 1) / 2;
    OctantGrids grids;
    double lowest, highest;
    referenceGrids<NL>(c.site, grids, lowest, highest);
    ASSERT_LT(lowest, highest);

    FakeForm form;
    form.fields["Spin"] = text(c.site.S, "%g");
    form.fields["Larmor"] = text(c.site.larmor / 1e6, "%.9g");
    form.fields["CQ"] = text(c.site.ratio * c.site.larmor / 1e6, "%.9g");
    form.fields["Eta"] = text(c.site.eta, "%g");
    form.fields["POWDER"] = std::to_string(kGridN);
    form.fields["LB"] = "0";
    form.fields["Center"] = text((lowest + highest) / 2 / 1e6, "%.9f");
    form.fields["Width"] = text(1.1 * (highest - lowest), "%.6g");
    SpectrumResult r;
    ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r), CalculationStatus::Done);
    const float middle = static_cast<float>(r.run.middle), width = static_cast<float>(r.run.width);
    const double off = relativeDifference(r.yy, referenceSpectrum(grids, NT, static_cast<float>(c.site.larmor), r));
    SCOPED_TRACE(testing::Message() << "summed difference " << 100 * off << " %");
    switch (c.outcome) {
    case Outcome::Agrees:
        EXPECT_TRUE(form.messages.empty()) << form.messages.front();
        EXPECT_LT(off, 0.01);
        break;
    case Outcome::Faint: {
        // The message names the window and the strongest line, which lies
        // in the last thousand steps of single precision.
        ASSERT_EQ(form.messages.size(), 1u);
        const std::string& said = form.messages[0];
        const std::string pattern = faintWindowMessage(500, middle, width, 0.0);
        const std::size_t at = pattern.find("is about 0)") + 9;
        ASSERT_NE(at, std::string::npos + 9);
        EXPECT_EQ(said.substr(0, at), pattern.substr(0, at));
        const std::size_t end = said.find(')', at);
        ASSERT_NE(end, std::string::npos) << said;
        EXPECT_EQ(said.substr(end), pattern.substr(at + 1));
        const double strongest = std::stod(said.substr(at, end - at));
        EXPECT_GT(strongest, 1e-45);
        EXPECT_LT(strongest, 1.4e-42);
        break;
    }
    case Outcome::Flat:
        EXPECT_EQ(form.messages, std::vector<std::string>{silentWindowMessage(500, middle, width)});
        EXPECT_EQ(r.maxcalc, 0.0);
        break;
    }
}

// Larmor 100 MHz, powder quality 40, 500 points, no broadening, a window 1.1
// times the spread of the overtone's lines: the windows a spectroscopist
// opens with the overtone commands.
TEST(OvertoneWindows, AgreeWithTheExactCalculationOrSaySo)
{
    const WindowCase cases[] = {
        // Lines some 37 orders below the fundamental, under a double solve's
        // rounding: without a quadrupole-precision solve 100 % off.
        {"9/2, eighth overtone, CQ 10 MHz, eta 0.3", {4.5f, 9, 0.3f, 0.1}, Outcome::Agrees},
        {"9/2, sixth overtone, CQ 2.5 MHz, eta 0.3", {4.5f, 7, 0.3f, 0.025}, Outcome::Agrees},
        {"9/2, fourth overtone, CQ 0.15 MHz, eta 0", {4.5f, 5, 0.0f, 0.0015}, Outcome::Agrees},
        {"9/2, fifth overtone, CQ 0.5 MHz, eta 0.3", {4.5f, 6, 0.3f, 0.005}, Outcome::Agrees},
        {"3, fifth overtone, CQ 0.2 MHz, eta 0.3", {3.0f, 6, 0.3f, 0.002}, Outcome::Agrees},
        // Lines a double solve holds, solved as before; among them the first
        // overtones of 14N (28.9 MHz, CQ 1 MHz) and of spin 9/2 at CQ / Larmor 0.1.
        {"1, first overtone, 28.9 MHz, CQ 1 MHz", {1.0f, 2, 0.3f, 1 / 28.9, 28.9e6}, Outcome::Agrees},
        {"9/2, first overtone, CQ 10 MHz", {4.5f, 2, 0.3f, 0.1}, Outcome::Agrees},
        {"9/2, fourth overtone, CQ 10 MHz", {4.5f, 5, 0.3f, 0.1}, Outcome::Agrees},
        {"9/2, central and satellite lines, CQ 1 MHz", {4.5f, 1, 0.3f, 0.01}, Outcome::Agrees},
        // Lines in the last steps of single precision (about 6e-45 and
        // 1e-44): plotted, with the word that they are rounding.
        {"9/2, eighth overtone, CQ 7 MHz, eta 0", {4.5f, 9, 0.0f, 0.07}, Outcome::Faint},
        {"7/2, sixth overtone, CQ 0.7 MHz, eta 0", {3.5f, 7, 0.0f, 0.007}, Outcome::Faint},
        // Lines near 1e-71, below any float: flat, and said so.
        {"9/2, eighth overtone, CQ 0.1 MHz", {4.5f, 9, 0.3f, 0.001}, Outcome::Flat},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        withLevelCount(levelCount(c.site.S), [&](auto NL) { expectWindow<NL()>(c); });
    }
}

} // namespace
