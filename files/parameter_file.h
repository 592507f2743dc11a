#pragma once
// The parameter file: the 70 numbers of the parameter form on one line of
// text, without line end, header or count.  The main tab comes first (its 15
// values two blanks apart), then sites 2 to 6, each block two blanks, its 11
// values two blanks apart, one blank.  Every number but the grid subdivision
// is a single-precision value, printed as the shortest "%g"-style text that
// reads back to the same float (plain "%g" wherever that does); the
// subdivision like "%d".  Reading takes the 70 numbers separated by any white
// space, the subdivision in any notation of a whole number ("40.0", "4e1").

#include "file_status.h"
#include "form_fields.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

constexpr int kParameterCount = 70;
constexpr int kParameterMainCount = 15; // the main tab, then blocks of
constexpr int kParameterSiteCount = 11; // one site each

struct ParameterFileField {
    FormField field;
    int site; // 1: the main tab
    // Object name of the form field.
    const char* name() const { return fieldName(field, site).c_str(); }
    // Printed and read as an integer ("POWDER").
    bool integer() const { return formField(field).kind == FieldKind::Integer; }
};

// The fields in file order.  The order is the file's own: the main tab
// interleaves the spectrum settings with the site values, and each site block
// begins with its relative intensity.
extern const std::array<ParameterFileField, kParameterCount> kParameterFileFields;

// In file order.  Each value is a single-precision number widened to double;
// the integer field holds an int.
using ParameterValues = std::array<double, kParameterCount>;

std::string formatParameterLine(const ParameterValues& values);

// The first 70 white-space separated numbers of the text; what follows them is
// not looked at.  Refused when fewer are there or a word is no value the
// calculation can read from its field: no number, one that rounds to no
// finite float, in Hz for the MHz fields (or, for the integer field, no whole
// number within the int range), with the reason in words (numberFaultWords).
// A number too small for a double reads as 0.  A UTF-8 byte-order mark before
// the first number is skipped.
Result<ParameterValues> parseParameterText(std::string_view text);

// Whole or not at all; the error names the file.  A path too long to be
// opened again is refused before anything is written.
Status writeParameterFile(const std::filesystem::path& path, const ParameterValues& values);
Result<ParameterValues> readParameterFile(const std::filesystem::path& path);
