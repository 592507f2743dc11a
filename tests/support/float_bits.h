#pragma once
// A float's bits, for checks that a value came back exactly (-0 apart from 0).

#include <cstdint>
#include <cstring>

inline std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
