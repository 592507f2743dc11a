/*
 * Checks what tying two sites as an isotope pair writes into the form. A nonzero code in
 * modes.status[K-1] ties site K+1 to site K, and the upper site's fields are then derived from the
 * lower one by the ratios for that code, or by their inverses. Each test fills a FakeForm, runs
 * the preparation with or without reading the sites, and compares field texts, because later steps
 * read these values back from the text. That makes the order of writing and reading part of the
 * result.
 */
#include "calculate_spectrum.h"

#include "calculation_test_forms.h"
#include "fake_form.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace calculation_test;

// ---------------------------------------------------------------------- ties

struct TieCase {
    const char* name;
    Fields edits;
    // Entry i ties site i+2 to site i+1. A shorter list in a case leaves the remaining entries 0,
    // which means no tie.
    int status[5];
    // In the cases below 0 multiplies by the ratio and 50 divides by it; the spins of the pair
    // change places as well.
    int invertorder;
    Fields expected;           // exact field texts afterwards
    std::vector<std::string> untouched; // fields no write may reach
};

TEST(IsotopePairTable, TiesWriteTheUpperSite)
{
    // Kept as floats so that the expected texts go through the same single-precision rounding as
    // the values they are compared with.
    const float f100 = 100e6f, f10 = 10e6f;
    // Site 2's Larmor text read back as a float, times 1e6 in single precision.
    const float larmor2 = std::stof(printed(f100 * 0.832415 / 1e6)) * 1e6f;
    // For the Cl pair, 100 MHz * 0.832415 gives "83.241500" and a main intensity of 100 gives
    // 32.3977; inverted, 100 / 0.323977 gives about 308.66. Re has two quadrupole ratios, 0.94632
    // for the tie to site 1 and 0.94642 for later ties, so sharing one column would fail. A code
    // outside the table changes no upper value, and a lower site with intensity 0 writes nothing
    // even though its tie is set.
    const std::vector<TieCase> cases = {
        {"Cl direct",
         {{"Diso", "0"}},
         {35},
         0,
         {{"Spin", "1.5"}, {"Spin_2", "1.5"}, {"Larmor_2", "83.241500"}, {"REL_2", "32.397700"},
          {"CQ_2", printed(f10 * 0.78812 / 1e6)}, {"Eta_2", printed(0.4f)}, {"Diso_2", "0.000000"},
          {"Span_2", "0.000000"}, {"Skew_2", "0.000000"}, {"Alpha_2", "0.000000"}, {"Beta_2", "0.000000"},
          {"Gamma_2", "0.000000"}},
         {"Larmor_3"}},
        {"Cl inverted",
         {},
         {35},
         50,
         {{"Larmor_2", printed(f100 / 0.832415 / 1e6)}, {"REL_2", printed(308.6638866339277)},
          {"CQ_2", printed(f10 / 0.78812 / 1e6)}},
         {}},
        {"Ti direct spins", {}, {47}, 0, {{"Spin", "2.5"}, {"Spin_2", "3.5"}}, {}},
        {"Ti inverted spins", {}, {47}, 50, {{"Spin", "3.5"}, {"Spin_2", "2.5"}}, {}},
        {"In sets the main spin and the mended Larmor ratio", {}, {113}, 0,
         {{"Spin", "4.5"}, {"Spin_2", "4.5"}, {"Larmor_2", "100.214400"}, {"REL_2", "2236.450000"}}, {}},
        {"Re, tie to site 1 uses its own columns", {}, {185}, 0,
         {{"REL_2", "167.392000"}, {"CQ_2", printed(f10 * 0.94632 / 1e6)}}, {}},
        {"Re, later tie uses the later columns",
         {{"REL_2", "100"}, {"CQ_2", "10"}},
         {0, 185},
         0,
         {{"REL_3", printed(100.0 * 1.67392)}, {"CQ_3", printed(f10 * 0.94642 / 1e6)}, {"Spin_2", "2.5"},
          {"Spin_3", "2.5"}},
         {"Spin"}},
        {"Br later tie, direct", {{"REL_2", "50"}}, {0, 79}, 0, {{"REL_3", printed(50.0 * 0.97863)}}, {}},
        {"Br later tie, inverted", {{"REL_2", "50"}}, {0, 79}, 50, {{"REL_3", printed(50.0 / 0.97863)}}, {}},
        {"chained Cl ties derive site 3 from the written site 2",
         {},
         {35, 35},
         0,
         {{"Larmor_2", "83.241500"}, {"Larmor_3", printed(larmor2 * 0.832415 / 1e6)},
          {"REL_3", printed(32.3977f * 0.323977)}},
         {}},
        {"negative main Larmor keeps its sign in the tie", {{"Larmor", "-100"}}, {35}, 0,
         {{"Larmor_2", "-83.241500"}}, {}},
        {"flag that is no code", {}, {36}, 0, {{"Spin_2", "1.5"}, {"Larmor_2", "100"}, {"REL_2", "0"}}, {"Spin"}},
        {"lower site inactive writes nothing", {{"REL_2", "50"}, {"REL_3", "0"}}, {0, 0, 35}, 0,
         {{"Larmor_4", "100"}, {"REL_4", "0"}}, {"Spin_3", "Spin_4"}},
        {"tie of site 6 to site 5",
         {{"REL_2", "1"}, {"REL_3", "1"}, {"REL_4", "1"}, {"REL_5", "1"}},
         {0, 0, 0, 0, 47},
         0,
         {{"Spin_5", "2.5"}, {"Spin_6", "3.5"}, {"REL_6", printed(1.0 * 0.756868)}},
         {"Spin", "Spin_2", "Spin_3", "Spin_4"}},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeForm form;
        for (const auto& e : c.edits) form.fields[e.first] = e.second;
        CalculationModes modes;
        std::copy(c.status, c.status + 5, modes.status);
        modes.invertorder = c.invertorder;
        runWithoutGrids(form, modes);
        for (const auto& e : c.expected) EXPECT_EQ(form.fields[e.first], e.second) << e.first;
        // The list of writes is searched, not the field texts, because writing back an identical
        // text would leave no trace in the field.
        for (const auto& w : form.writes)
            EXPECT_EQ(std::count(c.untouched.begin(), c.untouched.end(), w.first), 0) << w.first;
        EXPECT_TRUE(form.unknown.empty());
    }
}

