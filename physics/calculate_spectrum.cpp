#include "calculate_spectrum.h"

#include "bin_tents.h"
#include "max_array.h"
#include "number_text.h"
#include "octant_grids.h"
#include "transition_grids.h"

#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

const CalculationTexts kCalculateSpectrumTexts = {
    "As this program plots chemical shifts, a Larmor frequency of 0 MHz cannot be used.  This problem may be "
    "alleviated by changing the units from chemical shift to frequency in the scale menu.",
    "The powder average quality only takes a positive integer value",
};

const CalculationTexts kCalculateHighQualitySpectrumTexts = {
    "As this program plots chemical shifts, a Larmor frequency of 0 MHz cannot be used.  This problem may be "
    "alleviated by changing the units from chemical shift to frequency in the scale menu or by changing the "
    "reference frequency.",
    "The powder average quality takes a positive integer value",
};

const char* const kOutOfMemoryMessage = "The powder average quality is too large for this computer's memory.";

namespace {

// ---- isotope pairs ----

struct IsotopePair {
    int code;               // mass number of the lighter isotope
    const char* title;
    const char* spinLight;  // spin texts written into the Spin fields
    const char* spinHeavy;
    double larmor;          // Larmor frequency ratio, heavier to lighter
    double cqFirst;         // CQ ratio of the tie of site 2 to site 1
    double cqLater;         // CQ ratio of the ties of site K+1 to site K, K = 2..5
    double relDirect;       // REL of site 2 in the tie to site 1
    double relInverted;     // 10000 / relDirect
    double relFactor;       // REL factor of the later ties
};

// The In Larmor ratio is that of the IUPAC frequency ratios of 115In and 113In
// (21.912629 % / 21.865755 %).
const IsotopePair IsotopePairTable[] = {
    {35, "35Cl / 37Cl", "1.5", "1.5", 0.832415, 0.78812, 0.78812, 32.3977, 308.6638866339277, 0.323977},
    {47, "47Ti / 49Ti", "2.5", "3.5", 1.000266189, 0.8178808, 0.8178808, 75.6868, 132.12343499791245, 0.756868},
    {63, "63Cu / 65Cu", "1.5", "1.5", 1.0712696, 0.92727, 0.92727, 44.7387, 223.52012910522657, 0.447387},
    {79, "79Br / 81Br", "1.5", "1.5", 1.077955, 0.83706, 0.83706, 97.863, 102.18366491932599, 0.97863},
    {113, "113In / 115In", "4.5", "4.5", 1.002144, 1.01377, 1.01377, 2236.45, 4.471372040510631, 22.3645},
    {185, "185Re / 187Re", "2.5", "2.5", 1.010075, 0.94632, 0.94642, 167.392, 59.7400114700822, 1.697599},
};

const IsotopePair* findPair(int code)
{
    for (const IsotopePair& p : IsotopePairTable)
        if (p.code == code) return &p;
    return nullptr;
}

std::string siteField(const char* stem, int site)
{
    return site <= 1 ? std::string(stem) : std::string(stem) + "_" + std::to_string(site);
}

// ---- the number fields in words ----

// Every number field of the form by stem, in form order (the main page's
// order, with REL where the site pages hold it), with the factor the run
// multiplies its value by: the MHz fields are held in Hz.
struct FieldLabel {
    const char* stem;
    const char* words;
    bool perSite; // stem, stem_2 ... stem_6; otherwise one spectrum setting
    float scale;
};

const FieldLabel FieldLabels[] = {
    {"Larmor", "the Larmor frequency", true, 1e6f},
    {"Center", "the centre frequency", false, 1e6f},
    {"Width", "the spectral width", false, 1.0f},
    {"LB", "the Lorentzian broadening", false, 1.0f},
    {"GB", "the Gaussian broadening", false, 1.0f},
    {"REL", "the relative intensity", true, 1.0f},
    {"Spin", "the spin", true, 1.0f},
    {"POWDER", "the powder average quality", false, 1.0f},
    {"Diso", "the isotropic chemical shift", true, 1.0f},
    {"CQ", "the quadrupolar coupling constant", true, 1e6f},
    {"Eta", "the asymmetry parameter", true, 1.0f},
    {"Span", "the span", true, 1.0f},
    {"Skew", "the skew", true, 1.0f},
    {"Alpha", "the Euler angle alpha", true, 1.0f},
    {"Beta", "the Euler angle beta", true, 1.0f},
    {"Gamma", "the Euler angle gamma", true, 1.0f},
};

const char* const kSiteNames[] = {"the main site", "the second site", "the third site",
                                  "the fourth site", "the fifth site", "the sixth site"};

// "CQ_3" -> the label of "CQ" and site 3; site 1 for a name without suffix.
const FieldLabel* labelOf(const std::string& field, int& site)
{
    std::string stem = field;
    site = 1;
    const std::size_t us = field.rfind('_');
    if (us != std::string::npos && us + 2 == field.size() && field[us + 1] >= '2' && field[us + 1] <= '6') {
        stem = field.substr(0, us);
        site = field[us + 1] - '0';
    }
    for (const FieldLabel& f : FieldLabels)
        if (stem == f.stem && (f.perSite || site == 1)) return &f;
    return nullptr;
}

bool isIntegerField(const std::string& field)
{
    return field == "POWDER";
}

bool textIsNumber(const std::string& field, const std::string& text)
{
    if (isIntegerField(field)) return parseIntegerText(text).isNumber;
    int site = 1;
    const FieldLabel* f = labelOf(field, site);
    return parseFloatText(text, f ? f->scale : 1.0f).has_value();
}

// A message shows at most this much of a typed text.
std::string shownText(const std::string& text)
{
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown) return text;
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // whole UTF-8 characters
    return text.substr(0, cut) + "...";
}

