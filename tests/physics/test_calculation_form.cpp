/*
 * Checks how the text in the form's fields turns into the numbers of a run, and which messages the
 * user gets when it cannot. Each test writes field texts into a FakeForm, calls the reading code
 * and compares the values returned. The table-driven test goes through runWithoutGrids, which also
 * adds messages to the form and rewrites repaired fields, so both are compared after the call. The
 * other tests call readSiteParameters and countActiveSites directly, to pin down the values one
 * step earlier.
 */
#include "calculate_spectrum.h"

#include "calculation_test_forms.h"
#include "fake_form.h"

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

// ------------------------------------------------------- text that is no number

struct UnreadableCase {
    // Shown in the trace when a check fails, so that the failing row can be found.
    const char* name;
    Fields edits;
    int status2 = 0; // status[1]: site 3 tied to site 2
    // The complete expected list in its expected order, not merely messages that must occur
    // somewhere.
    std::vector<std::string> messages;
    // Field texts to compare after the run. A field left out here is not compared, so an empty
    // list does not claim that the form stayed unchanged.
    Fields after;
};

// Messages about unreadable text come in form order, whatever the order of the edits, and the
// range checks then work on the 0 that was read instead. With Width "nan" and Larmor "inf", the
// Larmor message precedes the width one; kZeroWidth and kZeroRef follow, and the fields end as
// 20000 and 0.1.
TEST(UnreadableFields, ReportedOnceInFormOrderThenChecked)
{
    const std::string cq = "The quadrupolar coupling constant of the main site";
    // The limit for MHz fields applies after conversion to Hz: CQ "1e33" would fit a float as it
    // stands, but becomes 1e39 Hz, above the float maximum of about 3.4e38. A span in ppm is not
    // converted, so it takes "4e38" to overflow.
    const std::vector<UnreadableCase> cases = {
        {"comma decimal", {{"CQ", "1,5"}}, 0, {commaDecimal(cq, "1,5", "1.5")}, {{"CQ", "1,5"}}},
        {"commas that make no number with points",
         {{"Eta", " 0,4 "}, {"Skew", "1,2,3"}, {"Span", "1,5e3"}},
         0,
         {commaDecimal("The asymmetry parameter of the main site", " 0,4 ", "0.4"),
          commaDecimal("The span of the main site", "1,5e3", "1.5e3"), nan("The skew of the main site", "1,2,3")},
         {}},
        {"letters, empty text and surrounding blanks",
         {{"Diso", "abc"}, {"Eta", ""}, {"Skew", " 0.5 "}},
         0,
         {nan("The isotropic chemical shift of the main site", "abc"), nan("The asymmetry parameter of the main site", "")},
         {}},
        {"NaN and infinity, then the checks on 0",
         {{"Width", "nan"}, {"Larmor", "inf"}, {"Alpha", "-inf"}, {"LB", "1e309"}},
         0,
         {nan("The Larmor frequency of the main site", "inf"), nan("The spectral width", "nan"),
          tooLarge("The Lorentzian broadening", "1e309", floatRange("Hz")),
          nan("The Euler angle alpha of the main site", "-inf"), kZeroWidth, kZeroRef},
         {{"Width", "20000"}, {"Larmor", "0.1"}}},
        {"overflowing the float, in Hz for the MHz fields",
         {{"CQ", "1e33"}, {"Span", "4e38"}, {"Center", "1e33"}, {"Larmor", "-1e35"}, {"Diso", "1.8e308"}},
         0,
         {tooLarge("The Larmor frequency of the main site", "-1e35", kMHzRange),
          tooLarge("The centre frequency", "1e33", kMHzRange),
          tooLarge("The isotropic chemical shift of the main site", "1.8e308", floatRange("ppm")),
          tooLarge(cq, "1e33", kMHzRange), tooLarge("The span of the main site", "4e38", floatRange("ppm")), kZeroRef},
         {{"Larmor", "0.1"}}},
        {"too small for a double or a float reads as 0, without a word",
         {{"GB", "1e-400"}, {"Skew", "-1e-400"}, {"Beta", "1e-50"}},
         0,
         {},
         {}},
        {"quality: not a number, or no integer",
         {{"POWDER", "abc"}},
         0,
         {nan("The powder average quality", "abc"), kQuality},
         {{"POWDER", "20"}}},
        {"quality beyond the int range", {{"POWDER", "2147483648"}}, 0,
         {tooLarge("The powder average quality", "2147483648", kPowderRange), kQuality}, {{"POWDER", "20"}}},
        {"quality beyond the double range", {{"POWDER", "-1e309"}}, 0,
         {tooLarge("The powder average quality", "-1e309", kPowderRange), kQuality}, {{"POWDER", "20"}}},
        {"quality with a decimal point is a number", {{"POWDER", "20.5"}}, 0, {kQuality}, {{"POWDER", "20"}}},
        {"active site 2, after the main site",
         {{"REL_2", "50"}, {"CQ_2", "nan"}, {"Eta", "x"}, {"Larmor_2", ""}},
         0,
         {nan("The asymmetry parameter of the main site", "x"), nan("The Larmor frequency of the second site", ""),
          nan("The quadrupolar coupling constant of the second site", "nan")},
         {}},
        {"inactive sites are not read", {{"CQ_2", "abc"}, {"Eta_3", "nan"}, {"REL_3", "abc"}}, 0, {}, {}},
        {"the relative intensity that ends the count is read",
         {{"REL_2", "abc"}, {"CQ_2", "abc"}},
         0,
         {nan("The relative intensity of the second site", "abc")},
         {}},
        {"the inactive spin is checked but not reported", {{"Spin_6", "abc"}}, 0, {kSpin}, {{"Spin_6", "1"}}},
        {"fields a tie rewrites before they are read",
         {{"REL_2", "50"}, {"REL_3", "10"}, {"CQ_3", "abc"}, {"Spin_2", "abc"}, {"Eta_2", "abc"}},
         35,
         {nan("The asymmetry parameter of the second site", "abc"), kSpin},
         {}},
        {"a long text is cut", {{"Gamma", std::string(60, '7') + "x"}}, 0,
         {nan("The Euler angle gamma of the main site", std::string(40, '7') + "...")}, {}},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each row, because a run leaves its messages and repaired texts behind in
        // the form.
        FakeForm form;
        for (const auto& e : c.edits) form.fields[e.first] = e.second;
        CalculationModes modes;
        modes.status[1] = c.status2;
        const RunValues run = runWithoutGrids(form, modes);
        // Comparing whole vectors makes an extra, repeated or reordered message fail as well as a
        // missing one.
        EXPECT_EQ(form.messages, c.messages);
        for (const auto& a : c.after) EXPECT_EQ(form.fields[a.first], a.second) << a.first;
        // Whatever the row put into the fields, no NaN or infinity may get through to the run or
        // main site values listed here.
        for (float v : {run.middle, run.lb, run.gb, run.width, run.main.vs, run.main.chi, run.main.eta,
                        run.main.skew, run.main.span, run.main.alpha, run.main.betaa, run.main.gamma})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isfinite(run.vI));
    }
}

