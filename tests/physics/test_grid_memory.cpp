#include "calculate_spectrum.h"

#include "calculation_test_forms.h"
#include "fake_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace calculation_test;

TEST(CalculateSpectrum, MemoryCheckUsesTheMemoryAvailableNow)
{
    const std::string meminfo = "MemTotal:       24576000 kB\nMemFree:          100000 kB\n"
                                "MemAvailable:    2000000 kB\nBuffers:           10000 kB\n";
    EXPECT_EQ(memAvailableBytes(meminfo), 2000000.0 * 1024);
    EXPECT_EQ(memAvailableBytes("MemTotal: 100 kB\n"), std::nullopt);
    EXPECT_EQ(memAvailableBytes("MemAvailable: lots\n"), std::nullopt);
    EXPECT_GT(availableMemoryBytes(), 0.0);

    const double bytes = gridTableBytes(6, 1000, true);
    EXPECT_TRUE(gridTablesFit(6, 1000, true, bytes));
    EXPECT_FALSE(gridTablesFit(6, 1000, true, bytes - 1));
    // More than is free now is refused even when the machine has it.
    EXPECT_FALSE(gridTablesFit(6, 1000, true, 0.5 * bytes));
}

TEST(CalculateSpectrum, MemoryEstimateCountsEveryOctantTheSiteFills)
{
    // Per transition and grid point of each octant a double frequency and a
    // float intensity: 12 bytes; four octants hold four times one.
    struct Case {
        int NT, n;
        bool allOctants;
        double bytes;
    };
    const Case cases[] = {
        {3, 40, false, 3.0 * 41 * 41 * 12},        {3, 40, true, 4 * 3.0 * 41 * 41 * 12},
        {45, 1000, false, 45.0 * 1001 * 1001 * 12}, {45, 1000, true, 4 * 45.0 * 1001 * 1001 * 12},
        {6, 0, true, 4 * 6.0 * 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.NT) + " transitions, n " + std::to_string(c.n) + (c.allOctants ? ", four" : ", one"));
        EXPECT_EQ(gridTableBytes(c.NT, c.n, c.allOctants), c.bytes);
    }
    // Memory that holds one octant's tables does not hold four.
    const double one = gridTableBytes(45, 1000, false);
    EXPECT_TRUE(gridTablesFit(45, 1000, false, one));
    EXPECT_FALSE(gridTablesFit(45, 1000, true, one));
    EXPECT_FALSE(gridTablesFit(45, 1000, true, 3.5 * one));
}

} // namespace
