/*
 * Computes the squared magnitude of a matrix element between two eigenvectors whose real and
 * imaginary parts lie in separate tables. One template serves each spin and precision; it visits
 * only the diagonal and its two neighbours, as the operator is zero elsewhere. The functions at
 * the end call it in double precision for a fixed number of levels, and all but intens72 round the
 * result to float.
 */
#include "intensity2.h"

#include "quad_real.h"
#include "spin_table.h"

#include <array>
#include <cmath>

namespace {

// The off-diagonal elements x_k = <m_k|X|m_k+1> of the spin's detection operator.
template <int NL, typename Real>
std::array<Real, NL - 1> offDiagonalElements()
{
    std::array<Real, NL - 1> x{};
    const Real S = (NL - 1) / Real(2.0);
    for (int k = 0; k < NL - 1; ++k) {
        const Real m = -S + k;
        // For NL = 4, S is 1.5: k = 0 has m = -1.5 and gives 0.5 * sqrt(3.75 - 0.75) = 0.866, and
        // k = 1 has m = -0.5 and gives 0.5 * sqrt(3.75 + 0.25) = 1.
        x[k] = Real(0.5) * realSqrt(S * (S + 1) - m * (m + 1));
        if (NL == 3) x[k] *= Real(0.5);  // the spin-1 operator is halved
    }
    return x;
}

// Kept per spin and precision, so the square roots are not taken again for each pair of states.
template <int NL, typename Real>
const std::array<Real, NL - 1> kOffDiagonal = offDiagonalElements<NL, Real>();

} // namespace

template <int NL, typename Real>
Real transitionIntensity(int a, int b, const EigenTable<NL, Real>& tempr, const EigenTable<NL, Real>& tempi,
                         float cangle, float sangle)
{
    const Real S = (NL - 1) / Real(2.0);
    const Real c = cangle;
    const Real s = sangle;
    const Real* ar = tempr[a];
    const Real* ai = tempi[a];
    const Real* br = tempr[b];
    const Real* bi = tempi[b];
    Real re = 0.0;
    Real im = 0.0;
    // Diagonal: cangle * m_j.
    for (int j = 0; j < NL; ++j) {
        const Real o = c * (-S + j);
        // State a enters conjugated: (ar - i ai)(br + i bi) has the real part ar br + ai bi and
        // the imaginary part ar bi - ai br. The signs here and below must stay in step.
        re += o * (ar[j] * br[j] + ai[j] * bi[j]);
        im += o * (ar[j] * bi[j] - ai[j] * br[j]);
    }
    // The two neighbouring diagonals: sangle * x_j at (j, j+1) and (j+1, j).
    for (int j = 0; j < NL - 1; ++j) {
        const Real o = s * kOffDiagonal<NL, Real>[j];
        re += o * (ar[j] * br[j + 1] + ai[j] * bi[j + 1]);
        im += o * (ar[j] * bi[j + 1] - ai[j] * br[j + 1]);
        re += o * (ar[j + 1] * br[j] + ai[j + 1] * bi[j]);
        im += o * (ar[j + 1] * bi[j] - ai[j + 1] * br[j]);
    }
    // Squaring the magnitude removes the arbitrary phase an eigenvector may carry.
    return re * re + im * im;
}

#define TAMRIS_INTENSITY_INSTANCE(S, NL, NT)                                                                      \
    template double transitionIntensity<NL, double>(int, int, const EigenTable<NL, double>&,                      \
                                                    const EigenTable<NL, double>&, float, float);                 \
    template Quad transitionIntensity<NL, Quad>(int, int, const EigenTable<NL, Quad>&, const EigenTable<NL, Quad>&, \
                                                float, float);
// The template's body stands in this source only, so other sources link to the instances made
// here.
TAMRIS_SUPPORTED_SPINS(TAMRIS_INTENSITY_INSTANCE)

float intens1(int a, int b, const EigenTable<3>& tempr, const EigenTable<3>& tempi, float cangle, float sangle)
{
    // Results below about 7e-46 become 0 in the float.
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
