// The orientation sweep of one site (Hamiltonian, diagonalisation, transitions
// and octant tables at every grid point): spin 9/2 over the whole hemisphere
// at the form's default quality n = 40 and at n = 200, and spin 3/2, on one
// thread, on eight and on the runtime's default team (threads 0).
#include "transition_grids.h"

#include <benchmark/benchmark.h>

#include <omp.h>

namespace {

const int kDefaultTeam = omp_get_max_threads();

SiteInput site(float S, int n)
{
    SiteInput s;
    s.vs = 104.3e6f;
    s.S = S;
    s.diso = 15;
    s.chi = 3.2e6f;
    s.eta = 0.4f;
    s.span = 60;
    s.skew = 0.2f;
    s.alpha = 0.3f;
    s.betaa = 0.8f;
    s.gamma = 0.1f;
    s.n = n;
    s.powdercheck = 1;
    s.cangle = 0.0f;
    s.sangle = 1.0f;
    return s;
}

void BM_FillTransitionGrids(benchmark::State& state, float S)
{
    const SiteInput in = site(S, static_cast<int>(state.range(0)));
    const int n = in.n;
    const int threads = state.range(1) == 0 ? kDefaultTeam : static_cast<int>(state.range(1));
    omp_set_num_threads(threads);
    for (auto _ : state) {
        OctantGrids grids;
        int progcount = 0;
        const GridResult r = fillTransitionGrids(in, grids, progcount);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(grids.vav(0, 0, 0));
    }
    omp_set_num_threads(kDefaultTeam);
    state.SetItemsProcessed(state.iterations() * (2LL * n * n + 2LL * n + 1));
    state.counters["threads"] = threads;
}

} // namespace

// Arguments: n, threads (0: the default team).
BENCHMARK_CAPTURE(BM_FillTransitionGrids, spin9_2_all_octants, 4.5f)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{40, 200}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FillTransitionGrids, spin3_2_all_octants, 1.5f)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{40, 200}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
