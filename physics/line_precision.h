#pragma once
// Whether the lines that fall into a window lie within what the calculation's
// precisions hold: the double-precision solve, whose rounding leaves up to
// about 3e-31 of the strongest line in every transition, and the float tables
// the intensities are binned from, whose smallest step is 2^-149 (1.4e-45).

#include "transition_grids.h"

#include <vector>

// Below this fraction of the site's strongest line a window may show the
// double solve's rounding rather than its lines.  The leftovers reach about
// 3e-31 of it (tilted shift tensors, coil angles and fields included), and
// lines down to 1e-28 of it still come out within 0.06 %, from 1e-26 up
// within 0.002 % (every overtone of spins 3/2 to 9/2 at CQ / Larmor from 1
// to 0.001).  Below it a site is solved again in quadruple precision.
inline constexpr double kDoubleSolveFloor = 1e-26;

// A window whose strongest line is below 1024 steps of the smallest float
// holds its lines to fewer than three digits: from about 1e-43 down its
// spectrum is visibly rounding (0.6 % at 1.3e-43, 2.6 % at 9e-45).
inline constexpr double kFloatIntensityFloor = 1024.0 * 1.40129846432481707e-45;

struct WindowLines {
    bool meet = false;      // a transition's lines cross [lowest, highest)
    double strongest = 0.0; // the strongest line of the transitions that do, over the grid
};

// The tents interpolate each transition's frequency over a connected grid, so
// a transition whose range over the grid meets the window crosses it.
WindowLines windowLines(const std::vector<TransitionSpan>& spans, double lowest, double highest);

// True when the site has lines in the window and all of them are too weak,
// against its own strongest line, for a double-precision solve to hold.
bool needsPreciseSweep(const std::vector<TransitionSpan>& spans, double lowest, double highest);