// ---- validation ----

enum class Quantity { Rel, Skew, Eta, Span, Spin, Lb, Gb, Width, Reference, ZeroReference, Quality };
// Each test names the values that pass, so that a NaN fails every one.
enum class Test {
    None,
    AtLeast,            // finite and >= limit
    AtMost,             // finite and <= limit
    Above,              // finite and > limit
    Spin,               // one of the six supported spins
    ResolvedWidth,      // above 0 and wide enough that the bin edges stay apart at the centre
    NonZeroOnShiftAxis, // a finite reference other than 0, unless the axis is in Hz
};
enum class Repair {
    None,
    WriteField,         // the field := text
    SetValue,           // this run's value := value
    WriteFieldAndValue, // both
    ReferToCentre,      // the field := text, vI := middle
};

struct Check {
    Quantity quantity;
    Test test; // the values that pass
    double limit;
    const char* message; // nullptr: the command's own text for this quantity
    Repair repair;
    const char* text;
    double value;
};

// A row runs its checks for every site from firstSite to lastSite (site 0 for
// the spectrum-wide values), sites outer, checks inner.
struct ValidationRow {
    int firstSite, lastSite;
    int count;
    Check checks[4];
};

const char* const kRelMessage = "A negative relative intensity cannot be used";
const char* const kRelTooLargeMessage = "A relative intensity above 1e12 % cannot be used; 100 % is used instead.";
const char* const kSkewMessage = "The skew can only take values ranging from -1 to 1.";
const char* const kEtaMessage = "The asymmetry parameter can only take values ranging from 0 to 1.";
const char* const kBroadeningMessage = "Negative line broadening cannot be used.";
const char* const kSpanMessage = "Negative span cannot be used.";
const char* const kWidthMessage = "Negative spectral width cannot be used.";
const char* const kZeroWidthMessage =
    "A spectral width of 0 Hz, or one too small to tell the points of the spectrum apart, cannot be used.";
const char* const kSpinMessage = "That spin is either not supported or inexistant.  If you would like the spin to be "
                                 "added, please contact Dr. Kerlin.";

