// The high overtones (kQ lines, k up to 2S) of a quadrupolar site at small
// CQ / Larmor: lines many orders below the fundamentals that the core must
// still give their true intensities, since a window on one of them is
// normalised to its own maximum.
#include "transition_grids.h"

#include "exact_reference.h"
#include "precise_solver.h"
#include "spin_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Grid points of an n = 7 grid off the axes and the octant's edges, where
// no symmetry silences a line.
const std::pair<int, int> kGenericPoints[] = {{3, -2}, {1, 4}, {-2, 3}};
constexpr int kGridN = 7;

// The coil of the default calculation and a tilted one.
const float kRightAngle = 1.5707963705062866f;
const float kTilted = 0.9546951f; // 54.7 degrees

// The core's frequencies and unweighted intensities (relative intensity 1)
// of all transitions at one grid point, from its double-precision solve or
// from the precise one.
template <int NL>
void coreLines(int I, int J, float vs, float chi, float eta, float dep, float coil, double (&vm)[NL * (NL - 1) / 2],
               double (&Sp)[NL * (NL - 1) / 2], bool precise = false)
{
    const float S = (NL - 1) / 2.0f;
    float m[NL];
    basisValues<NL>(S, m);
    const EfgTensor V = efgComponents(orientGridPoint(I, J, kGridN), eta);
    if (precise) {
        Hamiltonian<NL, Quad> H;
        buildHamiltonian<NL, Quad>(S, m, vs, chi, dep, V, H);
        Eigenstates<NL, Quad> e;
        diagonalisePrecisely<NL>(H, e);
        transitionIntensities<NL, Quad>(e, 1.0f, std::cos(coil), std::sin(coil), 0, false, vm, Sp);
        return;
    }
    Hamiltonian<NL> H;
    buildHamiltonian<NL>(S, m, vs, chi, dep, V, H);
    HermitianSolver<NL> solver;
    Eigenstates<NL> e;
    diagonaliseHamiltonian<NL>(H, solver, e);
    transitionIntensities<NL>(e, 1.0f, std::cos(coil), std::sin(coil), 0, false, vm, Sp);
}

// Sum of the kQ lines over the generic points: an unnormalised powder
// intensity of the overtone.
template <int NL>
double overtoneIntensity(int k, double ratio)
{
    constexpr int NT = NL * (NL - 1) / 2;
    double sum = 0.0;
    for (auto [I, J] : kGenericPoints) {
        double vm[NT], Sp[NT];
        coreLines<NL>(I, J, 100e6f, static_cast<float>(ratio * 100e6), 0.3f, 0.0f, kRightAngle, vm, Sp);
        for (int t = 0; t < NT; ++t) {
            int a, b;
            transitionPair(NL, t, a, b);
            if (b - a == k) sum += Sp[t];
        }
    }
    return sum;
}

// Local log-log slopes of the kQ intensity over `steps` quarter decades of
// CQ / Larmor down from `from`.
template <int NL>
std::vector<double> localSlopes(int k, double from, int steps)
{
    const double step = std::pow(10.0, -0.25);
    std::vector<double> slopes;
    double ratio = from, before = overtoneIntensity<NL>(k, ratio);
    for (int i = 0; i < steps; ++i) {
        ratio *= step;
        const double next = overtoneIntensity<NL>(k, ratio);
        slopes.push_back(std::log(next / before) / std::log(step));
        before = next;
    }
    return slopes;
}

