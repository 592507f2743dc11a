#include "calculate_spectrum.h"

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

const std::string kRel = "A negative relative intensity cannot be used";
const std::string kSkew = "The skew can only take values ranging from -1 to 1.";
const std::string kEta = "The asymmetry parameter can only take values ranging from 0 to 1.";
const std::string kBroad = "Negative line broadening cannot be used.";
const std::string kSpan = "Negative span cannot be used.";
const std::string kWidth = "Negative spectral width cannot be used.";
const std::string kSpin =
    "That spin is either not supported or inexistant.  If you would like the spin to be added, please contact Dr. Kerlin.";
const std::string kZeroRef = "As this program plots chemical shifts, a Larmor frequency of 0 MHz cannot be used.  This "
                             "problem may be alleviated by changing the units from chemical shift to frequency in the "
                             "scale menu.";
const std::string kQuality = "The powder average quality only takes a positive integer value";
const std::string kZeroWidth =
    "A spectral width of 0 Hz, or one too small to tell the points of the spectrum apart, cannot be used.";
const std::string kRelTooLarge = "A relative intensity above 1e12 % cannot be used; 100 % is used instead.";

// The message for a field of the run whose text is not a number.
std::string nan(const std::string& what, const std::string& text)
{
    return what + " holds \"" + text + "\", which is not a number; 0 is used.";
}

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string printed(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// A small, fast form: few grid points and no broadening unless asked.
FakeForm smallForm(int n = 8)
{
    FakeForm f;
    f.fields["POWDER"] = std::to_string(n);
    f.fields["LB"] = "0";
    return f;
}

// prepareCalculation and then the reads of every active site, as the site
// loop does them, without gridding.
RunValues runWithoutGrids(FakeForm& form, const CalculationModes& modes)
{
    RunValues run = prepareCalculation(kCalculateSpectrumTexts, modes, form);
    for (int j = 1; j <= run.sites; ++j) readSiteParameters(j, modes, form);
    return run;
}

// ---------------------------------------------------------------- validation

struct ValidationCase {
    const char* name;
    Fields edits;
    std::vector<std::string> messages;
    Fields after;      // field texts expected afterwards
    float lb = 100, gb = 0, width = 400000;
    int n = 40;
};

TEST(ValidationTable, MessagesRepairsAndRunValues)
{
    const std::vector<ValidationCase> cases = {
        {"default form", {}, {}, {}},
        {"values on the limits",
         {{"Skew", "-1"}, {"Eta", "1"}, {"Span", "0"}, {"LB", "0"}, {"Skew_2", "1"}, {"Eta_3", "0"}, {"REL_2", "1e12"}},
         {}, {}, 0},
        {"zero width goes on with 20000", {{"Width", "0"}}, {kZeroWidth}, {{"Width", "20000"}}, 100, 0, 20000},
        {"width too small to part the bins", {{"Width", "1e-30"}}, {kZeroWidth}, {{"Width", "20000"}}, 100, 0, 20000},
        {"smallest width that parts the bins at 100 MHz", {{"Width", "0.0101"}}, {}, {}, 100, 0, 0.0101f},
        {"relative intensity that would overflow the tables", {{"REL_2", "1e38"}, {"REL_4", "2e12"}},
         {kRelTooLarge, kRelTooLarge}, {{"REL_2", "100"}, {"REL_4", "100"}}},
        {"skew low", {{"Skew", "-1.5"}}, {kSkew}, {{"Skew", "0"}}},
        {"skew high", {{"Skew", "1.5"}}, {kSkew}, {{"Skew", "0"}}},
        {"eta low", {{"Eta", "-0.1"}}, {kEta}, {{"Eta", "0"}}},
        {"eta high", {{"Eta", "1.2"}}, {kEta}, {{"Eta", "0"}}},
        {"other sites, four checks each in site order",
         {{"Eta_4", "2"}, {"Skew_2", "-3"}, {"Eta_2", "-1"}, {"Skew_6", "9"}},
         {kSkew, kEta, kEta, kSkew},
         {{"Skew_2", "0"}, {"Eta_2", "0"}, {"Eta_4", "0"}, {"Skew_6", "0"}}},
        {"inactive site with negative REL still reported", {{"REL_2", "0"}, {"REL_3", "-5"}}, {kRel}, {{"REL_3", "-5"}}},
        {"negative LB repairs the run only", {{"LB", "-10"}}, {kBroad}, {{"LB", "-10"}}, 0},
        {"negative GB repairs the run only", {{"GB", "-1"}}, {kBroad}, {{"GB", "-1"}}, 100, 0},
        {"negative span, main and site 3", {{"Span", "-5"}, {"Span_3", "-1"}}, {kSpan, kSpan},
         {{"Span", "0"}, {"Span_3", "0"}}},
        {"negative width goes on with 20000", {{"Width", "-1000"}}, {kWidth}, {{"Width", "20000"}}, 100, 0, 20000},
        {"unsupported main spin", {{"Spin", "2"}}, {kSpin}, {{"Spin", "1"}}},
        {"empty spin of an inactive site", {{"Spin_6", ""}}, {kSpin}, {{"Spin_6", "1"}}},
        {"spin written with zeros passes", {{"Spin", "1.500000"}, {"Spin_3", "4.50"}}, {}, {}},
        {"quality with a decimal point goes on with 20", {{"POWDER", "20.5"}}, {kQuality}, {{"POWDER", "20"}},
         100, 0, 400000, 20},
        {"quality 0", {{"POWDER", "0"}}, {kQuality}, {{"POWDER", "20"}}, 100, 0, 400000, 20},
        {"negative quality", {{"POWDER", "-3"}}, {kQuality}, {{"POWDER", "20"}}, 100, 0, 400000, 20},
        {"several bad values in table order",
         {{"POWDER", "0"}, {"Spin", "7"}, {"Width", "-1"}, {"LB", "-5"}, {"Eta", "-0.5"}, {"Skew", "-2"}, {"REL_2", "-1"}},
         {kRel, kSkew, kEta, kBroad, kWidth, kSpin, kQuality},
         {{"Skew", "0"}, {"Eta", "0"}, {"LB", "-5"}, {"Width", "20000"}, {"Spin", "1"}, {"POWDER", "20"}},
         0, 0, 20000, 20},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeForm form;
        for (const auto& e : c.edits) form.fields[e.first] = e.second;
        const RunValues run = prepareCalculation(kCalculateSpectrumTexts, CalculationModes{}, form);
        EXPECT_EQ(form.messages, c.messages);
        for (const auto& a : c.after) EXPECT_EQ(form.fields[a.first], a.second) << a.first;
        EXPECT_EQ(run.lb, c.lb);
        EXPECT_EQ(run.gb, c.gb);
        EXPECT_EQ(run.width, c.width);
        EXPECT_EQ(run.n, c.n);
        EXPECT_TRUE(form.unknown.empty());
    }
}

TEST(ValidationTable, SpinsOfEverySite)
{
    FakeForm good;
    for (const char* f : {"Spin", "Spin_2", "Spin_3", "Spin_4", "Spin_5", "Spin_6"}) good.fields[f] = "4.5";
    prepareCalculation(kCalculateSpectrumTexts, CalculationModes{}, good);
    EXPECT_TRUE(good.messages.empty());

    FakeForm bad;
    for (const char* f : {"Spin", "Spin_2", "Spin_3", "Spin_4", "Spin_5", "Spin_6"}) bad.fields[f] = "2";
    prepareCalculation(kCalculateSpectrumTexts, CalculationModes{}, bad);
    EXPECT_EQ(bad.messages, std::vector<std::string>(6, kSpin));
    for (const char* f : {"Spin", "Spin_2", "Spin_3", "Spin_4", "Spin_5", "Spin_6"}) EXPECT_EQ(bad.fields[f], "1");
}

TEST(ValidationTable, TiedSiteSeesTheBadValueAndIsRepairedToo)
{
    FakeForm form;
    form.fields["Eta"] = "1.2";
    CalculationModes modes;
    modes.status[0] = 35;
    prepareCalculation(kCalculateSpectrumTexts, modes, form);
    EXPECT_EQ(form.messages, (std::vector<std::string>{kEta, kEta}));
    EXPECT_EQ(form.fields["Eta"], "0");
    EXPECT_EQ(form.fields["Eta_2"], "0");
}

struct ReferenceCase {
    const char* name;
    Fields edits;
    int ref, change, axe;
    double varia, vII;
    double vI;
    bool message;
    std::string larmorAfter;
};

TEST(ReferenceFrequency, SourcesAndZeroReference)
{
    const std::vector<ReferenceCase> cases = {
        {"Larmor field", {}, 0, 0, 0, 0, 0, 1e8, false, "100"},
        {"negative Larmor counts by its magnitude", {{"Larmor", "-100"}}, 0, 0, 0, 0, 0, 1e8, false, "-100"},
        {"typed reference", {}, 1, 10000, 0, 400.5, 0, 400.5e6, false, "100"},
        {"typed reference needs change 10000", {}, 1, 1000, 0, 400.5, 0, 1e8, false, "100"},
        {"experimental reference", {{"Larmor", "7"}}, 2, 10000, 0, 0, 3.5e8, 3.5e8, false, "7"},
        {"experimental reference off", {}, 2, 0, 0, 0, 3.5e8, 1e8, false, "100"},
        {"zero Larmor on the ppm axis", {{"Larmor", "0"}, {"Center", "250"}}, 0, 0, 0, 0, 0, 250e6, true, "0.1"},
        {"zero Larmor on the Hz axis", {{"Larmor", "0"}}, 0, 0, 1, 0, 0, 0, false, "0"},
        {"typed reference of 0 replaces a good Larmor", {}, 1, 10000, 0, 0, 0, 1e8, true, "0.1"},
        {"zero centre leaves vI at 0", {{"Larmor", "0"}, {"Center", "0"}}, 0, 0, 0, 0, 0, 0, true, "0.1"},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeForm form;
        for (const auto& e : c.edits) form.fields[e.first] = e.second;
        CalculationModes modes;
        modes.ref = c.ref;
        modes.change = c.change;
        modes.axe = c.axe;
        modes.varia = c.varia;
        modes.vII = c.vII;
        const RunValues run = prepareCalculation(kCalculateSpectrumTexts, modes, form);
        EXPECT_DOUBLE_EQ(run.vI, c.vI);
        EXPECT_EQ(form.messages, c.message ? std::vector<std::string>{kZeroRef} : std::vector<std::string>{});
        EXPECT_EQ(form.fields["Larmor"], c.larmorAfter);
    }
}

TEST(ReferenceFrequency, ZeroLarmorRepairReachesTheMainSite)
{
    FakeForm form;
    form.fields["Larmor"] = "0";
    CalculationModes modes;
    runWithoutGrids(form, modes);
    EXPECT_FLOAT_EQ(readSiteParameters(1, modes, form).vs, 0.1e6f);
}

// ------------------------------------------------------- text that is no number

struct UnreadableCase {
    const char* name;
    Fields edits;
    int status2 = 0; // status[1]: site 3 tied to site 2
    std::vector<std::string> messages;
    Fields after;
};

TEST(UnreadableFields, ReportedOnceInFormOrderThenChecked)
{
    const std::string cq = "The quadrupolar coupling constant of the main site";
    const std::vector<UnreadableCase> cases = {
        {"comma decimal", {{"CQ", "1,5"}}, 0, {nan(cq, "1,5")}, {{"CQ", "1,5"}}},
        {"letters, empty text and surrounding blanks",
         {{"Diso", "abc"}, {"Eta", ""}, {"Skew", " 0.5 "}},
         0,
         {nan("The isotropic chemical shift of the main site", "abc"), nan("The asymmetry parameter of the main site", "")},
         {}},
        {"NaN and infinity, then the checks on 0",
         {{"Width", "nan"}, {"Larmor", "inf"}, {"Alpha", "-inf"}, {"LB", "1e309"}},
         0,
         {nan("The Larmor frequency of the main site", "inf"), nan("The spectral width", "nan"),
          nan("The Lorentzian broadening", "1e309"), nan("The Euler angle alpha of the main site", "-inf"), kZeroWidth,
          kZeroRef},
         {{"Width", "20000"}, {"Larmor", "0.1"}}},
        {"overflowing the float, in Hz for the MHz fields",
         {{"CQ", "1e33"}, {"Span", "4e38"}, {"Center", "1e33"}},
         0,
         {nan("The centre frequency", "1e33"), nan(cq, "1e33"), nan("The span of the main site", "4e38")},
         {}},
        {"quality: not a number, or no integer",
         {{"POWDER", "abc"}},
         0,
         {nan("The powder average quality", "abc"), kQuality},
         {{"POWDER", "20"}}},
        {"quality beyond the int range", {{"POWDER", "3000000000"}}, 0,
         {nan("The powder average quality", "3000000000"), kQuality}, {{"POWDER", "20"}}},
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
        FakeForm form;
        for (const auto& e : c.edits) form.fields[e.first] = e.second;
        CalculationModes modes;
        modes.status[1] = c.status2;
        const RunValues run = runWithoutGrids(form, modes);
        EXPECT_EQ(form.messages, c.messages);
        for (const auto& a : c.after) EXPECT_EQ(form.fields[a.first], a.second) << a.first;
        for (float v : {run.middle, run.lb, run.gb, run.width, run.main.vs, run.main.chi, run.main.eta,
                        run.main.skew, run.main.span, run.main.alpha, run.main.betaa, run.main.gamma})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isfinite(run.vI));
    }
}

