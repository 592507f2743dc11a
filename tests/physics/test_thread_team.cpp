#include "thread_team.h"

#include "calculation_test_forms.h"
#include "child_process.h"
#include "fake_form.h"

#include <gtest/gtest.h>

#include <omp.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace calculation_test;

// In a child under limits the sanitizer must leave the memory to the
// program: no quarantine of freed blocks, a failed allocation reported to
// the caller, no thread started at exit to look for leaks.  Ignored by
// builds without it.
const std::string kChildSanitizer = "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=0";

struct Spectrum {
    CalculationStatus status;
    std::vector<std::string> messages;
    std::vector<double> yy;
    double maxcalc;
};

Spectrum calculate(FakeForm form, int NP)
{
    SpectrumResult r;
    const CalculationTexts& texts = NP == 2000 ? kCalculateHighQualitySpectrumTexts : kCalculateSpectrumTexts;
    const CalculationStatus s = calculateSpectrum(NP, texts, CalculationModes{}, form, r);
    return {s, form.messages, r.yy, r.maxcalc};
}

// The same run on the calling thread alone.
Spectrum calculateOnOneThread(const FakeForm& form, int NP)
{
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    Spectrum s = calculate(form, NP);
    omp_set_num_threads(before);
    return s;
}

// A run gives the spectrum of one thread, up to the order of the sums.
::testing::AssertionResult sameSpectrum(const Spectrum& got, const Spectrum& one)
{
    if (got.status != CalculationStatus::Done || !got.messages.empty())
        return ::testing::AssertionFailure() << "the run did not finish quietly";
    if (got.yy.size() != one.yy.size()) return ::testing::AssertionFailure() << "lengths differ";
    if (!(std::fabs(got.maxcalc - one.maxcalc) <= 1e-12 * one.maxcalc))
        return ::testing::AssertionFailure() << "maximum " << got.maxcalc << " against " << one.maxcalc;
    for (std::size_t i = 0; i < one.yy.size(); ++i)
        if (!(std::fabs(got.yy[i] - one.yy[i]) <= 1e-12))
            return ::testing::AssertionFailure() << "point " << i << ": " << got.yy[i] << " against " << one.yy[i];
    return ::testing::AssertionSuccess();
}

// Spin 3/2 with a tilted shielding tensor: all four octants.
FakeForm spinThreeHalvesWithShielding(int n)
{
    FakeForm f = smallForm(n);
    f.fields["CQ"] = "3";
    f.fields["Span"] = "100";
    f.fields["Beta"] = "30";
    return f;
}

double addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    statm >> pages;
    return pages * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The stack of a thread the runtime starts for a team of two.
std::size_t runtimeThreadStack()
{
    std::size_t size = 0;
#pragma omp parallel num_threads(2)
    if (omp_get_thread_num() == 1) {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
    }
    return size;
}

TEST(ThreadTeam, StackSizeReadsAsTheRuntimeReadsIt)
{
    struct Case {
        const char* text;
        std::optional<std::size_t> bytes;
    };
    const std::size_t K = 1024, M = K * K, G = M * K;
    const Case cases[] = {
        {"4096", 4096 * K},  {"4M", 4 * M},        {"4 m", 4 * M},           {" +4M ", 4 * M},
        {"\t4\tM\n", 4 * M}, {"16384B", 16384},    {"4b", 4},                {"1g", G},
        {"17K", 17 * K},     {"010", 10 * K},      {"0", 0},                 {"-0", 0},
        {"4MB", {}},         {"4.0M", {}},         {"0x10", {}},             {"1T", {}},
        {"", {}},            {"  ", {}},           {"4M x", {}},             {"++4M", {}},
        {"- 4", {}},         {"abc", {}},          {"-4", {}},               {"18014398509481983", SIZE_MAX - 1023},
        // Sizes past 2^64 bytes, before or after the unit.
        {"18014398509481984", {}}, {"17179869184G", {}}, {"99999999999999999999B", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parseStackSize(c.text), c.bytes);
    }
    EXPECT_EQ(parseStackSize(nullptr), std::nullopt);
}

