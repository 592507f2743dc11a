/*
 * Decides whether a window shows only lines too faint, against the site's strongest, for a double
 * solve.
 */
#include "line_precision.h"

#include <algorithm>

WindowLines windowLines(const std::vector<TransitionSpan>& spans, double lowest, double highest)
{
    WindowLines w;
    for (const TransitionSpan& s : spans)
        if (s.lowest < highest && s.highest >= lowest) {
            w.meet = true;
            w.strongest = std::max(w.strongest, s.strongest);
        }
    return w;
}

bool needsPreciseSweep(const std::vector<TransitionSpan>& spans, double lowest, double highest)
{
    const WindowLines w = windowLines(spans, lowest, highest);
    double strongest = 0.0;
    for (const TransitionSpan& s : spans) strongest = std::max(strongest, s.strongest);
    // Without w.meet, an empty window, whose strongest stays 0, would also ask for the precise
    // sweep.
    return w.meet && strongest > 0.0 && w.strongest < kDoubleSolveFloor * strongest;
}
