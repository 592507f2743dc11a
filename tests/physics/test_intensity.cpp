/*
 * Checks transition intensities, the squared matrix element of c Iz + s Ix between two states, and
 * the maximum search over an array. The intensities are tested in three ways: pure Zeeman states
 * against closed formulas, symmetry and phase rules that hold for arbitrary vectors, and a dense
 * complex matrix product for mixed states. The template argument is the number of levels, 2S + 1,
 * and component k of a state belongs to m = -S + k throughout.
 */
#include "intensity2.h"
#include "max_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// Eigenvectors of a pure Zeeman Hamiltonian: state e has the single component e, equal to 1 and
// real. The first index is the state and the second its component, the order the other tables here
// use too.
template <int NL>
struct Zeeman {
    EigenTable<NL> re{};
    EigenTable<NL> im{};
    Zeeman()
    {
        for (int e = 0; e < NL; ++e) re[e][e] = 1.0;
    }
};

// Spin-1 carries half the standard Ix, so its elements are a quarter in square.
template <int NL>
double expectedIx2(int k)
{
    const double S = (NL - 1) / 2.0;
    const double m = -S + k;
    // This is the square of half the ladder factor. For spin 3/2 and k = 0, m = -1.5 gives (3.75 -
    // 0.75) / 4 = 0.75, and k = 1 gives (3.75 + 0.25) / 4 = 1.
    const double v = (S * (S + 1) - m * (m + 1)) / 4.0;
    return NL == 3 ? v / 4.0 : v;
}

template <int NL>
void checkZeemanSingleQuantum()
{
    Zeeman<NL> z;
    for (int k = 0; k + 1 < NL; ++k) {
        EXPECT_NEAR(transitionIntensity<NL>(k, k + 1, z.re, z.im, 0.0f, 1.0f), expectedIx2<NL>(k), 1e-12)
            << "NL " << NL << " k " << k;
        // Coil along the field: Iz connects no two different Zeeman states.
        EXPECT_EQ(transitionIntensity<NL>(k, k + 1, z.re, z.im, 1.0f, 0.0f), 0.0);
    }
    // Ix changes m by one step at most, so states two apart have no element. The comparison is
    // exact because the zeros of the vectors leave nothing to round.
    for (int k = 0; k + 2 < NL; ++k)
        EXPECT_EQ(transitionIntensity<NL>(k, k + 2, z.re, z.im, 0.0f, 1.0f), 0.0);
    const double S = (NL - 1) / 2.0;
    // The last state has m = S, so with the coil along the field its diagonal element is S and the
    // intensity S squared, for example 20.25 for spin 9/2.
    EXPECT_DOUBLE_EQ(transitionIntensity<NL>(NL - 1, NL - 1, z.re, z.im, 1.0f, 0.0f), S * S);
}

} // namespace

TEST(TransitionIntensity, PureZeemanStatesGiveAnalyticElementsForEverySpin)
{
    checkZeemanSingleQuantum<3>();
    checkZeemanSingleQuantum<4>();
    checkZeemanSingleQuantum<6>();
    checkZeemanSingleQuantum<7>();
    checkZeemanSingleQuantum<8>();
    checkZeemanSingleQuantum<10>();
}

