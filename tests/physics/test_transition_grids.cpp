/*
 * Checks the path from a grid point to a powder spectrum stage by stage: orientation,
 * field-gradient tensor and shift, Hamiltonian, eigenstates, lines, octant tables and finally
 * bins. Expected values come from a second calculation, such as operator products, rotation
 * matrices, GSL's eigensolver or closed formulas. Checks that depend on the matrix size are struct
 * templates that forEverySpin runs for six sizes, while whole-site tests go through
 * fillTransitionGrids and, for spectra, on to runBinTents. Throughout, levels are in falling order
 * of energy, the first index of an eigenvector is its state, and a line's slot number is fixed by
 * transitionPair.
 */
#include "transition_grids.h"

#include "bin_tents.h"
#include "gsl_reference.h"
#include "precise_solver.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Divides a line's frequency in IntensityRules, so it is in the same unit as vm. At 5e8 the ratio
// is about 8.1e-5, small enough for the linear high-temperature formula tested there.
constexpr double kKbT = 20836618190.0 * 295.0;

// Spin operators in the basis m = -S first, built from their definitions, to
// check the Hamiltonian against the operator form it stands for.
template <int NL>
using CMatrix = std::complex<double>[NL][NL];

// Forms Iz, I+ and I- as full matrices, multiplies them out and adds the Zeeman term and the
// quadrupolar terms of rank component 0, 1 and 2. No element formula or band structure is assumed,
// so a slip in buildHamiltonian's element expressions cannot be repeated here.
template <int NL>
void operatorHamiltonian(double S, double vs, double chi, double dep, const EfgTensor& V, CMatrix<NL>& out)
{
    using C = std::complex<double>;
    // The zero initialisers matter: the loop below writes only the diagonal of Iz and the elements
    // next to the diagonal of Ip and Im.
    C Iz[NL][NL] = {}, Ip[NL][NL] = {}, Im[NL][NL] = {};
    for (int k = 0; k < NL; ++k) {
        // Index 0 is m = -S. For spin 3/2 the indices 0 to 3 stand for m = -3/2, -1/2, 1/2, 3/2.
        const double m = k - S;
        Iz[k][k] = m;
        if (k + 1 < NL) {
            // For spin 3/2 and k = 0 this is sqrt(3.75 - 0.75) = sqrt(3). The last k has no state
            // above it, hence the bound test.
            Ip[k + 1][k] = std::sqrt(S * (S + 1) - m * (m + 1)); // <m+1|I+|m>
            Im[k][k + 1] = Ip[k + 1][k];
        }
    }
    // R is cleared and summed while A and B are still being read, so the result must not be the
    // same array as either factor.
    auto mul = [](const C (&A)[NL][NL], const C (&B)[NL][NL], C (&R)[NL][NL]) {
        for (int i = 0; i < NL; ++i)
            for (int j = 0; j < NL; ++j) {
                R[i][j] = 0;
                for (int k = 0; k < NL; ++k) R[i][j] += A[i][k] * B[k][j];
            }
    };
    C Iz2[NL][NL], ZP[NL][NL], PZ[NL][NL], ZM[NL][NL], MZ[NL][NL], P2[NL][NL], M2[NL][NL];
    mul(Iz, Iz, Iz2);
    mul(Iz, Ip, ZP);
    mul(Ip, Iz, PZ);
    mul(Iz, Im, ZM);
    mul(Im, Iz, MZ);
    mul(Ip, Ip, P2);
    mul(Im, Im, M2);
    // For spin 1 this is chi / 4 and for spin 3/2 it is chi / 12, the factors the closed formulas
    // further down use. Spin 1/2 would divide by zero; the smallest spin used is 1.
    const double P = chi / (4 * S * (2 * S - 1));
    // Coefficients of the raising terms. The lowering terms take their conjugates, which is what
    // makes the sum Hermitian. The subtraction is done in double so that it adds no rounding of
    // its own.
    const C one(V.Vxz, -V.Vyz), two(0.5 * (double(V.Vxx) - V.Vyy), -double(V.Vxy));
    for (int i = 0; i < NL; ++i)
        for (int j = 0; j < NL; ++j) {
            // The minus sign gives m = -S the highest energy for a positive vs, so with the Zeeman
            // term dominant state 0 in falling order is mostly basis index 0.
            C h = -vs * (1 + dep) * Iz[i][j];
            h += P * double(V.Vzz) * (3.0 * Iz2[i][j] - (i == j ? S * (S + 1) : 0.0));
            h += P * (one * (ZP[i][j] + PZ[i][j]) + std::conj(one) * (ZM[i][j] + MZ[i][j]));
            h += P * (two * P2[i][j] + std::conj(two) * M2[i][j]);
            out[i][j] = h;
        }
}

// A generic orientation in which every field-gradient component is non-zero.
EfgTensor genericEfg()
{
    // With n = 7 the third coordinate is 7 - 3 - 2 = 2, so the direction is that of (3, -2, 2),
    // off all axes and planes. The non-zero eta keeps the x and y axes of the tensor distinct.
    return efgComponents(orientGridPoint(3, -2, 7), 0.35f);
}

// NL = 2S + 1, so 4 levels give 1.5. Half-integers are exact in float.
template <int NL>
float spinOf()
{
    return (NL - 1) / 2.0f;
}

// Runs a check for each of the six spins.
template <template <int> class Check>
void forEverySpin()
{
    // The sizes stand for spins 1, 3/2, 5/2, 3, 7/2 and 9/2. Sizes 5 and 9 are left out because
    // fillTransitionGrids refuses spins 2 and 4. Check must be default-constructible with a const
    // call operator.
    Check<3>()();
    Check<4>()();
    Check<6>()();
    Check<7>()();
    Check<8>()();
    Check<10>()();
}

// ------------------------------------------------------------ the sweep

TEST(GridSweep, PointOrderAndProgressForOneSubdivision)
{
    // With powdercheck 0 the sweep covers the octant I, J >= 0; with 1 it covers the whole diamond
    // |I| + |J| <= n. Both go through J within I, in rising order.
    struct Case {
        int powdercheck;
        std::vector<std::pair<int, int>> points;
        std::vector<int> progress;
    };
    const Case cases[] = {
        {0, {{0, 0}, {0, 1}, {1, 0}}, {100, 200, 300}},
        {1, {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}}, {25, 50, 75, 100, 125}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> seen;
        // Records the bare sweep first, so a wrong order is told apart from a wrong progress value
        // in the fill below.
        sweepGridPoints(1, c.powdercheck, [&](int I, int J) { seen.emplace_back(I, J); });
        EXPECT_EQ(seen, c.points) << "powdercheck " << c.powdercheck;

        SiteInput site;
        site.vs = 1e8f;
        site.S = 1.0f;
        site.chi = 1e5f;
        site.n = 1;
        site.powdercheck = c.powdercheck;
        OctantGrids grids;
        // The count belongs to the caller and is advanced by the fill, so it has to be set before
        // the first site.
        int progcount = 0;
        std::vector<int> values;
        const GridResult r = fillTransitionGrids(site, grids, progcount, [&](int v) { values.push_back(v); });
        EXPECT_EQ(r.status, GridStatus::Filled);
        EXPECT_EQ(values, c.progress);
        EXPECT_EQ(progcount, static_cast<int>(c.points.size()));
    }
}

// The expected values are those of 100 * count / (n (n + 1) / 2) for one octant and 100 * count /
// (2 n (n + 1)) for the hemisphere, cut to an integer. The sweep has more points than the divisor,
// so the value can pass 100 before the end.
TEST(GridSweep, ProgressAtTwentySubdivisions)
{
    int count = 0, first100 = 0, last = 0;
    sweepGridPoints(20, 0, [&](int, int) {
        last = progressValue(++count, 20, 0);
        // Keeps only the first count that reaches 100; later points must not overwrite it.
        if (last >= 100 && first100 == 0) first100 = count;
    });
    // 231 = 21 * 22 / 2 points against a divisor of 210, so the last value is 110. Point 209 gives
    // 99.5, which must still read as 99: rounding to nearest would move first100 down to 209.
    EXPECT_EQ(count, 231);
    EXPECT_EQ(first100, 210);
    EXPECT_EQ(last, 110);

    count = first100 = 0;
    sweepGridPoints(20, 1, [&](int, int) {
        last = progressValue(++count, 20, 1);
        if (last >= 100 && first100 == 0) first100 = count;
    });
    // 841 = 2 * 400 + 2 * 20 + 1 points against a divisor of 840, so only the last two points
    // reach 100.
    EXPECT_EQ(count, 841);
    EXPECT_EQ(first100, 840);
    EXPECT_EQ(last, 100);
}

// The second fill starts from the count the first one left. Its three points are therefore
// reported as 400, 500 and 600, and a caller that shows one bar for several sites must allow for
// values above 100.
TEST(GridSweep, ProgressCountRunsOnAcrossSites)
{
    SiteInput site;
    site.vs = 1e8f;
    site.S = 1.5f;
    site.chi = 1e6f;
    site.n = 1;
    int progcount = 0;
    std::vector<int> values;
    auto record = [&](int v) { values.push_back(v); };
    OctantGrids a, b;
    fillTransitionGrids(site, a, progcount, record);
    site.S = 2.5f;
    fillTransitionGrids(site, b, progcount, record);
    EXPECT_EQ(progcount, 6);
    EXPECT_EQ(values, (std::vector<int>{100, 200, 300, 400, 500, 600}));
}

