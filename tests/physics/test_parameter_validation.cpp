/*
 * Feeds form texts and mode settings to prepareCalculation, validateParameters and
 * calculateSpectrum, then compares the messages, the repaired field texts and the run's values
 * with tables of expected results. A fake form stands in for the dialog: edits are laid over its
 * defaults, the code under test reads it and writes repairs back into it, and the test then
 * inspects the same object. The run values and the field texts are checked separately, because
 * some repairs change the run and leave the field as typed. Message lists are compared whole, so
 * their order and number count as much as their wording. The later tests choose the reference
 * frequency through the modes, and there a refusal has to come before the parameter checks have
 * written or reported anything.
 */
#include "calculate_spectrum.h"

#include "calculation_test_forms.h"
#include "fake_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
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

// ---------------------------------------------------------------- validation

struct ValidationCase {
    const char* name;
    Fields edits;
    // Compared as a whole list, so a message expected from two sites has to be listed twice, in
    // the order in which the checks run.
    std::vector<std::string> messages;
    // Only the fields listed here are looked at. A repair that changes the run alone is pinned by
    // listing the bad text itself: LB "-10" has to stay "-10" while run.lb becomes 0.
    Fields after;      // field texts expected afterwards
    // These defaults are what the unedited form gives. The table initialises by position, so a row
    // that expects another width has to restate lb and gb before it, as in "100, 0, 20000".
    float lb = 100, gb = 0, width = 400000;
    int n = 40;
};

TEST(ValidationTable, MessagesRepairsAndRunValues)
{
    // The rows pair a limit with a value beyond it: a relative intensity of 1e12 passes, while
    // 2e12 is reported and set to 100. The row with several bad values types them in a different
    // order from the expected messages, so it shows that the order comes from the checks and not
    // from the edits. In the row for the largest float, both spellings round to FLT_MAX, so they
    // have to pass as finite numbers instead of being read as infinity.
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
        {"integral quality with a decimal point", {{"POWDER", "32.0"}}, {}, {}, 100, 0, 400000, 32},
        {"integral quality in exponent form", {{"POWDER", "3.2e1"}}, {}, {}, 100, 0, 400000, 32},
        {"the largest float is a number",
         {{"Width", "3.4028235e+38"}, {"LB", "3.40282347e38"}, {"Diso", "-3.4028235e38"}}, {}, {}, FLT_MAX, 0,
         FLT_MAX},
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
        // One call both returns the run's values and writes repairs into the form, so everything
        // below inspects the state after the repairs.
        const RunValues run = prepareCalculation(500, kCalculateSpectrumTexts, CalculationModes{}, form);
        EXPECT_EQ(form.messages, c.messages);
        for (const auto& a : c.after) EXPECT_EQ(form.fields[a.first], a.second) << a.first;
        // EXPECT_EQ compares floats exactly. A row's expected value therefore has to be the very
        // float that the text reads to, which is why the table writes 0.0101f.
        EXPECT_EQ(run.lb, c.lb);
        EXPECT_EQ(run.gb, c.gb);
        EXPECT_EQ(run.width, c.width);
        EXPECT_EQ(run.n, c.n);
        EXPECT_TRUE(form.unknown.empty());
    }
}

// A spin is checked at each of the six sites: 4.5 passes everywhere, and 2 gives one message and
// one repair to "1" per site, with no stop after the first.
TEST(ValidationTable, SpinsOfEverySite)
{
    FakeForm good;
    for (const char* f : {"Spin", "Spin_2", "Spin_3", "Spin_4", "Spin_5", "Spin_6"}) good.fields[f] = "4.5";
    prepareCalculation(500, kCalculateSpectrumTexts, CalculationModes{}, good);
    EXPECT_TRUE(good.messages.empty());

    FakeForm bad;
    for (const char* f : {"Spin", "Spin_2", "Spin_3", "Spin_4", "Spin_5", "Spin_6"}) bad.fields[f] = "2";
    prepareCalculation(500, kCalculateSpectrumTexts, CalculationModes{}, bad);
    EXPECT_EQ(bad.messages, std::vector<std::string>(6, kSpin));
    for (const char* f : {"Spin", "Spin_2", "Spin_3", "Spin_4", "Spin_5", "Spin_6"}) EXPECT_EQ(bad.fields[f], "1");
}