TEST(UnreadableFields, ReadAsZero)
{
    FakeForm form;
    form.fields["CQ"] = "1,5";
    form.fields["Larmor_2"] = "nan";
    form.fields["Diso_2"] = "-inf";
    form.fields["REL_2"] = "5";
    const CalculationModes modes;
    EXPECT_EQ(readSiteParameters(1, modes, form).chi, 0.0f);
    const SiteValues s2 = readSiteParameters(2, modes, form);
    EXPECT_EQ(s2.vs, 0.0f);
    EXPECT_EQ(s2.diso, 0.0f);
    EXPECT_EQ(s2.rel, 5.0f);
    EXPECT_TRUE(form.messages.empty()); // the reads themselves say nothing
}

// Every row of the table with NaN and the infinities: as text in its field
// (read as 0, so the row's check meets 0) and, where the row tests the run's
// own value, as that value.
TEST(ValidationTable, NaNAndInfinitiesInEveryRow)
{
    struct Row {
        const char* field;
        std::string what;      // message for the field, empty: the run does not read it
        std::vector<std::string> checks; // the row's messages for 0
        std::string repaired;  // the field afterwards, empty: as typed
    };
    const std::vector<Row> rows = {
        {"REL_2", "The relative intensity of the second site", {}, ""},
        {"Skew", "The skew of the main site", {}, ""},
        {"Eta", "The asymmetry parameter of the main site", {}, ""},
        {"Skew_3", "", {}, ""},
        {"Eta_5", "", {}, ""},
        {"LB", "The Lorentzian broadening", {}, ""},
        {"GB", "The Gaussian broadening", {}, ""},
        {"Span", "The span of the main site", {}, ""},
        {"Span_4", "", {}, ""},
        {"Width", "The spectral width", {kZeroWidth}, "20000"},
        {"Spin", "The spin of the main site", {kSpin}, "1"},
        {"Spin_2", "", {kSpin}, "1"},
        {"Larmor", "The Larmor frequency of the main site", {kZeroRef}, "0.1"},
        {"POWDER", "The powder average quality", {kQuality}, "20"},
    };
    for (const Row& r : rows)
        for (const char* text : {"nan", "inf", "-inf", "-nan", "infinity"}) {
            SCOPED_TRACE(std::string(r.field) + " = " + text);
            FakeForm form;
            form.fields[r.field] = text;
            const RunValues run = prepareCalculation(kCalculateSpectrumTexts, CalculationModes{}, form);
            std::vector<std::string> expected;
            if (!r.what.empty()) expected.push_back(nan(r.what, text));
            expected.insert(expected.end(), r.checks.begin(), r.checks.end());
            EXPECT_EQ(form.messages, expected);
            EXPECT_EQ(form.fields[r.field], r.repaired.empty() ? std::string(text) : r.repaired);
            EXPECT_TRUE(std::isfinite(run.lb) && std::isfinite(run.gb) && std::isfinite(run.width));
        }

    // The run's own values: each check passes only the values of its range,
    // so NaN and the infinities fail it once and are repaired.
    const float kNaN = std::nanf(""), kInf = INFINITY;
    struct ValueRow {
        const char* name;
        void (*set)(RunValues&, float);
        std::string message;
        const char* field; // written by the repair
        const char* text;
    };
    const ValueRow valueRows[] = {
        {"skew", [](RunValues& r, float v) { r.main.skew = v; }, kSkew, "Skew", "0"},
        {"eta", [](RunValues& r, float v) { r.main.eta = v; }, kEta, "Eta", "0"},
        {"lb", [](RunValues& r, float v) { r.lb = v; }, kBroad, nullptr, nullptr},
        {"gb", [](RunValues& r, float v) { r.gb = v; }, kBroad, nullptr, nullptr},
        {"span", [](RunValues& r, float v) { r.main.span = v; }, kSpan, "Span", "0"},
        {"width", [](RunValues& r, float v) { r.width = v; }, kWidth, "Width", "20000"},
        {"spin", [](RunValues& r, float v) { r.main.S = v; }, kSpin, "Spin", "1"},
    };
    for (const ValueRow& r : valueRows)
        for (float v : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(std::string(r.name) + " = " + std::to_string(v));
            FakeForm form;
            RunValues run = prepareCalculation(kCalculateSpectrumTexts, CalculationModes{}, form);
            ASSERT_TRUE(form.messages.empty());
            r.set(run, v);
            validateParameters(run, kCalculateSpectrumTexts, CalculationModes{}, form);
            EXPECT_EQ(form.messages, std::vector<std::string>{r.message});
            if (r.field) {
                EXPECT_EQ(form.fields[r.field], r.text);
            }
            EXPECT_TRUE(std::isfinite(run.lb) && std::isfinite(run.gb) && std::isfinite(run.width));
        }
    // The reference, from an imported spectrum's frequency.
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        FakeForm form;
        CalculationModes modes;
        modes.ref = 2;
        modes.change = 10000;
        modes.vII = v;
        const RunValues run = prepareCalculation(kCalculateSpectrumTexts, modes, form);
        EXPECT_EQ(form.messages, std::vector<std::string>{kZeroRef});
        EXPECT_EQ(run.vI, 1e8);
        modes.axe = 1; // no ppm axis: nothing to refer to
        FakeForm hz;
        prepareCalculation(kCalculateSpectrumTexts, modes, hz);
        EXPECT_TRUE(hz.messages.empty());
    }
}

