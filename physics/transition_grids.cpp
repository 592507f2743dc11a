#include "transition_grids.h"

#include "precise_solver.h"
#include "spin_table.h"
#include "thread_team.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <type_traits>
#include <utility>

namespace {

// Boltzmann's constant over Planck's constant (Hz per kelvin) and the sample
// temperature of the population weighting.
constexpr double Kb = 20836618190.0;
constexpr double T = 295.0;

// How many times a double-precision point a point of the precise sweep costs.
constexpr double kPreciseCost = 60.0;

// The intensity function of each spin, chosen by the size of its tables.
// The value is used as a float for every spin.
float intensityOf(int a, int b, const EigenTable<3>& r, const EigenTable<3>& i, float c, float s)
{
    return intens1(a, b, r, i, c, s);
}
float intensityOf(int a, int b, const EigenTable<4>& r, const EigenTable<4>& i, float c, float s)
{
    return intens32(a, b, r, i, c, s);
}
float intensityOf(int a, int b, const EigenTable<6>& r, const EigenTable<6>& i, float c, float s)
{
    return intens52(a, b, r, i, c, s);
}
float intensityOf(int a, int b, const EigenTable<7>& r, const EigenTable<7>& i, float c, float s)
{
    return intens30(a, b, r, i, c, s);
}
float intensityOf(int a, int b, const EigenTable<8>& r, const EigenTable<8>& i, float c, float s)
{
    return static_cast<float>(intens72(a, b, r, i, c, s));
}
float intensityOf(int a, int b, const EigenTable<10>& r, const EigenTable<10>& i, float c, float s)
{
    return intens92(a, b, r, i, c, s);
}

} // namespace

int levelCount(float S)
{
    const SupportedSpin* spin = findSpin(S);
    return spin ? spin->NL : 0;
}

int transitionCount(float S)
{
    const SupportedSpin* spin = findSpin(S);
    return spin ? spin->NT : 0;
}

void transitionPair(int NL, int t, int& a, int& b)
{
    if (NL == 4 && t < 3) {
        static const int pairs[3][2] = {{1, 2}, {0, 1}, {2, 3}};
        a = pairs[t][0];
        b = pairs[t][1];
        return;
    }
    for (int p = 1; p < NL; ++p) {
        const int count = NL - p;
        if (t < count) {
            a = t;
            b = t + p;
            return;
        }
        t -= count;
    }
    a = 0;
    b = NL - 1;
}

int progressValue(int progcount, int n, int powdercheck)
{
    const double F = powdercheck == 1 ? 25.0 : 100.0;
    const long long points = static_cast<long long>(n) * (n + 1);
    return static_cast<int>(std::trunc(2.0 * static_cast<double>(progcount) / static_cast<double>(points) * F));
}

Orientation orientGridPoint(int I, int J, int n)
{
    const int aI = std::abs(I);
    const int aJ = std::abs(J);
    const int K = n - aI - aJ;
    const float r = static_cast<float>(std::sqrt(static_cast<double>(static_cast<long long>(I) * I + static_cast<long long>(J) * J +
                                                                 static_cast<long long>(K) * K)));
    const float L = static_cast<float>(aI / static_cast<double>(r));
    const float M = static_cast<float>(aJ / static_cast<double>(r));
    const float N = static_cast<float>(K / static_cast<double>(r));

    Orientation o;
    o.cb = N;
    o.sb = static_cast<float>(std::sqrt(1.0 - static_cast<double>(N) * N));
    // sb is 0 only where cb is 1, and there the guards below replace cp and
    // sp; skipping the 0/0 keeps a NaN from being formed at all.
    if (o.sb != 0.0f) {
        o.cp = static_cast<float>(L / static_cast<double>(o.sb));
        o.sp = static_cast<float>(M / static_cast<double>(o.sb));
    } else {
        o.cp = 0.0f;
        o.sp = 0.0f;
    }
    if (I < 0) o.cp = -o.cp;
    if (J < 0) o.sp = -o.sp;
    if (o.cp < -1.0f) o.cp = -1.0f;
    // The order matters: cp is zeroed before the two tests on cp.
    if (o.cb == 1.0f) o.cp = 0.0f;
    if (o.cb == 1.0f) o.sb = 0.0f;
    if (o.cb == 0.0f) o.sb = 1.0f;
    if (o.cp == 0.0f) o.sp = 1.0f;
    if (o.cp == 1.0f) o.sp = 0.0f;
    o.s2p = static_cast<float>(2.0 * o.sp * static_cast<double>(o.cp));
    o.c2p = static_cast<float>(static_cast<double>(o.cp) * o.cp - static_cast<double>(o.sp) * o.sp);
    return o;
}