TEST(GridSweep, UnsupportedSpinAndEmptyGridFillNothing)
{
    // The quality is valid here, so only the spin can be the cause of the refusal. The list has
    // spins between the supported ones, one above them, and zero.
    for (float S : {0.5f, 2.0f, 4.0f, 5.5f, 0.0f}) {
        SiteInput site;
        site.S = S;
        site.n = 4;
        OctantGrids grids;
        // Starts from 7 so that a refusal which reset the count to 0 would be noticed as well as
        // one that advanced it.
        int progcount = 7;
        const GridResult r = fillTransitionGrids(site, grids, progcount);
        EXPECT_EQ(r.status, GridStatus::UnsupportedSpin) << S;
        EXPECT_EQ(r.NT, 0);
        EXPECT_EQ(progcount, 7);
        EXPECT_TRUE(grids.vav.empty());
    }
    // The mirror case: the spin is valid and only the number of subdivisions is not.
    for (int n : {0, -1}) {
        SiteInput site;
        site.S = 1.0f;
        site.n = n;
        OctantGrids grids;
        int progcount = 0;
        EXPECT_EQ(fillTransitionGrids(site, grids, progcount).status, GridStatus::BadQuality) << n;
        EXPECT_EQ(progcount, 0);
    }
    // The count is NL (NL - 1) / 2 pairs of levels: 3 for three levels, 45 for ten. An unsupported
    // spin has 0, in line with the NT of a refused fill.
    EXPECT_EQ(transitionCount(1.0f), 3);
    EXPECT_EQ(transitionCount(4.5f), 45);
    EXPECT_EQ(transitionCount(2.0f), 0);
}

// Tables of every entry, bit for bit.
template <typename T>
bool sameBits(const OctantTable<T>& a, const OctantTable<T>& b, int NT, int n)
{
    // An empty table has no element (0, 0, 0) whose address could be taken, so it is settled
    // first: two empty tables are equal, one empty and one filled are not.
    if (a.empty() || b.empty()) return a.empty() == b.empty();
    // Relies on the NT * (n + 1) * (n + 1) entries lying in one block from (0, 0, 0). For spin 9/2
    // at n = 24 that is 45 * 625 = 28125 entries. Comparing bytes is stricter than ==, for it also
    // tells 0 from -0.
    return std::memcmp(&a(0, 0, 0), &b(0, 0, 0), sizeof(T) * NT * (n + 1) * (n + 1)) == 0;
}

// Every thread computes its own grid points, so the tables come out the same
// for any team; only the calling thread reports progress, which still rises
// to the end of the sweep; the binned spectrum differs only by rounding.
TEST(GridSweep, TablesDoNotDependOnTheThreadCount)
{
    // With one processor both runs would use a team of one and the comparison would prove nothing.
    const int all = omp_get_num_procs();
    if (all < 2) GTEST_SKIP() << "one processor";
    struct Case {
        float S;
        int n, powdercheck;
        bool precise;
    };
    // The three cases cover the hemisphere with many levels, a single octant with few, and the
    // precise solver on a smaller grid.
    const Case cases[] = {{4.5f, 24, 1, false}, {1.5f, 60, 0, false}, {4.5f, 10, 1, true}};
    // Kept so that the setting can be put back after each case; otherwise later tests would run
    // with the thread count of the last run.
    const int before = omp_get_max_threads();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "S " << c.S << " n " << c.n << (c.precise ? " precise" : ""));
        SiteInput site;
        site.vs = 104.3e6f;
        site.S = c.S;
        site.chi = 3.2e6f;
        site.eta = 0.4f;
        site.diso = 15;
        site.span = 60;
        site.skew = 0.2f;
        site.betaa = 0.8f;
        site.n = c.n;
        site.powdercheck = c.powdercheck;
        site.precise = c.precise;
        // Points of the diamond |I| + |J| <= n, or of one octant with its borders. The cases give
        // 1201, 1891 and 221 points.
        const long long points = c.powdercheck == 1 ? 2LL * c.n * c.n + 2 * c.n + 1 : (c.n + 1LL) * (c.n + 2) / 2;
        const int NL = levelCount(c.S);

        OctantGrids grids[2];
        std::vector<double> bins[2];
        std::vector<TransitionSpan> spans[2];
        for (int run = 0; run < 2; ++run) {
            // Run 0 is the reference on one thread, run 1 the same site on all processors.
            omp_set_num_threads(run == 0 ? 1 : all);
            if (run == 1) {
                // Without this a fill that decided to stay on one thread would pass the comparison
                // trivially.
                ASSERT_GT(sweepTeamSize(points, NL, c.precise), 1) << "the case is too small to be shared";
            }
            // A start other than 0 shows that the team adds its points to the caller's count and
            // does not replace it.
            int progcount = 5;
            std::vector<int> values;
            bool elsewhere = false;
            const std::thread::id caller = std::this_thread::get_id();
            const GridResult r = fillTransitionGrids(site, grids[run], progcount, [&](int v) {
                // The thread that called the fill is the only one allowed to run the callback, as
                // a form's progress display would need.
                if (std::this_thread::get_id() != caller) elsewhere = true;
                values.push_back(v);
            });
            ASSERT_EQ(r.status, GridStatus::Filled);
            spans[run] = r.spans;
            EXPECT_FALSE(elsewhere) << "progress reported off the calling thread";
            EXPECT_EQ(progcount, 5 + points);
            ASSERT_FALSE(values.empty());
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
            // A team may report less often than once per point, so for it only the order and the
            // final value are fixed. The final value must match the full count, including the 5
            // from the start.
            EXPECT_EQ(values.back(), progressValue(progcount, c.n, c.powdercheck));
            if (run == 0) {
                EXPECT_EQ(values.size(), static_cast<std::size_t>(points)); // once per point
            }

            // Bins are counted from 1, so the arrays have one element more than there are bins and
            // element 0 stays unused. The 5000 Hz steps up to 110 MHz take in the site's 104.3
            // MHz.
            bins[run].assign(2001, 0.0);
            std::vector<double> freq(2001, 0.0);
            for (int v = 1; v <= 2000; ++v) freq[v] = 100e6 + v * 10e6 / 2000;
            const OctantGrids& g = grids[run];
            // The tables go in pairs of frequency and intensity, in the octant order ++, +-, -+,
            // --. The last member is the thread count, so the binning too runs on one thread in
            // run 0 and on the full team in run 1.
            const BinTentsData data{c.n,   bins[run], freq,    c.powdercheck, g.vav,   g.Spp,          g.vavpm,
                                    g.Spppm, g.vavmp, g.Sppmp, g.vavmm,       g.Sppmm, omp_get_max_threads()};
            runBinTents(r.NT, 2000, data);
        }
        // Comes before the comparisons, which may leave the test early.
        omp_set_num_threads(before);
        const int NT = transitionCount(c.S);
        // In the one-octant case the pairs after Spp are empty in both runs, which sameBits
        // accepts as equal.
        EXPECT_TRUE(sameBits(grids[0].vav, grids[1].vav, NT, c.n));
        EXPECT_TRUE(sameBits(grids[0].Spp, grids[1].Spp, NT, c.n));
        EXPECT_TRUE(sameBits(grids[0].vavpm, grids[1].vavpm, NT, c.n));
        EXPECT_TRUE(sameBits(grids[0].Spppm, grids[1].Spppm, NT, c.n));
        EXPECT_TRUE(sameBits(grids[0].vavmp, grids[1].vavmp, NT, c.n));
        EXPECT_TRUE(sameBits(grids[0].Sppmp, grids[1].Sppmp, NT, c.n));
        EXPECT_TRUE(sameBits(grids[0].vavmm, grids[1].vavmm, NT, c.n));
        EXPECT_TRUE(sameBits(grids[0].Sppmm, grids[1].Sppmm, NT, c.n));
        ASSERT_EQ(spans[0].size(), static_cast<std::size_t>(NT));
        ASSERT_EQ(spans[1].size(), spans[0].size());
        // The spans are compared exactly, like the tables and unlike the bins, where the order of
        // the additions changes the last digits.
        for (int t = 0; t < NT; ++t) {
            EXPECT_EQ(spans[1][t].lowest, spans[0][t].lowest) << "transition " << t;
            EXPECT_EQ(spans[1][t].highest, spans[0][t].highest) << "transition " << t;
            EXPECT_EQ(spans[1][t].strongest, spans[0][t].strongest) << "transition " << t;
        }
        const double top = *std::max_element(bins[0].begin(), bins[0].end());
        ASSERT_GT(top, 0.0);
        // The allowance is relative to the tallest bin, because a nearly empty bin has no useful
        // scale of its own.
        for (int v = 0; v <= 2000; ++v) ASSERT_NEAR(bins[1][v], bins[0][v], 1e-12 * top) << "bin " << v;
    }
}

// ------------------------------------------------------ orientation, tensors

