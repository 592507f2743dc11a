// The isotope pairs that tie a site to the one below it: the pair table and
// the writes of the tied site's fields.
#include "isotope_ties.h"

#include "number_text.h"

#include <string>

namespace {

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
// (21.912629 % / 21.865755 %).  The REL of the Re ties is the abundance ratio
// of 187Re to 185Re (62.60 % / 37.40 %) for every tie, as for the other pairs.
const IsotopePair IsotopePairTable[] = {
    {35, "35Cl / 37Cl", "1.5", "1.5", 0.832415, 0.78812, 0.78812, 32.3977, 308.6638866339277, 0.323977},
    {47, "47Ti / 49Ti", "2.5", "3.5", 1.000266189, 0.8178808, 0.8178808, 75.6868, 132.12343499791245, 0.756868},
    {63, "63Cu / 65Cu", "1.5", "1.5", 1.0712696, 0.92727, 0.92727, 44.7387, 223.52012910522657, 0.447387},
    {79, "79Br / 81Br", "1.5", "1.5", 1.077955, 0.83706, 0.83706, 97.863, 102.18366491932599, 0.97863},
    {113, "113In / 115In", "4.5", "4.5", 1.002144, 1.01377, 1.01377, 2236.45, 4.471372040510631, 22.3645},
    {185, "185Re / 187Re", "2.5", "2.5", 1.010075, 0.94632, 0.94642, 167.392, 59.7400114700822, 1.67392},
};

const IsotopePair* findPair(int code)
{
    for (const IsotopePair& p : IsotopePairTable)
        if (p.code == code) return &p;
    return nullptr;
}

} // namespace

bool isIsotopePairCode(int code)
{
    return findPair(code) != nullptr;
}

void applyIsotopeTies(int K, const SiteValues& lower, const CalculationModes& modes, CalculationForm& form)
{
    if (K < 1 || K > 5) return;
    const IsotopePair* p = findPair(modes.status[K - 1]);
    if (!p) return;
    const bool inverted = modes.invertorder == 50;
    const int upper = K + 1;

    form.writeText(fieldName(FormField::Spin, K), inverted ? p->spinHeavy : p->spinLight);
    form.writeText(fieldName(FormField::Spin, upper), inverted ? p->spinLight : p->spinHeavy);

    const double cq = K == 1 ? p->cqFirst : p->cqLater;
    const double vs = lower.vs, chi = lower.chi, rel = lower.rel;
    const double larmor = (inverted ? vs / p->larmor : vs * p->larmor) / 1000000.0;
    const double relUpper = K == 1 ? (inverted ? p->relInverted : p->relDirect)
                                   : (inverted ? rel / p->relFactor : rel * p->relFactor);
    const double cqUpper = (inverted ? chi / cq : chi * cq) / 1000000.0;

    // The other fields of the upper site, in form order.
    for (const FormFieldInfo& f : kFormFields) {
        if (!isSiteField(f) || f.field == FormField::Spin) continue;
        double value = lower.*siteValueOf(f.field);
        switch (f.field) {
        case FormField::Larmor: value = larmor; break;
        case FormField::REL: value = relUpper; break;
        case FormField::CQ: value = cqUpper; break;
        default: break;
        }
        form.writeText(fieldName(f.field, upper), numberTextF(value));
    }
}
