#include "bin_tents.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- one tent

// freq for the given lower edges; entry 0 is no edge and holds 0 Hz.
std::vector<double> edges(const std::vector<double>& lower)
{
    std::vector<double> freq(1, 0.0);
    freq.insert(freq.end(), lower.begin(), lower.end());
    return freq;
}

std::vector<double> deposit(const std::vector<double>& freq, double c1, double c2, double c3, float h)
{
    std::vector<double> row(freq.size(), 0.0);
    double lines[3] = {c1, c2, c3};
    depositTent(lines, h, freq.data(), static_cast<int>(freq.size()) - 1, row.data());
    return row;
}

// Area of the tent below f, written from the tent's shape rather than from the
// bin cases: the reference for the per-bin amounts.
double areaBelow(double f, double c1, double c2, double c3, double h)
{
    if (f <= c1) return 0.0;
    if (f >= c3) return h;
    if (f <= c2) return h * (f - c1) * (f - c1) / ((c3 - c1) * (c2 - c1));
    return h - h * (c3 - f) * (c3 - f) / ((c3 - c1) * (c3 - c2));
}

struct TentCase {
    const char* what;
    std::vector<double> lower; // lower edges of bins 1..3
    double c[3];
    float h;
    double expected[3];
};

} // namespace

TEST(Compar, SignOfTheDifferenceForAnyPairOfDoubles)
{
    struct {
        double a, b;
        int sign;
    } cases[] = {
        {100.2, 100.5, -1},
        {100.5, 100.2, 1},
        {100.5, 100.5, 0},
        {1.0, std::nextafter(1.0, 2.0), -1},
        {1e300, -1e300, 1},    // a difference beyond the range of int
        {-5e9, 5e9, -1},
        {900e6 + 10.0, 900e6, 1}, // 10 Hz apart at 900 MHz
        {0.0, -0.0, 0},
    };
    for (const auto& c : cases) {
        const int r = compar(&c.a, &c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    double lines[3] = {100.5, 100.2, 100.7};
    std::qsort(lines, 3, sizeof(double), compar);
    EXPECT_EQ(lines[0], 100.2);
    EXPECT_EQ(lines[1], 100.5);
    EXPECT_EQ(lines[2], 100.7);
}

TEST(DepositTent, ClosedFormAmountsForEveryCornerOrder)
{
    const std::vector<double> std3 = {0, 2, 4}; // bins [0,2) [2,4) [4,6)
    const TentCase cases[] = {
        {"worked example", std3, {1, 3, 5}, 1.0f, {0.125, 0.75, 0.125}},
        {"inside one bin", std3, {2.5, 3, 3.5}, 2.0f, {0, 2, 0}},
        {"zero width inside a bin", std3, {1, 1, 1}, 3.0f, {3, 0, 0}},
        {"zero width on an inner edge goes above", std3, {2, 2, 2}, 2.0f, {0, 2, 0}},
        {"zero width on freq[NP] goes to the last bin", std3, {4, 4, 4}, 1.5f, {0, 0, 1.5}},
        {"no rising side", std3, {1, 1, 5}, 1.0f, {7.0 / 16, 0.5, 1.0 / 16}},
        {"no falling side", std3, {1, 5, 5}, 1.0f, {1.0 / 16, 0.5, 7.0 / 16}},
        {"ends on an edge, peak on an edge", std3, {1, 2, 4}, 1.0f, {1.0 / 3, 2.0 / 3, 0}},
        {"starts on an edge", std3, {2, 3, 4}, 1.0f, {0, 1, 0}},
        {"partly below the window", {10, 12, 14}, {9, 11, 13}, 1.0f, {0.75, 0.125, 0}},
        {"partly above the window", std3, {3, 5, 7}, 1.0f, {0, 0.125, 0.75}},
        {"lowest corner on freq[NP] is binned", std3, {4, 5, 5.5}, 1.0f, {0, 0, 1}},
        {"lowest corner above freq[NP] is skipped", std3, {4.5, 5, 5.5}, 1.0f, {0, 0, 0}},
        {"below 0 Hz is skipped, even inside the window", {-10, -8, -6}, {-9, -9, -9}, 1.0f, {0, 0, 0}},
        {"ending exactly at 0 Hz is binned", {-4, -2, 0}, {-3, -1, 0}, 1.0f, {1.0 / 6, 5.0 / 6, 0}},
        {"below the window, above 0 Hz", {10, 12, 14}, {1, 2, 3}, 1.0f, {0, 0, 0}},
        {"zero spectral width", {5, 5, 5}, {4, 5, 6}, 1.0f, {0, 0, 0}},
        {"negative spectral width", {6, 4, 2}, {3, 4, 5}, 1.0f, {0, 0, 0}},
    };
    for (const auto& tc : cases) {
        const auto freq = edges(tc.lower);
        double c[3] = {tc.c[0], tc.c[1], tc.c[2]};
        std::sort(c, c + 3);
        do {
            const auto row = deposit(freq, c[0], c[1], c[2], tc.h);
            const std::string where = std::string(tc.what) + " corners " + std::to_string(c[0]) + " " +
                                      std::to_string(c[1]) + " " + std::to_string(c[2]);
            EXPECT_EQ(row[0], 0.0) << where;
            for (int v = 1; v <= 3; ++v) {
                ASSERT_TRUE(std::isfinite(row[v])) << where;
                EXPECT_NEAR(row[v], tc.expected[v - 1], 1e-14) << where << " bin " << v;
            }
        } while (std::next_permutation(c, c + 3));
    }
}

TEST(DepositTent, EveryBinGetsTheTentAreaInsideIt)
{
    // 40 bins of 2.5 Hz from 100 Hz; corners drawn at random, a third of them
    // moved onto an edge and some made equal, so that every case is met.
    const int NP = 40;
    std::vector<double> freq(NP + 1, 0.0);
    for (int v = 1; v <= NP; ++v) freq[v] = 100.0 + 2.5 * (v - 1);
    const double upper = freq[NP] + 2.5;

    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> where(90.0, 215.0);
    std::uniform_int_distribution<int> pick(0, 5);
    for (int k = 0; k < 3000; ++k) {
        double c[3];
        for (double& x : c) {
            x = where(rng);
            if (pick(rng) < 2) x = 100.0 + 2.5 * std::round((x - 100.0) / 2.5);
        }
        const int same = pick(rng);
        if (same == 0) c[1] = c[0];
        if (same == 1) c[2] = c[1];
        if (same == 2) c[2] = c[1] = c[0];
        const float h = 0.5f + static_cast<float>(k % 7);
        const auto row = deposit(freq, c[0], c[1], c[2], h);

        std::sort(c, c + 3);
        const bool skipped = c[0] > freq[NP];
        double total = 0.0;
        for (int v = 1; v <= NP; ++v) {
            const double hi = v < NP ? freq[v + 1] : upper;
            const double expected =
                skipped ? 0.0 : areaBelow(hi, c[0], c[1], c[2], h) - areaBelow(freq[v], c[0], c[1], c[2], h);
            ASSERT_NEAR(row[v], expected, 1e-12 * h) << "tent " << c[0] << " " << c[1] << " " << c[2] << " bin " << v;
            total += row[v];
        }
        EXPECT_EQ(row[0], 0.0);
        if (!skipped && c[0] >= freq[1] && c[2] < upper) {
            EXPECT_NEAR(total, h, 1e-12 * h);
        }
    }
}

// ---------------------------------------------------------------- whole routine

namespace {

enum Octant { PP, PM, MP, MM };
const int octantSign[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// One site's tables and the histogram they are binned into; bin edges
// freq[v] = lo + v * width / NP as the calculation lays them out.
struct Site {
    int n;
    int NT;
    int NP;
    int powdercheck = 1;
    std::vector<double> bin, freq;
    OctantGrids grids;

    Site(int NT_, int n_, int NP_, double lo = 1000.0, double width = 1000.0)
        : n(n_), NT(NT_), NP(NP_), bin(NP_ + 1, 0.0), freq(NP_ + 1, 0.0)
    {
        for (int v = 1; v <= NP; ++v) freq[v] = lo + v * width / NP;
        if (n >= 0) grids.allocate(NT, n, true);
    }

    FrequencyTable& f(int o) { return o == PP ? grids.vav : o == PM ? grids.vavpm : o == MP ? grids.vavmp : grids.vavmm; }
    IntensityTable& s(int o) { return o == PP ? grids.Spp : o == PM ? grids.Spppm : o == MP ? grids.Sppmp : grids.Sppmm; }

    // value(octant, t, x, y, frequency, intensity) for every stored point x + y <= n.
    void fill(const std::function<void(int, int, int, int, double&, float&)>& value)
    {
        for (int o = 0; o < 4; ++o)
            for (int t = 0; t < NT; ++t)
                for (int x = 0; x <= n; ++x)
                    for (int y = 0; x + y <= n; ++y) value(o, t, x, y, f(o)(t, x, y), s(o)(t, x, y));
    }

    // Tables of the three octants other than ++ filled with NaN everywhere.
    void poisonOtherOctants()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (int o = PM; o <= MM; ++o)
            for (int t = 0; t < NT; ++t)
                for (int x = 0; x <= n; ++x)
                    for (int y = 0; y <= n; ++y) {
                        f(o)(t, x, y) = nan;
                        s(o)(t, x, y) = static_cast<float>(nan);
                    }
    }

    BinTentsData data()
    {
        return BinTentsData{n, bin, freq, powdercheck,
                            grids.vav, grids.Spp, grids.vavpm, grids.Spppm,
                            grids.vavmp, grids.Sppmp, grids.vavmm, grids.Sppmm,
                            omp_get_max_threads()};
    }

    void run(int threads)
    {
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        runBinTents(NT, NP, data());
        omp_set_num_threads(before);
    }

    double total() const
    {
        double sum = 0.0;
        for (int v = 1; v <= NP; ++v) sum += bin[v];
        return sum;
    }
    double bandTotal(double from, double to) const
    {
        double sum = 0.0;
        for (int v = 1; v <= NP; ++v)
            if (freq[v] >= from && freq[v] < to) sum += bin[v];
        return sum;
    }
};

// Direction of the grid point (x, y) of an octant: (I, J, K) / |(I, J, K)|.
void direction(int o, int x, int y, int n, double u[3])
{
    const double I = octantSign[o][0] * x, J = octantSign[o][1] * y, K = n - x - y;
    const double L = std::sqrt(I * I + J * J + K * K);
    u[0] = I / L;
    u[1] = J / L;
    u[2] = K / L;
}

// Sum of the tent areas of one sweep with unit intensities: each cell (a, b),
// a >= 1, gives triangle A, and triangle B off the rim, both weighted by
// 1/R^3 at the cell's loop corner.
double unitSweepArea(int n)
{
    double sum = 0.0;
    for (int a = 1; a <= n; ++a)
        for (int b = 0; a + b <= n; ++b) {
            const int K = n - a - b;
            const float R = static_cast<float>(std::sqrt(double(a * a + b * b + K * K)) / n);
            sum += (a + b < n ? 2 : 1) * static_cast<double>(static_cast<float>(3.0f / (3.0 * R * R * R)));
        }
    return sum;
}

} // namespace

// Every component of a direction spread evenly over the hemisphere z > 0 is
// evenly spread itself (Archimedes): cos(theta) over [0, 1], the x and y
// components over [-1, 1].  Each transition maps one component onto its own
// band, so the binned spectrum must be flat in each band, and the tent areas
// (mean intensity / R^3, proportional to the solid angle of the triangle)
// must add up to 2 n^2 times the solid angle 2 pi.
TEST(BinTents, PowderOfADirectionComponentIsFlat)
{
    const int n = 20;
    Site site(3, n, 500); // bins of 2 Hz from 1002 Hz
    // cos(theta) onto 1100..1300 Hz, x onto 1400..1600 Hz, y onto 1700..1900 Hz.
    const double base[3] = {1100.0, 1500.0, 1800.0}, span[3] = {200.0, 100.0, 100.0};
    const int component[3] = {2, 0, 1};
    site.fill([&](int o, int t, int x, int y, double& fr, float& s) {
        double u[3];
        direction(o, x, y, n, u);
        fr = base[t] + span[t] * u[component[t]];
        s = 1.0f;
    });
    site.run(4);

    const double hemisphere = 2.0 * n * n * 2.0 * M_PI;
    const double from[3] = {1100.0, 1400.0, 1700.0};
    for (int t = 0; t < 3; ++t) {
        EXPECT_NEAR(site.bandTotal(from[t] - 10.0, from[t] + 210.0), hemisphere, 0.005 * hemisphere) << "transition " << t;
        const double perBin = hemisphere / 200.0 * 2.0;
        for (int v = 1; v <= site.NP; ++v)
            if (site.freq[v] >= from[t] + 10.0 && site.freq[v] + 2.0 <= from[t] + 190.0) {
                EXPECT_NEAR(site.bin[v], perBin, 0.03 * perBin) << "transition " << t << " bin at " << site.freq[v];
            }
    }
    // Nothing between the bands.
    EXPECT_EQ(site.bandTotal(1320.0, 1390.0), 0.0);
    EXPECT_EQ(site.bandTotal(1610.0, 1690.0), 0.0);
}

// Unit intensities, every tent inside the window: the bins add up to the
// tent areas, for every spin and both bin counts.
TEST(BinTents, TotalEqualsTheTentAreasForEveryInstance)
{
    const int n = 4;
    for (int NP : {500, 2000})
        for (int NT : {3, 6, 15, 21, 28, 45})
            for (int pc : {0, 1}) {
                Site site(NT, n, NP);
                site.powdercheck = pc;
                site.fill([&](int o, int t, int x, int y, double& fr, float& s) {
                    fr = 1100.0 + 17.0 * t + 3.1 * x + 1.7 * y + 0.3 * o;
                    s = 1.0f;
                });
                site.run(3);
                const double expected = NT * unitSweepArea(n) * (pc == 1 ? 4 : 1);
                EXPECT_NEAR(site.total(), expected, 1e-6 * expected) << "NT " << NT << " NP " << NP << " pc " << pc;
            }
}

// n = 2 has four triangles per sweep, and the sweeps along |J| (+-, -+) take R
// at other corners than those along |I| (++, --).  One frequency per octant, so
// each octant's tents land in one bin of their own; intensities that differ
// from point to point show which corners and which R each triangle used.
TEST(BinTents, EachSweepUsesItsOwnTablesCornersAndLoopCorner)
{
    const int n = 2;
    Site site(3, n, 500); // three transitions with the same tables
    const double band[4] = {1101.0, 1201.0, 1301.0, 1401.0};
    auto S = [](int o, int x, int y) { return static_cast<float>(1 + x + 10 * y + 100 * o); };
    site.fill([&](int o, int, int x, int y, double& fr, float& s) {
        fr = band[o];
        s = S(o, x, y);
    });
    site.run(2);

    const double r1 = static_cast<float>(std::sqrt(2.0) / 2.0);
    const double w1 = 3.0 * r1 * r1 * r1;
    for (int o = 0; o < 4; ++o) {
        auto s = [&](int x, int y) { return static_cast<double>(S(o, x, y)); };
        double expected; // per transition
        if (o == PP || o == MM) // loop corner has the largest |I|
            expected = (s(1, 0) + s(0, 0) + s(0, 1)) / w1 + (s(1, 0) + s(0, 1) + s(1, 1)) / w1 +
                       (s(1, 1) + s(0, 1) + s(0, 2)) / w1 + (s(2, 0) + s(1, 0) + s(1, 1)) / 3.0;
        else // loop corner has the largest |J|
            expected = (s(0, 1) + s(0, 0) + s(1, 0)) / w1 + (s(0, 1) + s(1, 0) + s(1, 1)) / w1 +
                       (s(1, 1) + s(1, 0) + s(2, 0)) / w1 + (s(0, 2) + s(0, 1) + s(1, 1)) / 3.0;
        const int v = static_cast<int>(std::floor((band[o] - 1000.0) / 2.0));
        EXPECT_NEAR(site.bin[v], 3.0 * expected, 1e-6 * expected) << "octant " << o;
    }
    EXPECT_NEAR(site.total(), site.bin[50] + site.bin[100] + site.bin[150] + site.bin[200], 1e-9);
}

// n = 1: one triangle per sweep, R = 1, so its tent area is the mean of its
// corners.  Only powdercheck 1 reads the three other octants, which hold NaN
// otherwise.
TEST(BinTents, PowdercheckGatesTheThreeOtherOctants)
{
    const double band[4] = {1101.0, 1201.0, 1301.0, 1401.0};
    for (int pc : {0, 1, 2, -1}) {
        Site site(3, 1, 500);
        site.powdercheck = pc;
        site.fill([&](int o, int t, int x, int y, double& fr, float& s) {
            fr = band[o] + 0.1 * t + 0.2 * x + 0.3 * y; // the tent lies inside one bin
            s = static_cast<float>(1 + x + 2 * y + t);  // corners 2, 1, 3 (+t): mean 2 + t
        });
        if (pc != 1) site.poisonOtherOctants();
        site.run(4);
        for (int o = 0; o < 4; ++o) {
            const int v = static_cast<int>(std::floor((band[o] - 1000.0) / 2.0));
            const double expected = (o == PP || pc == 1) ? 2.0 + 3.0 + 4.0 : 0.0;
            EXPECT_NEAR(site.bin[v], expected, 1e-6) << "powdercheck " << pc << " octant " << o;
        }
        for (int v = 0; v <= site.NP; ++v) ASSERT_TRUE(std::isfinite(site.bin[v])) << "powdercheck " << pc;
        EXPECT_NEAR(site.total(), pc == 1 ? 36.0 : 9.0, 1e-6);
    }
}

TEST(BinTents, OneThreadAndManyThreadsAgree)
{
    const int n = 9; // ten rows: some team sizes leave threads without a row
    Site one(6, n, 2000);
    one.fill([&](int o, int t, int x, int y, double& fr, float& s) {
        double u[3];
        direction(o, x, y, n, u);
        fr = 1500.0 + 60.0 * t * (1.5 * u[2] * u[2] - 0.5) + 40.0 * u[0] * u[1];
        s = 0.25f + 0.1f * t + 0.01f * static_cast<float>(x * y);
    });
    one.run(1);
    ASSERT_GT(one.total(), 0.0);
    for (int threads : {2, 3, 7, 16}) {
        Site many(6, n, 2000);
        many.grids = one.grids;
        many.run(threads);
        for (int v = 0; v <= many.NP; ++v)
            ASSERT_NEAR(many.bin[v], one.bin[v], 1e-12 * std::max(1.0, std::fabs(one.bin[v])))
                << threads << " threads, bin " << v;
    }
    // The routine as the body of a region the caller opens with its own team size.
    Site own(6, n, 2000);
    own.grids = one.grids;
    const BinTentsData record = own.data();
#pragma omp parallel num_threads(5)
    binTents<6, 2000>(record);
    for (int v = 0; v <= own.NP; ++v) ASSERT_NEAR(own.bin[v], one.bin[v], 1e-12 * std::max(1.0, std::fabs(one.bin[v])));
}

// What bin held before stays: a second call adds the same again, bin[0] is
// never written, and grids that form no triangle or edges that do not rise
// add nothing.
TEST(BinTents, AddsToWhatBinHolds)
{
    auto pattern = [](int o, int t, int x, int y, double& fr, float& s) {
        fr = 1200.0 + 30.0 * t + 11.0 * x - 7.0 * y + 5.0 * o;
        s = 1.0f + static_cast<float>(x + y);
    };
    Site site(3, 5, 500);
    site.fill(pattern);
    std::vector<double> before(site.NP + 1);
    for (int v = 0; v <= site.NP; ++v) before[v] = site.bin[v] = 0.5 + 0.001 * v;
    site.bin[0] = before[0] = 7.0;

    site.run(3);
    std::vector<double> once = site.bin;
    site.run(3);
    EXPECT_EQ(site.bin[0], 7.0);
    double added = 0.0;
    for (int v = 1; v <= site.NP; ++v) {
        EXPECT_NEAR(site.bin[v] - once[v], once[v] - before[v], 1e-9) << "bin " << v;
        added += once[v] - before[v];
    }
    EXPECT_GT(added, 0.0);

    struct {
        const char* what;
        int n;
        double width;
    } nothing[] = {{"n = 0", 0, 1000.0}, {"n = -1", -1, 1000.0}, {"zero width", 5, 0.0}, {"negative width", 5, -1000.0}};
    for (const auto& c : nothing) {
        Site idle(3, c.n, 500, 1000.0, c.width);
        if (c.n >= 0) idle.fill(pattern);
        idle.bin = before;
        for (int pc : {0, 1}) {
            idle.powdercheck = pc;
            idle.run(4);
        }
        for (int v = 0; v <= idle.NP; ++v) ASSERT_EQ(idle.bin[v], before[v]) << c.what << " bin " << v;
    }
}

TEST(BinTents, UnsupportedSizesBinNothing)
{
    Site site(4, 3, 500);
    site.fill([](int, int, int x, int y, double& fr, float& s) {
        fr = 1300.0 + x + y;
        s = 1.0f;
    });
    runBinTents(4, 500, site.data());  // no spin has four transitions
    runBinTents(3, 1000, site.data()); // nor a calculation 1000 bins
    EXPECT_EQ(site.total(), 0.0);
    runBinTents(3, 500, site.data());
    EXPECT_GT(site.total(), 0.0);
}

// ------------------------------------------------- the 2000-bin instances

namespace {

// The 2000 bins of a window centred on 20 kHz, 40 kHz wide: bin v is
// [20 v, 20 v + 20) Hz, so freq[2000] = 40 kHz and the last bin ends at 40020 Hz.
std::vector<double> window2000()
{
    std::vector<double> freq(2001, 0.0);
    for (int v = 1; v <= 2000; ++v) freq[v] = 20.0 * v;
    return freq;
}

} // namespace

// Worked tents on the 2000-bin window: the bins named receive these amounts,
// every other bin nothing, whatever the corner order.
TEST(DepositTent, WorkedTentsOnTheTwoThousandBinWindow)
{
    struct Share {
        int bin;
        double amount;
    };
    struct {
        const char* what;
        double c[3];
        std::vector<Share> shares;
    } cases[] = {
        {"rising into, across and falling out of three bins", {205, 232, 251},
         {{10, 25.0 / 138}, {11, 892.0 / 1311}, {12, 121.0 / 874}}},
        {"vertical rise; the tent ends on the lower edge of bin 14", {203, 203, 280},
         {{10, 2329.0 / 5929}, {11, 2000.0 / 5929}, {12, 1200.0 / 5929}, {13, 400.0 / 5929}, {14, 0.0}}},
        {"vertical fall", {203, 250, 250}, {{10, 289.0 / 2209}, {11, 1080.0 / 2209}, {12, 840.0 / 2209}}},
        {"spans bin 10 from edge to edge", {200, 210, 220}, {{10, 1.0}, {11, 0.0}}},
        {"inside one bin", {203, 207, 215}, {{10, 1.0}}},
        {"begins on an upper edge", {220, 230, 250}, {{10, 0.0}, {11, 5.0 / 6}, {12, 1.0 / 6}}},
        {"zero width inside a bin", {207, 207, 207}, {{10, 1.0}}},
        {"zero width on an edge goes to the bin above", {220, 220, 220}, {{11, 1.0}}},
        {"zero width on freq[1]", {20, 20, 20}, {{1, 1.0}}},
        {"zero width just below the window", {19, 19, 19}, {}},
        {"straddles the lower end", {15, 30, 45}, {{1, 8.0 / 9}, {2, 1.0 / 18}}},
        {"straddles the upper end", {39990, 40005, 40030}, {{1999, 1.0 / 6}, {2000, 11.0 / 15}}},
        {"lowest corner on freq[2000] is binned", {40000, 40010, 40030}, {{2000, 5.0 / 6}}},
        {"lowest corner above freq[2000] is skipped", {40005, 40020, 40040}, {}},
        {"below the window, above 0 Hz", {3, 8, 19.5}, {}},
        {"below 0 Hz", {-30, -20, -1}, {}},
    };
    const std::vector<double> freq = window2000();
    for (const auto& tc : cases) {
        std::vector<double> expected(2001, 0.0);
        for (const Share& s : tc.shares) expected[s.bin] = s.amount;
        double c[3] = {tc.c[0], tc.c[1], tc.c[2]};
        std::sort(c, c + 3);
        do {
            const auto row = deposit(freq, c[0], c[1], c[2], 1.0f);
            for (int v = 0; v <= 2000; ++v)
                ASSERT_NEAR(row[v], expected[v], 1e-13)
                    << tc.what << ", corners " << c[0] << " " << c[1] << " " << c[2] << ", bin " << v;
        } while (std::next_permutation(c, c + 3));
    }
    // A window of width 0: every edge at the centre, nothing is added.
    const std::vector<double> flat(2001, 20000.0);
    const auto row = deposit(flat, 19990, 20000, 20010, 1.0f);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](double x) { return x == 0.0; }));
}