TEST(IsotopePairTable, ReIntensityFollowsTheNaturalAbundancesInEveryTie)
{
    // 187Re 62.60 %, 185Re 37.40 %: the abundances are given to 0.005 %, so
    // their ratio is known to about 2e-4 of itself.
    const double ratio = 62.60 / 37.40;
    const double tolerance = 5e-4;
    struct Case {
        const char* name;
        int K;           // the tie of site K+1 to site K
        int invertorder;
        double expected; // REL of site K+1, percent
    };
    const Case cases[] = {
        {"tie to site 1", 1, 0, 100.0 * ratio},
        {"tie to site 1, inverted", 1, 50, 100.0 / ratio},
        {"tie of site 3 to site 2", 2, 0, 100.0 * ratio},
        {"tie of site 3 to site 2, inverted", 2, 50, 100.0 / ratio},
        {"tie of site 6 to site 5", 5, 0, 100.0 * ratio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeForm form;
        // Sites 2 to K are made active at 100 percent, so the expected value is the ratio itself
        // times 100. For K = 1 the loop does nothing: the main site has no such field and counts
        // as 100.
        for (int k = 2; k <= c.K; ++k) form.fields["REL_" + std::to_string(k)] = "100";
        CalculationModes modes;
        modes.status[c.K - 1] = 185;
        modes.invertorder = c.invertorder;
        runWithoutGrids(form, modes);
        // Text that is no number becomes 0 and fails the comparison below instead of reading an
        // empty optional.
        const double written = parseNumber(form.fields["REL_" + std::to_string(c.K + 1)]).value_or(0.0);
        EXPECT_NEAR(written / c.expected, 1.0, tolerance) << written;
    }
}

TEST(IsotopePairTable, WrittenNumbersKeepTheDecimalPointUnderACommaLocale)
{
    // The name is copied because a later setlocale call may overwrite the string it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Systems spell the same locale in either way, and a null result means it is not installed and
    // nothing was changed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale on this machine";
    FakeForm form;
    CalculationModes modes;
    modes.status[0] = 35;
    runWithoutGrids(form, modes);
    // Put back before the checks, so that a failing check cannot leave the comma locale to the
    // tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(form.fields["Larmor_2"], "83.241500");
    EXPECT_EQ(form.fields["REL_2"], "32.397700");
}

TEST(IsotopePairTable, TieOfSiteTwoMakesItActiveInTheSameRun)
{
    FakeForm form;
    CalculationModes modes;
    modes.status[0] = 63;
    // The form is left at its defaults, so site 2 can count here only because the tie writes its
    // intensity before the active sites are counted.
    EXPECT_EQ(prepareCalculation(500, kCalculateSpectrumTexts, modes, form).sites, 2);
}

TEST(IsotopePairTable, UpperSiteJoinsFromTheNextRun)
{
    FakeForm form;
    form.fields["REL_2"] = "50";
    CalculationModes modes;
    modes.status[1] = 35;
    // The count is taken before the tie of site 3 is written, so the first run still has two sites
    // while REL_3 already reads 50 * 0.323977 = 16.19885. The second run on the same form finds
    // that text and counts three.
    EXPECT_EQ(runWithoutGrids(form, modes).sites, 2);
    EXPECT_EQ(form.fields["REL_3"], printed(50.0 * 0.323977));
    EXPECT_EQ(runWithoutGrids(form, modes).sites, 3);
}

TEST(IsotopePairTable, SpinWrittenIntoTheLowerSiteIsTheOneUsed)
{
    FakeForm form;
    form.fields["REL_2"] = "10";
    // A spin of 1 is valid but does not belong to the tied pair. The tie of site 3 to site 2
    // writes 2.5 into both, and the value typed here must not survive into the parameters read for
    // site 2.
    form.fields["Spin_2"] = "1";
    CalculationModes modes;
    modes.status[1] = 185;
    prepareCalculation(500, kCalculateSpectrumTexts, modes, form);
    readSiteParameters(1, modes, form);
    EXPECT_EQ(readSiteParameters(2, modes, form).S, 2.5f);
}

} // namespace