// Rows 10 and 14 also give the run itself the repaired width and quality: a
// negative width would turn the bin edges around and a quality below 1 has no
// grid.  The relative intensity is bounded so that no intensity table, tent
// or bin can overflow, even after the ties have multiplied it; a width of 0
// puts every bin edge on the centre frequency.
const ValidationRow ValidationTable[] = {
    {2, 6, 2, {{Quantity::Rel, Test::AtLeast, 0, kRelMessage, Repair::None, nullptr, 0},
               {Quantity::Rel, Test::AtMost, 1e12, kRelTooLargeMessage, Repair::WriteField, "100", 0}}},
    {1, 1, 1, {{Quantity::Skew, Test::AtLeast, -1, kSkewMessage, Repair::WriteField, "0", 0}}},
    {1, 1, 1, {{Quantity::Skew, Test::AtMost, 1, kSkewMessage, Repair::WriteField, "0", 0}}},
    {1, 1, 1, {{Quantity::Eta, Test::AtLeast, 0, kEtaMessage, Repair::WriteField, "0", 0}}},
    {1, 1, 1, {{Quantity::Eta, Test::AtMost, 1, kEtaMessage, Repair::WriteField, "0", 0}}},
    {2, 6, 4, {{Quantity::Skew, Test::AtLeast, -1, kSkewMessage, Repair::WriteField, "0", 0},
               {Quantity::Skew, Test::AtMost, 1, kSkewMessage, Repair::WriteField, "0", 0},
               {Quantity::Eta, Test::AtLeast, 0, kEtaMessage, Repair::WriteField, "0", 0},
               {Quantity::Eta, Test::AtMost, 1, kEtaMessage, Repair::WriteField, "0", 0}}},
    {0, 0, 1, {{Quantity::Lb, Test::AtLeast, 0, kBroadeningMessage, Repair::SetValue, nullptr, 0}}},
    {0, 0, 1, {{Quantity::Gb, Test::AtLeast, 0, kBroadeningMessage, Repair::SetValue, nullptr, 0}}},
    {1, 6, 1, {{Quantity::Span, Test::AtLeast, 0, kSpanMessage, Repair::WriteField, "0", 0}}},
    {0, 0, 2, {{Quantity::Width, Test::AtLeast, 0, kWidthMessage, Repair::WriteFieldAndValue, "20000", 20000},
               {Quantity::Width, Test::ResolvedWidth, 0, kZeroWidthMessage, Repair::WriteFieldAndValue, "20000",
                20000}}},
    {1, 6, 1, {{Quantity::Spin, Test::Spin, 0, kSpinMessage, Repair::WriteField, "1", 0}}},
    {0, 0, 1, {{Quantity::Reference, Test::None, 0, nullptr, Repair::None, nullptr, 0}}},
    {0, 0, 1, {{Quantity::ZeroReference, Test::NonZeroOnShiftAxis, 0, nullptr, Repair::ReferToCentre, "0.1", 0}}},
    {0, 0, 1, {{Quantity::Quality, Test::Above, 0, nullptr, Repair::WriteFieldAndValue, "20", 20}}},
};

const char* stemOf(Quantity q)
{
    switch (q) {
    case Quantity::Rel: return "REL";
    case Quantity::Skew: return "Skew";
    case Quantity::Eta: return "Eta";
    case Quantity::Span: return "Span";
    case Quantity::Spin: return "Spin";
    case Quantity::Lb: return "LB";
    case Quantity::Gb: return "GB";
    case Quantity::Width: return "Width";
    case Quantity::ZeroReference: return "Larmor";
    case Quantity::Quality: return "POWDER";
    case Quantity::Reference: break;
    }
    return "";
}

// The value under test: the run's own for the main site and the spectrum,
// the field's current text for sites 2 to 6.
double testedValue(Quantity q, int site, const RunValues& run, CalculationForm& form)
{
    if (site >= 2) return form.readFloat(siteField(stemOf(q), site));
    switch (q) {
    case Quantity::Skew: return run.main.skew;
    case Quantity::Eta: return run.main.eta;
    case Quantity::Span: return run.main.span;
    case Quantity::Spin: return run.main.S;
    case Quantity::Lb: return run.lb;
    case Quantity::Gb: return run.gb;
    case Quantity::Width: return run.width;
    case Quantity::Quality: return run.n;
    case Quantity::ZeroReference: return run.vI;
    case Quantity::Rel:
    case Quantity::Reference: break;
    }
    return 0.0;
}

