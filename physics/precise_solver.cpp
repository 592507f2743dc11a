#include "precise_solver.h"

#include "spin_table.h"

#include <algorithm>

namespace {

// A Hermitian matrix as real and imaginary parts; Jacobi keeps it Hermitian
// by writing each updated column's conjugate into the row.
template <int NL>
struct QuadMatrix {
    Quad re[NL][NL];
    Quad im[NL][NL];
};

// One rotation on the pivot (p, q): G = D R, D turning the pivot's phase away
// (column q times conj(w), w = a_pq / |a_pq|) and R the real rotation that
// zeroes the then real 2 x 2 problem.  A becomes G^H A G, V becomes V G.
template <int NL>
void rotate(QuadMatrix<NL>& A, QuadMatrix<NL>& V, int p, int q)
{
    const Quad xr = A.re[p][q], xi = A.im[p][q];
    const Quad r = quadSqrt(xr * xr + xi * xi);
    const Quad wr = xr / r, wi = xi / r; // w; the column takes conj(w)
    const Quad app = A.re[p][p], aqq = A.re[q][q];
    const Quad theta = (aqq - app) / (2 * r);
    // For a pivot far below the gap theta^2 would only cost digits: t = 1/(2 theta).
    const Quad t = quadAbs(theta) > Quad(1e30)
                       ? 1 / (2 * theta)
                       : (theta >= 0 ? Quad(1) : Quad(-1)) / (quadAbs(theta) + quadSqrt(theta * theta + 1));
    const Quad c = 1 / quadSqrt(t * t + 1), s = t * c;

    auto columns = [&](QuadMatrix<NL>& M, int k) {
        // (M G)[k][p] = c M_kp - s conj(w) M_kq, (M G)[k][q] = s M_kp + c conj(w) M_kq.
        const Quad kpr = M.re[k][p], kpi = M.im[k][p];
        const Quad kqr = M.re[k][q] * wr + M.im[k][q] * wi;
        const Quad kqi = M.im[k][q] * wr - M.re[k][q] * wi;
        M.re[k][p] = c * kpr - s * kqr;
        M.im[k][p] = c * kpi - s * kqi;
        M.re[k][q] = s * kpr + c * kqr;
        M.im[k][q] = s * kpi + c * kqi;
    };
    for (int k = 0; k < NL; ++k) {
        if (k == p || k == q) continue;
        columns(A, k);
        A.re[p][k] = A.re[k][p];
        A.im[p][k] = -A.im[k][p];
        A.re[q][k] = A.re[k][q];
        A.im[q][k] = -A.im[k][q];
    }
    for (int k = 0; k < NL; ++k) columns(V, k);
    A.re[p][p] = app - t * r;
    A.re[q][q] = aqq + t * r;
    A.re[p][q] = A.im[p][q] = A.re[q][p] = A.im[q][p] = 0;
}

// The double solve's eigenvectors, made orthonormal in Quad (modified
// Gram-Schmidt): a basis in which H is diagonal but for the double solve's
// rounding, so that the rotations start some 16 digits down.
template <int NL>
void startingBasis(const Hamiltonian<NL, Quad>& H, QuadMatrix<NL>& V)
{
    Hamiltonian<NL> rounded;
    for (int i = 0; i < NL; ++i)
        for (int j = 0; j < NL; ++j) {
            rounded.rH[i][j] = static_cast<double>(H.rH[i][j]);
            rounded.iH[i][j] = static_cast<double>(H.iH[i][j]);
        }
    HermitianSolver<NL> solver;
    Eigenstates<NL> e;
    diagonaliseHamiltonian<NL>(rounded, solver, e);
    for (int a = 0; a < NL; ++a) {
        for (int k = 0; k < NL; ++k) {
            V.re[k][a] = e.tempr[a][k];
            V.im[k][a] = e.tempi[a][k];
        }
        for (int b = 0; b < a; ++b) {
            // v -= (q_b^H v) q_b
            Quad dr = 0, di = 0;
            for (int k = 0; k < NL; ++k) {
                dr += V.re[k][b] * V.re[k][a] + V.im[k][b] * V.im[k][a];
                di += V.re[k][b] * V.im[k][a] - V.im[k][b] * V.re[k][a];
            }
            for (int k = 0; k < NL; ++k) {
                const Quad qr = V.re[k][b], qi = V.im[k][b];
                V.re[k][a] -= dr * qr - di * qi;
                V.im[k][a] -= dr * qi + di * qr;
            }
        }
        Quad norm2 = 0;
        for (int k = 0; k < NL; ++k) norm2 += V.re[k][a] * V.re[k][a] + V.im[k][a] * V.im[k][a];
        const Quad scale = 1 / quadSqrt(norm2);
        for (int k = 0; k < NL; ++k) {
            V.re[k][a] *= scale;
            V.im[k][a] *= scale;
        }
    }
}

} // namespace

