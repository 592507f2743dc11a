#pragma once
// The words that say why a text is no value of its field, one wording for the
// form, the value dialogs and the parameter file.

#include "form_fields.h"
#include "number_text.h"

#include <string>
#include <string_view>

// The words that follow "which is " or "is " in a refusal of the text:
//   "not a number"
//   "not a number: the decimal separator is a point, as in "0.4"" for "0,4"
//   "not a number: the decimal separator is a point and the fields take no
//    thousands separator, as in "400.000" or "400000"" for "400,000"
//   "not a number: the fields take no thousands separator, as in "1234567"" for "1,234,567"
//   "not a number: the field takes whole numbers from -2147483648 to
//    2147483647" for "1,5" in the integer field, which takes neither reading
//   "outside the range the field takes: numbers from -3.4028233e+32 to 3.4028233e+32 MHz"
//   "outside the range the field takes: whole numbers from -2147483648 to 2147483647"
//   "not a whole number"
// Commas group thousands only in groups of exactly three digits after a first
// group of one to three that does not begin with 0 ("0,400" is a decimal
// comma); only readings that the field takes are advised.  The range is the
// field's, in its own unit; field nullptr stands for a value dialog, which
// holds a float of no unit.  Empty for NumberFault::None.
std::string numberFaultWords(NumberFault fault, std::string_view text, const FormFieldInfo* field = nullptr);