void setRunValue(Quantity q, double value, RunValues& run)
{
    switch (q) {
    case Quantity::Skew: run.main.skew = static_cast<float>(value); break;
    case Quantity::Eta: run.main.eta = static_cast<float>(value); break;
    case Quantity::Span: run.main.span = static_cast<float>(value); break;
    case Quantity::Spin: run.main.S = static_cast<float>(value); break;
    case Quantity::Lb: run.lb = static_cast<float>(value); break;
    case Quantity::Gb: run.gb = static_cast<float>(value); break;
    case Quantity::Width: run.width = static_cast<float>(value); break;
    case Quantity::Quality: run.n = static_cast<int>(value); break;
    case Quantity::ZeroReference: run.vI = value; break;
    default: break;
    }
}

bool isSupportedSpin(float S)
{
    return S == 1.0f || S == 1.5f || S == 2.5f || S == 3.0f || S == 3.5f || S == 4.5f;
}

// A width this small against the centre frequency leaves neighbouring bin
// edges (of 2000 bins) less than a few hundred double steps apart.
constexpr double kSmallestRelativeWidth = 1e-10;

bool passes(const Check& c, double value, const RunValues& run, const CalculationModes& modes)
{
    switch (c.test) {
    case Test::AtLeast: return std::isfinite(value) && value >= c.limit;
    case Test::AtMost: return std::isfinite(value) && value <= c.limit;
    case Test::Above: return std::isfinite(value) && value > c.limit;
    case Test::Spin: return isSupportedSpin(static_cast<float>(value));
    case Test::ResolvedWidth:
        return value > 0.0 && value > kSmallestRelativeWidth * std::fabs(static_cast<double>(run.middle));
    case Test::NonZeroOnShiftAxis: return modes.axe == 1 || (std::isfinite(value) && value != 0.0);
    case Test::None: break;
    }
    return true;
}

const char* messageOf(const Check& c, const CalculationTexts& texts)
{
    if (c.message) return c.message;
    return c.quantity == Quantity::ZeroReference ? texts.zeroReference : texts.quality;
}

// ---- memory ----

// Replaces values that are not finite by 0 and counts them.
int sanitise(std::vector<double>& v)
{
    int cleared = 0;
    for (double& x : v)
        if (!std::isfinite(x)) {
            x = 0.0;
            ++cleared;
        }
    return cleared;
}

} // namespace

// ---- helpers ----

int saturatingInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int powderCheck(float span, float alpha, float betaa, float gamma)
{
    if (span == 0.0f) return 0;
    auto special = [](float a) { return a == 0.0f || a == 90.0f || a == 180.0f || a == 270.0f; };
    return (!special(alpha) || !special(betaa) || !special(gamma)) ? 1 : 0;
}

std::vector<double> binEdges(int NP, float middle, float width)
{
    std::vector<double> freq(static_cast<std::size_t>(NP) + 1, 0.0);
    const double low = static_cast<double>(middle) - 0.5 * static_cast<double>(width);
    for (int v = 1; v <= NP; ++v) freq[v] = low + v * static_cast<double>(width) / NP;
    return freq;
}

float coilAngle(const CalculationModes& modes)
{
    // 6.2831853, not full-precision 2 pi, on purpose: stored spectra depend on it.
    if (modes.spin1coil == 1 && modes.spin1coil2 == 1000)
        return static_cast<float>(modes.coildeg * 6.2831853 / 360.0);
    return static_cast<float>(1.5707963267948966);
}

double gridTableBytes(int NT, int n, bool allOctants)
{
    const double side = static_cast<double>(n) + 1.0;
    const double perOctant = static_cast<double>(NT) * side * side * (sizeof(double) + sizeof(float));
    return perOctant * (allOctants ? 4.0 : 1.0);
}