template <int NL>
void diagonalisePrecisely(const Hamiltonian<NL, Quad>& H, Eigenstates<NL, Quad>& out)
{
    QuadMatrix<NL> A, V;
    startingBasis<NL>(H, V);
    // A = V^H H V.  H has only the two neighbouring diagonals on each side.
    QuadMatrix<NL> HV;
    Quad norm2 = 0;
    for (int i = 0; i < NL; ++i)
        for (int j = 0; j < NL; ++j) {
            Quad r = 0, m = 0;
            for (int k = std::max(0, i - 2); k <= std::min(NL - 1, i + 2); ++k) {
                r += H.rH[i][k] * V.re[k][j] - H.iH[i][k] * V.im[k][j];
                m += H.rH[i][k] * V.im[k][j] + H.iH[i][k] * V.re[k][j];
            }
            HV.re[i][j] = r;
            HV.im[i][j] = m;
            norm2 += H.rH[i][j] * H.rH[i][j] + H.iH[i][j] * H.iH[i][j];
        }
    for (int a = 0; a < NL; ++a)
        for (int b = a; b < NL; ++b) {
            Quad r = 0, m = 0;
            for (int k = 0; k < NL; ++k) {
                r += V.re[k][a] * HV.re[k][b] + V.im[k][a] * HV.im[k][b];
                m += V.re[k][a] * HV.im[k][b] - V.im[k][a] * HV.re[k][b];
            }
            A.re[a][b] = A.re[b][a] = r;
            A.im[a][b] = a == b ? Quad(0) : m;
            A.im[b][a] = -A.im[a][b];
        }
    // A pivot below Quad's rounding of the matrix as a whole moves no
    // component by more than that rounding over the gap.
    const Quad floor = kQuadEpsilon * quadSqrt(norm2);
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < NL; ++p)
            for (int q = p + 1; q < NL; ++q) {
                if (quadAbs(A.re[p][q]) + quadAbs(A.im[p][q]) <= floor) {
                    A.re[p][q] = A.im[p][q] = A.re[q][p] = A.im[q][p] = 0;
                    continue;
                }
                rotate(A, V, p, q);
                rotated = true;
            }
        if (!rotated) break;
    }

    int order[NL];
    for (int a = 0; a < NL; ++a) order[a] = a;
    std::stable_sort(order, order + NL, [&](int x, int y) { return A.re[x][x] > A.re[y][y]; });
    for (int a = 0; a < NL; ++a) {
        const int c = order[a];
        out.Eo[a] = static_cast<double>(A.re[c][c]);
        for (int k = 0; k < NL; ++k) {
            out.tempr[a][k] = V.re[k][c];
            out.tempi[a][k] = V.im[k][c];
        }
    }
}

#define TAMRIS_PRECISE_SOLVER_SPIN(S, NL, NT) \
    template void diagonalisePrecisely<NL>(const Hamiltonian<NL, Quad>&, Eigenstates<NL, Quad>&);
TAMRIS_SUPPORTED_SPINS(TAMRIS_PRECISE_SOLVER_SPIN)
