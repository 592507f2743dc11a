#include "calculate_spectrum.h"

#include "fake_form.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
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
         {{"Skew", "-1"}, {"Eta", "1"}, {"Span", "0"}, {"Width", "0"}, {"LB", "0"}, {"Skew_2", "1"}, {"Eta_3", "0"}},
         {}, {}, 0, 0, 0},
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