std::optional<double> memAvailableBytes(std::string_view meminfo)
{
    std::istringstream in{std::string(meminfo)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(13));
        double kB = 0.0;
        std::string unit;
        if (!(fields >> kB >> unit) || unit != "kB" || !(kB >= 0.0)) return std::nullopt;
        return kB * 1024.0;
    }
    return std::nullopt;
}

double availableMemoryBytes()
{
    std::ifstream file("/proc/meminfo");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        if (const std::optional<double> bytes = memAvailableBytes(text.str())) return *bytes;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 2.0 * 1024 * 1024 * 1024; // unknown: stay modest
    return static_cast<double>(pages) * static_cast<double>(pageSize);
}

bool gridTablesFit(int NT, int n, bool allOctants, double availableBytes)
{
    return gridTableBytes(NT, n, allOctants) <= availableBytes;
}

bool gridTablesFit(int NT, int n, bool allOctants)
{
    return gridTablesFit(NT, n, allOctants, availableMemoryBytes());
}

// ---- reading the form ----

float CalculationForm::readFloat(const std::string& field)
{
    int site = 1;
    const FieldLabel* f = labelOf(field, site);
    return parseFloatText(text(field), f ? f->scale : 1.0f).value_or(0.0f);
}

int CalculationForm::readInt(const std::string& field)
{
    return parseIntegerText(text(field)).value;
}

std::string fieldDescription(const std::string& field)
{
    int site = 1;
    const FieldLabel* f = labelOf(field, site);
    if (!f) return field;
    std::string words = f->words;
    if (f->perSite) words += std::string(" of ") + kSiteNames[site - 1];
    return words;
}

std::string notANumberMessage(const std::string& field, const std::string& text)
{
    std::string what = fieldDescription(field);
    if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    return what + " holds \"" + shownText(text) + "\", which is not a number; 0 is used.";
}

std::string typedNotANumberMessage(const std::string& what, const std::string& text)
{
    return "The typed " + what + " \"" + shownText(text) + "\" is not a number; 0 is used.";
}

void reportUnreadableFields(int sites, const CalculationModes& modes, CalculationForm& form)
{
    auto check = [&form](const std::string& field) {
        const std::string t = form.text(field);
        if (!textIsNumber(field, t)) form.showMessage(notANumberMessage(field, t));
    };
    for (const FieldLabel& f : FieldLabels)
        if (std::strcmp(f.stem, "REL") != 0) check(f.stem);
    // The count of active sites reads REL up to the first that is not above
    // 0; the fields of an active site are read by its iteration, unless a tie
    // writes them first (site k by the tie to site k - 1, read while the
    // loop reads site k - 1; the spin of site k by the tie of site k + 1).
    for (int k = 2; k <= std::min(sites + 1, 6); ++k) {
        const bool active = k <= sites;
        const bool tiedToLower = k >= 3 && findPair(modes.status[k - 2]);
        const bool upperTied = k <= 5 && findPair(modes.status[k - 1]);
        for (const FieldLabel& f : FieldLabels) {
            if (!f.perSite) continue;
            const bool rel = std::strcmp(f.stem, "REL") == 0;
            if (!rel && (!active || tiedToLower)) continue;
            if (std::strcmp(f.stem, "Spin") == 0 && upperTied) continue;
            check(siteField(f.stem, k));
        }
    }
}

// ---- stages ----

int countActiveSites(CalculationForm& form)
{
    int sites = 1;
    for (int k = 2; k <= 6; ++k) {
        if (!(form.readFloat(siteField("REL", k)) > 0.0f)) break;
        sites = k;
    }
    return sites;
}

double referenceFrequency(const RunValues& run, const CalculationModes& modes)
{
    // A negative Larmor frequency stands for its magnitude, as for sites 2 to 6.
    double vI = std::fabs(static_cast<double>(run.main.vs));
    if (modes.change == 10000) {
        if (modes.ref == 2)
            vI = modes.vII;
        else if (modes.ref == 1)
            vI = modes.varia * 1000000.0;
    }
    return vI;
}