float shieldingShift(float diso, float span, float skew, float alpha, float betaa, float gamma,
                     const Orientation& o, int J)
{
    // Herzfeld-Berger: span = s11 - s33, skew = 3 (s22 - diso) / span.
    const float s22 = static_cast<float>(diso + static_cast<double>(skew) * span / 3.0);
    const float s33 = static_cast<float>((3.0 * diso - s22 - span) / 2.0);
    const float s11 = static_cast<float>(3.0 * diso - s22 - s33);
    if (!(span > 0.0f)) return static_cast<float>(diso / 1e6);

    const float f11 = static_cast<float>(s11 / 1e6);
    const float f22 = static_cast<float>(s22 / 1e6);
    const float f33 = static_cast<float>(s33 / 1e6);
    float a = -o.sp;
    const float b = o.cp, c = o.cb, d = o.sb;
    const float f = std::cos(gamma), g = std::sin(gamma);
    const float h = std::cos(betaa), JJ = std::sin(betaa);
    const float k = std::cos(alpha), l = std::sin(alpha);
    // On the column I = 0 sp is 1 for either sign of J: the sign comes from J.
    if (J > 0) a = -std::fabs(a);
    if (J < 0) a = std::fabs(a);

    const double fd = f, gd = g, hd = h, Jd = JJ, kd = k, ld = l, ad = a, bd = b, cd = c, dd = d;
    const float sbcp = static_cast<float>(Jd * fd * cd + (kd * hd * fd - ld * gd) * dd * ad +
                                          (-ld * hd * fd - gd * kd) * dd * bd);
    const float sbsp = static_cast<float>(Jd * gd * cd + (ld * fd + gd * kd * hd) * dd * ad +
                                          (kd * fd - ld * gd * hd) * dd * bd);
    const float cb2 = static_cast<float>(hd * cd - Jd * kd * dd * ad + Jd * ld * dd * bd);
    return static_cast<float>(static_cast<double>(f11) * sbcp * sbcp + static_cast<double>(f22) * sbsp * sbsp +
                              static_cast<double>(f33) * cb2 * cb2);
}

EfgTensor efgComponents(const Orientation& o, float eta)
{
    const double cb = o.cb, sb = o.sb, s2p = o.s2p, c2p = o.c2p, e = eta;
    EfgTensor V;
    V.Vxx = static_cast<float>(0.5 * (3.0 * sb * sb - 1.0 - e * cb * cb * c2p));
    V.Vyy = static_cast<float>(0.5 * (e * c2p - 1.0));
    V.Vzz = static_cast<float>(0.5 * (3.0 * cb * cb - 1.0 - e * sb * sb * c2p));
    V.Vxy = static_cast<float>(0.5 * e * cb * s2p);
    V.Vxz = static_cast<float>(-0.5 * sb * cb * (e * c2p + 3.0));
    V.Vyz = static_cast<float>(0.5 * e * sb * s2p);
    return V;
}

template <int NL>
void basisValues(float S, float (&m)[NL])
{
    for (int k = 0; k < NL; ++k) m[k] = static_cast<float>(k - static_cast<double>(S));
}

