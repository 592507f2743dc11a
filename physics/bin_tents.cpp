#include "bin_tents.h"

#include "spin_table.h"
#include "thread_team.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

int compar(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    return (x > y) - (x < y);
}

namespace {

// Upper edge of the last bin: the histogram has no edge beyond freq[NP], so
// the spacing of the last two edges stands in for the bin width.  Returns
// false when the edges do not rise (zero or negative spectral width), where
// the closed forms below mean nothing.
inline bool lastUpperEdge(const double* freq, int NP, double& hi)
{
    if (NP < 2) return false;
    const double width = freq[NP] - freq[NP - 1];
    if (!(width > 0.0)) return false;
    hi = freq[NP] + width;
    return true;
}

// Adds the area of the tent c1 <= c2 <= c3 (area h) that falls into each bin.
// Only the bins that can meet [c1, c3] are visited; every other bin of a full
// walk would fall to the first two cases and receive nothing, so the sums are
// the same.  The order and strictness of the tests decide where a corner that
// sits on an edge goes (to the bin above it) and guarantee that no divisor is
// zero; keep them as they are.
inline void depositSorted(double c1, double c2, double c3, double h, const double* freq, int NP,
                          double lastHi, double* row)
{
    // First bin whose upper edge is at or above c1, last whose lower edge is at or below c3.
    const int first = static_cast<int>(std::lower_bound(freq + 2, freq + NP + 1, c1) - freq) - 1;
    const int last = static_cast<int>(std::upper_bound(freq + 1, freq + NP + 1, c3) - freq) - 1;
    for (int vv = first; vv <= last; ++vv) {
        const double lo = freq[vv];
        const double hi = vv < NP ? freq[vv + 1] : lastHi;
        double amount;
        if (c1 > hi) {
            continue;
        } else if (lo > c3) {
            continue;
        } else if (c1 >= lo && hi > c3) {
            amount = h; // the whole tent, zero-width ones included
        } else if (c3 == c1) {
            continue; // a zero-width tent on this bin's upper edge belongs to the next bin
        } else if (c1 >= lo) {
            // Begins in this bin and reaches hi or beyond.
            if (hi > c1 && c2 >= hi) {
                amount = h * ((hi - c1) * (hi - c1)) / ((c3 - c1) * (c2 - c1));
            } else if (hi > c2 && c3 >= hi) {
                amount = h * ((2.0 * c3 - hi - c2) * (hi - c2) / ((c3 - c1) * (c3 - c2)) +
                              (c2 - c1) / (c3 - c1));
            } else {
                continue; // c1 == hi: the tent starts at the upper edge
            }
        } else {
            // Begins below this bin.
            if (c2 >= hi) {
                amount = h * ((hi + lo - 2.0 * c1) * (hi - lo)) / ((c3 - c1) * (c2 - c1));
            } else if (c2 >= lo && c3 >= hi) {
                amount = h * ((2.0 * c3 - hi - c2) * (hi - c2) / ((c3 - c1) * (c3 - c2)) +
                              (lo + c2 - 2.0 * c1) * (c2 - lo) / ((c3 - c1) * (c2 - c1)));
            } else if (c2 >= lo) {
                amount = h * ((lo + c2 - 2.0 * c1) * (c2 - lo) / ((c3 - c1) * (c2 - c1)) +
                              (c3 - c2) / (c3 - c1));
            } else if (c3 >= hi) {
                amount = h * ((2.0 * c3 - hi - lo) * (hi - lo)) / ((c3 - c1) * (c3 - c2));
            } else {
                amount = h * ((c3 - lo) * (c3 - lo)) / ((c3 - c1) * (c3 - c2));
            }
        }
        row[vv] += amount;
    }
}

// Ascending by compar's order; three compare-and-swap steps do what qsort
// would, without a library call for every tent.
inline void sortCorners(double lines[3])
{
    if (compar(&lines[0], &lines[1]) > 0) std::swap(lines[0], lines[1]);
    if (compar(&lines[1], &lines[2]) > 0) std::swap(lines[1], lines[2]);
    if (compar(&lines[0], &lines[1]) > 0) std::swap(lines[0], lines[1]);
}

// The tent of one triangle and transition: sort, skip test, deposit.
inline void depositChecked(double lines[3], float h, const double* freq, int NP, double lastHi,
                           double* row)
{
    sortCorners(lines);
    // Strict on both sides: a tent starting exactly at freq[NP] is binned, one
    // ending exactly at freq[0] too.  freq[0] is no edge (it holds 0 Hz).
    if (lines[0] > freq[NP] || freq[0] > lines[2]) return;
    depositSorted(lines[0], lines[1], lines[2], h, freq, NP, lastHi, row);
}

// One row of a sweep: row value a (the absolute row coordinate), positions
// b = 0 .. n-a upwards or downwards.  In the sweeps whose rows run along |J|
// the table index pair is (position, row) instead of (row, position).
template <int NT>
void rowWork(int n, int a, bool downwards, bool transposed, const FrequencyTable& vf,
             const IntensityTable& sf, const double* freq, int NP, double lastHi, double* row)
{
    if (a < 1) return; // the row through the pole forms no triangle
    const int last = n - a;
    auto entryF = [&](int t, int r, int p) { return transposed ? vf(t, p, r) : vf(t, r, p); };
    auto entryS = [&](int t, int r, int p) { return transposed ? sf(t, p, r) : sf(t, r, p); };
    for (int p = 0; p <= last; ++p) {
        const int b = downwards ? last - p : p;
        // K and R of the cell's loop corner serve both of its triangles.
        const long long K = n - a - b;
        const long long squares = static_cast<long long>(a) * a + static_cast<long long>(b) * b + K * K;
        const float R = static_cast<float>(std::sqrt(static_cast<double>(squares)) / n);
        const double divisor = 3.0 * R * R * R;
        // Triangle A always, triangle B unless the cell lies on the rim.
        const int corners[2][3][2] = {{{a, b}, {a - 1, b}, {a - 1, b + 1}},
                                      {{a, b}, {a - 1, b + 1}, {a, b + 1}}};
        const int triangles = a + b < n ? 2 : 1;
        for (int tri = 0; tri < triangles; ++tri) {
            const int(&c)[3][2] = corners[tri];
            for (int t = 0; t < NT; ++t) {
                double lines[3] = {entryF(t, c[0][0], c[0][1]), entryF(t, c[1][0], c[1][1]),
                                   entryF(t, c[2][0], c[2][1])};
                // The corner intensities are summed in single precision, in corner order.
                const float sum = entryS(t, c[0][0], c[0][1]) + entryS(t, c[1][0], c[1][1]) +
                                  entryS(t, c[2][0], c[2][1]);
                const float hight = static_cast<float>(sum / divisor);
                depositChecked(lines, hight, freq, NP, lastHi, row);
            }
        }
    }
}

} // namespace

