// Whole-pipeline spectra against stored ones, so that a reorganisation of the
// core cannot move a spectrum unnoticed.  The files under golden/ hold one
// "x y" pair per line (displayed axis, plotted intensity), printed as the
// shortest text that reads back as the same double.
//
// To rewrite them from the current code (only after a deliberate change of
// results), on one thread: threads add into the bins in the order they come,
// so with more than one the last bits vary from run to run.
//     OMP_NUM_THREADS=1 TAMRIS_WRITE_GOLDEN=1 build/tests/core_tests --gtest_filter='GoldenSpectra.*'
// Rewriting and then `git diff --exit-code tests/physics/golden` checks that a
// change left the spectra bit for bit as they were.
#include "calculate_spectrum.h"

#include "fake_form.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct GoldenCase {
    const char* file;
    int NP;
    std::vector<std::pair<std::string, std::string>> edits; // on the default form
    CalculationModes modes;
};

CalculationModes tiltedCoil()
{
    CalculationModes m;
    m.spin1coil = 1;
    m.spin1coil2 = 1000;
    m.coildeg = 54.7;
    return m;
}

// The default form (spin 3/2, n = 40, one octant), and a spin-9/2 site whose
// tilted shielding tensor needs all four octants, with both broadenings and a
// coil angle other than 90 degrees.
const GoldenCase kCases[] = {
    {"default_spin3_2_500.txt", 500, {}, CalculationModes{}},
    {"spin9_2_four_octants_500.txt",
     500,
     {{"Spin", "4.5"}, {"CQ", "1"}, {"Eta", "0.3"}, {"Span", "200"}, {"Skew", "0.4"}, {"Alpha", "20"},
      {"Beta", "35"}, {"Gamma", "50"}, {"POWDER", "32"}, {"LB", "500"}, {"GB", "1500"}},
     tiltedCoil()},
};

using Spectrum = std::vector<std::pair<double, double>>;

std::string exactText(double v)
{
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string goldenPath(const char* file) { return std::string(TAMRIS_GOLDEN_DIR) + "/" + file; }

bool readSpectrum(const std::string& path, Spectrum& out)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos) return false;
        const auto x = parseNumber(std::string_view(line).substr(0, blank));
        const auto y = parseNumber(std::string_view(line).substr(blank + 1));
        if (!x || !y) return false;
        out.emplace_back(*x, *y);
    }
    return true;
}

void writeSpectrum(const std::string& path, const Spectrum& s)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& p : s) out << exactText(p.first) << ' ' << exactText(p.second) << '\n';
    ASSERT_TRUE(out.good()) << path;
}

double largestMagnitude(const Spectrum& s, double std::pair<double, double>::*column)
{
    double m = 0.0;
    for (const auto& p : s) m = std::max(m, std::fabs(p.*column));
    return m;
}

TEST(GoldenSpectra, PipelineMatchesTheStoredSpectra)
{
    const bool rewrite = std::getenv("TAMRIS_WRITE_GOLDEN") != nullptr;
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(c.file);
        FakeForm form;
        for (const auto& e : c.edits) form.fields[e.first] = e.second;
        SpectrumResult r;
        ASSERT_EQ(calculateSpectrum(c.NP, kCalculateSpectrumTexts, c.modes, form, r), CalculationStatus::Done);
        ASSERT_TRUE(form.messages.empty());
        Spectrum now;
        for (int i = 0; i < c.NP; ++i) now.emplace_back(r.xaxis[i], r.yy[i]);

        if (rewrite) writeSpectrum(goldenPath(c.file), now);
        Spectrum stored;
        ASSERT_TRUE(readSpectrum(goldenPath(c.file), stored)) << goldenPath(c.file);
        ASSERT_EQ(stored.size(), now.size());
        // A millionth of each column's largest value: room for a solver that
        // rounds differently, none for a spectrum that moves.
        const double tx = 1e-6 * largestMagnitude(stored, &std::pair<double, double>::first);
        const double ty = 1e-6 * largestMagnitude(stored, &std::pair<double, double>::second);
        ASSERT_GT(ty, 0.0);
        int bad = 0;
        for (std::size_t i = 0; i < now.size() && bad < 5; ++i) {
            const bool off = !(std::fabs(now[i].first - stored[i].first) <= tx) ||
                             !(std::fabs(now[i].second - stored[i].second) <= ty);
            if (!off) continue;
            ++bad;
            ADD_FAILURE() << "point " << i << ": now " << exactText(now[i].first) << ' '
                          << exactText(now[i].second) << ", stored " << exactText(stored[i].first) << ' '
                          << exactText(stored[i].second);
        }
    }
}

} // namespace
