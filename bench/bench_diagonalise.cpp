// One diagonalisation with eigenvectors, as the orientation sweep runs it at
// every grid point: the core's solver against GSL's hermv (sorted to
// descending energy, as the tables need), for every level count, on one
// thread.  Each iteration solves one matrix of a set of grid orientations, so
// the time per iteration is the time per matrix.
#include "transition_grids.h"

#include "gsl_reference.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

template <int NL>
std::vector<Hamiltonian<NL>> matrices()
{
    const float S = (NL - 1) / 2.0f;
    float m[NL];
    basisValues<NL>(S, m);
    std::vector<Hamiltonian<NL>> set;
    const int n = 12;
    sweepGridPoints(n, 1, [&](int I, int J) {
        const Orientation o = orientGridPoint(I, J, n);
        Hamiltonian<NL> H;
        buildHamiltonian<NL>(S, m, 104.3e6f, 3.2e6f, 1e-5f, efgComponents(o, 0.4f), H);
        set.push_back(H);
    });
    return set;
}

template <int NL>
void BM_Diagonalise(benchmark::State& state)
{
    const std::vector<Hamiltonian<NL>> set = matrices<NL>();
    HermitianSolver<NL> solver;
    Eigenstates<NL> e;
    std::size_t i = 0;
    for (auto _ : state) {
        diagonaliseHamiltonian<NL>(set[i], solver, e);
        benchmark::DoNotOptimize(e.Eo[0]);
        benchmark::ClobberMemory();
        if (++i == set.size()) i = 0;
    }
    state.counters["levels"] = NL;
}

template <int NL>
void BM_DiagonaliseGsl(benchmark::State& state)
{
    const std::vector<Hamiltonian<NL>> set = matrices<NL>();
    GslHermitianSolver<NL> solver;
    Eigenstates<NL> e;
    std::size_t i = 0;
    for (auto _ : state) {
        solver.solve(set[i], e);
        benchmark::DoNotOptimize(e.Eo[0]);
        benchmark::ClobberMemory();
        if (++i == set.size()) i = 0;
    }
    state.counters["levels"] = NL;
}

} // namespace

#define TAMRIS_SOLVER_BENCHMARKS(NL)                                                                              \
    BENCHMARK_TEMPLATE(BM_Diagonalise, NL)->Unit(benchmark::kMicrosecond);                                         \
    BENCHMARK_TEMPLATE(BM_DiagonaliseGsl, NL)->Unit(benchmark::kMicrosecond);

TAMRIS_SOLVER_BENCHMARKS(3)
TAMRIS_SOLVER_BENCHMARKS(4)
TAMRIS_SOLVER_BENCHMARKS(6)
TAMRIS_SOLVER_BENCHMARKS(7)
TAMRIS_SOLVER_BENCHMARKS(8)
TAMRIS_SOLVER_BENCHMARKS(10)

BENCHMARK_MAIN();
