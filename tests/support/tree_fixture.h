#pragma once
// A small exported spectrum for the tree writer's tests: a falling ramp whose
// point 0, the highest frequency, holds the maximum, at 100 MHz over 400 kHz.

#include "processed_tree.h"

#include <cstdint>

inline ProcessedTreeInput rampTree(int NP, float spin = 1.0f, std::int32_t first = 100000)
{
    ProcessedTreeInput in;
    for (int i = 0; i < NP; ++i) in.points.push_back(first - 37 * i);
    in.nucleus = exportNucleusFor(spin);
    in.BF = 100;
    in.width = 400000;
    in.offset = 2000;
    in.owner = "tester@example";
    return in;
}