// ---------------------------------------------------------------------- ties

struct TieCase {
    const char* name;
    Fields edits;
    int status[5];
    int invertorder;
    Fields expected;           // exact field texts afterwards
    std::vector<std::string> untouched; // fields no write may reach
};

TEST(IsotopePairTable, TiesWriteTheUpperSite)
{
    const float f100 = 100e6f, f10 = 10e6f;
    // Site 2's Larmor text read back as a float, times 1e6 in single precision.
    const float larmor2 = std::stof(printed(f100 * 0.832415 / 1e6)) * 1e6f;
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
         {{"REL_3", printed(100.0 * 1.697599)}, {"CQ_3", printed(f10 * 0.94642 / 1e6)}, {"Spin_2", "2.5"},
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
        for (const auto& w : form.writes)
            EXPECT_EQ(std::count(c.untouched.begin(), c.untouched.end(), w.first), 0) << w.first;
        EXPECT_TRUE(form.unknown.empty());
    }
}

TEST(IsotopePairTable, WrittenNumbersKeepTheDecimalPointUnderACommaLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale on this machine";
    FakeForm form;
    CalculationModes modes;
    modes.status[0] = 35;
    runWithoutGrids(form, modes);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(form.fields["Larmor_2"], "83.241500");
    EXPECT_EQ(form.fields["REL_2"], "32.397700");
}