TEST(Orientation, PoleEquatorAndAxes)
{
    // cb and sb belong to the polar angle, cp and sp to the azimuth, s2p and c2p to twice the
    // azimuth. The azimuth values on the axes are compared exactly, since the code can give them
    // without rounding.
    struct Case {
        int I, J;
        double cb, sb;
        float cp, sp, s2p, c2p;
    };
    const int n = 6;
    // The pole has no azimuth; the convention tested is cp = 0, sp = 1, the same as on the column
    // I = 0. In the last case the third coordinate is 6 - 2 = 4, so the length is sqrt(4 + 16).
    const Case cases[] = {
        {0, 0, 1, 0, 0, 1, 0, -1},                                     // pole
        {n, 0, 0, 1, 1, 0, 0, 1},                                      // equator along +I
        {-n, 0, 0, 1, -1, 0, 0, 1},                                    // equator along -I
        {0, n, 0, 1, 0, 1, 0, -1},                                     // equator along +J
        {0, -n, 0, 1, 0, 1, 0, -1},                                    // column I = 0: sp is 1
        {0, -2, 4 / std::sqrt(20.0), 2 / std::sqrt(20.0), 0, 1, 0, -1}, // for either sign of J
    };
    for (const Case& c : cases) {
        const Orientation o = orientGridPoint(c.I, c.J, n);
        SCOPED_TRACE(testing::Message() << "(" << c.I << ", " << c.J << ")");
        EXPECT_NEAR(o.cb, c.cb, 1e-7);
        EXPECT_NEAR(o.sb, c.sb, 1e-7);
        EXPECT_EQ(o.cp, c.cp);
        EXPECT_EQ(o.sp, c.sp);
        EXPECT_NEAR(o.s2p, c.s2p, 1e-7);
        EXPECT_EQ(o.c2p, c.c2p);
    }
    // A general point is the direction of (I, J, K).
    const Orientation o = orientGridPoint(-2, 3, 9);
    const double r = std::sqrt(4.0 + 9.0 + 16.0);
    EXPECT_NEAR(o.cb, 4 / r, 1e-7);
    EXPECT_NEAR(o.sb * o.cp, -2 / r, 1e-7);
    EXPECT_NEAR(o.sb * o.sp, 3 / r, 1e-7);
}

TEST(EfgTensor, PoleAndEquatorValues)
{
    const float eta = 0.3f;
    // Because the pole takes cp = 0 and sp = 1, the transverse components are (eta - 1) / 2 =
    // -0.35 for x and -0.65 for y; with another azimuth convention they would change places.
    const EfgTensor p = efgComponents(orientGridPoint(0, 0, 5), eta);
    EXPECT_FLOAT_EQ(p.Vzz, 1.0f);
    EXPECT_FLOAT_EQ(p.Vxx, (eta - 1) / 2);
    EXPECT_FLOAT_EQ(p.Vyy, -(1 + eta) / 2);
    EXPECT_EQ(p.Vxy, 0.0f);
    EXPECT_EQ(p.Vyz, 0.0f);
    EXPECT_EQ(std::fabs(p.Vxz), 0.0f);

    const EfgTensor e = efgComponents(orientGridPoint(5, 0, 5), eta);
    EXPECT_FLOAT_EQ(e.Vxx, 1.0f);
    EXPECT_FLOAT_EQ(e.Vyy, (eta - 1) / 2);
    EXPECT_FLOAT_EQ(e.Vzz, -(1 + eta) / 2);
    EXPECT_EQ(std::fabs(e.Vxy), 0.0f);
    EXPECT_EQ(std::fabs(e.Vxz), 0.0f);
    EXPECT_EQ(std::fabs(e.Vyz), 0.0f);

    // Anywhere: traceless, and Vzz is the principal tensor along the field.
    const Orientation o = orientGridPoint(2, -3, 8);
    const EfgTensor g = efgComponents(o, eta);
    EXPECT_NEAR(g.Vxx + g.Vyy + g.Vzz, 0.0, 1e-6);
    // The field direction in the tensor's own frame, a quarter turn about z from (I, J, K). At (n,
    // 0) it is (0, 1, 0), which agrees with Vzz = -(1 + eta) / 2 above.
    const double ux = -o.sb * o.sp, uy = o.sb * o.cp, uz = o.cb;
    EXPECT_NEAR(g.Vzz, -(1 - eta) / 2 * ux * ux - (1 + eta) / 2 * uy * uy + uz * uz, 1e-6);
}

// The components follow from s22 = diso + skew * span / 3 = 40 + 12 = 52, s11 - s33 = 90 and a sum
// of 3 * 40 = 120: s11 + s33 = 68 gives 79 and -11.
TEST(ShieldingShift, PrincipalComponentsAlongTheAxes)
{
    // diso 40, span 90, skew 0.4: s22 = 52, s33 = -11, s11 = 79 ppm.
    const float diso = 40, span = 90, skew = 0.4f;
    const int n = 5;
    // The field lies along the z axis at the pole, along y at (n, 0) and along x at (0, n), so
    // these points pick out s33, s22 and s11 in turn.
    EXPECT_NEAR(shieldingShift(diso, span, skew, 0, 0, 0, orientGridPoint(0, 0, n), 0), -11e-6, 1e-11);
    EXPECT_NEAR(shieldingShift(diso, span, skew, 0, 0, 0, orientGridPoint(n, 0, n), 0), 52e-6, 1e-11);
    // J is passed beside the orientation because on the column I = 0 sp no longer tells its sign.
    // Here both signs give s11, as the shift is quadratic in the direction.
    EXPECT_NEAR(shieldingShift(diso, span, skew, 0, 0, 0, orientGridPoint(0, n, n), n), 79e-6, 1e-11);
    EXPECT_NEAR(shieldingShift(diso, span, skew, 0, 0, 0, orientGridPoint(0, -n, n), -n), 79e-6, 1e-11);
    // No span: the isotropic value whatever the angles and orientation.
    EXPECT_FLOAT_EQ(shieldingShift(diso, 0, skew, 0.3f, 1.1f, 2.0f, orientGridPoint(2, 1, n), 1), 40e-6f);
}