template <int NL, typename Real>
void buildHamiltonian(float S, const float (&m)[NL], float vs, float chi, float dep, const EfgTensor& V,
                      Hamiltonian<NL, Real>& H)
{
    const Real Sd = S;
    const Real SS = Sd * (Sd + 1);
    // The coefficients stay in double, or Quad.  A high overtone (kQ, k >= 5)
    // is what is left of a cancellation between the coupling's terms that
    // holds only while the matrix has the exact form of the spin operators; a
    // coefficient rounded to a float spoils it by far more than the faint line
    // itself.
    Real Ip[NL];
    Real Ip2[NL];
    for (int k = 0; k + 1 < NL; ++k) {
        const Real mk = m[k];
        Ip[k] = (2 * mk + 1) * realSqrt(SS - mk * (mk + 1));
    }
    for (int k = 0; k + 2 < NL; ++k) {
        const Real mk = m[k];
        Ip2[k] = realSqrt(SS - mk * (mk + 1)) * realSqrt(SS - (mk + 1) * (mk + 2));
    }
    const Real P = chi / (4 * Sd * (2 * Sd - 1));
    const Real mP = chi / (-4 * Sd * (2 * Sd - 1));
    const Real Vxx = V.Vxx, Vyy = V.Vyy, Vzz = V.Vzz, Vxy = V.Vxy, Vxz = V.Vxz, Vyz = V.Vyz;

    for (int i = 0; i < NL; ++i)
        for (int j = 0; j < NL; ++j) {
            H.rH[i][j] = 0;
            H.iH[i][j] = 0;
        }
    for (int k = 0; k < NL; ++k) {
        const Real mk = m[k];
        H.rH[k][k] = -Real(vs) * mk * (1 + Real(dep)) + P * (3 * mk * mk - SS) * Vzz;
    }
    for (int k = 0; k + 1 < NL; ++k) {
        H.rH[k + 1][k] = P * Ip[k] * Vxz;
        H.iH[k + 1][k] = mP * Ip[k] * Vyz;
    }
    for (int k = 0; k + 2 < NL; ++k) {
        H.rH[k + 2][k] = Real(0.5) * P * Ip2[k] * (Vxx - Vyy);
        H.iH[k + 2][k] = mP * Ip2[k] * Vxy;
    }
    // Copies of the lower triangle, so the matrix is Hermitian to the last bit.
    for (int k = 0; k + 1 < NL; ++k) {
        H.rH[k][k + 1] = H.rH[k + 1][k];
        H.iH[k][k + 1] = -H.iH[k + 1][k];
    }
    for (int k = 0; k + 2 < NL; ++k) {
        H.rH[k][k + 2] = H.rH[k + 2][k];
        H.iH[k][k + 2] = -H.iH[k + 2][k];
    }
}

template <int NL>
void diagonaliseHamiltonian(const Hamiltonian<NL>& H, HermitianSolver<NL>& solver, Eigenstates<NL>& out)
{
    // The solver reads the lower triangle only.
    for (int j = 0; j < NL; ++j)
        for (int i = j; i < NL; ++i) solver.h_(i, j) = std::complex<double>(H.rH[i][j], H.iH[i][j]);
    solver.solver_.compute(solver.h_, Eigen::ComputeEigenvectors);
    const auto& values = solver.solver_.eigenvalues();
    const auto& vectors = solver.solver_.eigenvectors();
    // The solver sorts ascending; the tables run from the highest level down.
    // Column NL-1-a of the eigenvector matrix is the eigenvector of Eo[a].
    for (int a = 0; a < NL; ++a) {
        const int c = NL - 1 - a;
        out.Eo[a] = values(c);
        for (int k = 0; k < NL; ++k) {
            out.tempr[a][k] = vectors(k, c).real();
            out.tempi[a][k] = vectors(k, c).imag();
        }
    }
}

template <int NL, typename Real>
void transitionIntensities(const Eigenstates<NL, Real>& e, float rel, float cangle, float sangle, int powdercheck,
                           bool boltzmann, double* vm, double* Sp)
{
    constexpr int NT = NL * (NL - 1) / 2;
    double pop[NL];
    double qvalue = 0.0;
    for (int i = 0; i < NL; ++i) qvalue += std::exp(-e.Eo[i] / (Kb * T));
    for (int i = 0; i < NL; ++i) pop[i] = std::exp(-e.Eo[i] / (Kb * T)) / qvalue;

    for (int t = 0; t < NT; ++t) {
        int a, b;
        transitionPair(NL, t, a, b);
        // Kept in double: a float would hold a 900 MHz line only to 64 Hz.
        vm[t] = e.Eo[a] - e.Eo[b];
        double A;
        if constexpr (std::is_same_v<Real, double>)
            A = intensityOf(b, a, e.tempr, e.tempi, cangle, sangle);
        else
            A = static_cast<double>(transitionIntensity<NL, Real>(b, a, e.tempr, e.tempi, cangle, sangle));
        Sp[t] = boltzmann ? A * rel * std::fabs(pop[a] - pop[b]) : A * rel;
        // Four octants are binned instead of one.
        if (powdercheck == 1) Sp[t] /= 4.0;
    }
}