void depositTent(double lines[3], float h, const double* freq, int NP, double* row)
{
    double lastHi;
    if (!lastUpperEdge(freq, NP, lastHi)) return;
    depositChecked(lines, h, freq, NP, lastHi, row);
}

template <int NT, int NP>
void binTents(const BinTentsData& data)
{
    static_assert(NT >= 1 && NP >= 2, "at least one transition and two bins");
    constexpr std::size_t size = static_cast<std::size_t>(NP) + 1;
    // Every thread sees the same record, so either all return here or none does
    // (the work-shared loop below needs the whole team).
    if (data.bin.size() < size || data.freq.size() < size) return;
    const int n = data.n;
    // Tables too small for the sweeps would be read out of bounds.
    if (n > 0) {
        if (!data.vav.holds(NT, n) || !data.Spp.holds(NT, n)) return;
        if (data.powdercheck == 1 &&
            !(data.vavpm.holds(NT, n) && data.Spppm.holds(NT, n) && data.vavmp.holds(NT, n) &&
              data.Sppmp.holds(NT, n) && data.vavmm.holds(NT, n) && data.Sppmm.holds(NT, n)))
            return;
    }
    const double* freq = data.freq.data();
    double lastHi;
    if (!lastUpperEdge(freq, NP, lastHi)) return;

    // This thread's accumulator: one row, on the stack, so there is nothing to
    // fail to allocate.
    std::array<double, NP + 1> row{};

    // The rows of all swept octants form one loop, so no thread waits for
    // another between octants.  A row of absolute value a holds 2 (n - a) + 1
    // triangles; rows are handed out one at a time, longest first, so the
    // threads that finish early pick up the short rows at the end.  Row 0 of
    // an octant holds no triangle and is left out.
    const int octants = data.powdercheck == 1 ? 4 : 1;
    const long long count = n > 0 ? static_cast<long long>(n) * octants : 0;
#pragma omp for schedule(dynamic, 1) nowait
    for (long long k = 0; k < count; ++k) {
        const int a = static_cast<int>(k / octants) + 1;
        switch (k % octants) {
        case 0: // ++: rows I = a, positions J upwards
            rowWork<NT>(n, a, false, false, data.vav, data.Spp, freq, NP, lastHi, row.data());
            break;
        case 1: // +-: rows J = -a, positions I upwards
            rowWork<NT>(n, a, false, true, data.vavpm, data.Spppm, freq, NP, lastHi, row.data());
            break;
        case 2: // -+: rows J = a, positions I = a-n..0, so |I| downwards
            rowWork<NT>(n, a, true, true, data.vavmp, data.Sppmp, freq, NP, lastHi, row.data());
            break;
        default: // --: rows I = -a, positions J = a-n..0, so |J| downwards
            rowWork<NT>(n, a, true, false, data.vavmm, data.Sppmm, freq, NP, lastHi, row.data());
            break;
        }
    }

    double* bin = data.bin.data();
    for (int i = 0; i <= NP; ++i) {
        const double value = row[i];
#pragma omp atomic
        bin[i] += value;
    }
}

namespace {

template <int NT, int NP>
void runRegion(const BinTentsData& data)
{
    const int octants = data.powdercheck == 1 ? 4 : 1;
    const long long tents = data.n > 0 ? static_cast<long long>(data.n) * data.n * octants * NT : 0;
    const int team = binTeamSize(tents, data.num_threads);
    runInTeam(team, [&] { binTents<NT, NP>(data); });
}

template <int NP>
void runForNP(int NT, const BinTentsData& data)
{
    withTransitionCount(NT, [&](auto nt) { runRegion<nt(), NP>(data); });
}

} // namespace

int binTeamSize(long long tents, int threads)
{
    // A tent costs about 75 ns (sort, skip test, the few bins it meets);
    // each thread should get a few hundred microseconds of them.
    constexpr double tentNs = 75.0;
    constexpr double perThreadNs = 300e3;
    const double worth = std::floor(static_cast<double>(tents) * tentNs / perThreadNs);
    if (worth < 2.0 || threads < 2) return 1;
    return worth < threads ? static_cast<int>(worth) : threads;
}

void runBinTents(int NT, int NP, const BinTentsData& data)
{
    if (NP == 500)
        runForNP<500>(NT, data);
    else if (NP == 2000)
        runForNP<2000>(NT, data);
}

#define TAMRIS_BIN_TENTS_SPIN(S, NL, NT)                   \
    template void binTents<NT, 500>(const BinTentsData&); \
    template void binTents<NT, 2000>(const BinTentsData&);
TAMRIS_SUPPORTED_SPINS(TAMRIS_BIN_TENTS_SPIN)