// Turns the field direction with explicit rotation matrices and takes the diagonal tensor along
// the result, all in double. This checks the closed expression in shieldingShift for angles that
// are all non-zero, where a wrong order or sign of a rotation shows.
TEST(ShieldingShift, IsTheTensorComponentAlongTheField)
{
    // s11 = 79, s22 = 52, s33 = -11 ppm, placed by Rz(gamma) Ry(betaa) Rz(alpha).
    const float diso = 40, span = 90, skew = 0.4f;
    const double s[3] = {79e-6, 52e-6, -11e-6};
    const float alpha = 0.4f, betaa = 1.1f, gamma = -0.7f;
    // The result is returned through the reference R. The sine is called s_ to keep it apart from
    // the tensor components s.
    auto rz = [](double x, double (&R)[3][3]) {
        const double c = std::cos(x), s_ = std::sin(x);
        const double M[3][3] = {{c, -s_, 0}, {s_, c, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) R[i][j] = M[i][j];
    };
    double A[3][3], B[3][3], G[3][3];
    rz(alpha, A);
    rz(gamma, G);
    const double cbt = std::cos(betaa), sbt = std::sin(betaa);
    const double Ry[3][3] = {{cbt, 0, sbt}, {0, 1, 0}, {-sbt, 0, cbt}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // B is Ry(betaa) Rz(alpha), so alpha acts on the field vector first; gamma follows as
            // a separate step on w.
            B[i][j] = 0;
            for (int k = 0; k < 3; ++k) B[i][j] += Ry[i][k] * A[k][j];
        }
    const int n = 9;
    // Holds the pole, points in all four quadrants, the column I = 0 with both signs of J, and the
    // equator at (3, -6) and (9, 0), where the third coordinate is 0.
    const std::pair<int, int> points[] = {{0, 0}, {2, 3}, {-4, 1}, {-1, -5}, {3, -6}, {0, 4}, {0, -4}, {9, 0}};
    for (auto [I, J] : points) {
        const Orientation o = orientGridPoint(I, J, n);
        const double u[3] = {-o.sb * double(o.sp), o.sb * double(o.cp), o.cb};
        // The field direction of the grid point: on the column I = 0 sp is 1
        // for either sign of J, so the sign is taken from J.
        double uf[3] = {u[0], u[1], u[2]};
        if (J < 0) uf[0] = std::fabs(uf[0]);
        if (J > 0) uf[0] = -std::fabs(uf[0]);
        double w[3], v[3];
        for (int i = 0; i < 3; ++i) {
            w[i] = 0;
            for (int k = 0; k < 3; ++k) w[i] += B[i][k] * uf[k];
        }
        for (int i = 0; i < 3; ++i) {
            v[i] = 0;
            for (int k = 0; k < 3; ++k) v[i] += G[i][k] * w[k];
        }
        const double expected = s[0] * v[0] * v[0] + s[1] * v[1] * v[1] + s[2] * v[2] * v[2];
        EXPECT_NEAR(shieldingShift(diso, span, skew, alpha, betaa, gamma, o, J), expected, 1e-11)
            << "(" << I << ", " << J << ")";
    }
    // The pole in closed form.
    const double pole = s[0] * std::pow(std::sin(betaa) * std::cos(gamma), 2) +
                        s[1] * std::pow(std::sin(betaa) * std::sin(gamma), 2) + s[2] * std::pow(std::cos(betaa), 2);
    // At the pole alpha drops out, since a turn about z leaves the z axis alone. The other two
    // take it to (sin b cos g, sin b sin g, cos b), whose squares weigh the components.
    EXPECT_NEAR(shieldingShift(diso, span, skew, alpha, betaa, gamma, orientGridPoint(0, 0, n), 0), pole, 1e-11);
}

// ---------------------------------------------------------- Hamiltonian

template <int NL>
struct MatchesOperatorForm {
    void operator()() const
    {
        const float S = spinOf<NL>();
        float m[NL];
        basisValues<NL>(S, m);
        const EfgTensor V = genericEfg();
        Hamiltonian<NL> H;
        // The coupling is large enough for its elements to stand clear of the tolerance, which is
        // 2 Hz: even for ten levels P is 3e6 / 144, about 20.8 kHz.
        const float vs = 2.0e7f, chi = 3.0e6f, dep = 1.5e-4f;
        buildHamiltonian<NL>(S, m, vs, chi, dep, V, H);
        CMatrix<NL> ref;
        operatorHamiltonian<NL>(S, vs, chi, dep, V, ref);
        for (int i = 0; i < NL; ++i)
            for (int j = 0; j < NL; ++j) {
                SCOPED_TRACE(testing::Message() << "NL " << NL << " element " << i << "," << j);
                EXPECT_NEAR(H.rH[i][j], ref[i][j].real(), 1e-7 * vs);
                EXPECT_NEAR(H.iH[i][j], ref[i][j].imag(), 1e-7 * vs);
                // Hermitian to the last bit, banded.
                EXPECT_EQ(H.rH[i][j], H.rH[j][i]);
                // On the diagonal this equality can hold only for 0, so it also checks that the
                // diagonal is real.
                EXPECT_EQ(H.iH[i][j], -H.iH[j][i]);
                // The operators change m by at most 2, so elements further out must be exactly 0
                // and not merely small. For three levels there are none.
                if (std::abs(i - j) >= 3) {
                    EXPECT_EQ(H.rH[i][j], 0.0);
                    EXPECT_EQ(H.iH[i][j], 0.0);
                }
            }
    }
};

TEST(Hamiltonian, MatchesOperatorFormAndIsHermitian) { forEverySpin<MatchesOperatorForm>(); }

// The members of the tensor are in the order Vxx, Vyy, Vzz, Vxy, Vxz, Vyz. With vs = 0 and chi
// chosen to make P = 1, an element is just its operator factor.
TEST(Hamiltonian, SpinOneAndThreeHalvesElements)
{
    // Each field-gradient component alone, so single elements show Ip and Ip2.
    EfgTensor V{0, 0, 0, 0, 1, 0};
    Hamiltonian<3> h1;
    float m1[3];
    basisValues<3>(1.0f, m1);
    buildHamiltonian<3>(1.0f, m1, 0, 4.0f, 0, V, h1);  // P = 1
    // The factor is (m + m + 1) <m+1|I+|m>: from -1 to 0 it is -1 * sqrt(2), from 0 to 1 it is +1
    // * sqrt(2). The change of sign is the point of checking both.
    EXPECT_NEAR(h1.rH[1][0], -std::sqrt(2.0), 1e-7);
    EXPECT_NEAR(h1.rH[2][1], std::sqrt(2.0), 1e-7);
    V = EfgTensor{1, -1, 0, 0, 0, 0};
    buildHamiltonian<3>(1.0f, m1, 0, 4.0f, 0, V, h1);
    // The raising operator applied twice from m = -1 gives sqrt(2) * sqrt(2) = 2, and Vxx - Vyy is
    // 2.
    EXPECT_NEAR(h1.rH[2][0], 0.5 * 2 * 2, 1e-7);  // 0.5 P Ip2[0] (Vxx - Vyy)

    Hamiltonian<4> h3;
    float m3[4];
    basisValues<4>(1.5f, m3);
    V = EfgTensor{0, 0, 0, 0, 1, 0};
    buildHamiltonian<4>(1.5f, m3, 0, 12.0f, 0, V, h3);  // P = 1
    // From -3/2 to -1/2 the sum of the two m is -2 and the matrix element sqrt(3), together
    // -sqrt(12).
    EXPECT_NEAR(h3.rH[1][0], -std::sqrt(12.0), 1e-6);
    EXPECT_EQ(h3.rH[2][1], 0.0);  // m = -1/2 to +1/2: Ip is 0
    EXPECT_NEAR(h3.rH[3][2], std::sqrt(12.0), 1e-6);
    V = EfgTensor{0, 0, 0, 1, 0, 0};
    buildHamiltonian<4>(1.5f, m3, 0, 12.0f, 0, V, h3);
    // Vxy enters with -i, so it shows in the imaginary part, below the diagonal with a minus sign.
    // The factor is sqrt(3) * 2 = sqrt(12) for both double steps of spin 3/2.
    EXPECT_NEAR(h3.iH[2][0], -std::sqrt(12.0), 1e-6);
    EXPECT_NEAR(h3.iH[3][1], -std::sqrt(12.0), 1e-6);
}

template <int NL>
struct PureZeemanAndAxialLimits {
    // Two limits with known answers. Without coupling the solver must return the basis states in
    // order; with the gradient axis along the field the builder must return a diagonal matrix.
    void operator()() const
    {
        const float S = spinOf<NL>();
        float m[NL];
        basisValues<NL>(S, m);
        HermitianSolver<NL> solver;
        ASSERT_TRUE(solver.ready());
        Hamiltonian<NL> H;
        Eigenstates<NL> e;
        const float vs = 1.0e8f, dep = 2e-5f;
        const double vz = double(vs) * (1 + double(dep));

        // No quadrupolar coupling: equally spaced levels, pure Zeeman states.
        buildHamiltonian<NL>(S, m, vs, 0.0f, dep, genericEfg(), H);
        diagonaliseHamiltonian<NL>(H, solver, e);
        for (int a = 0; a < NL; ++a) {
            // State 0 is m = -S with the highest energy, so the levels fall from S * vz in steps
            // of vz.
            EXPECT_NEAR(e.Eo[a], vz * (S - a), 1e-6) << "NL " << NL;
            for (int k = 0; k < NL; ++k) {
                // The squared modulus is compared because an eigenvector's phase is arbitrary.
                const double p = e.tempr[a][k] * e.tempr[a][k] + e.tempi[a][k] * e.tempi[a][k];
                EXPECT_NEAR(p, a == k ? 1.0 : 0.0, 1e-11);
            }
        }

        // Field-gradient axis along the field: diagonal matrix.
        const float chi = 5e6f;
        // Traceless with Vzz = 1 and equal transverse components: the Vxx - Vyy term cancels and
        // nothing couples different m.
        const EfgTensor axial{-0.5f, -0.5f, 1.0f, 0, 0, 0};
        buildHamiltonian<NL>(S, m, vs, chi, dep, axial, H);
        const double P = chi / (4.0 * S * (2 * S - 1));
        for (int i = 0; i < NL; ++i)
            for (int j = 0; j < NL; ++j) {
                const double mi = i - double(S);
                const double expect = i == j ? -vs * mi * (1 + double(dep)) + P * (3 * mi * mi - S * (S + 1.0)) : 0;
                EXPECT_NEAR(H.rH[i][j], expect, 1e-6);
                EXPECT_EQ(H.iH[i][j], 0.0);
            }
    }
};

TEST(Diagonalisation, PureZeemanAndAxialLimits) { forEverySpin<PureZeemanAndAxialLimits>(); }

// Tests the definition of an eigenpair directly, with no second solver: falling order, unit length
// and H v = E v.
template <int NL>
struct EigenpairsSolveTheMatrix {
    void operator()() const
    {
        const float S = spinOf<NL>();
        float m[NL];
        basisValues<NL>(S, m);
        HermitianSolver<NL> solver;
        Hamiltonian<NL> H;
        Eigenstates<NL> e;
        const float vs = 3e7f, chi = 8e6f;
        buildHamiltonian<NL>(S, m, vs, chi, 1e-5f, genericEfg(), H);
        diagonaliseHamiltonian<NL>(H, solver, e);
        for (int a = 0; a < NL; ++a) {
            if (a > 0) {
                // Equal neighbours are allowed, so the order test also holds for a degenerate
                // level.
                EXPECT_LE(e.Eo[a], e.Eo[a - 1]);
            }
            double norm = 0;
            for (int k = 0; k < NL; ++k) norm += e.tempr[a][k] * e.tempr[a][k] + e.tempi[a][k] * e.tempi[a][k];
            EXPECT_NEAR(norm, 1.0, 1e-11);
            for (int i = 0; i < NL; ++i) {
                // Row i of H times the eigenvector of state a. The complex number has to be built
                // from the separate real and imaginary arrays with their signs intact, so a
                // conjugated eigenvector would fail here.
                std::complex<double> hv = 0;
                for (int k = 0; k < NL; ++k)
                    hv += std::complex<double>(H.rH[i][k], H.iH[i][k]) *
                          std::complex<double>(e.tempr[a][k], e.tempi[a][k]);
                const std::complex<double> ev = e.Eo[a] * std::complex<double>(e.tempr[a][i], e.tempi[a][i]);
                EXPECT_NEAR(std::abs(hv - ev), 0.0, 1e-6) << "NL " << NL << " state " << a;
            }
        }
        // Without a field the quadrupolar levels do not depend on orientation
        // (the tensor is only rotated): with eta = 0 they are P (3 m^2 - S(S+1)).
        buildHamiltonian<NL>(S, m, 0.0f, chi, 0.0f, efgComponents(orientGridPoint(2, -5, 11), 0.0f), H);
        diagonaliseHamiltonian<NL>(H, solver, e);
        std::vector<double> expect;
        for (int k = 0; k < NL; ++k) expect.push_back(chi / (4.0 * S * (2 * S - 1)) * (3 * m[k] * m[k] - S * (S + 1.0)));
        // Sorting from the back gives falling order, as in Eo. The formula takes the same value
        // for m and -m, and going through k would put the levels in another order.
        std::sort(expect.rbegin(), expect.rend());
        // The tolerance follows chi, which is the only energy scale left at zero field. Only
        // energies are compared, for the states within a pair are not unique.
        for (int a = 0; a < NL; ++a) EXPECT_NEAR(e.Eo[a], expect[a], 1e-6 * chi) << "NL " << NL;
    }
};

TEST(Diagonalisation, EigenpairsSolveTheMatrix) { forEverySpin<EigenpairsSolveTheMatrix>(); }

// Field, coupling, shift and orientation of one matrix.
struct MatrixCase {
    // I, J and n name a grid point; the cases keep |I| + |J| <= n so that the third coordinate is
    // not negative.
    float vs, chi, eta, dep;
    int I, J, n;
};

// Real selects the number type of the matrix elements. Both solvers thus start from the same case,
// each with the matrix built in its own precision.
template <int NL, typename Real = double>
void buildCase(const MatrixCase& c, Hamiltonian<NL, Real>& H)
{
    const float S = spinOf<NL>();
    float m[NL];
    basisValues<NL>(S, m);
    buildHamiltonian<NL, Real>(S, m, c.vs, c.chi, c.dep, efgComponents(orientGridPoint(c.I, c.J, c.n), c.eta), H);
}

// The eigenstates of a case from the double-precision solver or from the
// precise one (its eigenvectors rounded to double for comparison), and its
// lines as that solver's path weighs them.
template <int NL>
struct CaseSolution {
    // The line arrays have one slot per pair of levels, numbered as transitionPair numbers them.
    Eigenstates<NL> e;
    double vm[NL * (NL - 1) / 2], Sp[NL * (NL - 1) / 2];
};

// Both branches fill the same structure, so a test can loop over the two solvers. The coil angle
// is passed as its cosine and sine, and boltzmann switches the population weights on.
template <int NL>
CaseSolution<NL> solveCase(const MatrixCase& c, bool precise, float cangle, float sangle, bool boltzmann)
{
    CaseSolution<NL> out;
    if (precise) {
        Hamiltonian<NL, Quad> H;
        buildCase<NL, Quad>(c, H);
        Eigenstates<NL, Quad> q;
        diagonalisePrecisely<NL>(H, q);
        for (int a = 0; a < NL; ++a) {
            out.e.Eo[a] = q.Eo[a];
            for (int k = 0; k < NL; ++k) {
                out.e.tempr[a][k] = static_cast<double>(q.tempr[a][k]);
                out.e.tempi[a][k] = static_cast<double>(q.tempi[a][k]);
            }
        }
        // Takes the unrounded eigenvectors q and not the copies in out.e; otherwise the lines
        // would not test the quad-precision path.
        transitionIntensities<NL, Quad>(q, 100, cangle, sangle, 0, boltzmann, out.vm, out.Sp);
    } else {
        Hamiltonian<NL> H;
        buildCase<NL>(c, H);
        HermitianSolver<NL> solver;
        diagonaliseHamiltonian<NL>(H, solver, out.e);
        transitionIntensities<NL>(out.e, 100, cangle, sangle, 0, boltzmann, out.vm, out.Sp);
    }
    return out;
}

// Without degenerate levels the eigenstates are unique up to phase: energies,
// eigenvector overlaps and intensities must all agree with GSL's hermv.
template <int NL>
struct AgreesWithGslWithoutDegeneracy {
    // Compares each solver with GSL in three steps: energies, overlap of matching states, and
    // lines. The same transitionIntensities weighs GSL's eigenstates, so a difference in the lines
    // points to the eigenstates or to the precise instance of that function.
    void operator()() const
    {
        constexpr int NT = NL * (NL - 1) / 2;
        const MatrixCase cases[] = {
            {104.3e6f, 3.2e6f, 0.4f, 1e-5f, 3, -2, 7},  // high field, generic orientation
            {400e6f, 20e6f, 0.9f, -3e-5f, -5, 1, 9},    // strong coupling
            {30e6f, 8e6f, 0.2f, 0.0f, 1, 4, 6},         // coupling near the Larmor frequency
            {900e6f, 1e6f, 0.0f, 2e-4f, 0, 0, 5},       // pole: the gradient axis along the field
            {50e6f, 2e6f, 1.0f, 0.0f, 4, 0, 4},         // equator, eta = 1
        };
        GslHermitianSolver<NL> reference;
        const float cs = std::cos(0.7f), sn = std::sin(0.7f);
        for (const MatrixCase& c : cases)
            for (bool precise : {false, true}) {
                SCOPED_TRACE(testing::Message() << "NL " << NL << " vs " << c.vs << " chi " << c.chi
                                                << (precise ? " precise" : ""));
                Hamiltonian<NL> H;
                buildCase<NL>(c, H);
                const CaseSolution<NL> mine = solveCase<NL>(c, precise, cs, sn, true);
                const Eigenstates<NL>& e = mine.e;
                Eigenstates<NL> g;
                reference.solve(H, g);
                double scale = 0.0;
                for (int a = 0; a < NL; ++a) scale = std::max(scale, std::fabs(g.Eo[a]));
                // A precondition of the case list, not a result: for close levels two correct
                // solvers may return different mixtures and the overlaps below would mean nothing.
                for (int a = 0; a + 1 < NL; ++a) ASSERT_GT(g.Eo[a] - g.Eo[a + 1], 1e-6 * scale) << "degenerate case";
                for (int a = 0; a < NL; ++a) {
                    EXPECT_NEAR(e.Eo[a], g.Eo[a], 1e-9 * std::fabs(g.Eo[a])) << "level " << a;
                    // The modulus of this product is 1 for equal states whatever phase either
                    // solver chose.
                    std::complex<double> overlap = 0;
                    for (int k = 0; k < NL; ++k)
                        overlap += std::conj(std::complex<double>(g.tempr[a][k], g.tempi[a][k])) *
                                   std::complex<double>(e.tempr[a][k], e.tempi[a][k]);
                    EXPECT_NEAR(std::abs(overlap), 1.0, 1e-9) << "level " << a;
                }
                double vg[NT], Sg[NT];
                transitionIntensities<NL>(g, 100, cs, sn, 0, true, vg, Sg);
                double top = 0.0;
                for (int t = 0; t < NT; ++t) top = std::max(top, Sg[t]);
                for (int t = 0; t < NT; ++t) {
                    // A frequency is a difference of two much larger energies, so its error does
                    // not shrink with it. The floor of a thousandth of the largest level keeps a
                    // very low frequency from asking for more digits than the energies have.
                    EXPECT_NEAR(mine.vm[t], vg[t], 1e-9 * std::max(vg[t], 1e-3 * scale)) << "slot " << t;
                    // Measured against the strongest line, because forbidden lines are close to 0
                    // and have no useful relative error.
                    EXPECT_NEAR(mine.Sp[t], Sg[t], 1e-5 * top) << "slot " << t;
                }
            }
    }
};

TEST(Diagonalisation, AgreesWithGslWithoutDegeneracy) { forEverySpin<AgreesWithGslWithoutDegeneracy>(); }

// Sums of intensities over the lines of one frequency, zero-frequency lines
// (inside a degenerate level) left out: the only thing a degenerate level
// defines.  Lines closer than tol count as one frequency.
template <int NT>
std::vector<std::pair<double, double>> linesByFrequency(const double (&vm)[NT], const double (&Sp)[NT], double tol)
{
    // Slots are in pair order, so the lines are sorted by frequency before neighbours can be
    // joined. A group is measured from its first line and cannot creep: with tol 4, lines at 100
    // and 103 join, while 105 opens a new group.
    std::vector<std::pair<double, double>> lines;
    for (int t = 0; t < NT; ++t)
        if (vm[t] > tol) lines.emplace_back(vm[t], Sp[t]);
    std::sort(lines.begin(), lines.end());
    std::vector<std::pair<double, double>> groups;
    for (const auto& l : lines)
        if (!groups.empty() && l.first - groups.back().first <= tol)
            groups.back().second += l.second;
        else
            groups.push_back(l);
    return groups;
}

// Zero field leaves the levels +-m degenerate (Kramers pairs for half-integer
// spins, and for every spin when eta is 0); no field gradient at all leaves
// the equally spaced Zeeman lines on one frequency.
template <int NL>
struct DegenerateLevelsAgreeThroughLineSums {
    // Repeats the comparison with GSL where single lines are not defined: energies still have to
    // agree one by one, but intensities only as sums over a frequency.
    void operator()() const
    {
        constexpr int NT = NL * (NL - 1) / 2;
        // With eta = 0.6 only half-integer spins, which have an even NL, keep their pairs at zero
        // field. For odd NL the first case falls back to eta = 0, where the levels m and -m
        // coincide for these spins too.
        const MatrixCase cases[] = {
            {0.0f, 4e6f, NL % 2 == 0 ? 0.6f : 0.0f, 0.0f, 3, -2, 7},
            {0.0f, 4e6f, 0.0f, 0.0f, -1, 5, 8},
            {100e6f, 0.0f, 0.3f, 1e-5f, 2, 2, 6},
        };
        GslHermitianSolver<NL> reference;
        for (const MatrixCase& c : cases)
            for (bool precise : {false, true}) {
                SCOPED_TRACE(testing::Message() << "NL " << NL << " vs " << c.vs << " chi " << c.chi
                                                << (precise ? " precise" : ""));
                Hamiltonian<NL> H;
                buildCase<NL>(c, H);
                const CaseSolution<NL> solved = solveCase<NL>(c, precise, 0, 1, false);
                const Eigenstates<NL>& e = solved.e;
                Eigenstates<NL> g;
                reference.solve(H, g);
                for (int a = 0; a < NL; ++a)
                    EXPECT_NEAR(e.Eo[a], g.Eo[a], 1e-9 * std::max(c.vs, c.chi)) << "level " << a;
                // References to arrays keep the length in the type, which linesByFrequency<NT>
                // requires.
                const double(&vm)[NT] = solved.vm;
                const double(&Sp)[NT] = solved.Sp;
                double vg[NT], Sg[NT];
                transitionIntensities<NL>(g, 100, 0, 1, 0, false, vg, Sg);
                // 4 Hz for the coupling of 4 MHz and 100 Hz for the field of 100 MHz: well above
                // solver noise, far below the distance between distinct lines.
                const double tol = 1e-6 * std::max(c.vs, c.chi);
                const auto mine = linesByFrequency<NT>(vm, Sp, tol), theirs = linesByFrequency<NT>(vg, Sg, tol);
                // Must stop the test when the groups differ in number, as the loop below indexes
                // both lists together.
                ASSERT_EQ(mine.size(), theirs.size());
                ASSERT_FALSE(theirs.empty());
                // The sum of all groups sets the scale for the intensity tolerance, so a nearly
                // forbidden group is not judged by its own small size.
                double total = 0.0;
                for (const auto& l : theirs) total += l.second;
                for (std::size_t i = 0; i < theirs.size(); ++i) {
                    EXPECT_NEAR(mine[i].first, theirs[i].first, tol);
                    EXPECT_NEAR(mine[i].second, theirs[i].second, 1e-5 * total) << "line at " << theirs[i].first;
                }
            }
    }
};

TEST(Diagonalisation, DegenerateLevelsAgreeThroughLineSums) { forEverySpin<DegenerateLevelsAgreeThroughLineSums>(); }

// ------------------------------------------------------------ transitions

TEST(Transitions, PairOrder)
{
    // The slot order is shared by all tables, expected values and spans, so a change here would
    // silently relabel the lines.
    int a, b;
    const std::pair<int, int> spinOne[] = {{0, 1}, {1, 2}, {0, 2}};
    for (int t = 0; t < 3; ++t) {
        transitionPair(3, t, a, b);
        EXPECT_EQ(std::make_pair(a, b), spinOne[t]);
    }
    // Spin 3/2 departs from the general rule in putting the central pair (1, 2) first. By the rule
    // slot 0 would be (0, 1).
    const std::pair<int, int> threeHalves[] = {{1, 2}, {0, 1}, {2, 3}, {0, 2}, {1, 3}, {0, 3}};
    for (int t = 0; t < 6; ++t) {
        transitionPair(4, t, a, b);
        EXPECT_EQ(std::make_pair(a, b), threeHalves[t]);
    }
    // Every other spin: t = (p-1) NL - (p-1) p / 2 + a, each pair once.
    for (int NL : {6, 7, 8, 10}) {
        for (int t = 0; t < NL * (NL - 1) / 2; ++t) {
            transitionPair(NL, t, a, b);
            const int p = b - a;
            ASSERT_GE(p, 1);
            // With six levels the steps p = 1 take slots 0 to 4, so slot 5 is p = 2, a = 0: 6 - 1
            // + 0 = 5, the pair (0, 2).
            EXPECT_EQ((p - 1) * NL - (p - 1) * p / 2 + a, t) << "NL " << NL;
        }
    }
}

// Grids of one site at quality n.
GridResult fill(const SiteInput& site, OctantGrids& grids)
{
    // Starts the count afresh for callers that have no interest in progress.
    int progcount = 0;
    return fillTransitionGrids(site, grids, progcount);
}

TEST(Transitions, SpinThreeHalvesPoleFrequenciesAt900MHz)
{
    // At the pole the field-gradient axis lies along the field, so the levels
    // are exact: E_m = -v m + P (3 m^2 - 15/4) with v = vs (1 + dep).  At
    // 900 MHz a float holds them only to 64 Hz; the tables must keep 0.01 Hz.
    SiteInput site;
    // 320 is five float steps of 64 Hz at this size, so the field is held exactly and the expected
    // values have no hidden offset.
    site.vs = 900.0e6f + 320.0f;
    site.S = 1.5f;
    site.chi = 2.7e6f;
    site.diso = 13.37f;
    site.eta = 0.0f;  // any other eta couples m and m+2 even at the pole
    site.n = 4;
    OctantGrids grids;
    ASSERT_EQ(fill(site, grids).status, GridStatus::Filled);
    const double v = double(site.vs) * (1.0 + double(static_cast<float>(site.diso / 1e6)));
    const double P = site.chi / 12.0;
    // The outer levels are shifted by +3P and the inner ones by -3P. The central line (slot 0) and
    // the triple step (slot 5) join levels with equal shifts and are free of P; the others gain or
    // lose 6P.
    const double expect[6] = {v, v + 6 * P, v - 6 * P, 2 * v + 6 * P, 2 * v - 6 * P, 3 * v};
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(grids.vav(t, 0, 0), expect[t], 0.01) << "slot " << t;
}

TEST(Transitions, SpinOneEquatorFrequenciesAt900MHz)
{
    // At (n, 0) with eta = 0 only m = -1 and m = +1 mix: a 2 x 2 problem.
    SiteInput site;
    site.vs = 900.0e6f;
    site.S = 1.0f;
    site.chi = 3.3e6f;
    site.diso = -7.1f;
    site.n = 5;
    site.powdercheck = 1;
    OctantGrids grids;
    ASSERT_EQ(fill(site, grids).status, GridStatus::Filled);
    const double v = double(site.vs) * (1.0 + double(static_cast<float>(site.diso / 1e6)));
    const double P = site.chi / 4.0;
    // On the equator with eta = 0 Vxx is 1 and Vyy is -0.5, hence the difference 1.5; the factor
    // 2.0 is the double raising element of spin 1.
    const double Vzz = -0.5, c = 0.5 * P * 2.0 * 1.5;  // 0.5 P Ip2 (Vxx - Vyy)
    const double root = std::sqrt(v * v + c * c);
    // The pair m = -1, +1 lies about P * Vzz and is pushed apart by the coupling c. The state m =
    // 0 takes no part and sits at P * Vzz * (0 - 2).
    const double Ehi = P * Vzz + root, Elo = P * Vzz - root, E0 = -2 * P * Vzz;
    // Descending: Ehi, E0, Elo; slots (0,1), (1,2), (0,2).
    const double expect[3] = {Ehi - E0, E0 - Elo, Ehi - Elo};
    for (int t = 0; t < 3; ++t) {
        EXPECT_NEAR(grids.vav(t, 5, 0), expect[t], 0.01) << "slot " << t;
        // This entry of the -- table is the grid point (-5, 0), the opposite direction, which must
        // give the same frequencies.
        EXPECT_NEAR(grids.vavmm(t, 5, 0), expect[t], 0.01) << "slot " << t;
    }
}

template <int NL>
struct IntensityRules {
    // Weighs one set of eigenstates under five settings, so that each pair of results differs in a
    // single argument.
    void operator()() const
    {
        const float S = spinOf<NL>();
        constexpr int NT = NL * (NL - 1) / 2;
        float m[NL];
        basisValues<NL>(S, m);
        HermitianSolver<NL> solver;
        Hamiltonian<NL> H;
        Eigenstates<NL> e;
        buildHamiltonian<NL>(S, m, 5e8f, 9e6f, 0, genericEfg(), H);
        diagonaliseHamiltonian<NL>(H, solver, e);
        const float c = std::cos(0.6f), s = std::sin(0.6f);
        double vm[NT], off[NT], offQuarter[NT], on[NT], onQuarter[NT], half[NT];
        transitionIntensities<NL>(e, 100, c, s, 0, false, vm, off);
        transitionIntensities<NL>(e, 100, c, s, 1, false, vm, offQuarter);
        transitionIntensities<NL>(e, 100, c, s, 0, true, vm, on);
        transitionIntensities<NL>(e, 100, c, s, 1, true, vm, onQuarter);
        transitionIntensities<NL>(e, 50, c, s, 0, false, vm, half);
        int lit = 0;
        for (int t = 0; t < NT; ++t) {
            SCOPED_TRACE(testing::Message() << "NL " << NL << " slot " << t);
            EXPECT_GE(vm[t], 0.0);
            // Exact equality is fair: dividing a binary floating-point number by 4 changes only
            // its exponent.
            EXPECT_EQ(offQuarter[t], off[t] / 4);
            EXPECT_EQ(onQuarter[t], on[t] / 4);
            EXPECT_DOUBLE_EQ(half[t] * 2, off[t]);
            // High-temperature limit: the population difference of a pair is
            // its frequency over NL kT.
            if (off[t] > 1e-3) {
                ++lit;
                // The ratio is the population difference. For four levels and 5e8 it is about
                // 2e-5; the relative tolerance leaves room for the terms the linear formula drops.
                EXPECT_NEAR(on[t] / off[t], vm[t] / (NL * kKbT), 1e-3 * vm[t] / (NL * kKbT));
            }
        }
        // Makes sure the ratio was really tested: at this field at least the NL - 1 lines between
        // neighbouring levels must be visible.
        EXPECT_GE(lit, NL - 1);
    }
};

TEST(Transitions, IntensityRulesForEverySpin) { forEverySpin<IntensityRules>(); }

TEST(Transitions, ZeemanStatesAtNinetyDegreeCoil)
{
    // Pure states of spin 3/2 with a 90-degree coil: only |m -> m+1| lines,
    // with |<m+1|Ix|m>|^2 = 3/4, 1, 3/4.
    SiteInput site;
    site.vs = 1e8f;
    site.S = 1.5f;
    site.n = 2;
    site.rel = 50;
    // The float nearest to a right angle is about 4e-8 too large, so the cosine is tiny but not 0.
    // The comparison below therefore allows 1e-4.
    site.cangle = std::cos(1.5707963705062866f);
    site.sangle = std::sin(1.5707963705062866f);
    site.boltzmann = false;
    OctantGrids grids;
    ASSERT_EQ(fill(site, grids).status, GridStatus::Filled);
    // rel times the squared elements, in slot order: 50 * 1 for the central pair, then 50 * 3/4
    // twice. The last three slots change m by 2 or 3 and stay dark.
    const double expect[6] = {50.0, 37.5, 37.5, 0, 0, 0};
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(grids.Spp(t, 1, 1), expect[t], 1e-4) << "slot " << t;
}

TEST(Transitions, DegenerateLevelsCarryNoWeightedIntensity)
{
    // Pure states written by hand, so the two equal energies are equal to the last bit, which a
    // solver would not guarantee.
    Eigenstates<3> e = {};
    e.Eo[0] = e.Eo[1] = 4e7;
    e.Eo[2] = -8e7;
    for (int i = 0; i < 3; ++i) e.tempr[i][i] = 1;  // m = -1, 0, +1
    double vm[3], on[3], off[3];
    transitionIntensities<3>(e, 100, 0, 1, 0, true, vm, on);
    transitionIntensities<3>(e, 100, 0, 1, 0, false, vm, off);
    EXPECT_EQ(vm[0], 0.0);
    // Equal energies mean equal populations, so the weighted line vanishes while the unweighted
    // one keeps its matrix element. Slot 1, with 1.2e8 between its levels, shows that the
    // weighting does not remove everything.
    EXPECT_EQ(on[0], 0.0);
    EXPECT_GT(off[0], 0.0);
    EXPECT_GT(on[1], 0.0);
}

// ------------------------------------------------------------ octant tables

TEST(OctantStorage, EveryPointInEachOctantItBelongsTo)
{
    // A tilted shift tensor makes the four octants differ.
    SiteInput site;
    site.vs = 6e7f;
    site.S = 1.0f;
    site.chi = 4e6f;
    site.eta = 0.7f;
    site.diso = 10;
    site.span = 400;
    site.skew = -0.3f;
    site.alpha = 0.3f;
    site.betaa = 0.8f;
    site.gamma = 0.2f;
    site.n = 4;
    site.powdercheck = 1;
    OctantGrids grids;
    ASSERT_EQ(fill(site, grids).status, GridStatus::Filled);
    // The order ++, +-, -+, -- is used for both arrays, so q names the same octant in each.
    const FrequencyTable* v[4] = {&grids.vav, &grids.vavpm, &grids.vavmp, &grids.vavmm};
    const IntensityTable* s[4] = {&grids.Spp, &grids.Spppm, &grids.Sppmp, &grids.Sppmm};
    int differs[4] = {};
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j)
                for (int q = 0; q < 4; ++q) {
                    SCOPED_TRACE(testing::Message() << t << " " << i << " " << j << " octant " << q);
                    // Half of the square table lies beyond the edge i + j = n and has no grid
                    // point; it must keep the zeros it was created with.
                    if (i + j > 4) {
                        EXPECT_EQ((*v[q])(t, i, j), 0.0);
                        EXPECT_EQ((*s[q])(t, i, j), 0.0f);
                        continue;
                    }
                    EXPECT_GT((*v[q])(t, i, j), 5e7);
                    if (i == 0 && j == 0) {
                        // The pole stands in all four tables.
                        EXPECT_EQ((*v[q])(t, 0, 0), grids.vav(t, 0, 0));
                        EXPECT_EQ((*s[q])(t, 0, 0), grids.Spp(t, 0, 0));
                    }
                    // 400 ppm at 60 MHz is 24 kHz, so a tilted tensor moves entries by far more
                    // than 1 Hz. For q = 0 a table is compared with itself and the count stays 0.
                    if (std::fabs((*v[q])(t, i, j) - grids.vav(t, i, j)) > 1.0) ++differs[q];
                }
    // A point on a border belongs to both octants beside it.
    for (int t = 0; t < 3; ++t)
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(grids.vav(t, k, 0), grids.vavpm(t, k, 0));
            EXPECT_EQ(grids.vav(t, 0, k), grids.vavmp(t, 0, k));
            EXPECT_EQ(grids.vavmm(t, k, 0), grids.vavmp(t, k, 0));
            EXPECT_EQ(grids.vavmm(t, 0, k), grids.vavpm(t, 0, k));
        }
    EXPECT_GT(differs[1], 0);
    EXPECT_GT(differs[2], 0);
    EXPECT_GT(differs[3], 0);

    // Direct placement of single points.
    OctantGrids g;
    // One transition, n = 3, and all four octants.
    ASSERT_TRUE(g.allocate(1, 3, true));
    const double vm[1] = {7.0}, Sp[1] = {2.0};
    storeOctantPoint(2, 0, 1, vm, Sp, g);
    EXPECT_EQ(g.vav(0, 2, 0), 7.0);
    EXPECT_EQ(g.vavpm(0, 2, 0), 7.0);
    EXPECT_EQ(g.vavmp(0, 2, 0), 0.0);
    EXPECT_EQ(g.vavmm(0, 2, 0), 0.0);
    // (0, -3) goes to +- and --. It is stored under the absolute value of J, so the column index
    // is 3.
    storeOctantPoint(0, -3, 1, vm, Sp, g);
    EXPECT_EQ(g.vavpm(0, 0, 3), 7.0);
    EXPECT_EQ(g.Sppmm(0, 0, 3), 2.0f);
    EXPECT_EQ(g.vav(0, 0, 3), 0.0);
    EXPECT_EQ(g.vavmp(0, 0, 3), 0.0);
}