TEST(IsotopePairTable, TieOfSiteTwoMakesItActiveInTheSameRun)
{
    FakeForm form;
    CalculationModes modes;
    modes.status[0] = 63;
    EXPECT_EQ(prepareCalculation(kCalculateSpectrumTexts, modes, form).sites, 2);
}

TEST(IsotopePairTable, UpperSiteJoinsFromTheNextRun)
{
    FakeForm form;
    form.fields["REL_2"] = "50";
    CalculationModes modes;
    modes.status[1] = 35;
    EXPECT_EQ(runWithoutGrids(form, modes).sites, 2);
    EXPECT_EQ(form.fields["REL_3"], printed(50.0 * 0.323977));
    EXPECT_EQ(runWithoutGrids(form, modes).sites, 3);
}

TEST(IsotopePairTable, SpinWrittenIntoTheLowerSiteIsTheOneUsed)
{
    FakeForm form;
    form.fields["REL_2"] = "10";
    form.fields["Spin_2"] = "1";
    CalculationModes modes;
    modes.status[1] = 185;
    prepareCalculation(kCalculateSpectrumTexts, modes, form);
    readSiteParameters(1, modes, form);
    EXPECT_EQ(readSiteParameters(2, modes, form).S, 2.5f);
}

// ------------------------------------------------------------- site reading

