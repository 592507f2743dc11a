#pragma once
// What the tests of the calculation stages share: the message texts, small
// forms and the reads of a run without its grids.

#include "calculate_spectrum.h"

#include "fake_form.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace calculation_test {

inline const std::string kRel = "A negative relative intensity cannot be used";
inline const std::string kSkew = "The skew can only take values ranging from -1 to 1.";
inline const std::string kEta = "The asymmetry parameter can only take values ranging from 0 to 1.";
inline const std::string kBroad = "Negative line broadening cannot be used.";
inline const std::string kSpan = "Negative span cannot be used.";
inline const std::string kWidth = "Negative spectral width cannot be used.";
inline const std::string kSpin =
    "That spin is either not supported or inexistant.  If you would like the spin to be added, please contact Dr. Kerlin.";
inline const std::string kZeroRef = "As this program plots chemical shifts, a Larmor frequency of 0 MHz cannot be used.  This "
                                    "problem may be alleviated by changing the units from chemical shift to frequency in the "
                                    "scale menu.";
inline const std::string kQuality = "The powder average quality only takes a positive integer value";
inline const std::string kZeroWidth =
    "A spectral width of 0 Hz, or one too small to tell the points of the spectrum apart, cannot be used.";
inline const std::string kRelTooLarge = "A relative intensity above 1e12 % cannot be used; 100 % is used instead.";

// The message for a field of the run whose text is not a number.
inline std::string nan(const std::string& what, const std::string& text)
{
    return what + " holds \"" + text + "\", which is not a number; 0 is used.";
}

// The same for a number typed with a decimal comma, and the text it would be
// with a point.
inline std::string commaDecimal(const std::string& what, const std::string& text, const std::string& pointed)
{
    return what + " holds \"" + text + "\", which is not a number: the decimal separator is a point, as in \"" +
           pointed + "\"; 0 is used.";
}

// The ranges that the fields take, and the message for a number beyond its field's.
inline const std::string kMHzRange = "numbers from -3.4028233e+32 to 3.4028233e+32 MHz";
inline const std::string kPowderRange = "whole numbers from -2147483648 to 2147483647";
inline std::string floatRange(const std::string& unit)
{
    return "numbers from -3.4028235e+38 to 3.4028235e+38" + (unit.empty() ? unit : " " + unit);
}
inline std::string tooLarge(const std::string& what, const std::string& text, const std::string& range)
{
    return what + " holds \"" + text + "\", which is outside the range the field takes: " + range + "; 0 is used.";
}

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string printed(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// A small, fast form: few grid points and no broadening unless asked.
inline FakeForm smallForm(int n = 8)
{
    FakeForm f;
    f.fields["POWDER"] = std::to_string(n);
    f.fields["LB"] = "0";
    return f;
}

// prepareCalculation and then the reads of every active site, as the site
// loop does them, without gridding.
inline RunValues runWithoutGrids(FakeForm& form, const CalculationModes& modes)
{
    RunValues run = prepareCalculation(500, kCalculateSpectrumTexts, modes, form);
    for (int j = 1; j <= run.sites; ++j) readSiteParameters(j, modes, form);
    return run;
}

// Without a quadrupolar coupling every orientation gives one frequency, so a
// site is a single line at its isotropic shift.
inline FakeForm lineForm()
{
    FakeForm f = smallForm(6);
    f.fields["CQ"] = "0";
    f.fields["Diso"] = "4"; // 400 Hz: the middle of a bin
    return f;
}

} // namespace calculation_test