void validateParameters(RunValues& run, const CalculationTexts& texts, const CalculationModes& modes,
                        CalculationForm& form)
{
    for (const ValidationRow& row : ValidationTable) {
        for (int site = row.firstSite; site <= row.lastSite; ++site) {
            for (int i = 0; i < row.count; ++i) {
                const Check& c = row.checks[i];
                if (c.quantity == Quantity::Reference) {
                    run.vI = referenceFrequency(run, modes);
                    continue;
                }
                if (passes(c, testedValue(c.quantity, site, run, form), run, modes)) continue;
                form.showMessage(messageOf(c, texts));
                const std::string field = siteField(stemOf(c.quantity), site);
                switch (c.repair) {
                case Repair::None: break;
                case Repair::WriteField:
                    form.writeText(field, c.text);
                    // The main site's checks test the run's value, which now
                    // reads as the field does: a value fails one bound only.
                    if (site == 1) setRunValue(c.quantity, parseNumber(c.text).value_or(0.0), run);
                    break;
                case Repair::SetValue: setRunValue(c.quantity, c.value, run); break;
                case Repair::WriteFieldAndValue:
                    form.writeText(field, c.text);
                    setRunValue(c.quantity, c.value, run);
                    break;
                case Repair::ReferToCentre:
                    form.writeText(field, c.text);
                    setRunValue(c.quantity, static_cast<double>(run.middle), run);
                    break;
                }
            }
        }
    }
}

void applyIsotopeTies(int K, const SiteValues& lower, const CalculationModes& modes, CalculationForm& form)
{
    if (K < 1 || K > 5) return;
    const IsotopePair* p = findPair(modes.status[K - 1]);
    if (!p) return;
    const bool inverted = modes.invertorder == 50;
    const int upper = K + 1;

    form.writeText(siteField("Spin", K), inverted ? p->spinHeavy : p->spinLight);
    form.writeText(siteField("Spin", upper), inverted ? p->spinLight : p->spinHeavy);

    const double cq = K == 1 ? p->cqFirst : p->cqLater;
    const double vs = lower.vs, chi = lower.chi, rel = lower.rel;
    const double larmor = (inverted ? vs / p->larmor : vs * p->larmor) / 1000000.0;
    const double relUpper = K == 1 ? (inverted ? p->relInverted : p->relDirect)
                                   : (inverted ? rel / p->relFactor : rel * p->relFactor);
    const double cqUpper = (inverted ? chi / cq : chi * cq) / 1000000.0;

    const struct {
        const char* stem;
        double value;
    } writes[] = {
        {"Larmor", larmor}, {"REL", relUpper}, {"Diso", lower.diso}, {"CQ", cqUpper},
        {"Eta", lower.eta}, {"Span", lower.span}, {"Skew", lower.skew}, {"Alpha", lower.alpha},
        {"Beta", lower.betaa}, {"Gamma", lower.gamma},
    };
    for (const auto& w : writes) form.writeText(siteField(w.stem, upper), numberTextF(w.value));
}

SiteValues readSiteParameters(int j, const CalculationModes& modes, CalculationForm& form)
{
    SiteValues s;
    // The main site's sign is dropped as for the other sites: the calculation
    // knows no negative Larmor frequency.
    s.vs = std::fabs(form.readFloat(siteField("Larmor", j)) * 1e6f);
    s.diso = form.readFloat(siteField("Diso", j));
    s.chi = form.readFloat(siteField("CQ", j)) * 1e6f;
    s.alpha = form.readFloat(siteField("Alpha", j));
    s.betaa = form.readFloat(siteField("Beta", j));
    s.gamma = form.readFloat(siteField("Gamma", j));
    s.eta = form.readFloat(siteField("Eta", j));
    s.skew = form.readFloat(siteField("Skew", j));
    s.span = form.readFloat(siteField("Span", j));
    s.rel = j == 1 ? 100.0f : form.readFloat(siteField("REL", j));
    if (j >= 2 && j <= 5) applyIsotopeTies(j, s, modes, form);
    s.S = form.readFloat(siteField("Spin", j));
    return s;
}

