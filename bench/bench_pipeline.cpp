// The whole calculation without the window: the default form (spin 3/2,
// n = 40, one octant) and a heavy site (spin 9/2 with a tilted shielding
// tensor, so all four octants, n = 200), at 500 and 2000 points.
#include "calculate_spectrum.h"

#include "fake_form.h"

#include <benchmark/benchmark.h>

namespace {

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

void BM_Pipeline(benchmark::State& state, bool heavy)
{
    const int NP = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FakeForm form = heavy ? heavyForm() : FakeForm();
        SpectrumResult r;
        const CalculationTexts& texts = NP == 2000 ? kCalculateHighQualitySpectrumTexts : kCalculateSpectrumTexts;
        const CalculationStatus s = calculateSpectrum(NP, texts, CalculationModes{}, form, r);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(r.yy.data());
        if (!form.messages.empty()) state.SkipWithError("the form drew a message");
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Pipeline, default_spin3_2_n40, false)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, spin9_2_all_octants_n200, true)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
