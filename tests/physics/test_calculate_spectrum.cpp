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

TEST(SiteParameters, PowderCheckAndCoilAngle)
{
    // The angles 0, 90, 180 and 270 give 0 and 45 gives 1. The match is on the number itself, not
    // on the direction: -90 and 360 also give 1, although they are the same rotations as 270 and
    // 0. A first argument of 0 gives 0 whatever the angles.
    EXPECT_EQ(powderCheck(10, 0, 90, 180), 0);
    EXPECT_EQ(powderCheck(10, 270, 0, 0), 0);
    EXPECT_EQ(powderCheck(10, 0, 45, 0), 1);
    EXPECT_EQ(powderCheck(10, 0, -90, 0), 1);
    EXPECT_EQ(powderCheck(10, 360, 0, 0), 1);
    EXPECT_EQ(powderCheck(0, 0, 45, 0), 0);

    CalculationModes modes;
    EXPECT_EQ(coilAngle(modes), 1.5707963705062866f);
    // coildeg counts only when spin1coil is 1 and spin1coil2 is 1000. With 10000 the 45 degrees
    // are ignored and the angle stays at pi/2, the value of the untouched modes.
    modes.spin1coil = 1;
    modes.spin1coil2 = 10000;
    modes.coildeg = 45;
    EXPECT_EQ(coilAngle(modes), 1.5707963705062866f);
    modes.spin1coil2 = 1000;
    // The comparison is exact, so the expected value is formed in double with the same 6.2831853
    // and rounded to float once. A more precise pi could differ in the last bit.
    EXPECT_EQ(coilAngle(modes), static_cast<float>(45 * 6.2831853 / 360));
}

// The index counts from the start of v, not from the start of the range, so peaks found in
// different ranges can be subtracted. The element at to is left out, the first of equal maxima
// wins, and from must be below to.
int argmax(const std::vector<double>& v, int from, int to)
{
    return static_cast<int>(std::max_element(v.begin() + from, v.begin() + to) - v.begin());
}

TEST(BinEdges, LowerEdgesOfTheBins)
{
    // Entry 0 is a placeholder, so 500 bins need 501 entries. Edge v lies at centre - width/2 + v
    // * width/NP: with 800 Hz bins, edge 1 is 99.8008 MHz and edge 500 is 100.2 MHz. The bins
    // therefore sit one bin higher than the window itself.
    const std::vector<double> f = binEdges(500, 100e6f, 400000.0f);
    ASSERT_EQ(f.size(), 501u);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_DOUBLE_EQ(f[1], 100e6 - 200000 + 800);
    EXPECT_DOUBLE_EQ(f[500], 100e6 + 200000);
    // Starts at 2 because the step from the placeholder 0 to edge 1 is no bin width.
    for (int v = 2; v <= 500; ++v) EXPECT_NEAR(f[v] - f[v - 1], 800.0, 1e-6);
    const std::vector<double> g = binEdges(2000, 0.0f, 2000.0f);
    EXPECT_DOUBLE_EQ(g[1], -999.0);
    EXPECT_DOUBLE_EQ(g[2000], 1000.0);
    // Each centre half a bin above its lower edge.
    const std::vector<double> c = binCentres(500, 100e6f, 400000.0f);
    ASSERT_EQ(c.size(), 501u);
    EXPECT_EQ(c[0], 0.0);
    for (int v = 1; v <= 500; ++v) EXPECT_NEAR(c[v] - f[v], 400.0, 1e-6);
}