TEST(OctantStorage, OneOctantSweepFillsOnlyItsTables)
{
    SiteInput site;
    site.vs = 6e7f;
    site.S = 2.5f;
    site.chi = 4e6f;
    site.n = 3;
    OctantGrids grids;
    ASSERT_EQ(fill(site, grids).status, GridStatus::Filled);
    // Six levels give 6 * 5 / 2 = 15 transitions.
    EXPECT_TRUE(grids.vav.holds(15, 3));
    EXPECT_TRUE(grids.Spp.holds(15, 3));
    // The three other octants stay empty, so a reader of these tables has to test powdercheck or
    // empty() before indexing them.
    EXPECT_TRUE(grids.vavpm.empty());
    EXPECT_TRUE(grids.Sppmm.empty());
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; i + j <= 3; ++j) EXPECT_GT(grids.vav(0, i, j), 0.0);
}

TEST(OctantStorage, NoFieldGradientIgnoresTheEulerAngles)
{
    // s11 = 79, s22 = 52, s33 = -11 ppm; with chi = 0 the angles count as 0.
    SiteInput site;
    site.vs = 1e8f;
    site.S = 1.0f;
    site.diso = 40;
    site.span = 90;
    site.skew = 0.4f;
    site.alpha = 0.5f;
    site.betaa = 0.9f;
    site.gamma = 1.3f;
    site.n = 6;
    site.powdercheck = 1;
    OctantGrids grids;
    ASSERT_EQ(fill(site, grids).status, GridStatus::Filled);
    // Slot 0 is the step from level 0 to 1, which without coupling is the shifted Larmor
    // frequency. If the angles counted, the pole would see a mixture of the components and not the
    // bare -11 ppm.
    EXPECT_NEAR(grids.vav(0, 0, 0), 1e8 * (1 - 11e-6), 0.01);
    EXPECT_NEAR(grids.vav(0, 6, 0), 1e8 * (1 + 52e-6), 0.01);
    EXPECT_NEAR(grids.vav(0, 0, 6), 1e8 * (1 + 79e-6), 0.01);
}