// The spin-9/2 instance at 2000 bins on the edge cases of its frame: the
// quality, the octant gate, the team size and what bin held before.  Unit
// intensities inside the window, so the bins gain exactly the tent areas; the
// tables an octant gate must not read hold NaN.
TEST(BinTents, SpinNineHalvesAtTwoThousandBinsFrame)
{
    struct {
        const char* what;
        int n, powdercheck, threads;
    } cases[] = {
        {"n = 0: no triangle", 0, 1, 4},
        {"n = -1: no row", -1, 1, 4},
        {"n = 1, one octant: NT tents", 1, 0, 4},
        {"n = 1, four octants, more threads than rows: 4 NT tents", 1, 1, 4},
        {"powdercheck 2 bins octant ++ alone", 3, 2, 3},
        {"powdercheck -1 bins octant ++ alone", 3, -1, 3},
        {"a team of one", 3, 1, 1},
        {"four octants, uneven rows", 5, 1, 4},
    };
    const int NT = 45, NP = 2000;
    for (const auto& c : cases) {
        Site site(NT, c.n, NP, 20000.0, 40000.0); // 20 Hz bins from 20 kHz up
        site.powdercheck = c.powdercheck;
        if (c.n >= 0) {
            site.fill([&](int o, int t, int x, int y, double& fr, float& s) {
                fr = 21000.0 + 400.0 * t + 3.1 * x + 1.7 * y + 0.3 * o;
                s = 1.0f;
            });
            if (c.powdercheck != 1) site.poisonOtherOctants();
        }
        // What an earlier site left; bin[0] is no bin.
        std::fill(site.bin.begin(), site.bin.end(), 0.25);
        site.bin[0] = 7.0;
        site.run(c.threads);

        const double area = c.n > 0 ? NT * unitSweepArea(c.n) * (c.powdercheck == 1 ? 4 : 1) : 0.0;
        EXPECT_EQ(site.bin[0], 7.0) << c.what;
        for (int v = 1; v <= NP; ++v) ASSERT_TRUE(std::isfinite(site.bin[v]) && site.bin[v] >= 0.25) << c.what;
        EXPECT_NEAR(site.total() - 0.25 * NP, area, 1e-9 * std::max(1.0, area)) << c.what;
    }
}