TEST(BinCentres, ALineIsPlottedAtThePointNearestItsShift)
{
    // A single line (no quadrupolar coupling, no broadening) anywhere within
    // a bin of 8 ppm (500 points) or 2 ppm (2000 points) at 100 MHz: the
    // highest point is the one nearest the line, on either axis.
    for (int NP : {500, 2000})
        for (int axe : {0, 1})
            for (const char* shift : {"-0.1", "0.1", "3.9", "4.1", "7.9"}) {
                // The shifts straddle the critical places. With 500 points a bin runs from 0 to 8
                // ppm, so -0.1 and 0.1 lie either side of its edge, 3.9 and 4.1 either side of its
                // centre, and 7.9 just below its top.
                SCOPED_TRACE(std::to_string(NP) + " points, axe " + std::to_string(axe) + ", " + shift + " ppm");
                FakeForm form = lineForm();
                form.fields["Diso"] = shift;
                CalculationModes modes;
                modes.axe = axe;
                SpectrumResult r;
                ASSERT_EQ(calculateSpectrum(NP, kCalculateSpectrumTexts, modes, form, r), CalculationStatus::Done);
                const double ppm = std::stod(shift);
                const double line = axe == 1 ? 100e6 + 100.0 * ppm : ppm;
                // Half a bin is 400 Hz or 4 ppm for 500 points, and 100 Hz or 1 ppm for 2000. A
                // line at 7.9 ppm is 790 Hz above the reference and its bin centre 400 Hz above,
                // so it is 390 Hz off and passes. An axis that showed lower edges instead would be
                // 790 Hz off and fail.
                const double halfBin = (axe == 1 ? 400000.0 : 4000.0) / NP / 2;
                const int peak = argmax(r.yy, 0, NP);
                EXPECT_LE(std::fabs(r.xaxis[peak] - line), halfBin) << r.xaxis[peak];
                EXPECT_EQ(r.t[peak], r.xaxis[peak]);
                EXPECT_NEAR(axe == 1 ? r.ttf[peak] : r.tts[peak], r.xaxis[peak], 1e-9);
            }
}

// ---------------------------------------------------------- whole pipeline

TEST(CalculateSpectrum, SitesAddWithTheirRelativeIntensities)
{
    FakeForm form = lineForm();
    // The lines are put at bin centres so that rounding cannot push one into a neighbour. 1004 ppm
    // is 100400 Hz, and (200000 + 100400) / 800 = 375.5, which is the centre of point 374. In the
    // same way -996 ppm falls on point 124.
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
    // The three search ranges do not overlap, so each holds one line. Points 124 and 374 are both
    // 125 away from 249, the point of the main line.
    EXPECT_EQ(p2 - p1, 125);
    EXPECT_EQ(p1 - p3, 125);
    EXPECT_NEAR(r.y[p1], 1.0, 1e-6);
    EXPECT_NEAR(r.y[p2], 0.5, 1e-6);
    EXPECT_NEAR(r.y[p3], 0.25, 1e-6);
    double sum = 0;
    for (int i = 0; i < 500; ++i) sum += r.y[i];
    // 1 + 0.5 + 0.25: the total shows that no intensity has leaked into bins other than the three
    // peaks.
    EXPECT_NEAR(sum, 1.75, 1e-6);
}

TEST(CalculateSpectrum, ResultSetFollowsTheBins)
{
    for (int axe : {0, 1}) {
        SCOPED_TRACE(axe);
        FakeForm form = lineForm();
        // Broadening spreads the line over many bins. Without it the comparisons below would
        // hardly test more than zeros.
        form.fields["LB"] = "3000";
        CalculationModes modes;
        modes.axe = axe;
        SpectrumResult r;
        ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r), CalculationStatus::Done);
        ASSERT_EQ(r.xaxis.size(), 500u);
        ASSERT_EQ(r.yaxis.size(), 500u);
        ASSERT_EQ(r.yy.size(), 500u);
        ASSERT_EQ(r.t.size(), 501u);
        EXPECT_DOUBLE_EQ(r.run.vI, 1e8);
        // Each point at the centre of its bin: 800 Hz bins from 99.8 MHz + 800 Hz.
        for (int i = 0; i < 500; ++i) {
            // Point i belongs to bin i + 1, whose centre is half a bin above its edge, hence i +
            // 1.5. Point 0 is at 99801200 Hz, which is -1988 ppm.
            EXPECT_DOUBLE_EQ(r.ttf[i], 100e6 - 200000 + (i + 1.5) * 800.0);
            EXPECT_DOUBLE_EQ(r.tts[i], (r.ttf[i] - 1e8) / 100.0);
            EXPECT_DOUBLE_EQ(r.xaxis[i], axe == 1 ? r.ttf[i] : r.tts[i]);
            EXPECT_EQ(r.t[i], r.xaxis[i]);
            EXPECT_EQ(r.yy[i], r.y[i]);
            // yaxis runs the other way round from y and holds integers cut off, not rounded: a
            // y[0] of 0.123456 would be stored in yaxis[499] as 12345.
            EXPECT_EQ(r.yaxis[499 - i], static_cast<int>(r.y[i] * 100000.0));
        }
        // The largest bin gives exactly 1 and 100000.
        EXPECT_EQ(*std::max_element(r.yaxis.begin(), r.yaxis.end()), 100000);
        EXPECT_EQ(*std::max_element(r.yy.begin(), r.yy.end()), 1.0);
        EXPECT_GT(r.maxcalc, 0.0);
    }
}

