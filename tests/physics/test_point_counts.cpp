// The two calculation commands on the same form: the 2000-point spectrum is the
// 500-point one binned four times finer.
#include "calculate_spectrum.h"

#include "fake_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// With LB = GB = 0 the spectrum is the histogram itself.  The edges of
// 500-point bin v are those of 2000-point bins 4v .. 4v+3 (the same doubles),
// and the grid tables do not depend on the point count, so each 500-point bin
// holds the sum of its four 2000-point bins; only the normalisations differ.
// Bin 500 is excluded: both commands replace their last bin by the one below.
void expectFourBinSums(const std::vector<std::pair<std::string, std::string>>& edits)
{
    SpectrumResult coarse, fine;
    for (auto [NP, texts, result] : {std::make_tuple(500, &kCalculateSpectrumTexts, &coarse),
                                     std::make_tuple(2000, &kCalculateHighQualitySpectrumTexts, &fine)}) {
        FakeForm form;
        form.fields["LB"] = "0";
        form.fields["GB"] = "0";
        for (const auto& e : edits) form.fields[e.first] = e.second;
        ASSERT_EQ(calculateSpectrum(NP, *texts, CalculationModes{}, form, *result), CalculationStatus::Done);
        ASSERT_TRUE(form.messages.empty()) << form.messages.front();
        EXPECT_EQ(*std::max_element(result->yaxis.begin(), result->yaxis.end()), 100000) << NP << " points";
        EXPECT_EQ(*std::max_element(result->yy.begin(), result->yy.end()), 1.0) << NP << " points";
    }
    ASSERT_GT(coarse.maxcalc, 0.0);
    ASSERT_GT(fine.maxcalc, 0.0);
    const double peak = coarse.maxcalc;
    int filled = 0;
    for (int v = 1; v < 500; ++v) {
        const double c = coarse.y[v - 1] * coarse.maxcalc;
        double f = 0.0;
        for (int u = 4 * v; u < 4 * v + 4; ++u) f += fine.y[u - 1] * fine.maxcalc;
        ASSERT_NEAR(f, c, 1e-9 * peak) << "500-point bin " << v;
        if (c > 1e-3 * peak) ++filled;
    }
    EXPECT_GT(filled, 50); // a powder pattern, not a line in a few bins
}

} // namespace

TEST(PointCounts, FourFineBinsMakeOneCoarseBinOnTheDefaultForm)
{
    expectFourBinSums({});
}

TEST(PointCounts, FourFineBinsMakeOneCoarseBinForATiltedSpinNineHalvesSite)
{
    // Span with Euler angles off the axes: all four octants are binned; the
    // satellites run past both ends of the window.
    expectFourBinSums({{"Spin", "4.5"}, {"CQ", "3"}, {"Span", "200"}, {"Skew", "0.3"}, {"Alpha", "20"},
                       {"Beta", "30"}, {"Gamma", "10"}, {"POWDER", "12"}});
}