// Only the main site's Eta is typed wrong, yet two messages are expected and Eta_2 is written as
// well. The second site therefore has to hold the bad 1.2 by the time it is checked; if it took
// the main value only after the repair, the second message would be missing.
TEST(ValidationTable, TiedSiteSeesTheBadValueAndIsRepairedToo)
{
    FakeForm form;
    form.fields["Eta"] = "1.2";
    CalculationModes modes;
    modes.status[0] = 35;
    prepareCalculation(500, kCalculateSpectrumTexts, modes, form);
    EXPECT_EQ(form.messages, (std::vector<std::string>{kEta, kEta}));
    EXPECT_EQ(form.fields["Eta"], "0");
    EXPECT_EQ(form.fields["Eta_2"], "0");
}

struct ReferenceCase {
    const char* name;
    Fields edits;
    // A ref of 1 takes the typed reference and 2 the experimental one, but both count only while
    // change is 10000; otherwise the Larmor field serves. An axe of 0 is the ppm axis and 1 the Hz
    // axis.
    int ref, change, axe;
    // The units differ: varia is in MHz and vII in Hz, so a varia of 400.5 is expected as 400.5e6,
    // while a vII of 3.5e8 comes through unchanged.
    double varia, vII;
    double vI;
    // True when the zero reference message is the one message expected, false when there must be
    // none at all.
    bool message;
    std::string larmorAfter;
};