TEST(CalculateSpectrum, UserScaleReachesThePlotOnly)
{
    // A factor of 0 is included because it flattens yy completely while yaxis must still peak at
    // 100000. Were the factor applied before yaxis is filled, both rounds would fail.
    for (double factor : {2.0, 0.0}) {
        FakeForm form = lineForm();
        CalculationModes modes;
        modes.scalecalc = 1;
        modes.scalecalc2 = 10000;
        modes.scalecalcspec = factor;
        SpectrumResult r;
        calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r);
        EXPECT_NEAR(*std::max_element(r.yy.begin(), r.yy.end()), factor, 1e-6);
        EXPECT_EQ(*std::max_element(r.yaxis.begin(), r.yaxis.end()), 100000);
    }
}

// A window no line falls in: the flat spectrum is stored as before, and the
// run says between which frequencies it found nothing (the bins cover the
// window shifted up by one bin).
TEST(CalculateSpectrum, NothingContributedLeavesZerosAndSaysSo)
{
    // The limits are the texts expected in the message, in MHz with six decimals. For 500 points
    // at 50 MHz the lowest is 50 - 0.2 + 0.0008 = 49.8008 and the highest 50.2 + 0.0008. With 2000
    // points the shift is only 0.0002.
    const struct {
        int NP;
        const char* centre;
        const char* lowest;
        const char* highest;
    } cases[] = {
        {500, "50", "49.800800", "50.200800"},
        {2000, "50", "49.800200", "50.200200"},
        // The first bin begins 8 Hz above the line at 100.0004 MHz (the
        // centre is held to 8 Hz).
        {500, "100.19961", "100.000408", "100.400408"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.NP) + " points at " + c.centre + " MHz");
        FakeForm form = lineForm();
        // In the third case 100199610 Hz is held as 100199608, a multiple of 8. Taking off 200000
        // and adding one bin of 800 gives 100000408, the lowest frequency expected.
        form.fields["Center"] = c.centre;
        SpectrumResult r;
        ASSERT_EQ(calculateSpectrum(c.NP, kCalculateSpectrumTexts, CalculationModes{}, form, r),
                  CalculationStatus::Done);
        EXPECT_EQ(form.messages, std::vector<std::string>{"No line of the spectrum falls between " +
                                                          std::string(c.lowest) + " MHz and " + c.highest +
                                                          " MHz, the lowest and the highest frequency of the spectral "
                                                          "window, so the spectrum is flat.  Move the window onto the "
                                                          "lines with the Center and Width fields and calculate again."});
        // A flat result still counts as Done. With a maximum of 0 there is nothing to scale by, so
        // the points must come out as plain zeros and not as 0/0.
        EXPECT_EQ(r.maxcalc, 0.0);
        EXPECT_EQ(r.yy.size(), static_cast<std::size_t>(c.NP));
        EXPECT_TRUE(std::all_of(r.yy.begin(), r.yy.end(), [](double v) { return v == 0.0; }));
        EXPECT_TRUE(std::all_of(r.yaxis.begin(), r.yaxis.end(), [](int v) { return v == 0; }));
        EXPECT_EQ(r.run.points, c.NP);
    }

    // 112 Hz lower the line is in the first bin: no message.
    FakeForm form = lineForm();
    // The first bin now begins near 100.0003 MHz and is 800 Hz wide, so it takes in the line at
    // 100.0004 MHz.
    form.fields["Center"] = "100.1995";
    SpectrumResult r;
    calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r);
    EXPECT_TRUE(form.messages.empty());
    EXPECT_GT(r.maxcalc, 0.0);
}