TEST(ActiveSites, CountStopsAtTheFirstRelNotAboveZero)
{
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

TEST(SiteParameters, PowderCheckAndCoilAngle)
{
    EXPECT_EQ(powderCheck(10, 0, 90, 180), 0);
    EXPECT_EQ(powderCheck(10, 270, 0, 0), 0);
    EXPECT_EQ(powderCheck(10, 0, 45, 0), 1);
    EXPECT_EQ(powderCheck(10, 0, -90, 0), 1);
    EXPECT_EQ(powderCheck(10, 360, 0, 0), 1);
    EXPECT_EQ(powderCheck(0, 0, 45, 0), 0);

    CalculationModes modes;
    EXPECT_EQ(coilAngle(modes), 1.5707963705062866f);
    modes.spin1coil = 1;
    modes.spin1coil2 = 10000;
    modes.coildeg = 45;
    EXPECT_EQ(coilAngle(modes), 1.5707963705062866f);
    modes.spin1coil2 = 1000;
    EXPECT_EQ(coilAngle(modes), static_cast<float>(45 * 6.2831853 / 360));
}

TEST(BinEdges, LowerEdgesOfTheBins)
{
    const std::vector<double> f = binEdges(500, 100e6f, 400000.0f);
    ASSERT_EQ(f.size(), 501u);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_DOUBLE_EQ(f[1], 100e6 - 200000 + 800);
    EXPECT_DOUBLE_EQ(f[500], 100e6 + 200000);
    for (int v = 2; v <= 500; ++v) EXPECT_NEAR(f[v] - f[v - 1], 800.0, 1e-6);
    const std::vector<double> g = binEdges(2000, 0.0f, 2000.0f);
    EXPECT_DOUBLE_EQ(g[1], -999.0);
    EXPECT_DOUBLE_EQ(g[2000], 1000.0);
}

TEST(Helpers, FixedFormatAndSaturation)
{
    for (double v : {0.0, 83.2415, -0.5, 1e20, 1234.5678905, -83.241500000001, 2236.45})
        EXPECT_EQ(numberTextF(v), printed(v)) << v;
    // "%g" as the C library prints it, exponent form included.
    for (double v : {0.0, 100.0, 400000.0, 1234567.0, 1e-5, double(0.1f), 99999.95, -2.5e-300}) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        EXPECT_EQ(numberTextG(v), buffer) << v;
    }
    EXPECT_EQ(saturatingInt(std::nan("")), 0);
    EXPECT_EQ(saturatingInt(1e20), INT_MAX);
    EXPECT_EQ(saturatingInt(-1e20), INT_MIN);
    EXPECT_EQ(saturatingInt(99999.99), 99999);
    EXPECT_EQ(saturatingInt(-2.7), -2);
}

// ------------------------------------------------------------- broadening

// One filled bin b; returns binlb.
std::vector<double> broadenOne(float lb, float gb, int b = 250)
{
    std::vector<double> bin(501, 0.0);
    bin[b] = 3.0;
    const std::vector<double> freq = binEdges(500, 0.0f, 400000.0f); // 800 Hz bins
    std::vector<double> out;
    broadenSpectrum(bin, freq, lb, gb, 1e8f, out);
    return out;
}