TEST(ReferenceFrequency, SourcesAndZeroReference)
{
    // With a Larmor field of 0 on the ppm axis, the field is repaired to "0.1" but the reference
    // comes from the centre: a Center of 250 gives 250e6 Hz, and a Center of 0 leaves 0. On the Hz
    // axis a Larmor field of 0 is neither reported nor repaired. The two extreme rows compute
    // their expected value in float, because 1e-40f is a subnormal with few digits and its product
    // differs from the double 1e-34.
    const std::vector<ReferenceCase> cases = {
        {"Larmor field", {}, 0, 0, 0, 0, 0, 1e8, false, "100"},
        {"negative Larmor counts by its magnitude", {{"Larmor", "-100"}}, 0, 0, 0, 0, 0, 1e8, false, "-100"},
        {"typed reference", {}, 1, 10000, 0, 400.5, 0, 400.5e6, false, "100"},
        {"typed reference needs change 10000", {}, 1, 1000, 0, 400.5, 0, 1e8, false, "100"},
        {"experimental reference", {{"Larmor", "7"}}, 2, 10000, 0, 0, 3.5e8, 3.5e8, false, "7"},
        {"experimental reference off", {}, 2, 0, 0, 0, 3.5e8, 1e8, false, "100"},
        {"zero Larmor on the ppm axis", {{"Larmor", "0"}, {"Center", "250"}}, 0, 0, 0, 0, 0, 250e6, true, "0.1"},
        {"zero Larmor on the Hz axis", {{"Larmor", "0"}}, 0, 0, 1, 0, 0, 0, false, "0"},
        {"zero centre leaves vI at 0", {{"Larmor", "0"}, {"Center", "0"}}, 0, 0, 0, 0, 0, 0, true, "0.1"},
        // Only a Larmor frequency of 0 is: one that gives the window no ppm
        // axis is refused before the table runs (see below).
        {"Larmor 1e-40 on the ppm axis", {{"Larmor", "1e-40"}}, 0, 0, 0, 0, 0, 1e-40f * 1e6f, false, "1e-40"},
        {"Larmor 1e30 on the Hz axis", {{"Larmor", "1e30"}}, 0, 0, 1, 0, 0, 1e30f * 1e6f, false, "1e30"},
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
        const RunValues run = prepareCalculation(500, kCalculateSpectrumTexts, modes, form);
        // Allows a few units in the last place, since the expected values are written as decimal
        // literals while the run scales MHz to Hz itself.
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
    // Reads the site from the form again after the run, so 0.1e6 shows that the repaired text
    // "0.1", and not the typed 0, is what a site now gets.
    EXPECT_FLOAT_EQ(readSiteParameters(1, modes, form).vs, 0.1e6f);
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
    // Where 0 is a valid value, as for Skew or LB, the reading message stands alone and the field
    // keeps its text. Where 0 fails the row's check, a second message and a repair follow: Width
    // "nan" is read as 0, reported as zero width and set to "20000". Spin_2 has no reading message
    // but is still checked, so it gives the spin message only.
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
            const RunValues run = prepareCalculation(500, kCalculateSpectrumTexts, CalculationModes{}, form);
            std::vector<std::string> expected;
            // This is the two-argument message helper, not the C library's nan. Its message comes
            // first because the text is reported while it is being read, before the checks see the
            // 0 that replaces it.
            if (!r.what.empty()) expected.push_back(nan(r.what, text));
            expected.insert(expected.end(), r.checks.begin(), r.checks.end());
            EXPECT_EQ(form.messages, expected);
            EXPECT_EQ(form.fields[r.field], r.repaired.empty() ? std::string(text) : r.repaired);
            // Holds for each row, whichever field was typed: no NaN or infinity may get through to
            // these three run values.
            EXPECT_TRUE(std::isfinite(run.lb) && std::isfinite(run.gb) && std::isfinite(run.width));
        }

    // The run's own values: each check passes only the values of its range,
    // so NaN and the infinities fail it once and are repaired.
    const float kNaN = std::nanf(""), kInf = INFINITY;
    // Each setter is a lambda without captures, which converts to a plain function pointer. A null
    // field marks a check that repairs the run's value and writes nothing to the form.
    struct ValueRow {
        const char* name;
        void (*set)(RunValues&, float);
        std::string message;
        const char* field; // written by the repair
        const char* text;
    };
    // Here the check meets the NaN or infinity itself and not the 0 it is read as from text, so a
    // bad width is expected to give kWidth and not kZeroWidth.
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
            RunValues run = prepareCalculation(500, kCalculateSpectrumTexts, CalculationModes{}, form);
            // The same form goes on to validateParameters below, so its message list has to be
            // empty here for the later comparison to count that call's messages alone.
            ASSERT_TRUE(form.messages.empty());
            r.set(run, v);
            // Called directly on the altered run: going through prepareCalculation again would
            // read the value afresh from the form and lose the one just set.
            validateParameters(run, kCalculateSpectrumTexts, CalculationModes{}, form);
            EXPECT_EQ(form.messages, std::vector<std::string>{r.message});
            // Without this guard the lb and gb rows would build a std::string from a null pointer,
            // which is undefined behaviour.
            if (r.field) {
                EXPECT_EQ(form.fields[r.field], r.text);
            }
            // For the lb and gb rows, which write no field, this is the check that the bad value
            // was really replaced and not merely reported.
            EXPECT_TRUE(std::isfinite(run.lb) && std::isfinite(run.gb) && std::isfinite(run.width));
        }
}