// ------------------------------------------- whole site, binned by binTents

struct Spectrum {
    // freq[v] is the lower edge of bin v, as at() shows by adding half a step. Index 0 is a
    // placeholder in both arrays.
    std::vector<double> freq, bin;
    double step;
    // Centre of bin v relative to a reference frequency.
    double at(int v, double ref) const { return freq[v] + step / 2 - ref; }
};

// Runs one site through the whole path: edges, tables, binning. Frequencies outside the window are
// allowed, and several tests depend on that for their satellites.
Spectrum powderSpectrum(const SiteInput& site, double centre, double width, int NP)
{
    Spectrum sp;
    sp.freq.assign(NP + 1, 0.0);
    sp.bin.assign(NP + 1, 0.0);
    sp.step = width / NP;
    // Edge NP / 2 falls on the centre itself. For a width of 8000 Hz and 500 bins the step is 16
    // Hz and bin 1 starts 3984 Hz below the centre.
    for (int v = 1; v <= NP; ++v) sp.freq[v] = (centre - 0.5 * width) + v * width / NP;
    OctantGrids grids;
    int progcount = 0;
    const GridResult r = fillTransitionGrids(site, grids, progcount);
    EXPECT_EQ(r.status, GridStatus::Filled);
    const BinTentsData data{site.n,      sp.bin,      sp.freq,     site.powdercheck, grids.vav,
                            grids.Spp,   grids.vavpm, grids.Spppm, grids.vavmp,      grids.Sppmp,
                            grids.vavmm, grids.Sppmm, omp_get_max_threads()};
    runBinTents(r.NT, NP, data);
    return sp;
}

