#pragma once
// The eigensolver of the precise sweep: cyclic Jacobi rotations in quadruple
// precision.  A double-precision solve leaves about 1e-16 of an eigenvector
// in its small components; a high overtone at a small coupling constant
// rests on components far smaller than that, so its lines would be that
// rounding.  In Quad the leftovers lie some 34 orders down, below any line a
// float table holds.

#include "quad_real.h"
#include "transition_grids.h"

// Energies (rounded to double, highest first) and eigenvectors of H.
template <int NL>
void diagonalisePrecisely(const Hamiltonian<NL, Quad>& H, Eigenstates<NL, Quad>& out);
