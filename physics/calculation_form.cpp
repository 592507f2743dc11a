// Reading the run's inputs from the form: numbers, the messages for text that
// the run cannot read as one, the count of active sites and the values of one site.
#include "calculation_form.h"

#include "isotope_ties.h"
#include "number_fault_words.h"
#include "number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {

const char* const kSiteNames[] = {"the main site", "the second site", "the third site",
                                  "the fourth site", "the fifth site", "the sixth site"};

float scaleOf(const std::string& field)
{
    int site = 1;
    const FormFieldInfo* f = fieldOfName(field, site);
    return f ? f->scale : 1.0f;
}

// Why the run cannot read the text of the field; None when it can.  A
// POWDER with a fraction reads as 0, which the quality check reports.
NumberFault fieldTextFault(const FormFieldInfo* f, const std::string& text)
{
    if (f && f->kind == FieldKind::Integer) {
        const IntegerText n = parseIntegerText(text);
        return n.isNumber() ? NumberFault::None : n.fault;
    }
    return readFloatText(text, f ? f->scale : 1.0f).fault;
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
    return parseFloatText(text(field), scaleOf(field)).value_or(0.0f);
}

float CalculationForm::readField(FormField field, int site)
{
    return readFloat(fieldName(field, site)) * formField(field).scale;
}

int CalculationForm::readInt(const std::string& field)
{
    return parseIntegerText(text(field)).value;
}

std::string fieldDescription(const std::string& field)
{
    int site = 1;
    const FormFieldInfo* f = fieldOfName(field, site);
    if (!f) return field;
    std::string words = f->words;
    if (isSiteField(*f)) words += std::string(" of ") + kSiteNames[site - 1];
    return words;
}

std::string unreadableFieldMessage(const std::string& field, const std::string& text, const char* outcome)
{
    int site = 1;
    const FormFieldInfo* f = fieldOfName(field, site);
    const NumberFault fault = fieldTextFault(f, text);
    if (fault == NumberFault::None) return {};
    std::string what = fieldDescription(field);
    if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    return what + " holds \"" + shownText(text) + "\", which is " + numberFaultWords(fault, text, f) + "; " +
           outcome + ".";
}

std::string typedNumberMessage(const std::string& what, const std::string& text)
{
    const NumberFault fault = readFloatText(text).fault;
    if (fault == NumberFault::None) return {};
    return "The typed " + what + " \"" + shownText(text) + "\" is " + numberFaultWords(fault, text) + "; 0 is used.";
}

void reportUnreadableFields(int sites, const CalculationModes& modes, CalculationForm& form)
{
    auto check = [&form](const std::string& field) {
        const std::string message = unreadableFieldMessage(field, form.text(field));
        if (!message.empty()) form.showMessage(message);
    };
    for (const FormFieldInfo& f : kFormFields)
        if (f.scope != FieldScope::OtherSites) check(f.stem);
    // The count of active sites reads REL up to the first that is not above
    // 0; the fields of an active site are read by its iteration, unless a tie
    // writes them first (site k by the tie to site k - 1, read while the
    // loop reads site k - 1; the spin of site k by the tie of site k + 1).
    for (int k = 2; k <= std::min(sites + 1, 6); ++k) {
        const bool active = k <= sites;
        const bool tiedToLower = k >= 3 && isIsotopePairCode(modes.status[k - 2]);
        const bool upperTied = k <= 5 && isIsotopePairCode(modes.status[k - 1]);
        for (const FormFieldInfo& f : kFormFields) {
            if (!isSiteField(f)) continue;
            const bool rel = f.field == FormField::REL;
            if (!rel && (!active || tiedToLower)) continue;
            if (f.field == FormField::Spin && upperTied) continue;
            check(fieldName(f.field, k));
        }
    }
}

int countActiveSites(CalculationForm& form)
{
    int sites = 1;
    for (int k = 2; k <= 6; ++k) {
        if (!(form.readField(FormField::REL, k) > 0.0f)) break;
        sites = k;
    }
    return sites;
}

float SiteValues::*siteValueOf(FormField field)
{
    switch (field) {
    case FormField::Larmor: return &SiteValues::vs;
    case FormField::REL: return &SiteValues::rel;
    case FormField::Spin: return &SiteValues::S;
    case FormField::Diso: return &SiteValues::diso;
    case FormField::CQ: return &SiteValues::chi;
    case FormField::Eta: return &SiteValues::eta;
    case FormField::Span: return &SiteValues::span;
    case FormField::Skew: return &SiteValues::skew;
    case FormField::Alpha: return &SiteValues::alpha;
    case FormField::Beta: return &SiteValues::betaa;
    case FormField::Gamma: return &SiteValues::gamma;
    case FormField::Center:
    case FormField::Width:
    case FormField::LB:
    case FormField::GB:
    case FormField::POWDER: break;
    }
    return nullptr;
}

void readSiteFields(int j, CalculationForm& form, SiteValues& s)
{
    for (const FormFieldInfo& f : kFormFields)
        if (f.scope == FieldScope::EverySite && f.field != FormField::Spin)
            s.*siteValueOf(f.field) = form.readField(f.field, j);
}

SiteValues readSiteParameters(int j, const CalculationModes& modes, CalculationForm& form)
{
    SiteValues s;
    readSiteFields(j, form, s);
    // The main site's sign is dropped as for the other sites: the calculation
    // knows no negative Larmor frequency.
    s.vs = std::fabs(s.vs);
    s.rel = j == 1 ? 100.0f : form.readField(FormField::REL, j);
    if (j >= 2 && j <= 5) applyIsotopeTies(j, s, modes, form);
    s.S = form.readField(FormField::Spin, j);
    return s;
}