RunValues prepareCalculation(const CalculationTexts& texts, const CalculationModes& modes, CalculationForm& form)
{
    form.showProgress();
    RunValues run;
    SiteValues& main = run.main;
    main.vs = form.readFloat("Larmor") * 1e6f;
    run.middle = form.readFloat("Center") * 1e6f;
    run.lb = form.readFloat("LB");
    run.gb = form.readFloat("GB");
    main.diso = form.readFloat("Diso");
    run.n = form.readInt("POWDER");
    run.width = form.readFloat("Width");
    main.chi = form.readFloat("CQ") * 1e6f;
    main.alpha = form.readFloat("Alpha");
    main.betaa = form.readFloat("Beta");
    main.gamma = form.readFloat("Gamma");
    main.eta = form.readFloat("Eta");
    main.skew = form.readFloat("Skew");
    main.span = form.readFloat("Span");

    // The tie of site 2 starts from the main site as typed, sign included.
    applyIsotopeTies(1, main, modes, form);

    main.S = form.readFloat("Spin");
    run.sites = countActiveSites(form);
    reportUnreadableFields(run.sites, modes, form);
    validateParameters(run, texts, modes, form);
    return run;
}

void broadenSpectrum(std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb, float vs,
                     std::vector<double>& binlb)
{
    const int NP = static_cast<int>(bin.size()) - 1;
    binlb.assign(bin.size(), 0.0);
    if (NP < 2) return;
    if (vs == 0.0f)
        for (int v = 1; v <= NP; ++v)
            if (!(bin[v] > 0.0)) bin[v] = 0.0;
    bin[NP] = bin[NP - 1];

    if (lb > 0.0f) {
        const double lb2 = static_cast<double>(lb) * lb;
        for (int v = 1; v <= NP; ++v)
            for (int l = 1; l <= NP; ++l) {
                const double d = freq[l] - freq[v];
                binlb[l] += bin[v] / (1.0 + (d * 4.0 * d) / lb2);
            }
    } else {
        for (int v = 1; v <= NP; ++v) binlb[v] = bin[v];
    }

    std::vector<double> bingb(bin.size(), 0.0);
    if (gb > 0.0f) {
        const double gb2 = static_cast<double>(gb) * gb;
        for (int v = 1; v <= NP; ++v)
            for (int l = 1; l <= NP; ++l) {
                const double d = freq[l] - freq[v];
                // -4 ln 2 as this literal, in this order, on purpose: stored spectra depend on it.
                bingb[l] += binlb[v] * std::exp(d * (-2.772588722239781) * d / gb2);
            }
    } else {
        for (int v = 1; v <= NP; ++v) bingb[v] = binlb[v];
    }
    for (int v = 1; v <= NP; ++v) binlb[v] = bingb[v];
}

void finishSpectrum(int NP, std::vector<double>& bin, const std::vector<double>& freq, float lb, float gb,
                    float vs, double vI, const CalculationModes& modes, SpectrumResult& result)
{
    const std::size_t size = static_cast<std::size_t>(NP);
    std::vector<double> binlb;
    broadenSpectrum(bin, freq, lb, gb, vs, binlb);

    // Without a reference there is no ppm scale: the shifts read 0 rather
    // than the infinities of a division by 0.
    std::vector<double> shift(size + 1, 0.0);
    if (std::isfinite(vI) && vI != 0.0)
        for (int v = 1; v <= NP; ++v) shift[v] = (freq[v] - vI) / (vI / 1e6);
    result.tts.assign(shift.begin() + 1, shift.end());
    if (modes.axe == 1)
        for (int v = 1; v <= NP; ++v) shift[v] = freq[v];
    result.ttf.assign(freq.begin() + 1, freq.end());

    result.t.assign(size + 1, 0.0);
    result.y.assign(size + 1, 0.0);
    for (int i = 0; i < NP; ++i) {
        result.t[i] = shift[i + 1];
        result.y[i] = binlb[i + 1];
    }

    result.maxcalc = max_array(result.y.data(), NP);
    if (result.maxcalc > 0.0) {
        const bool scaled = modes.scalecalc == 1 && modes.scalecalc2 == 10000;
        for (int i = 0; i < NP; ++i) {
            result.y[i] /= result.maxcalc;
            binlb[i + 1] /= result.maxcalc;
            if (scaled) result.y[i] *= modes.scalecalcspec;
        }
    }

    result.yaxis.assign(size, 0);
    result.xaxis.assign(size, 0.0);
    for (int v = 0; v < NP; ++v) {
        result.yaxis[v] = saturatingInt(binlb[NP - v] * 100000.0);
        result.xaxis[v] = shift[v + 1];
    }
    result.yy.assign(result.y.begin(), result.y.begin() + NP);

    // The last guard: no validated input reaches it.
    result.nonFiniteCleared = 0;
    for (std::vector<double>* v : {&result.xaxis, &result.yy, &result.ttf, &result.tts, &result.t, &result.y})
        result.nonFiniteCleared += sanitise(*v);
    result.vI = vI;
}

