// The ValidationTable: the checks of the run's values in order, with their
// messages and repairs, and the reference frequency they settle.
#include "parameter_validation.h"

#include "number_text.h"
#include "shift_axis.h"
#include "spin_table.h"

#include <cctype>
#include <cmath>
#include <optional>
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

namespace {

enum class Quantity { Rel, Skew, Eta, Span, Spin, Lb, Gb, Width, Reference, ZeroReference, Quality };
// Each test names the values that pass, so that a NaN fails every one.
enum class Test {
    None,
    AtLeast,            // finite and >= limit
    AtMost,             // finite and <= limit
    Above,              // finite and > limit
    Spin,               // one of the six supported spins
    ResolvedWidth,      // above 0 and wide enough that the bin edges stay apart at the centre
    NonZeroReference,   // a reference other than 0, unless the axis is in Hz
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
    {0, 0, 1, {{Quantity::ZeroReference, Test::NonZeroReference, 0, nullptr, Repair::ReferToCentre, "0.1", 0}}},
    {0, 0, 1, {{Quantity::Quality, Test::Above, 0, nullptr, Repair::WriteFieldAndValue, "20", 20}}},
};

// The field a quantity is checked in; the reference is none and never asks.
FormField fieldOf(Quantity q)
{
    switch (q) {
    case Quantity::Rel: return FormField::REL;
    case Quantity::Skew: return FormField::Skew;
    case Quantity::Eta: return FormField::Eta;
    case Quantity::Span: return FormField::Span;
    case Quantity::Spin: return FormField::Spin;
    case Quantity::Lb: return FormField::LB;
    case Quantity::Gb: return FormField::GB;
    case Quantity::Width: return FormField::Width;
    case Quantity::ZeroReference: return FormField::Larmor;
    case Quantity::Quality: return FormField::POWDER;
    case Quantity::Reference: break;
    }
    return FormField::Larmor;
}

// The value under test: the run's own for the main site and the spectrum,
// the field's current text for sites 2 to 6.
double testedValue(Quantity q, int site, const RunValues& run, CalculationForm& form)
{
    if (site >= 2) return form.readFloat(fieldName(fieldOf(q), site));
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
    case Test::ResolvedWidth: return isUsableWidth(value, run.middle);
    case Test::NonZeroReference: return modes.axe == 1 || value != 0.0;
    case Test::None: break;
    }
    return true;
}

const char* messageOf(const Check& c, const CalculationTexts& texts)
{
    if (c.message) return c.message;
    return c.quantity == Quantity::ZeroReference ? texts.zeroReference : texts.quality;
}

// The typed (ref 1) or the experimental (ref 2) reference in Hz, when one of
// them is in force.
std::optional<double> chosenReference(const CalculationModes& modes)
{
    switch (referenceSource(modes)) {
    case ReferenceSource::Experimental: return modes.vII;
    case ReferenceSource::Typed: return modes.varia * 1000000.0;
    case ReferenceSource::Larmor: break;
    }
    return std::nullopt;
}

} // namespace

ReferenceSource referenceSource(const CalculationModes& modes)
{
    if (modes.change != 10000) return ReferenceSource::Larmor;
    if (modes.ref == 2) return ReferenceSource::Experimental;
    if (modes.ref == 1) return ReferenceSource::Typed;
    return ReferenceSource::Larmor;
}

bool isUsableWidth(double width, double middle)
{
    return width > 0.0 && width > kSmallestRelativeWidth * std::fabs(middle);
}

double referenceFrequency(const RunValues& run, const CalculationModes& modes)
{
    // A negative Larmor frequency stands for its magnitude, as for sites 2 to 6.
    return chosenReference(modes).value_or(std::fabs(static_cast<double>(run.main.vs)));
}

std::string referenceRefusal(const CalculationModes& modes, int NP, CalculationForm& form)
{
    if (modes.axe == 1) return {};
    const ReferenceSource source = referenceSource(modes);
    // A negative Larmor frequency stands for its magnitude; one of 0 is the
    // table's to report and repair.
    const double vI =
        chosenReference(modes).value_or(std::fabs(static_cast<double>(form.readField(FormField::Larmor))));
    if (source == ReferenceSource::Larmor && vI == 0.0) return {};
    // The window as the run will bin it: the centre as read, the width as its
    // checks will leave it.
    RunValues window;
    window.middle = form.readField(FormField::Center);
    window.width = form.readField(FormField::Width);
    window.width = checkedWidth(window);
    const ShiftAxisFault fault = shiftAxisFault(vI, window.middle, window.width, NP);
    if (fault == ShiftAxisFault::None) return {};
    // Repairing the Larmor field would replace a value that is not at fault
    // (or, with the Larmor reference, one that is not 0), and a negative
    // reference would turn the ppm axis around.  The advice never names the
    // reference in force.
    std::string text = referenceSourceText(source);
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    text += " is " + referenceText(vI) + shiftAxisCause(fault) + "; nothing was calculated.  ";
    if (source == ReferenceSource::Larmor)
        return text + "Type a reference frequency near the window in \"Change Reference Frequency\" (Scale > "
                      "Reference Frequency), correct the Larmor frequency, or calculate on the frequency axis "
                      "(Scale > Frequency).";
    return text + "Type another in \"Change Reference Frequency\", or go back to the Larmor frequency of the main "
                  "site with \"Set as Larmor Frequency\" (both in Scale > Reference Frequency).";
}

float checkedWidth(const RunValues& run)
{
    RunValues checked = run;
    for (const ValidationRow& row : ValidationTable)
        for (int i = 0; i < row.count; ++i) {
            const Check& c = row.checks[i];
            if (c.quantity == Quantity::Width && !passes(c, checked.width, checked, CalculationModes{}))
                setRunValue(c.quantity, c.value, checked);
        }
    return checked.width;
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
                const std::string& field = fieldName(fieldOf(c.quantity), site);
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

