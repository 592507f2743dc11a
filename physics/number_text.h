#pragma once
// Numbers as the C library's "%g" and "%f" print them in the C locale: the
// decimal point whatever the process locale, so that text written into a field
// or a file reads back as the same number.

#include <string>

std::string numberTextG(double value);
std::string numberTextF(double value);
