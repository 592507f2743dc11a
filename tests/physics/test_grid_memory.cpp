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

} // namespace
