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

} // namespace

template <int NL>
void diagonalisePrecisely(const Hamiltonian<NL, Quad>& H, Eigenstates<NL, Quad>& out)
{
    QuadMatrix<NL> A, V;
    Quad norm2 = 0;
    for (int i = 0; i < NL; ++i)
        for (int j = 0; j < NL; ++j) {
            A.re[i][j] = H.rH[i][j];
            A.im[i][j] = i == j ? Quad(0) : H.iH[i][j];
            V.re[i][j] = i == j ? Quad(1) : Quad(0);
            V.im[i][j] = 0;
            norm2 += A.re[i][j] * A.re[i][j] + A.im[i][j] * A.im[i][j];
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