// At small CQ / Larmor the kQ line is of order k - 1 in the coupling, so its
// intensity grows as (CQ / Larmor)^(2(k - 1)).  Each range reaches down to
// where the line nears the rounding of a double-precision solve or the
// smallest float an intensity is held in.
TEST(HighOvertones, GrowAsTheirPowerOfTheCoupling)
{
    struct Case {
        int NL, k;
        double from; // CQ / Larmor
        int steps;   // quarter decades below it
    };
    const Case cases[] = {
        {6, 5, 0.1, 8}, {8, 6, 0.1, 6}, {10, 5, 0.1, 8}, {10, 7, 0.3, 3}, {10, 8, 0.32, 2}, {10, 9, 0.4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spin " << (c.NL - 1) / 2.0 << ", " << c.k << "Q");
        std::vector<double> slopes;
        if (c.NL == 6) slopes = localSlopes<6>(c.k, c.from, c.steps);
        if (c.NL == 8) slopes = localSlopes<8>(c.k, c.from, c.steps);
        if (c.NL == 10) slopes = localSlopes<10>(c.k, c.from, c.steps);
        for (std::size_t i = 0; i < slopes.size(); ++i)
            EXPECT_NEAR(slopes[i], 2.0 * (c.k - 1), 0.05) << "quarter decade " << i + 1 << " below " << c.from;
    }
}

// Lines of the overtone windows a spectroscopist would open, against the
// long-double reference: every kQ line of the generic points.  The window
// sums them all, so each is held to within a fraction of the family's
// strongest line.
template <int NL>
void expectReferenceOvertone(int k, float vs, float chi, float eta, float dep, float coil, bool precise)
{
    constexpr int NT = NL * (NL - 1) / 2;
    constexpr int points = sizeof kGenericPoints / sizeof kGenericPoints[0];
    double vm[points][NT], Sp[points][NT];
    ReferenceLines<NL> ref[points];
    double strongest = 0.0;
    for (int p = 0; p < points; ++p) {
        const auto [I, J] = kGenericPoints[p];
        coreLines<NL>(I, J, vs, chi, eta, dep, coil, vm[p], Sp[p], precise);
        ref[p] = referenceLines<NL>(orientGridPoint(I, J, kGridN), vs, dep, chi, eta, std::cos(coil), std::sin(coil));
        for (int a = 0; a + k < NL; ++a) strongest = std::max(strongest, static_cast<double>(ref[p].intensity[a][a + k]));
    }
    ASSERT_GT(strongest, 0.0);
    for (int p = 0; p < points; ++p)
        for (int t = 0; t < NT; ++t) {
            int a, b;
            transitionPair(NL, t, a, b);
            if (b - a != k) continue;
            SCOPED_TRACE(testing::Message() << "point (" << kGenericPoints[p].first << ", "
                                            << kGenericPoints[p].second << "), line " << a << "-" << b);
            const double frequency = static_cast<double>(ref[p].E[a] - ref[p].E[b]);
            EXPECT_NEAR(vm[p][t], frequency, 1e-8 * frequency);
            EXPECT_NEAR(Sp[p][t], static_cast<double>(ref[p].intensity[a][b]), 1e-5 * strongest);
        }
}

// The precise solve holds every window; the double one those whose lines lie
// well above its rounding (about 1e-32 of the strongest line).  The
// long-double reference keeps relative digits in its small components, so
// it still holds lines near 1e-49.
TEST(HighOvertones, MatchTheExactReference)
{
    struct Case {
        const char* window;
        int NL, k;
        float vs, chi, eta, dep;
        bool doubleHolds;
    };
    const Case cases[] = {
        {"9/2, eighth overtone, CQ 30 at 100 MHz", 10, 9, 100e6f, 30e6f, 0.3f, 0.0f, true},
        {"9/2, sixth overtone, CQ 10", 10, 7, 100e6f, 10e6f, 0.3f, 0.0f, true},
        {"7/2, fifth overtone, CQ 1", 8, 6, 100e6f, 1e6f, 0.3f, 2e-5f, true},
        {"5/2, fourth overtone, CQ 0.3", 6, 5, 100e6f, 0.3e6f, 0.3f, 0.0f, true},
        {"9/2, fourth overtone, CQ 1", 10, 5, 100e6f, 1e6f, 0.7f, 0.0f, true},
        {"9/2, eighth overtone, CQ 10 (lines near 2e-38)", 10, 9, 100e6f, 10e6f, 0.3f, 0.0f, false},
        {"9/2, eighth overtone, CQ 2 (lines near 1e-49)", 10, 9, 100e6f, 2e6f, 0.3f, 0.0f, false},
        {"9/2, fourth overtone, CQ 0.1 (lines near 1e-36)", 10, 5, 100e6f, 0.1e6f, 0.3f, 0.0f, false},
        {"7/2, sixth overtone, CQ 0.3 (lines near 4e-46)", 8, 7, 100e6f, 0.3e6f, 0.3f, 0.0f, false},
        {"3/2, second overtone, CQ 0.01 (lines near 1e-19)", 4, 3, 100e6f, 0.01e6f, 0.3f, 0.0f, true},
    };
    for (const Case& c : cases)
        for (bool precise : {false, true}) {
            if (!precise && !c.doubleHolds) continue;
            for (float coil : {kRightAngle, kTilted}) {
                SCOPED_TRACE(testing::Message() << c.window << ", coil " << coil << (precise ? ", precise" : ""));
                withLevelCount(c.NL, [&](auto NL) {
                    expectReferenceOvertone<NL()>(c.k, c.vs, c.chi, c.eta, c.dep, coil, precise);
                });
            }
        }
}

} // namespace