TEST(TransitionIntensity, NamedFunctionsAndTheirResultTypes)
{
    Zeeman<3> s1;
    Zeeman<4> s32;
    Zeeman<7> s3;
    Zeeman<8> s72;
    Zeeman<10> s92;
    EXPECT_FLOAT_EQ(intens1(0, 1, s1.re, s1.im, 0.0f, 1.0f), 0.125f);
    EXPECT_FLOAT_EQ(intens32(1, 2, s32.re, s32.im, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(intens30(3, 4, s3.re, s3.im, 0.0f, 1.0f), 3.0f);
    EXPECT_DOUBLE_EQ(intens72(3, 4, s72.re, s72.im, 0.0f, 1.0f), 4.0);
    EXPECT_FLOAT_EQ(intens92(9, 9, s92.re, s92.im, 1.0f, 0.0f), 20.25f);
    // The result types differ between the named functions, and a change of either would silently
    // alter the precision in callers, so they are fixed at compile time.
    static_assert(std::is_same<decltype(intens72(0, 0, s72.re, s72.im, 0.f, 0.f)), double>::value, "");
    static_assert(std::is_same<decltype(intens92(0, 0, s92.re, s92.im, 0.f, 0.f)), float>::value, "");
}

TEST(TransitionIntensity, SymmetricInTheStatesAndBlindToEigenvectorPhase)
{
    // A mixed, complex set of vectors (not orthonormal: the function uses them as stored).
    EigenTable<6> re{}, im{};
    for (int e = 0; e < 6; ++e)
        for (int k = 0; k < 6; ++k) {
            re[e][k] = std::sin(1.0 + e * 6 + k);
            im[e][k] = std::cos(2.0 + e * 5 - k);
        }
    const float c = 0.3f, s = 0.95f;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            const double v = intens52(a, b, re, im, c, s);
            // The operator is real and symmetric, so swapping the states only conjugates the
            // element, and its square stays the same.
            EXPECT_FLOAT_EQ(v, intens52(b, a, re, im, c, s));
            // Multiply state a by i: (x + iy) i = -y + ix.
            EigenTable<6> re2{}, im2{};
            for (int e = 0; e < 6; ++e)
                for (int k = 0; k < 6; ++k) {
                    re2[e][k] = e == a ? -im[e][k] : re[e][k];
                    im2[e][k] = e == a ? re[e][k] : im[e][k];
                }
            // A factor i has magnitude 1 and drops out of the square. When a equals b both sides
            // carry it and it cancels. The tolerance grows with v, since single-precision results
            // round in proportion to their size.
            EXPECT_NEAR(intens52(a, b, re2, im2, c, s), v, 1e-5 * (1 + v));
        }
    // Vectors of zeros must give 0 and not NaN, which a division by their norm would produce.
    EigenTable<6> zero{};
    EXPECT_EQ(intens52(1, 2, zero, zero, c, s), 0.0f);
}

namespace {

// |<a| c Iz + s Ix |b>|^2 with the operator written out as a dense complex
// matrix: an independent reference for general, complex, mixed states.
template <int NL>
void checkAgainstDenseOperator(float c, float s)
{
    using cd = std::complex<double>;
    const double S = (NL - 1) / 2.0;
    cd op[NL][NL] = {};
    // The float is widened as it is, not replaced by the decimal 0.6: the two differ by about
    // 2e-8, far more than the 1e-12 tolerance below allows.
    for (int k = 0; k < NL; ++k) op[k][k] = double(c) * (-S + k);
    for (int k = 0; k + 1 < NL; ++k) {
        const double m = -S + k;
        double x = 0.5 * std::sqrt(S * (S + 1) - m * (m + 1));
        // Halving the element here matches the quarter that expectedIx2 applies to the square.
        if (NL == 3) x *= 0.5;
        op[k][k + 1] = op[k + 1][k] = double(s) * x;
    }
    EigenTable<NL> re{}, im{};
    for (int e = 0; e < NL; ++e)
        for (int k = 0; k < NL; ++k) {
            re[e][k] = std::sin(0.7 + 1.3 * e + 0.4 * k * k);
            im[e][k] = std::cos(0.2 + 0.9 * e * k - k);
        }
    for (int a = 0; a < NL; ++a)
        for (int b = 0; b < NL; ++b) {
            cd element = 0.0;
            for (int j = 0; j < NL; ++j)
                for (int k = 0; k < NL; ++k)
                    element += std::conj(cd(re[a][j], im[a][j])) * op[j][k] * cd(re[b][k], im[b][k]);
            // std::norm is the squared magnitude, not the magnitude, so it compares directly with
            // an intensity.
            EXPECT_NEAR(transitionIntensity<NL>(a, b, re, im, c, s), std::norm(element), 1e-12 * (1 + std::norm(element)))
                << "NL " << NL << " a " << a << " b " << b;
        }
}

} // namespace

TEST(TransitionIntensity, MatchesTheDenseOperatorForComplexMixedStates)
{
    // A tilted coil, so that the Iz and Ix terms interfere.
    const float c = 0.6f, s = 0.8f;
    checkAgainstDenseOperator<3>(c, s);
    checkAgainstDenseOperator<4>(c, s);
    checkAgainstDenseOperator<6>(c, s);
    checkAgainstDenseOperator<7>(c, s);
    checkAgainstDenseOperator<8>(c, s);
    checkAgainstDenseOperator<10>(c, s);
}

TEST(MaxArray, NeverBelowZeroAndPassesOverNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> values;
        int count;
        float expected;
    };
    // The result starts from 0, so negative entries and counts of 0 or below give 0. A NaN is
    // skipped without losing the maximum found before it or hiding a later one. The 9 lies beyond
    // the count of 2 and must not be read into the result, and 0.1 comes back narrowed to float.
    const Case cases[] = {
        {{-3.0, -1.0}, 2, 0.0f},
        {{5.0}, 0, 0.0f},
        {{5.0}, -1, 0.0f},
        {{0.5, 2.0, 2.0}, 3, 2.0f},
        {{1.0, nan, 3.0}, 3, 3.0f},
        {{nan}, 1, 0.0f},
        {{0.1}, 1, 0.1f},
        {{1.0, 2.0, 9.0}, 2, 2.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(max_array(c.values.data(), c.count), c.expected);
}