TEST(UnreadableFields, ReadAsZero)
{
    FakeForm form;
    // The whole text counts as unreadable: keeping the part before the comma would give a chi of
    // 1e6 instead of 0.
    form.fields["CQ"] = "1,5";
    form.fields["Larmor_2"] = "nan";
    form.fields["Diso_2"] = "-inf";
    // A readable field beside two unreadable ones, to show that it keeps its own value.
    form.fields["REL_2"] = "5";
    const CalculationModes modes;
    EXPECT_EQ(readSiteParameters(1, modes, form).chi, 0.0f);
    const SiteValues s2 = readSiteParameters(2, modes, form);
    EXPECT_EQ(s2.vs, 0.0f);
    EXPECT_EQ(s2.diso, 0.0f);
    EXPECT_EQ(s2.rel, 5.0f);
    EXPECT_TRUE(form.messages.empty()); // the reads themselves say nothing
}
// ------------------------------------------------------------- site reading

TEST(ActiveSites, CountStopsAtTheFirstRelNotAboveZero)
{
    // Each count includes the main site, so it is 1 even with no edits. With REL_2 to REL_5 at 5,
    // 1e-3, -1 and 3, sites 2 and 3 count and site 4 ends the search: the result is 3, and the
    // positive REL_5 is not reached.
    const std::vector<std::pair<Fields, int>> cases = {
        {{}, 1},
        {{{"REL_2", "0"}, {"REL_3", "50"}}, 1},
        {{{"REL_2", "abc"}}, 1},
        {{{"REL_2", "5"}, {"REL_3", "1e-3"}, {"REL_4", "-1"}, {"REL_5", "3"}}, 3},
        {{{"REL_2", "1"}, {"REL_3", "1"}, {"REL_4", "1"}, {"REL_5", "1"}, {"REL_6", "1"}}, 6},
    };
    for (const auto& c : cases) {
        FakeForm form;
        for (const auto& e : c.first) form.fields[e.first] = e.second;
        EXPECT_EQ(countActiveSites(form), c.second);
    }
}

// MHz texts come back in Hz and the Larmor frequency loses its sign: "-100" gives 1e8. The main
// site's relative intensity is 100 with no field set for it here, while site 2 takes its own from
// REL_2.
TEST(SiteParameters, UnitsAndMagnitudes)
{
    FakeForm form;
    form.fields["CQ"] = "2.5";
    form.fields["Larmor"] = "-100";
    form.fields["Larmor_2"] = "-100";
    form.fields["REL_2"] = "35";
    CalculationModes modes;
    const SiteValues s1 = readSiteParameters(1, modes, form);
    EXPECT_EQ(s1.chi, 2.5e6f);
    EXPECT_EQ(s1.vs, 1e8f);
    EXPECT_EQ(s1.rel, 100.0f);
    const SiteValues s2 = readSiteParameters(2, modes, form);
    EXPECT_EQ(s2.vs, 1e8f);
    EXPECT_EQ(s2.rel, 35.0f);
}

} // namespace
