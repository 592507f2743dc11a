#pragma once
// Transition intensities |<a| cos(theta) Iz + sin(theta) Ix |b>|^2 for the six
// supported spins, from eigenvector tables indexed [eigenstate][basis
// component] with the basis ordered m = -S first.

// Real and imaginary parts of the NL eigenvectors of one site: doubles, or
// quadruple precision for the lines below a double solve's rounding.
template <int NL, typename Real = double>
using EigenTable = Real[NL][NL];

// One routine for every spin and precision; NL = 2S + 1.  The spin-1
// detection operator carries half the usual Ix elements (1/(2*sqrt 2)
// instead of 1/sqrt 2).
template <int NL, typename Real = double>
Real transitionIntensity(int a, int b, const EigenTable<NL, Real>& tempr, const EigenTable<NL, Real>& tempi,
                         float cangle, float sangle);

float intens1(int a, int b, const EigenTable<3>& tempr, const EigenTable<3>& tempi, float cangle, float sangle);
float intens32(int a, int b, const EigenTable<4>& tempr, const EigenTable<4>& tempi, float cangle, float sangle);
float intens52(int a, int b, const EigenTable<6>& tempr, const EigenTable<6>& tempi, float cangle, float sangle);
float intens30(int a, int b, const EigenTable<7>& tempr, const EigenTable<7>& tempi, float cangle, float sangle);
double intens72(int a, int b, const EigenTable<8>& tempr, const EigenTable<8>& tempi, float cangle, float sangle);
float intens92(int a, int b, const EigenTable<10>& tempr, const EigenTable<10>& tempi, float cangle, float sangle);
