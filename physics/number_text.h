#pragma once
// Numbers as the C library's "%g" and "%f" print them in the C locale: the
// decimal point whatever the process locale, so that text written into a field
// or a file reads back as the same number.

#include <optional>
#include <string>
#include <string_view>

std::string numberTextG(double value);
std::string numberTextF(double value);

// The whole text as a number in the same notation ("1.5", "-2e3", "inf",
// "nan"), white space around it allowed; nullopt when it does not read as one.
// Independent of the process locale: "1,5" never reads as 1.5.
std::optional<double> parseNumber(std::string_view text);