// Highest bin in [from, to].
int peakBin(const Spectrum& sp, int from, int to)
{
    // The comparison is strict, so of equal bins the lowest is returned, and an empty range
    // returns from.
    int best = from;
    for (int v = from; v <= to; ++v)
        if (sp.bin[v] > sp.bin[best]) best = v;
    return best;
}

// Outermost bins holding more than frac of the maximum.
std::pair<int, int> extent(const Spectrum& sp, double frac)
{
    const int NP = static_cast<int>(sp.bin.size()) - 1;
    const double top = sp.bin[peakBin(sp, 1, NP)];
    // The limits start crossed over. If no bin passes the threshold, as in an empty spectrum, the
    // result is {NP, 1}.
    int lo = NP, hi = 1;
    for (int v = 1; v <= NP; ++v)
        if (sp.bin[v] > frac * top) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return {lo, hi};
}

TEST(PowderSpectrum, SecondOrderCentralTransitionOfSpinThreeHalves)
{
    // Larmor / CQ = 50, eta = 0: the central transition runs from -16/9 A to
    // +A about the shifted Larmor frequency, with singularities at both ends.
    SiteInput site;
    site.vs = 100e6f;
    site.S = 1.5f;
    site.chi = 2e6f;
    site.diso = 20;
    site.n = 40;
    const double ref = double(site.vs) * (1 + double(static_cast<float>(site.diso / 1e6)));
    // Gives 1 MHz here, and A is then 1e12 / 1.6e9 * 3 = 1875 Hz. The line runs from about -3333
    // to +1875 Hz and fits the window of 4000 Hz to either side.
    const double nuQ = 3 * double(site.chi) / (2 * 1.5 * 2);
    const double A = nuQ * nuQ / (16 * double(site.vs)) * (1.5 * 2.5 - 0.75);
    const int NP = 500;
    const Spectrum sp = powderSpectrum(site, ref, 8000, NP);
    // The window is centred on ref, so each half holds one of the two singularities and the search
    // cannot pick the same one twice.
    const int low = peakBin(sp, 1, NP / 2), high = peakBin(sp, NP / 2, NP);
    EXPECT_NEAR(sp.at(low, ref), -16.0 / 9.0 * A, 2 * sp.step);
    EXPECT_NEAR(sp.at(high, ref), A, 2 * sp.step);
    // Nothing of the central line outside its edges (satellites add only a
    // faint pedestal over their megahertz range).
    const double top = std::max(sp.bin[low], sp.bin[high]);
    // Two bins are allowed at each edge, as a tent may straddle the limit. The pedestal of the
    // satellites is why the bound is 2 percent and not 0.
    for (int v = 1; v <= NP; ++v)
        if (sp.at(v, ref) < -16.0 / 9.0 * A - 2 * sp.step || sp.at(v, ref) > A + 2 * sp.step) {
            EXPECT_LT(sp.bin[v], 0.02 * top) << sp.at(v, ref);
        }
    // Between the singularities the line is continuous: no empty bin.
    for (int v = low; v <= high; ++v) EXPECT_GT(sp.bin[v], 0.02 * top) << sp.at(v, ref);
}

