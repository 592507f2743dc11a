#pragma once
// GSL's complex Hermitian eigensolver, sorted by descending eigenvalue: the
// reference that the tests and the solver benchmark hold the core's own
// diagonalisation against.

#include "transition_grids.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

template <int NL>
class GslHermitianSolver {
public:
    GslHermitianSolver()
        : h_(gsl_matrix_complex_alloc(NL, NL)), evec_(gsl_matrix_complex_alloc(NL, NL)), eval_(gsl_vector_alloc(NL)),
          work_(gsl_eigen_hermv_alloc(NL))
    {
    }
    ~GslHermitianSolver()
    {
        gsl_eigen_hermv_free(work_);
        gsl_vector_free(eval_);
        gsl_matrix_complex_free(evec_);
        gsl_matrix_complex_free(h_);
    }
    GslHermitianSolver(const GslHermitianSolver&) = delete;
    GslHermitianSolver& operator=(const GslHermitianSolver&) = delete;

    void solve(const Hamiltonian<NL>& H, Eigenstates<NL>& out)
    {
        // hermv overwrites its input, so the whole matrix is set every time.
        for (int i = 0; i < NL; ++i)
            for (int j = 0; j < NL; ++j) {
                gsl_complex z;
                GSL_SET_COMPLEX(&z, H.rH[i][j], H.iH[i][j]);
                gsl_matrix_complex_set(h_, i, j, z);
            }
        gsl_eigen_hermv(h_, eval_, evec_, work_);
        gsl_eigen_hermv_sort(eval_, evec_, GSL_EIGEN_SORT_VAL_DESC);
        for (int a = 0; a < NL; ++a) out.Eo[a] = gsl_vector_get(eval_, a);
        for (int i = 0; i < NL; ++i)
            for (int j = 0; j < NL; ++j) {
                const gsl_complex z = gsl_matrix_complex_get(evec_, i, j);
                out.tempr[j][i] = GSL_REAL(z);
                out.tempi[j][i] = GSL_IMAG(z);
            }
    }

private:
    gsl_matrix_complex* h_;
    gsl_matrix_complex* evec_;
    gsl_vector* eval_;
    gsl_eigen_hermv_workspace* work_;
};
