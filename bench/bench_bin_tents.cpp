// Powder binning of one spin-9/2 site (45 transitions, all four octants) at
// the form's default quality n = 40 and at n = 200, for both bin counts, on
// one thread, on eight and on every thread the runtime offers (threads 0).
#include "bin_tents.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int NT = 45;
constexpr double kCentre = 100e6; // Hz
constexpr double kWidth = 1e6;    // Hz

// Smooth tables: transition t sits at its own offset within the window and
// carries a first-order-quadrupole-like angular pattern of a tenth of the
// window, so that neighbouring grid points are a few bins apart at n = 40.
struct Site {
    int n;
    OctantGrids grids;

    explicit Site(int n_) : n(n_)
    {
        grids.allocate(NT, n, true);
        FrequencyTable* f[4] = {&grids.vav, &grids.vavpm, &grids.vavmp, &grids.vavmm};
        IntensityTable* s[4] = {&grids.Spp, &grids.Spppm, &grids.Sppmp, &grids.Sppmm};
        const int sign[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (int o = 0; o < 4; ++o)
            for (int x = 0; x <= n; ++x)
                for (int y = 0; x + y <= n; ++y) {
                    const double I = sign[o][0] * x, J = sign[o][1] * y, K = n - x - y;
                    const double L = std::sqrt(I * I + J * J + K * K);
                    const double c = K / L, sx = I / L, sy = J / L;
                    const double p2 = 1.5 * c * c - 0.5;
                    const double eta = 0.5 * (sx * sx - sy * sy);
                    for (int t = 0; t < NT; ++t) {
                        const double offset = (t - 22) * kWidth / 60.0;
                        (*f[o])(t, x, y) = kCentre + offset + 0.1 * kWidth * (p2 + 0.3 * eta) * (1.0 + 0.02 * t);
                        (*s[o])(t, x, y) = static_cast<float>(0.25 * (1.0 + 0.5 * c * c) / (1 + t % 9));
                    }
                }
    }
};

const Site& site(int n)
{
    static std::map<int, std::unique_ptr<Site>> cache;
    auto& entry = cache[n];
    if (!entry) entry = std::make_unique<Site>(n);
    return *entry;
}

void BM_BinTents(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int NP = static_cast<int>(state.range(1));
    const int threads = state.range(2) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(2));
    const Site& s = site(n);
    std::vector<double> freq(NP + 1, 0.0), bin(NP + 1, 0.0);
    for (int v = 1; v <= NP; ++v) freq[v] = (kCentre - 0.5 * kWidth) + v * kWidth / NP;

    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (auto _ : state) {
        const BinTentsData data{n, bin, freq, 1,
                                s.grids.vav, s.grids.Spp, s.grids.vavpm, s.grids.Spppm,
                                s.grids.vavmp, s.grids.Sppmp, s.grids.vavmm, s.grids.Sppmm,
                                omp_get_max_threads()};
        runBinTents(NT, NP, data);
        benchmark::DoNotOptimize(bin.data());
        benchmark::ClobberMemory();
    }
    omp_set_num_threads(before);
    state.counters["threads"] = threads;
    state.counters["tents/s"] = benchmark::Counter(4.0 * n * n * NT * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

// Arguments: n, NP, threads (0: one per processor).
BENCHMARK(BM_BinTents)
    ->ArgNames({"n", "NP", "threads"})
    ->ArgsProduct({{40, 200}, {500, 2000}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