TEST(BroadenSpectrum, FullWidthAtHalfHeight)
{
    // 8000 Hz = ten bins: half height exactly five bins either side.
    const std::vector<double> l = broadenOne(8000, 0);
    EXPECT_DOUBLE_EQ(l[250], 3.0);
    EXPECT_NEAR(l[245], 1.5, 1e-12);
    EXPECT_NEAR(l[255], 1.5, 1e-12);
    EXPECT_NEAR(l[250 + 40], 3.0 / (1 + 4.0 * 32000 * 32000 / 64e6), 1e-12);

    const std::vector<double> g = broadenOne(0, 8000);
    EXPECT_DOUBLE_EQ(g[250], 3.0);
    EXPECT_NEAR(g[245], 1.5, 1e-12);
    EXPECT_NEAR(g[255], 1.5, 1e-12);
    EXPECT_LT(g[250 + 40], 1e-18);

    // Both: the Gaussian runs over the Lorentzian, still symmetric.
    const std::vector<double> lg = broadenOne(4000, 4000);
    EXPECT_NEAR(lg[240], lg[260], 1e-9);
    EXPECT_GT(lg[250], lg[251]);
}

TEST(BroadenSpectrum, LastBinCopyAndZeroFieldClamp)
{
    const std::vector<double> freq = binEdges(500, 0.0f, 400000.0f);
    std::vector<double> bin(501, 0.0), out;
    bin[499] = 2.0;
    bin[500] = 7.0;
    bin[10] = -1.0;
    broadenSpectrum(bin, freq, 0, 0, 5e7f, out);
    EXPECT_EQ(out[500], 2.0);
    EXPECT_EQ(out[499], 2.0);
    EXPECT_EQ(out[10], -1.0);

    bin.assign(501, 0.0);
    bin[10] = -1.0;
    bin[11] = std::nan("");
    bin[12] = 4.0;
    broadenSpectrum(bin, freq, 0, 0, 0.0f, out);
    EXPECT_EQ(out[10], 0.0);
    EXPECT_EQ(out[11], 0.0);
    EXPECT_EQ(out[12], 4.0);
}

// ---------------------------------------------------------- whole pipeline

// Without a quadrupolar coupling every orientation gives one frequency, so a
// site is a single line at its isotropic shift.
FakeForm lineForm()
{
    FakeForm f = smallForm(6);
    f.fields["CQ"] = "0";
    f.fields["Diso"] = "4"; // 400 Hz: the middle of a bin
    return f;
}

int argmax(const std::vector<double>& v, int from, int to)
{
    return static_cast<int>(std::max_element(v.begin() + from, v.begin() + to) - v.begin());
}

TEST(CalculateSpectrum, SitesAddWithTheirRelativeIntensities)
{
    FakeForm form = lineForm();
    const Fields sites = {{"REL_2", "50"},  {"CQ_2", "0"},  {"Diso_2", "1004"},
                          {"REL_3", "25"},  {"CQ_3", "0"},  {"Diso_3", "-996"}};
    for (const auto& e : sites) form.fields[e.first] = e.second;
    // Without the Boltzmann weighting, whose population differences grow with
    // the frequency, the lines stand exactly in the ratio of the REL values.
    CalculationModes modes;
    modes.boltz1 = 1;
    SpectrumResult r;
    ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r), CalculationStatus::Done);
    EXPECT_TRUE(form.messages.empty());
    // 1000 ppm of 100 MHz = 100 kHz = 125 bins of 800 Hz.
    const int p1 = argmax(r.y, 150, 350), p2 = argmax(r.y, 350, 499), p3 = argmax(r.y, 0, 150);
    EXPECT_EQ(p2 - p1, 125);
    EXPECT_EQ(p1 - p3, 125);
    EXPECT_NEAR(r.y[p1], 1.0, 1e-6);
    EXPECT_NEAR(r.y[p2], 0.5, 1e-6);
    EXPECT_NEAR(r.y[p3], 0.25, 1e-6);
    double sum = 0;
    for (int i = 0; i < 500; ++i) sum += r.y[i];
    EXPECT_NEAR(sum, 1.75, 1e-6);
}

TEST(CalculateSpectrum, ResultSetFollowsTheBins)
{
    for (int axe : {0, 1}) {
        SCOPED_TRACE(axe);
        FakeForm form = lineForm();
        form.fields["LB"] = "3000";
        CalculationModes modes;
        modes.axe = axe;
        SpectrumResult r;
        ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r), CalculationStatus::Done);
        ASSERT_EQ(r.xaxis.size(), 500u);
        ASSERT_EQ(r.yaxis.size(), 500u);
        ASSERT_EQ(r.yy.size(), 500u);
        ASSERT_EQ(r.t.size(), 501u);
        EXPECT_DOUBLE_EQ(r.vI, 1e8);
        const std::vector<double> freq = binEdges(500, 100e6f, 400000.0f);
        for (int i = 0; i < 500; ++i) {
            EXPECT_DOUBLE_EQ(r.ttf[i], freq[i + 1]);
            EXPECT_DOUBLE_EQ(r.tts[i], (freq[i + 1] - 1e8) / 100.0);
            EXPECT_DOUBLE_EQ(r.xaxis[i], axe == 1 ? r.ttf[i] : r.tts[i]);
            EXPECT_EQ(r.t[i], r.xaxis[i]);
            EXPECT_EQ(r.yy[i], r.y[i]);
            EXPECT_EQ(r.yaxis[499 - i], static_cast<int>(r.y[i] * 100000.0));
        }
        const int peak = *std::max_element(r.yaxis.begin(), r.yaxis.end());
        EXPECT_TRUE(peak == 100000 || peak == 99999) << peak;
        EXPECT_NEAR(*std::max_element(r.yy.begin(), r.yy.end()), 1.0, 1e-6);
        EXPECT_GT(r.maxcalc, 0.0);
    }
}

