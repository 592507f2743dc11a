/*
 * Evaluates the squared modulus of one matrix element between two eigenvectors, using the fact
 * that the operator is real and tridiagonal: just the diagonal and its two neighbours are summed,
 * so the cost grows linearly with NL. The neighbour elements depend on the spin alone and are
 * tabulated once per NL, while the angle factors scale them on each call. The sums run in double,
 * and the named wrappers fix NL and, except for NL = 8, round the result to float.
 */
#include "intensity2.h"

#include <array>
#include <cmath>

namespace {

// The off-diagonal elements x_k = <m_k|X|m_k+1> of the spin's detection operator.
template <int NL>
std::array<double, NL - 1> offDiagonalElements()
{
    std::array<double, NL - 1> x{};
    const double S = (NL - 1) / 2.0;
    for (int k = 0; k < NL - 1; ++k) {
        const double m = -S + k;
        // For NL = 4, S = 1.5: k = 0 has m = -1.5 and gives 0.5 * sqrt(3.75 - 0.75) = 0.866; k = 1
        // gives 0.5 * sqrt(3.75 + 0.25) = 1.
        x[k] = 0.5 * std::sqrt(S * (S + 1) - m * (m + 1));
        if (NL == 3) x[k] *= 0.5;  // the spin-1 operator is halved
    }
    return x;
}

template <int NL>
const std::array<double, NL - 1> kOffDiagonal = offDiagonalElements<NL>();

} // namespace

template <int NL>
double transitionIntensity(int a, int b, const EigenTable<NL>& tempr, const EigenTable<NL>& tempi,
                           float cangle, float sangle)
{
    const double S = (NL - 1) / 2.0;
    const double c = cangle;
    const double s = sangle;
    const double* ar = tempr[a];
    const double* ai = tempi[a];
    const double* br = tempr[b];
    const double* bi = tempi[b];
    double re = 0.0;
    double im = 0.0;
    // Diagonal: cangle * m_j.
    for (int j = 0; j < NL; ++j) {
        const double o = c * (-S + j);
        // The bra is conjugated: (ar - i ai)(br + i bi) splits into these real and imaginary
        // parts.
        re += o * (ar[j] * br[j] + ai[j] * bi[j]);
        im += o * (ar[j] * bi[j] - ai[j] * br[j]);
    }
    // The two neighbouring diagonals: sangle * x_j at (j, j+1) and (j+1, j).
    for (int j = 0; j < NL - 1; ++j) {
        const double o = s * kOffDiagonal<NL>[j];
        re += o * (ar[j] * br[j + 1] + ai[j] * bi[j + 1]);
        im += o * (ar[j] * bi[j + 1] - ai[j] * br[j + 1]);
        re += o * (ar[j + 1] * br[j] + ai[j + 1] * bi[j]);
        im += o * (ar[j + 1] * bi[j] - ai[j + 1] * br[j]);
    }
    // The modulus drops an overall phase of either eigenvector, and swapping a and b just flips
    // the sign of im, leaving the result unchanged.
    return re * re + im * im;
}

// The template body is visible in this file alone, so callers elsewhere can link just these NL;
// another spin needs its own line.
template double transitionIntensity<3>(int, int, const EigenTable<3>&, const EigenTable<3>&, float, float);
template double transitionIntensity<4>(int, int, const EigenTable<4>&, const EigenTable<4>&, float, float);
template double transitionIntensity<6>(int, int, const EigenTable<6>&, const EigenTable<6>&, float, float);
template double transitionIntensity<7>(int, int, const EigenTable<7>&, const EigenTable<7>&, float, float);
template double transitionIntensity<8>(int, int, const EigenTable<8>&, const EigenTable<8>&, float, float);
template double transitionIntensity<10>(int, int, const EigenTable<10>&, const EigenTable<10>&, float, float);

float intens1(int a, int b, const EigenTable<3>& tempr, const EigenTable<3>& tempi, float cangle, float sangle)
{
    return static_cast<float>(transitionIntensity<3>(a, b, tempr, tempi, cangle, sangle));
}
float intens32(int a, int b, const EigenTable<4>& tempr, const EigenTable<4>& tempi, float cangle, float sangle)
{
    return static_cast<float>(transitionIntensity<4>(a, b, tempr, tempi, cangle, sangle));
}
float intens52(int a, int b, const EigenTable<6>& tempr, const EigenTable<6>& tempi, float cangle, float sangle)
{
    return static_cast<float>(transitionIntensity<6>(a, b, tempr, tempi, cangle, sangle));
}
float intens30(int a, int b, const EigenTable<7>& tempr, const EigenTable<7>& tempi, float cangle, float sangle)
{
    return static_cast<float>(transitionIntensity<7>(a, b, tempr, tempi, cangle, sangle));
}
double intens72(int a, int b, const EigenTable<8>& tempr, const EigenTable<8>& tempi, float cangle, float sangle)
{
    return transitionIntensity<8>(a, b, tempr, tempi, cangle, sangle);
}
float intens92(int a, int b, const EigenTable<10>& tempr, const EigenTable<10>& tempi, float cangle, float sangle)
{
    return static_cast<float>(transitionIntensity<10>(a, b, tempr, tempi, cangle, sangle));
}