TEST(PowderSpectrum, PakeDoubletOfSpinOne)
{
    // Horns at +-3 CQ / 8, outer edges at +-3 CQ / 4 about the Larmor frequency.
    SiteInput site;
    site.vs = 400e6f;
    site.S = 1.0f;
    site.chi = 100e3f;
    site.eta = 0.0f;
    site.n = 40;
    const double ref = site.vs;
    const int NP = 500;
    // Horns at 37.5 kHz and edges at 75 kHz to either side lie inside the window of 100 kHz, in
    // bins of 400 Hz.
    const Spectrum sp = powderSpectrum(site, ref, 200e3, NP);
    const double cq = site.chi;
    EXPECT_NEAR(sp.at(peakBin(sp, 1, NP / 2), ref), -3 * cq / 8, 2 * sp.step);
    EXPECT_NEAR(sp.at(peakBin(sp, NP / 2 + 1, NP), ref), 3 * cq / 8, 2 * sp.step);
    // One percent of the maximum finds the faint shoulders, where the search for the highest bin
    // finds the horns.
    const auto [lo, hi] = extent(sp, 0.01);
    EXPECT_NEAR(sp.at(lo, ref), -3 * cq / 4, 2 * sp.step);
    EXPECT_NEAR(sp.at(hi, ref), 3 * cq / 4, 2 * sp.step);
}

TEST(PowderSpectrum, ShiftAnisotropyShowsThePrincipalComponents)
{
    // s11 = 79, s22 = 52, s33 = -11 ppm: edges at s33 and s11, peak at s22.
    struct Case {
        float chi;
        int powdercheck;
        float alpha, betaa, gamma;
    };
    // With no gradient the Euler angles are ignored, so the second case needs a small one to make
    // them count. 10 Hz is well under the 32 Hz bins and does not move the edges visibly. Both
    // cases must give the same pattern, as a powder average does not depend on the tilt.
    const Case cases[] = {
        {0.0f, 0, 0, 0, 0},            // no field gradient: one octant serves
        {10.0f, 1, 0.5f, 0.9f, 1.3f},  // tiny gradient, tilted tensor: hemisphere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "powdercheck " << c.powdercheck);
        SiteInput site;
        site.vs = 100e6f;
        site.S = 1.0f;
        site.chi = c.chi;
        site.diso = 40;
        site.span = 90;
        site.skew = 0.4f;
        site.alpha = c.alpha;
        site.betaa = c.betaa;
        site.gamma = c.gamma;
        site.n = 40;
        site.powdercheck = c.powdercheck;
        const double ref = site.vs;
        const int NP = 500;
        // The pattern runs from -1100 to 7900 Hz, whose middle is 3400; the window is centred
        // there.
        const Spectrum sp = powderSpectrum(site, ref + 3400, 16000, NP);
        const auto [lo, hi] = extent(sp, 0.01);
        EXPECT_NEAR(sp.at(lo, ref), -11e-6 * ref, 2 * sp.step);
        EXPECT_NEAR(sp.at(hi, ref), 79e-6 * ref, 2 * sp.step);
        EXPECT_NEAR(sp.at(peakBin(sp, 1, NP), ref), 52e-6 * ref, 2 * sp.step);
    }
}

TEST(PowderSpectrum, NarrowPatternAt900MHzIsSmooth)
{
    // 1800 Hz of shift anisotropy in 2 Hz bins at 900 MHz: frequencies held
    // to 64 Hz would leave most bins of the pattern empty (a comb).
    SiteInput site;
    site.vs = 900e6f;
    site.S = 1.0f;
    site.span = 2;
    site.n = 40;
    const double ref = site.vs;
    const Spectrum sp = powderSpectrum(site, ref, 4000, 2000);
    const auto [lo, hi] = extent(sp, 0.01);
    EXPECT_NEAR(sp.at(lo, ref), -1e-6 * ref, 2 * sp.step);
    EXPECT_NEAR(sp.at(hi, ref), 1e-6 * ref, 2 * sp.step);
    // The end bins are left out, since one of their neighbours lies outside the pattern.
    for (int v = lo + 1; v < hi; ++v) {
        // Frequencies in steps of 64 Hz would reach only one 2 Hz bin in 32, so a bin is compared
        // with the mean of its neighbours: gaps between the teeth of a comb would fail, while a
        // smooth slope passes.
        const double around = 0.5 * (sp.bin[v - 1] + sp.bin[v + 1]);
        EXPECT_GT(sp.bin[v], 0.5 * around) << sp.at(v, ref);
    }
}

} // namespace