TEST(CalculateSpectrum, UserScaleReachesThePlotOnly)
{
    for (double factor : {2.0, 0.0}) {
        FakeForm form = lineForm();
        CalculationModes modes;
        modes.scalecalc = 1;
        modes.scalecalc2 = 10000;
        modes.scalecalcspec = factor;
        SpectrumResult r;
        calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r);
        EXPECT_NEAR(*std::max_element(r.yy.begin(), r.yy.end()), factor, 1e-6);
        const int peak = *std::max_element(r.yaxis.begin(), r.yaxis.end());
        EXPECT_TRUE(peak == 100000 || peak == 99999) << peak;
    }
}

TEST(CalculateSpectrum, NothingContributedLeavesZeros)
{
    FakeForm form = lineForm();
    form.fields["Center"] = "50"; // the line at 100 MHz is far outside the window
    SpectrumResult r;
    calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r);
    EXPECT_EQ(r.maxcalc, 0.0);
    EXPECT_TRUE(std::all_of(r.yy.begin(), r.yy.end(), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(r.yaxis.begin(), r.yaxis.end(), [](int v) { return v == 0; }));
}

TEST(CalculateSpectrum, RepairedWidthAndQualityAreUsedAtOnce)
{
    FakeForm form = lineForm();
    form.fields["Width"] = "-1000";
    form.fields["POWDER"] = "0";
    SpectrumResult r;
    ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r), CalculationStatus::Done);
    EXPECT_EQ(form.messages, (std::vector<std::string>{kWidth, kQuality}));
    EXPECT_NEAR(r.ttf[1] - r.ttf[0], 40.0, 1e-6); // 20000 Hz / 500
    EXPECT_NEAR(*std::max_element(r.yy.begin(), r.yy.end()), 1.0, 1e-6);
    // 20 subdivisions, one octant: 231 grid points.
    EXPECT_EQ(form.progressCalls, 231);
}

TEST(CalculateSpectrum, ZeroReferenceGivesFiniteAxes)
{
    for (int axe : {0, 1}) {
        SCOPED_TRACE(axe);
        FakeForm form = lineForm();
        form.fields["Larmor"] = "0";
        form.fields["Center"] = "0";
        CalculationModes modes;
        modes.axe = axe;
        SpectrumResult r;
        calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r);
        EXPECT_EQ(r.vI, 0.0);
        for (const std::vector<double>* v : {&r.tts, &r.ttf, &r.xaxis, &r.yy, &r.t, &r.y})
            EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](double x) { return std::isfinite(x); }));
        EXPECT_TRUE(std::all_of(r.tts.begin(), r.tts.end(), [](double x) { return x == 0.0; }));
    }
}

TEST(CalculateSpectrum, ProgressShownForTheFirstSiteOnly)
{
    FakeForm form = lineForm();
    form.fields["REL_2"] = "50";
    form.fields["CQ_2"] = "0";
    SpectrumResult r;
    calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r);
    EXPECT_EQ(form.events, (std::vector<std::string>{"show", "progress", "hide", "hide", "hide"}));
    EXPECT_EQ(form.lastProgress, 100);
    EXPECT_EQ(form.progressCalls, 2 * 28); // n = 6, one octant each
    EXPECT_FALSE(form.visible);
}

TEST(CalculateSpectrum, RepairedSpinOfAnActiveSiteIsCalculated)
{
    FakeForm form = lineForm();
    form.fields["REL_2"] = "50";
    form.fields["Spin_2"] = "2";
    SpectrumResult r;
    calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r);
    EXPECT_EQ(form.messages, std::vector<std::string>{kSpin});
    EXPECT_EQ(form.fields["Spin_2"], "1");
    EXPECT_EQ(form.progressCalls, 2 * 28); // both sites gridded
}

TEST(CalculateSpectrum, TooLargeQualityIsRefused)
{
    FakeForm form = lineForm();
    form.fields["POWDER"] = "2000000000";
    SpectrumResult r;
    r.yy.assign(500, 0.25);
    r.vI = 123.0;
    EXPECT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r),
              CalculationStatus::OutOfMemory);
    EXPECT_EQ(form.messages, std::vector<std::string>{kOutOfMemoryMessage});
    EXPECT_FALSE(form.visible);
    EXPECT_EQ(form.progressCalls, 0);
    EXPECT_EQ(r.vI, 123.0);
    EXPECT_EQ(r.yy, std::vector<double>(500, 0.25));
    EXPECT_GT(gridTableBytes(45, 2000000000, true), 1e20);
    EXPECT_TRUE(gridTablesFit(45, 40, true));
}

