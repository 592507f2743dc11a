// Reading the run's inputs from the form: numbers, the messages for text that
// is not a number, the count of active sites and the values of one site.
#include "calculation_form.h"

#include "isotope_ties.h"
#include "number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

std::string siteField(const char* stem, int site)
{
    return site <= 1 ? std::string(stem) : std::string(stem) + "_" + std::to_string(site);
}

namespace {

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

} // namespace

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
        const bool tiedToLower = k >= 3 && isIsotopePairCode(modes.status[k - 2]);
        const bool upperTied = k <= 5 && isIsotopePairCode(modes.status[k - 1]);
        for (const FieldLabel& f : FieldLabels) {
            if (!f.perSite) continue;
            const bool rel = std::strcmp(f.stem, "REL") == 0;
            if (!rel && (!active || tiedToLower)) continue;
            if (std::strcmp(f.stem, "Spin") == 0 && upperTied) continue;
            check(siteField(f.stem, k));
        }
    }
}

int countActiveSites(CalculationForm& form)
{
    int sites = 1;
    for (int k = 2; k <= 6; ++k) {
        if (!(form.readFloat(siteField("REL", k)) > 0.0f)) break;
        sites = k;
    }
    return sites;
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

