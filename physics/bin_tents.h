#pragma once
// Powder binning: every grid triangle of a site becomes, for each transition,
// a tent line shape over its three corner frequencies, integrated in closed
// form over the bins of the shared histogram.

#include "octant_grids.h"

// The body of one site's parallel region: every thread of the team calls it
// with the same record (it holds a work-shared loop, so all must).  The grid
// rows of all swept octants are handed out one by one, longest first; each
// thread sums into its own accumulator row and adds it into data.bin[1..NP]
// with atomic updates at the end, so the sum depends on the team size only
// through rounding.  bin[0] is never changed.  Outside a parallel region it
// runs the whole sweep on the calling thread.
template <int NT, int NP>
void binTents(const BinTentsData& data);

// Threads worth starting to bin that many tents, at most threads: fewer, down
// to one, when each would get too little work to repay its start.
int binTeamSize(long long tents, int threads);

// Opens one OpenMP parallel region and runs binTents<NT, NP> in every thread
// (the caller as thread 0); the team is binTeamSize() of the site's tents and
// data.num_threads, fewer when not all of those threads can be started
// (runInTeam), down to the caller alone.  NT is 3, 6, 15, 21, 28 or 45 and NP
// 500 or 2000 (other values bin nothing).  data.num_threads must be
// omp_get_max_threads() taken by the caller just before.
void runBinTents(int NT, int NP, const BinTentsData& data);

// Three-way comparison of two doubles for qsort: the sign of a - b, without
// forming the difference (so no overflow or truncation to int).
int compar(const void* a, const void* b);

// One tent: sorts lines[] ascending in place, drops the tent when its lowest
// corner lies above freq[NP] or its highest below freq[0], and otherwise adds
// to row[v] (v = 1..NP) the tent's area h that falls into bin v, the bin
// [freq[v], freq[v+1]) and the last one [freq[NP], freq[NP] + freq[NP] - freq[NP-1]).
// Edges are expected to be non-decreasing; when the last spacing is not
// positive (zero or negative spectral width) nothing is added.  row[0] is
// never touched.  Needs NP >= 2 and freq, row of NP+1 entries.
void depositTent(double lines[3], float h, const double* freq, int NP, double* row);