CalculationStatus calculateSpectrum(int NP, const CalculationTexts& texts, const CalculationModes& modes,
                                    CalculationForm& form, SpectrumResult& result)
{
    RunValues run = prepareCalculation(texts, modes, form);

    std::vector<double> bin(static_cast<std::size_t>(NP) + 1, 0.0);
    const std::vector<double> freq = binEdges(NP, run.middle, run.width);
    const float angle = coilAngle(modes);
    const float cangle = std::cos(angle);
    const float sangle = std::sin(angle);
    const bool boltzmann = !(modes.boltz1 == 1 || modes.boltz2 == 10000);

    int progcount = 0;
    float lastVs = 0.0f;
    for (int j = 1; j <= run.sites; ++j) {
        const SiteValues s = readSiteParameters(j, modes, form);
        lastVs = s.vs;
        const int pc = powderCheck(s.span, s.alpha, s.betaa, s.gamma);
        const int NT = transitionCount(s.S);
        if (NT == 0) continue; // unsupported spin: the site adds nothing

        if (!gridTablesFit(NT, run.n, pc == 1)) {
            form.hideProgress();
            form.showMessage(kOutOfMemoryMessage);
            return CalculationStatus::OutOfMemory;
        }

        SiteInput in;
        in.vs = s.vs;
        in.rel = s.rel;
        in.S = s.S;
        in.diso = s.diso;
        in.chi = s.chi;
        in.eta = s.eta;
        in.span = s.span;
        in.skew = s.skew;
        // 3.141592654, not full-precision pi, on purpose: stored spectra depend on it.
        in.alpha = static_cast<float>(s.alpha * 3.141592654 / 180.0);
        in.betaa = static_cast<float>(s.betaa * 3.141592654 / 180.0);
        in.gamma = static_cast<float>(s.gamma * 3.141592654 / 180.0);
        in.n = run.n;
        in.powdercheck = pc;
        in.cangle = cangle;
        in.sangle = sangle;
        in.boltzmann = boltzmann;

        OctantGrids grids;
        const GridResult g = fillTransitionGrids(in, grids, progcount, [&form](int value) { form.setProgress(value); });
        form.hideProgress();
        if (g.status == GridStatus::OutOfMemory) {
            form.showMessage(kOutOfMemoryMessage);
            return CalculationStatus::OutOfMemory;
        }
        if (g.status != GridStatus::Filled) continue;

        const BinTentsData data{run.n,        bin,          freq,         pc,          grids.vav,
                                grids.Spp,    grids.vavpm,  grids.Spppm,  grids.vavmp, grids.Sppmp,
                                grids.vavmm,  grids.Sppmm,  omp_get_max_threads()};
        runBinTents(g.NT, NP, data);
        grids.release();
    }

    finishSpectrum(NP, bin, freq, run.lb, run.gb, lastVs, run.vI, modes, result);
    form.hideProgress();
    return CalculationStatus::Done;
}