// The stack the probe gives its threads is the one the runtime gives its own,
// whatever the environment says: the variable the runtime takes, a size it
// refuses, a text it ignores.
TEST(ThreadTeam, ProbeThreadsHaveTheRuntimesStack)
{
    if (inTestChild()) {
        const std::size_t expected = runtimeThreadStack();
        ASSERT_GT(expected, 0u);
        EXPECT_EQ(teamStackSize(), expected);
        return;
    }
    const std::vector<std::vector<std::string>> environments = {
        {},
        {"OMP_STACKSIZE=4M"},
        {"OMP_STACKSIZE=3000"},
        {"OMP_STACKSIZE=1 g"},
        {"OMP_STACKSIZE=8K", "GOMP_STACKSIZE=2M"},  // below the least stack: the default
        {"OMP_STACKSIZE=4.5M", "GOMP_STACKSIZE=2M"}, // not a size: the other variable
        {"GOMP_STACKSIZE=3M"},
        {"GOMP_STACKSIZE=abc"},
    };
    for (const std::vector<std::string>& environment : environments) {
        std::string names;
        for (const std::string& e : environment) names += e + " ";
        SCOPED_TRACE(names);
        EXPECT_EQ(runTestInChild(environment), 0);
    }
}

// An ordinary user allowed 8 processes: each region gets the threads that
// can start, however the runtime's pool grew and shrank before, and the
// spectrum is that of one thread.
TEST(ThreadTeam, ProcessLimitGivesTheThreadsThatCanStart)
{
    if (inTestChild()) {
        ASSERT_TRUE(applyChildSetup({true, {{RLIMIT_NPROC, 8}}}));
        const int wanted[] = {16, 3, 16, 1, 16, 2, 16};
        for (int w : wanted) {
            int team = 0;
            runInTeam(w, [&] {
                if (omp_get_thread_num() == 0) team = omp_get_num_threads();
            });
            EXPECT_GE(team, w == 1 ? 1 : 2) << "asked for " << w;
            EXPECT_LE(team, std::min(w, 8)) << "asked for " << w;
        }
        const FakeForm form = smallForm(200);
        for (int NP : {500, 2000}) {
            SCOPED_TRACE(NP);
            omp_set_num_threads(16);
            const Spectrum limited = calculate(form, NP);
            EXPECT_GE(pooledTeam(), 2);
            EXPECT_LE(pooledTeam(), 8);
            EXPECT_TRUE(sameSpectrum(limited, calculateOnOneThread(form, NP)));
        }
        return;
    }
    EXPECT_EQ(runTestInChild({kChildSanitizer}), 0);
}

// An address-space limit that holds the grid but not the stacks of a full
// team: the run takes the threads whose stacks fit, and gives the spectrum of
// one thread.
TEST(ThreadTeam, AddressSpaceLimitGivesTheThreadsWhoseStacksFit)
{
    if (inTestChild()) {
        const FakeForm form = spinThreeHalvesWithShielding(120);
        const Spectrum one = calculateOnOneThread(form, 500);
        ASSERT_EQ(one.status, CalculationStatus::Done);
        const double stack = static_cast<double>(teamStackSize());
        const int full = 16;
        // Room for the grid, the rest of one thread's run, and half the
        // stacks of the full team.
        const double budget = gridTableBytes(6, 120, true) + 24.0 * 1024 * 1024 + (full / 2) * stack;
        const double limit = addressSpaceInUse() + budget;
        ASSERT_TRUE(applyChildSetup({false, {{RLIMIT_AS, static_cast<rlim_t>(limit)}}}));
        omp_set_num_threads(full);
        const Spectrum limited = calculate(form, 500);
        EXPECT_GE(pooledTeam(), 2);
        EXPECT_LT(pooledTeam(), full);
        EXPECT_TRUE(sameSpectrum(limited, one));
        return;
    }
    EXPECT_EQ(runTestInChild({kChildSanitizer}), 0);
}

// Threads whose stack cannot hold the binning's row would overrun it: with a
// stack that small the run stays on the calling thread.
TEST(ThreadTeam, TooSmallStacksKeepTheRunOnTheCallingThread)
{
    if (inTestChild()) {
        EXPECT_EQ(teamStackSize(), 16384u);
        EXPECT_EQ(startableTeam(8), 1);
        const FakeForm form = smallForm(100);
        omp_set_num_threads(8);
        const Spectrum small = calculate(form, 2000);
        EXPECT_EQ(pooledTeam(), 1);
        EXPECT_TRUE(sameSpectrum(small, calculateOnOneThread(form, 2000)));
        return;
    }
    EXPECT_EQ(runTestInChild({"OMP_STACKSIZE=16K"}), 0);
}

} // namespace