void storeOctantPoint(int I, int J, int NT, const double* vm, const double* Sp, OctantGrids& grids)
{
    const int aI = std::abs(I);
    const int aJ = std::abs(J);
    auto put = [&](FrequencyTable& v, IntensityTable& s) {
        if (v.empty() || s.empty()) return;
        for (int t = 0; t < NT; ++t) {
            v(t, aI, aJ) = vm[t];
            s(t, aI, aJ) = static_cast<float>(Sp[t]);
        }
    };
    if (I >= 0 && J >= 0) put(grids.vav, grids.Spp);
    if (I <= 0 && J >= 0) put(grids.vavmp, grids.Sppmp);
    if (I <= 0 && J <= 0) put(grids.vavmm, grids.Sppmm);
    if (I >= 0 && J <= 0) put(grids.vavpm, grids.Spppm);
}

int sweepTeamSize(long long points, int NL, bool precise)
{
    // A rough cost of one point (Hamiltonian, solve, transitions), growing
    // with the cube of the order like the solve: about 2 us at 4 levels,
    // 17 us at 10, and kPreciseCost times that in quadruple precision.
    const double pointNs = (1000.0 + 16.0 * NL * NL * NL) * (precise ? kPreciseCost : 1.0);
    // Each thread should get a millisecond or more: well above what waking it
    // costs, and a sweep shorter than that shows no progress worth sharing.
    // One thread reports every point, so the bar steps through every value.
    constexpr double perThreadNs = 1e6;
    const double worth = std::floor(static_cast<double>(points) * pointNs / perThreadNs);
    const int team = omp_get_max_threads();
    if (worth < 2.0) return 1;
    return worth < team ? static_cast<int>(worth) : team;
}

