// The whole calculation without the window: the default form (spin 3/2,
// n = 40, one octant), a heavy site (spin 9/2 with a tilted shielding
// tensor, so all four octants, n = 200), at 500 and 2000 points, and a faint
// eighth-overtone window, on one thread, on eight and on the runtime's
// default team (threads 0).
#include "calculate_spectrum.h"

#include "fake_form.h"

#include <benchmark/benchmark.h>

#include <omp.h>

namespace {

// The team the runtime offers when the program starts (OMP_NUM_THREADS or
// one thread per processor).
const int kDefaultTeam = omp_get_max_threads();

FakeForm heavyForm()
{
    FakeForm f;
    f.fields["Spin"] = "4.5";
    f.fields["CQ"] = "3";
    f.fields["Span"] = "200";
    f.fields["Skew"] = "0.3";
    f.fields["Beta"] = "30";
    f.fields["POWDER"] = "200";
    return f;
}

// The eighth overtone of a spin-9/2 site at CQ / Larmor = 0.1 (n = 40, one
// octant), in a window 1.1 times its lines' spread: lines some 37 orders
// below the fundamental, which the run solves in quadruple precision.
FakeForm eighthOvertoneForm()
{
    FakeForm f;
    f.fields["Spin"] = "4.5";
    f.fields["CQ"] = "10";
    f.fields["Eta"] = "0.3";
    f.fields["LB"] = "0";
    f.fields["Center"] = "900.019221863";
    f.fields["Width"] = "41944.3";
    return f;
}

enum class Form { Default, Heavy, EighthOvertone };

void BM_Pipeline(benchmark::State& state, Form which)
{
    const int NP = static_cast<int>(state.range(0));
    const int threads = state.range(1) == 0 ? kDefaultTeam : static_cast<int>(state.range(1));
    omp_set_num_threads(threads);
    for (auto _ : state) {
        FakeForm form = which == Form::Heavy            ? heavyForm()
                        : which == Form::EighthOvertone ? eighthOvertoneForm()
                                                        : FakeForm();
        SpectrumResult r;
        const CalculationTexts& texts = NP == 2000 ? kCalculateHighQualitySpectrumTexts : kCalculateSpectrumTexts;
        const CalculationStatus s = calculateSpectrum(NP, texts, CalculationModes{}, form, r);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(r.yy.data());
        if (!form.messages.empty()) state.SkipWithError("the form drew a message");
    }
    omp_set_num_threads(kDefaultTeam);
    state.counters["threads"] = threads;
}

} // namespace

// Arguments: NP, threads (0: the default team).
BENCHMARK_CAPTURE(BM_Pipeline, default_spin3_2_n40, Form::Default)
    ->ArgNames({"NP", "threads"})
    ->ArgsProduct({{500, 2000}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Pipeline, spin9_2_all_octants_n200, Form::Heavy)
    ->ArgNames({"NP", "threads"})
    ->ArgsProduct({{500, 2000}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Pipeline, spin9_2_eighth_overtone_n40, Form::EighthOvertone)
    ->ArgNames({"NP", "threads"})
    ->ArgsProduct({{500}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