TEST(CalculateSpectrum, MemoryCheckUsesTheMemoryAvailableNow)
{
    const std::string meminfo = "MemTotal:       24576000 kB\nMemFree:          100000 kB\n"
                                "MemAvailable:    2000000 kB\nBuffers:           10000 kB\n";
    EXPECT_EQ(memAvailableBytes(meminfo), 2000000.0 * 1024);
    EXPECT_EQ(memAvailableBytes("MemTotal: 100 kB\n"), std::nullopt);
    EXPECT_EQ(memAvailableBytes("MemAvailable: lots\n"), std::nullopt);
    EXPECT_GT(availableMemoryBytes(), 0.0);

    const double bytes = gridTableBytes(6, 1000, true);
    EXPECT_TRUE(gridTablesFit(6, 1000, true, bytes));
    EXPECT_FALSE(gridTablesFit(6, 1000, true, bytes - 1));
    // More than is free now is refused even when the machine has it.
    EXPECT_FALSE(gridTablesFit(6, 1000, true, 0.5 * bytes));
}

// The bad inputs that once ended in a silent blank: each now draws a message,
// the spectrum is a real one, and the last guard of finishSpectrum has nothing
// left to clear.
TEST(CalculateSpectrum, BadInputsNeverReachTheLastGuard)
{
    const std::vector<std::pair<const char*, Fields>> cases = {
        {"comma decimal", {{"CQ", "1,5"}}},
        {"letters", {{"CQ", "abc"}}},
        {"empty", {{"CQ", ""}}},
        {"eta nan", {{"Eta", "nan"}}},
        {"skew nan with a span", {{"Skew", "nan"}, {"Span", "100"}}},
        {"alpha nan", {{"Alpha", "nan"}, {"Span", "100"}}},
        {"alpha inf", {{"Alpha", "inf"}, {"Span", "100"}, {"Beta", "30"}}},
        {"larmor nan", {{"Larmor", "nan"}, {"Center", "0.1"}}},
        {"width nan", {{"Width", "nan"}}},
        {"width 0", {{"Width", "0"}}},
        {"width letters", {{"Width", "abc"}}},
        {"width 1e-30", {{"Width", "1e-30"}}},
        {"width 1e309", {{"Width", "1e309"}}},
        {"relative intensity 1e38", {{"REL_2", "1e38"}}},
        {"relative intensity 1e38 without the Boltzmann weighting", {{"REL_2", "1e38"}, {"boltzmann", "off"}}},
        {"active site 2 eta nan", {{"REL_2", "50"}, {"Eta_2", "nan"}}},
        {"active site 2 skew nan with a span", {{"REL_2", "50"}, {"Skew_2", "nan"}, {"Span_2", "50"}}},
        {"active site 2 larmor nan", {{"REL_2", "50"}, {"Larmor_2", "nan"}}},
        {"active site 2 CQ overflowing", {{"REL_2", "50"}, {"CQ_2", "1e33"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        FakeForm form = smallForm();
        CalculationModes modes;
        for (const auto& e : c.second) {
            if (e.first == "boltzmann")
                modes.boltz1 = 1;
            else
                form.fields[e.first] = e.second;
        }
        SpectrumResult r;
        ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r), CalculationStatus::Done);
        EXPECT_FALSE(form.messages.empty());
        EXPECT_EQ(r.nonFiniteCleared, 0);
        EXPECT_GT(r.maxcalc, 0.0);
        EXPECT_NEAR(*std::max_element(r.yy.begin(), r.yy.end()), 1.0, 1e-6);
    }

    // The guard itself still clears and counts what reaches it.
    std::vector<double> bin(501, 1.0);
    bin[7] = std::nan("");
    bin[8] = HUGE_VAL;
    SpectrumResult r;
    finishSpectrum(500, bin, binEdges(500, 100e6f, 400000.0f), 0, 0, 1e8f, 1e8, CalculationModes{}, r);
    EXPECT_GT(r.nonFiniteCleared, 0);
    EXPECT_TRUE(std::all_of(r.yy.begin(), r.yy.end(), [](double v) { return std::isfinite(v); }));
}

TEST(CalculateSpectrum, HighResolutionSetHasItsOwnLength)
{
    FakeForm form = lineForm();
    SpectrumResult r;
    ASSERT_EQ(calculateSpectrum(2000, kCalculateSpectrumTexts, CalculationModes{}, form, r), CalculationStatus::Done);
    EXPECT_EQ(r.yaxis.size(), 2000u);
    EXPECT_EQ(r.t.size(), 2001u);
    EXPECT_NEAR(r.ttf[1] - r.ttf[0], 200.0, 1e-6);
    EXPECT_NEAR(*std::max_element(r.yy.begin(), r.yy.end()), 1.0, 1e-6);
}

} // namespace