template <int NL>
GridResult fillTransitionGridsFor(const SiteInput& site, OctantGrids& grids, int& progcount,
                                  const std::function<void(int)>& progress)
{
    constexpr int NT = NL * (NL - 1) / 2;
    const int n = site.n;
    const int pc = site.powdercheck;
    if (n < 1) return {GridStatus::BadQuality, 0, {}};
    if (!grids.allocate(NT, n, pc == 1)) return {GridStatus::OutOfMemory, 0, {}};

    // Without a field gradient there is no frame for the shift tensor to be
    // placed in: the angles count as 0 for the whole site.
    float alpha = site.alpha, betaa = site.betaa, gamma = site.gamma;
    if (site.chi == 0.0f) alpha = betaa = gamma = 0.0f;

    float m[NL];
    basisValues<NL>(site.S, m);

    // The rows of constant I, in sweep order: I = -n..n over the hemisphere,
    // I = 0..n over the octant ++.
    const bool hemisphere = pc == 1;
    const int firstI = hemisphere ? -n : 0;
    const int rows = hemisphere ? 2 * n + 1 : n + 1;
    const long long points = hemisphere ? 2LL * n * n + 2LL * n + 1 : (n + 1LL) * (n + 2LL) / 2;
    const int team = sweepTeamSize(points, NL, site.precise);
    std::vector<TransitionSpan> spans(NT);

    const long long base = progcount;
    // Points finished in completed rows, by all threads; the calling thread
    // adds the points of its current row when it reports.
    std::atomic<long long> done{0};
    long long reported = base;

    runInTeam(team, [&] {
        HermitianSolver<NL> solver;
        Hamiltonian<NL> H;
        Eigenstates<NL> e;
        Hamiltonian<NL, Quad> Hq;
        Eigenstates<NL, Quad> eq;
        double vm[NT];
        double Sp[NT];
        TransitionSpan seen[NT];
        // Thread 0 is the thread that called: the only one that may touch
        // the progress display.
        const bool reports = progress && omp_get_thread_num() == 0;

#pragma omp for schedule(dynamic, 1) nowait
        for (int r = 0; r < rows; ++r) {
            const int I = firstI + r;
            const int aI = I < 0 ? -I : I;
            const int firstJ = hemisphere ? aI - n : 0;
            const int lastJ = n - aI;
            for (int J = firstJ; J <= lastJ; ++J) {
                const Orientation o = orientGridPoint(I, J, n);
                const float dep = shieldingShift(site.diso, site.span, site.skew, alpha, betaa, gamma, o, J);
                const EfgTensor V = efgComponents(o, site.eta);
                if (site.precise) {
                    buildHamiltonian<NL, Quad>(site.S, m, site.vs, site.chi, dep, V, Hq);
                    diagonalisePrecisely<NL>(Hq, eq);
                    transitionIntensities<NL, Quad>(eq, site.rel, site.cangle, site.sangle, pc, site.boltzmann, vm, Sp);
                } else {
                    buildHamiltonian<NL>(site.S, m, site.vs, site.chi, dep, V, H);
                    diagonaliseHamiltonian<NL>(H, solver, e);
                    transitionIntensities<NL>(e, site.rel, site.cangle, site.sangle, pc, site.boltzmann, vm, Sp);
                }
                storeOctantPoint(I, J, NT, vm, Sp, grids);
                for (int t = 0; t < NT; ++t) {
                    seen[t].lowest = std::min(seen[t].lowest, vm[t]);
                    seen[t].highest = std::max(seen[t].highest, vm[t]);
                    seen[t].strongest = std::max(seen[t].strongest, Sp[t]);
                }
                if (reports) {
                    reported = base + done.load(std::memory_order_relaxed) + (J - firstJ + 1);
                    progress(progressValue(static_cast<int>(reported), n, pc));
                }
            }
            done.fetch_add(lastJ - firstJ + 1, std::memory_order_relaxed);
        }
#pragma omp critical(tamris_transition_spans)
        for (int t = 0; t < NT; ++t) {
            spans[t].lowest = std::min(spans[t].lowest, seen[t].lowest);
            spans[t].highest = std::max(spans[t].highest, seen[t].highest);
            spans[t].strongest = std::max(spans[t].strongest, seen[t].strongest);
        }
        // Out of rows (or never given one, when the others took them all
        // first), the calling thread goes on showing the others' progress
        // until the last row is done, instead of waiting without a sign.
        if (reports) {
            for (;;) {
                const long long finished = done.load(std::memory_order_relaxed);
                if (base + finished != reported) {
                    reported = base + finished;
                    progress(progressValue(static_cast<int>(reported), n, pc));
                }
                if (finished >= points) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    progcount = static_cast<int>(base + points);
    return {GridStatus::Filled, NT, std::move(spans)};
}

GridResult fillTransitionGrids(const SiteInput& site, OctantGrids& grids, int& progcount,
                               const std::function<void(int)>& progress)
{
    const SupportedSpin* spin = findSpin(site.S);
    GridResult result{GridStatus::UnsupportedSpin, 0, {}};
    if (spin)
        withLevelCount(spin->NL, [&](auto NL) { result = fillTransitionGridsFor<NL()>(site, grids, progcount, progress); });
    return result;
}

#define TAMRIS_TRANSITION_GRIDS_INSTANCE(NL)                                                                       \
    template void basisValues<NL>(float, float (&)[NL]);                                                           \
    template void buildHamiltonian<NL, double>(float, const float (&)[NL], float, float, float, const EfgTensor&,  \
                                               Hamiltonian<NL, double>&);                                          \
    template void buildHamiltonian<NL, Quad>(float, const float (&)[NL], float, float, float, const EfgTensor&,    \
                                             Hamiltonian<NL, Quad>&);                                              \
    template void diagonaliseHamiltonian<NL>(const Hamiltonian<NL>&, HermitianSolver<NL>&, Eigenstates<NL>&);      \
    template void transitionIntensities<NL, double>(const Eigenstates<NL, double>&, float, float, float, int, bool, \
                                                    double*, double*);                                             \
    template void transitionIntensities<NL, Quad>(const Eigenstates<NL, Quad>&, float, float, float, int, bool,    \
                                                  double*, double*);                                               \
    template GridResult fillTransitionGridsFor<NL>(const SiteInput&, OctantGrids&, int&,                           \
                                                   const std::function<void(int)>&);

#define TAMRIS_TRANSITION_GRIDS_SPIN(S, NL, NT) TAMRIS_TRANSITION_GRIDS_INSTANCE(NL)
TAMRIS_SUPPORTED_SPINS(TAMRIS_TRANSITION_GRIDS_SPIN)