// A reference that cannot serve a ppm axis (0, below 0, not a number, or so
// far from the window that its points would not lie at distinct, finite
// shifts) refuses the run before anything is shown or repaired: one message
// that names the reference and the cause, no field written, no progress
// shown, the result as it was.  The Larmor field keeps its value, and the
// advice never names the reference in force; a Larmor field of 0 is the
// table's to report and repair.  On the Hz axis the run goes on without a word.
TEST(ReferenceFrequency, AReferenceThatCannotServeRefusesTheRun)
{
    const std::string needs = ", but chemical shifts need a reference frequency above 0 MHz";
    // A shift is (f - reference) / reference times 1e6. With a reference of 1e36 Hz and a point
    // near 1e8 Hz, f vanishes in the difference and each point comes out at -1000000 ppm.
    const std::string above = ", so far above the spectral window that its points would not lie at distinct chemical "
                              "shifts (all of them near -1000000 ppm)";
    const std::string fix = "; nothing was calculated.  Type another in \"Change Reference Frequency\", or go back "
                            "to the Larmor frequency of the main site with \"Set as Larmor Frequency\" (both in "
                            "Scale > Reference Frequency).";
    // Separate advice for the case where the Larmor field is itself the reference: going back to
    // it, as the other text suggests, would change nothing.
    const std::string larmorFix = "; nothing was calculated.  Type a reference frequency near the window in \"Change "
                                  "Reference Frequency\" (Scale > Reference Frequency), correct the Larmor "
                                  "frequency, or calculate on the frequency axis (Scale > Frequency).";
    const std::string typed = "The typed reference frequency is ";
    const std::string experimental = "The reference frequency taken from the experimental spectrum is ";
    const std::string larmor = "The Larmor frequency of the main site is ";
    // The dialog holds what it stores as a float.
    const double tiny = static_cast<float>(1e-40);
    // Rows with a bad typed reference carry a good vII, and rows with a bad experimental one a
    // good varia, so a refusal also shows that the run does not fall back on the other source. At
    // 2e18 Hz neighbouring doubles lie 256 Hz apart: 20000 Hz over 500 points is 40 Hz a point,
    // which cannot be told apart, while 400000 Hz gives 800 Hz a point, which can.
    const struct {
        const char* name;
        int ref;
        double varia, vII;
        std::string message; // empty: the run goes on
        const char* width = "400000";
        const char* larmorField = "100";
    } cases[] = {
        {"typed 0", 1, 0, 400e6, typed + "0 MHz" + needs + fix},
        {"typed -100", 1, -100, 400e6, typed + "-100 MHz" + needs + fix},
        {"typed -0.001", 1, -0.001, 400e6, typed + "-0.001 MHz" + needs + fix},
        {"typed NaN", 1, std::nan(""), 400e6, typed + "not a number" + needs + fix},
        {"typed infinite", 1, HUGE_VAL, 400e6, typed + "not a number" + needs + fix},
        {"typed 1e30: every point at -1000000 ppm", 1, 1e30, 400e6, typed + "1e+30 MHz" + above + fix},
        // Points 40 Hz apart share one double step of the difference from
        // 2e18 Hz; 800 Hz apart they do not.
        {"typed 2e12 with a width the checks repair to 20000 Hz", 1, 2e12, 400e6, typed + "2e+12 MHz" + above + fix,
         "-5"},
        {"experimental 0", 2, 400, 0, experimental + "0 MHz" + needs + fix},
        {"experimental negative", 2, 400, -5e6, experimental + "-5 MHz" + needs + fix},
        {"experimental NaN", 2, 400, std::nan(""), experimental + "not a number" + needs + fix},
        {"experimental -infinity", 2, 400, -HUGE_VAL, experimental + "not a number" + needs + fix},
        {"experimental 1e30 MHz", 2, 400, 1e36, experimental + "1e+30 MHz" + above + fix},
        {"Larmor 1e30", 0, 0, 0, larmor + "1e+30 MHz" + above + larmorFix, "400000", "1e30"},
        {"Larmor -1e30, by its magnitude", 0, 0, 0, larmor + "1e+30 MHz" + above + larmorFix, "400000", "-1e30"},
        {"typed 400.5", 1, 400.5, 0, ""},
        {"typed 2e12 with the whole window", 1, 2e12, 0, ""},
        {"typed 1e-40: shifts near 1e48 ppm", 1, tiny, 400e6, ""},
        {"experimental 1e-40 MHz", 2, 400, 1e-34, ""},
        // Judged on the window as the checks repair it: Width 0 goes on with 20000 Hz.
        {"typed 400.5 with Width 0", 1, 400.5, 0, "", "0"},
        {"experimental 400 MHz", 2, 0, 400e6, ""},
    };
    // Each row runs on both axes. The expected message applies to the ppm axis alone, so on the Hz
    // axis even the bad references have to end in a finished run.
    for (const auto& c : cases)
        for (int axe : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (axe == 1 ? ", Hz axis" : ", ppm axis"));
            FakeForm form = lineForm();
            form.fields["Skew"] = "-2"; // a bad value the refusal neither reports nor repairs
            form.fields["Width"] = c.width;
            form.fields["Larmor"] = c.larmorField;
            CalculationModes modes;
            modes.ref = c.ref;
            modes.change = 10000;
            modes.varia = c.varia;
            modes.vII = c.vII;
            modes.axe = axe;
            SpectrumResult r;
            // A marker value: if a refused run touched the result, 123 would be gone.
            r.run.vI = 123;
            const CalculationStatus status = calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r);
            if (axe == 0 && !c.message.empty()) {
                EXPECT_EQ(status, CalculationStatus::BadReference);
                EXPECT_EQ(form.messages, std::vector<std::string>{c.message});
                // The form still holds a Skew of -2, and in one row a Width of -5, so an empty
                // list shows that the refusal came before these repairs. It also means that the
                // width was judged as repaired without the repaired text being written.
                EXPECT_TRUE(form.writes.empty());
                EXPECT_TRUE(form.events.empty());
                EXPECT_EQ(r.run.vI, 123);
                EXPECT_TRUE(r.yy.empty());
                continue;
            }
            EXPECT_EQ(status, CalculationStatus::Done);
            // Built in the order of the checks: the skew message is due in each run that goes on,
            // a width message follows it, and the empty window message comes last because it needs
            // the finished run's middle and width.
            std::vector<std::string> said{kSkew};
            if (std::string(c.width) == "-5") said.push_back(kWidth);
            if (std::string(c.width) == "0") said.push_back(kZeroWidth);
            // A site at 1e30 MHz lies far outside the window.
            if (std::string(c.larmorField) != "100")
                said.push_back(
                    emptyWindowMessage(500, static_cast<float>(r.run.middle), static_cast<float>(r.run.width)));
            EXPECT_EQ(form.messages, said);
            if (std::string(c.width) == "0") {
                EXPECT_EQ(form.fields["Width"], "20000");
                EXPECT_EQ(r.run.width, 20000);
            }
            EXPECT_EQ(form.fields["Larmor"], c.larmorField);
            // Asked again after the run, on the form as now repaired, the reference must still be
            // accepted. On the Hz axis this includes values such as 0 or NaN, so the function has
            // to take the axis into account itself.
            EXPECT_EQ(referenceRefusal(modes, 500, form), "");
            EXPECT_EQ(r.run.source, referenceSource(modes));
        }

    // A Larmor field of 0 keeps its own message and repair.
    FakeForm zero = lineForm();
    zero.fields["Larmor"] = "0";
    zero.fields["Center"] = "0.1";  // where the repaired site's line falls
    SpectrumResult r;
    EXPECT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, zero, r), CalculationStatus::Done);
    EXPECT_EQ(zero.messages, std::vector<std::string>{kZeroRef});
    EXPECT_EQ(zero.fields["Larmor"], "0.1");
    // The expected value is multiplied in float and then widened, since the comparison is exact:
    // the float product rounds to 100000, while multiplying 0.1f by 1e6 in double would give about
    // 100000.0015.
    EXPECT_EQ(r.run.vI, static_cast<double>(0.1f * 1e6f));

    // Without the typed or the experimental reference in force, the Larmor
    // field is the reference, whatever the typed one would be.
    FakeForm form;
    CalculationModes off;
    // A typed reference of 0 would be refused on the ppm axis if it were in force, so an empty
    // answer shows that it was passed over for the Larmor field.
    off.varia = 0;
    off.ref = 1;
    off.change = 1000;
    EXPECT_EQ(referenceRefusal(off, 500, form), "");
    // The opposite half of the condition: change now has the value that puts a reference in force,
    // but ref names neither the typed nor the experimental one.
    off.ref = 3;
    off.change = 10000;
    EXPECT_EQ(referenceRefusal(off, 500, form), "");
}

} // namespace