// A window that the 9Q line of an axial spin-9/2 site crosses at CQ / Larmor
// = 1e-4, where its intensity (about 1e-64) is 0 in single precision: the run
// says the lines are too weak, not that they missed the window.
TEST(CalculateSpectrum, LinesTooWeakToHoldAreNotSaidToMissTheWindow)
{
    const struct {
        const char* centre;
        bool crossed;
    } cases[] = {{"900", true}, {"950", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.centre);
        FakeForm form;
        const std::pair<const char*, const char*> fields[] = {
            {"Spin", "4.5"}, {"CQ", "0.01"}, {"Eta", "0"}, {"Center", c.centre}, {"Width", "40"}, {"LB", "0.01"},
            {"POWDER", "8"}};
        for (const auto& f : fields) form.fields[f.first] = f.second;
        SpectrumResult r;
        ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r),
                  CalculationStatus::Done);
        const float middle = static_cast<float>(r.run.middle), width = static_cast<float>(r.run.width);
        EXPECT_EQ(form.messages, std::vector<std::string>{c.crossed ? silentWindowMessage(500, middle, width)
                                                                    : emptyWindowMessage(500, middle, width)});
        EXPECT_EQ(r.maxcalc, 0.0);
    }
    EXPECT_EQ(silentWindowMessage(500, 900e6f, 40.0f),
              "The lines of the spectrum that fall between 899.999980 MHz and 900.000020 MHz, the lowest and the "
              "highest frequency of the spectral window, carry no intensity that the calculation can hold: they are "
              "forbidden, or weaker than single precision keeps (about 1e-45), as the high overtones of a small "
              "quadrupolar coupling constant are.  So the spectrum is flat.");
    EXPECT_EQ(faintWindowMessage(500, 900e6f, 40.0f, 5.8e-45),
              "The lines of the spectrum that fall between 899.999980 MHz and 900.000020 MHz, the lowest and the "
              "highest frequency of the spectral window, are weaker than single precision holds to three digits "
              "(about 1.4e-42; the strongest of them is about 5.8e-45): the shape shown may be rounding rather than "
              "the spectrum.  The high overtones of a small quadrupolar coupling constant are this weak.");
}

// The word for a flat spectrum comes from every site and every octant: the
// faint 9Q line of spin 9/2 at CQ 0.01 MHz and Larmor 100 MHz, near 900 MHz,
// crosses the window whichever site holds it and however many sites miss it.
TEST(CalculateSpectrum, LinesTooWeakToHoldAreFoundInEverySiteAndOctant)
{
    // Site 2 takes part with the default spin 3/2 and CQ 1 MHz, whose lines
    // lie at 300 MHz and below, unless it is given the faint site's values.
    const Fields faint = {{"Spin", "4.5"}, {"CQ", "0.01"}, {"Eta", "0"}};
    const Fields faint2 = {{"Spin_2", "4.5"}, {"CQ_2", "0.01"}, {"Eta_2", "0"}};
    const Fields second = {{"REL_2", "100"}};
    // With a shift tensor tilted off the field gradient's axes the grid
    // covers four octants.  The 9Q line reaches 900.2902 MHz in the first
    // (++) and 900.3084 MHz in +-, but 900.3987 MHz in -+ and --: a window
    // at 900.36 MHz meets those two alone.
    const Fields tilted = {{"Span", "1000"}, {"Skew", "0.3"}, {"Alpha", "30"}, {"Beta", "40"}, {"Gamma", "50"}};
    struct Case {
        const char* name;
        const char* centre;
        std::vector<Fields> fields;
        bool crossed;
    };
    const Case cases[] = {
        {"site 1 in the window, site 2 far from it", "900", {faint, second}, true},
        {"site 1 far from the window, site 2 in it", "900", {faint2, second}, true},
        {"both sites far from the window", "950", {faint, second}, false},
        {"tilted, in octants -+ and -- only", "900.36", {faint, tilted}, true},
        {"tilted, beyond every octant", "900.45", {faint, tilted}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeForm form = smallForm(8);
        form.fields["Center"] = c.centre;
        form.fields["Width"] = "400";
        for (const Fields& fields : c.fields)
            for (const auto& [name, value] : fields) form.fields[name] = value;
        SpectrumResult r;
        ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r), CalculationStatus::Done);
        const float middle = static_cast<float>(r.run.middle), width = static_cast<float>(r.run.width);
        EXPECT_EQ(form.messages, std::vector<std::string>{c.crossed ? silentWindowMessage(500, middle, width)
                                                                    : emptyWindowMessage(500, middle, width)});
    }
}

