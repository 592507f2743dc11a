#pragma once
// An independent reference for the lines of one crystallite: the Hamiltonian
// written from the spin operators and the field-gradient tensor rotated out
// of its principal frame, solved by Jacobi rotations in long double, and the
// detection operator's matrix elements taken from the full operators.  It
// shares nothing with the core's Hamiltonian, solver or intensities, and
// carries about three more digits than they do, so the faint high-order
// lines, which rest on a cancellation, stay well above its rounding.

#include "transition_grids.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

template <int NL>
struct ReferenceLines {
    // Levels in Hz, highest first, as the core orders its eigenstates.
    long double E[NL];
    // |<a| cos Iz + sin X |b>|^2 for every pair, X the detection operator's
    // transverse part (Ix, half of it for spin 1).
    long double intensity[NL][NL];
};

namespace exact_reference {

using Real = long double;
using Complex = std::complex<Real>;
template <int NL>
using Matrix = Complex[NL][NL];

// Eigenvalues and eigenvectors (columns of V) of a Hermitian matrix, by
// cyclic Jacobi rotations: each one first turns the phase of the pivot away,
// then rotates the real 2 x 2 problem.  A is left diagonal.
template <int NL>
void jacobi(Matrix<NL>& A, Matrix<NL>& V)
{
    for (int i = 0; i < NL; ++i)
        for (int j = 0; j < NL; ++j) V[i][j] = i == j ? 1 : 0;
    for (int sweep = 0; sweep < 100; ++sweep) {
        Real off = 0, diag = 0;
        for (int i = 0; i < NL; ++i)
            for (int j = 0; j < NL; ++j) (i == j ? diag : off) += std::norm(A[i][j]);
        if (off <= 1e-60L * diag) return;
        for (int p = 0; p < NL; ++p)
            for (int q = p + 1; q < NL; ++q) {
                const Real r = std::abs(A[p][q]);
                if (r == 0) continue;
                // Column q times e^-ia, row q times e^ia: the pivot becomes real.
                const Complex phase = std::conj(A[p][q]) / r;
                for (int k = 0; k < NL; ++k) {
                    A[k][q] *= phase;
                    V[k][q] *= phase;
                }
                for (int k = 0; k < NL; ++k) A[q][k] *= std::conj(phase);
                const Real app = A[p][p].real(), aqq = A[q][q].real();
                const Real theta = (aqq - app) / (2 * r);
                const Real t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const Real c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < NL; ++k) {
                    const Complex kp = A[k][p], kq = A[k][q];
                    A[k][p] = c * kp - s * kq;
                    A[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < NL; ++k) {
                    const Complex pk = A[p][k], qk = A[q][k];
                    A[p][k] = c * pk - s * qk;
                    A[q][k] = s * pk + c * qk;
                }
                for (int k = 0; k < NL; ++k) {
                    const Complex kp = V[k][p], kq = V[k][q];
                    V[k][p] = c * kp - s * kq;
                    V[k][q] = s * kp + c * kq;
                }
                A[p][q] = A[q][p] = 0;
                A[p][p] = A[p][p].real();
                A[q][q] = A[q][q].real();
            }
    }
}

} // namespace exact_reference

// The lines of a site of spin S = (NL - 1) / 2 at Larmor frequency vs (Hz),
// shift dep (a fraction), coupling constant chi (Hz) and asymmetry eta, in
// the crystallite whose field direction the grid point o gives.  The lab
// frame is the one the core's field-gradient components are taken in: in the
// principal frame, z along (-sb sp, sb cp, cb), x along (-cb sp, cb cp, -sb).
template <int NL>
ReferenceLines<NL> referenceLines(Orientation o, double vs, double dep, double chi, double eta, double cangle,
                                  double sangle)
{
    using namespace exact_reference;
    const Real S = (NL - 1) / Real(2);
    Matrix<NL> Ix = {}, Iy = {}, Iz = {};
    for (int k = 0; k < NL; ++k) {
        const Real m = k - S;
        Iz[k][k] = m;
        if (k + 1 < NL) {
            const Real up = std::sqrt(S * (S + 1) - m * (m + 1)); // <m+1|I+|m>
            Ix[k + 1][k] = Ix[k][k + 1] = up / 2;
            Iy[k + 1][k] = Complex(0, -up / 2);
            Iy[k][k + 1] = Complex(0, up / 2);
        }
    }
    // The rotation from the principal frame to the lab frame, exactly
    // orthogonal, for the direction the grid point's cosines and sines give.
    const Real beta = std::atan2(Real(o.sb), Real(o.cb)), phi = std::atan2(Real(o.sp), Real(o.cp));
    const Real cb = std::cos(beta), sb = std::sin(beta), cp = std::cos(phi), sp = std::sin(phi);
    const Real R[3][3] = {{-cb * sp, cb * cp, -sb}, {-cp, -sp, 0}, {-sb * sp, sb * cp, cb}};
    const Real principal[3] = {-(1 - Real(eta)) / 2, -(1 + Real(eta)) / 2, 1};
    Real v[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            v[i][j] = 0;
            for (int k = 0; k < 3; ++k) v[i][j] += R[i][k] * R[j][k] * principal[k];
        }

    // H = -vs (1 + dep) Iz + chi / (2S (2S - 1)) sum_ij v_ij I_i I_j.
    const Matrix<NL>* I[3] = {&Ix, &Iy, &Iz};
    const Real q = Real(chi) / (2 * S * (2 * S - 1));
    Matrix<NL> H;
    for (int r = 0; r < NL; ++r)
        for (int c = 0; c < NL; ++c) {
            Complex h = -Real(vs) * (1 + Real(dep)) * Iz[r][c];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    Complex product = 0;
                    for (int k = 0; k < NL; ++k) product += (*I[i])[r][k] * (*I[j])[k][c];
                    h += q * v[i][j] * product;
                }
            H[r][c] = h;
        }

    Matrix<NL> V;
    jacobi<NL>(H, V);
    int order[NL];
    for (int a = 0; a < NL; ++a) order[a] = a;
    std::sort(order, order + NL, [&](int x, int y) { return H[x][x].real() > H[y][y].real(); });

    const Real transverse = NL == 3 ? Real(0.5) : Real(1);
    ReferenceLines<NL> out;
    for (int a = 0; a < NL; ++a) out.E[a] = H[order[a]][order[a]].real();
    for (int a = 0; a < NL; ++a)
        for (int b = 0; b < NL; ++b) {
            Complex element = 0;
            for (int r = 0; r < NL; ++r)
                for (int c = 0; c < NL; ++c) {
                    const Complex op = Real(cangle) * Iz[r][c] + Real(sangle) * transverse * Ix[r][c];
                    element += std::conj(V[r][order[a]]) * op * V[c][order[b]];
                }
            out.intensity[a][b] = std::norm(element);
        }
    return out;
}
