#pragma once
// Quadruple precision (113-bit significand) for the windows whose lines lie
// below what a double-precision solve holds.  Only the four operations, a
// square root and an absolute value are needed, so nothing beyond the
// compiler's own type is linked.

#include <cfloat>
#include <cmath>

#if defined(__SIZEOF_FLOAT128__)
using Quad = __float128;
#elif LDBL_MANT_DIG == 113
using Quad = long double;
#else
#error "quadruple precision is needed: neither __float128 nor a 113-bit long double is available"
#endif

// 2^-112, the spacing of Quad just above 1.
inline constexpr Quad kQuadEpsilon = static_cast<Quad>(1.0) / static_cast<Quad>(5192296858534827628530496329220096.0);

inline Quad quadAbs(Quad x)
{
    return x < 0 ? -x : x;
}

// Newton's iteration from the double root: each step doubles the correct
// digits, so two take the 53 bits of the seed past Quad's 113.
inline Quad quadSqrt(Quad x)
{
    if (!(x > 0)) return 0;
    const double seed = __builtin_sqrt(static_cast<double>(x));
    Quad r = seed;
    if (!(r > 0)) {
        // x lies below double's range: scale by an even power of two.
        const Quad scale = static_cast<Quad>(1.0) / static_cast<Quad>(1.15792089237316195423570985008687907853e77);
        return quadSqrt(x / (scale * scale)) * scale;
    }
    r = (r + x / r) / 2;
    r = (r + x / r) / 2;
    return r;
}

// The square root of either precision, for routines written once for both.
inline double realSqrt(double x)
{
    return std::sqrt(x);
}
inline Quad realSqrt(Quad x)
{
    return quadSqrt(x);
}
