#pragma once
// The orientation sweep of one site: at every point of the octahedral powder
// grid the full Zeeman + quadrupolar Hamiltonian is built and diagonalised,
// and every transition's frequency and intensity is stored in the site's
// OctantGrids for binTents.

#include "intensity2.h"
#include "octant_grids.h"

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

// Working values of one site as the calculation prepares them: frequencies in
// Hz, shifts in ppm, angles in radians, all single precision.
struct SiteInput {
    float vs = 0.0f;     // Larmor frequency, Hz
    float rel = 100.0f;  // relative intensity, percent of the main site
    float S = 0.0f;      // spin: 1, 1.5, 2.5, 3, 3.5 or 4.5
    float diso = 0.0f;   // isotropic shift, ppm
    float chi = 0.0f;    // quadrupolar coupling constant, Hz
    float eta = 0.0f;    // field-gradient asymmetry, 0..1
    float span = 0.0f;   // shielding span, ppm (not negative)
    float skew = 0.0f;   // shielding skew, -1..1
    float alpha = 0.0f;  // Euler angles of the shift tensor in the
    float betaa = 0.0f;  // field-gradient frame, radians
    float gamma = 0.0f;
    int n = 0;           // grid subdivisions of an octant edge
    int powdercheck = 0; // 1: whole upper hemisphere, 0: octant ++ only
    float cangle = 0.0f; // cosine and sine of the coil angle
    float sangle = 1.0f;
    bool boltzmann = true; // weight intensities by population differences
    // Solve in quadruple precision (diagonalisePrecisely): for a window whose
    // lines are too weak for a double-precision solve to hold.
    bool precise = false;
};

// Direction of one grid point: cos/sin of the polar angle (cb, sb), of the
// azimuth (cp, sp) and of twice the azimuth (c2p, s2p).
struct Orientation {
    float cb, sb, cp, sp, s2p, c2p;
};

// Lab-frame field-gradient components in units of the largest principal one.
struct EfgTensor {
    float Vxx, Vyy, Vzz, Vxy, Vxz, Vyz;
};

// Hamiltonian in Hz, element [i][j] = <m_i|H|m_j>, m_i = i - S: doubles, or
// quadruple precision for the precise sweep.
template <int NL, typename Real = double>
struct Hamiltonian {
    Real rH[NL][NL];
    Real iH[NL][NL];
};

// Energies in Hz, highest first, and the eigenvectors [eigenstate][component].
template <int NL, typename Real = double>
struct Eigenstates {
    double Eo[NL];
    EigenTable<NL, Real> tempr;
    EigenTable<NL, Real> tempi;
};

// The Hermitian eigensolver of one order with its work matrix.  Every thread
// of a sweep keeps its own; fixed sizes let the compiler unroll the small
// loops, which is where the time of a 10 x 10 solve goes.
template <int NL>
class HermitianSolver {
public:
    // Kept for callers that check: fixed-size storage needs no allocation.
    bool ready() const { return true; }

private:
    template <int L>
    friend void diagonaliseHamiltonian(const Hamiltonian<L>&, HermitianSolver<L>&, Eigenstates<L>&);
    using Matrix = Eigen::Matrix<std::complex<double>, NL, NL>;
    Matrix h_;
    Eigen::SelfAdjointEigenSolver<Matrix> solver_;
};

// Number of levels 2S+1 for a supported spin, else 0.
int levelCount(float S);
// Number of transitions NL(NL-1)/2 for a supported spin, else 0.
int transitionCount(float S);

// Eigenstate pair (a, b), a < b, of transition t of a site with NL levels.
// Pairs go by level distance, then by a; spin 3/2 (NL 4) puts its central
// transition (1, 2) first.
void transitionPair(int NL, int t, int& a, int& b);

// Visits the grid points (I, J) in sweep order: the whole hemisphere
// |I| + |J| <= n when powdercheck is 1, otherwise the octant I, J >= 0.
template <typename Visit>
void sweepGridPoints(int n, int powdercheck, Visit&& visit)
{
    if (powdercheck == 1) {
        for (int I = -n; I <= n; ++I) {
            const int aI = I < 0 ? -I : I;
            for (int J = aI - n; J <= n - aI; ++J) visit(I, J);
        }
    } else {
        for (int I = 0; I <= n; ++I)
            for (int J = 0; J <= n - I; ++J) visit(I, J);
    }
}