TEST(CalculateSpectrum, RepairedWidthAndQualityAreUsedAtOnce)
{
    FakeForm form = lineForm();
    form.fields["Width"] = "-1000";
    form.fields["POWDER"] = "0";
    SpectrumResult r;
    ASSERT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r), CalculationStatus::Done);
    EXPECT_EQ(form.messages, (std::vector<std::string>{kWidth, kQuality}));
    // The point spacing shows that the repaired width went into this same run, and was not just
    // written back to the form for the next one.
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
        // n subdivisions of an octant give (n + 1)(n + 2) / 2 grid points, here 21 * 22 / 2.
        SpectrumResult r;
        calculateSpectrum(500, kCalculateSpectrumTexts, modes, form, r);
        // The ppm axis divides by the reference, so 0 needs its own path: tts is filled with
        // zeros, while ttf still has to be finite.
        EXPECT_EQ(r.run.vI, 0.0);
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
    // (7 * 8) / 2 = 28 points for each site. The second site goes on reporting progress although
    // the bar is already hidden, so the count covers both sites while the events show the bar only
    // once.
    EXPECT_EQ(form.progressCalls, 2 * 28); // n = 6, one octant each
    EXPECT_FALSE(form.visible);
}

TEST(CalculateSpectrum, RepairedSpinOfAnActiveSiteIsCalculated)
{
    FakeForm form = lineForm();
    form.fields["REL_2"] = "50";
    // REL_2 makes site 2 active, so its spin has to be repaired before the site is calculated. 56
    // progress calls show that the site was not skipped.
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
    // Recognisable values are put in beforehand, so that the checks below can show that a refused
    // run leaves the caller's previous result as it was.
    r.yy.assign(500, 0.25);
    r.run.vI = 123.0;
    EXPECT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, form, r),
              CalculationStatus::OutOfMemory);
    EXPECT_EQ(form.messages, std::vector<std::string>{kOutOfMemoryMessage});
    EXPECT_FALSE(form.visible);
    EXPECT_EQ(form.progressCalls, 0);
    EXPECT_EQ(r.run.vI, 123.0);
    EXPECT_EQ(r.yy, std::vector<double>(500, 0.25));
    // A 64-bit integer ends near 1.8e19, so a size above 1e20 can only be returned if the estimate
    // is made in floating point. An integer product could wrap round to a small number and let the
    // huge tables through.
    EXPECT_GT(gridTableBytes(45, 2000000000, true), 1e20);
    EXPECT_TRUE(gridTablesFit(45, 40, true));
}


// The bad inputs that once ended in a silent blank: each now draws a message,
// the spectrum is a real one, and the last guard of finishSpectrum has nothing
// left to clear.
TEST(CalculateSpectrum, BadInputsNeverReachTheLastGuard)
{
    // Further fields are set where the bad one would otherwise go unread: a site 2 field counts
    // only once REL_2 is above zero.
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
            // This key is no form field but a switch in the modes, which is why it must not be
            // written into the form.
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
    // finishSpectrum is called directly because the pipeline runs above leave it nothing to clear.
    // Both kinds are planted: a NaN, and an infinity which as the maximum would turn the scaled
    // finite bins into zeros.
    bin[7] = std::nan("");
    bin[8] = HUGE_VAL;
    SpectrumResult r;
    finishSpectrum(500, bin, binEdges(500, 100e6f, 400000.0f), binCentres(500, 100e6f, 400000.0f), 0, 0, 1e8f, 1e8,
                   CalculationModes{}, r);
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
    // The same 400000 Hz spread over 2000 points gives 200 Hz a point, a quarter of the 800 Hz at
    // 500 points.
    EXPECT_NEAR(r.ttf[1] - r.ttf[0], 200.0, 1e-6);
    EXPECT_NEAR(*std::max_element(r.yy.begin(), r.yy.end()), 1.0, 1e-6);
}

} // namespace
