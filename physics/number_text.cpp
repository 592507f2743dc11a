#include "number_text.h"

#include <charconv>

namespace {

std::string print(double value, std::chars_format format)
{
    // "%f" of the largest double needs 317 characters.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6).ptr;
    return std::string(buffer, end);
}

} // namespace

std::string numberTextG(double value)
{
    return print(value, std::chars_format::general);
}

std::string numberTextF(double value)
{
    return print(value, std::chars_format::fixed);
}