// Progress-bar value after progcount points of a grid of quality n (n >= 1).
int progressValue(int progcount, int n, int powdercheck);

Orientation orientGridPoint(int I, int J, int n);
// Orientation-dependent shift as a fraction (ppm / 1e6).
float shieldingShift(float diso, float span, float skew, float alpha, float betaa, float gamma,
                     const Orientation& o, int J);
EfgTensor efgComponents(const Orientation& o, float eta);

// m values -S .. +S in basis order.
template <int NL>
void basisValues(float S, float (&m)[NL]);

// The same routine for both precisions; in Quad every coefficient is formed
// in Quad, so the matrix has the exact form of the spin operators to Quad's
// last digits.
template <int NL, typename Real = double>
void buildHamiltonian(float S, const float (&m)[NL], float vs, float chi, float dep, const EfgTensor& V,
                      Hamiltonian<NL, Real>& H);

template <int NL>
void diagonaliseHamiltonian(const Hamiltonian<NL>& H, HermitianSolver<NL>& solver, Eigenstates<NL>& out);

// Frequencies vm (Hz, double) and intensities Sp of all NT transitions of one
// grid point.  Sp is divided by 4 when powdercheck is 1.  From double
// eigenstates each intensity passes through the spin's intensity function (a
// float for every spin but 7/2); from Quad ones it is taken in double, which
// holds the faintest line a float table can keep without a second rounding.
template <int NL, typename Real = double>
void transitionIntensities(const Eigenstates<NL, Real>& e, float rel, float cangle, float sangle, int powdercheck,
                           bool boltzmann, double* vm, double* Sp);

// Writes transition t of point (I, J) into every octant table the point
// belongs to; tables left unallocated (one-octant sweeps) are skipped.
void storeOctantPoint(int I, int J, int NT, const double* vm, const double* Sp, OctantGrids& grids);

enum class GridStatus {
    Filled,          // grids hold the site's transitions
    UnsupportedSpin, // no grid for this spin: the site adds nothing
    BadQuality,      // n < 1: no grid point has a direction
    OutOfMemory,     // the tables (or the solver) could not be allocated
};

// Where one transition's lines lie over the whole grid and how strong the
// strongest of them is: what decides whether a window meets it and whether a
// double-precision solve holds it.
struct TransitionSpan {
    double lowest = HUGE_VAL;   // Hz
    double highest = -HUGE_VAL; // Hz
    double strongest = 0.0;     // largest intensity Sp
};

struct GridResult {
    GridStatus status;
    int NT; // transitions held by the grids (0 unless Filled)
    std::vector<TransitionSpan> spans; // one per transition when Filled
};

// Allocates and fills the site's grids (all four octants when powdercheck is
// 1).  The rows of constant I are shared out over the thread team (see
// sweepTeamSize); every point is computed alone and written to entries of its
// own, so the tables are the same for any number of threads.  progcount grows
// by the number of grid points and runs on across sites.  progress, when set,
// is called on the calling thread only, with progressValue() of the points
// done so far: once per point on one thread; on more, after each of the
// calling thread's own points and, once it has no row left, whenever the
// others have finished one, up to the last.
GridResult fillTransitionGrids(const SiteInput& site, OctantGrids& grids, int& progcount,
                               const std::function<void(int)>& progress = {});

// Threads worth starting for a sweep of that many points of NL levels: the
// default team for large grids, fewer down to one when a thread would get
// too little work to repay its start.  The sweep runs on fewer still when not
// all of them can be started (runInTeam).
int sweepTeamSize(long long points, int NL, bool precise = false);

// The sweep for one spin, NL = 2S + 1 (3, 4, 6, 7, 8 or 10).
template <int NL>
GridResult fillTransitionGridsFor(const SiteInput& site, OctantGrids& grids, int& progcount,
                                  const std::function<void(int)>& progress);
