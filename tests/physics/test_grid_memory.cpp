#include "calculate_spectrum.h"

#include "calculation_test_forms.h"
#include "child_process.h"
#include "fake_form.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace calculation_test;

// System files as a table: path to text; any other path cannot be read.
TextReader readerOf(const std::map<std::string, std::string>& files)
{
    return [&files](const std::string& path) -> std::optional<std::string> {
        const auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

TEST(CalculateSpectrum, MemoryCheckUsesTheMemoryAvailableNow)
{
    // MemFree and MemTotal stand beside MemAvailable so that picking the wrong line shows: 2000000
    // kB times 1024 is the expected figure, not 100000 or 24576000. Without a MemAvailable line
    // there is no fallback to the total.
    const std::string meminfo = "MemTotal:       24576000 kB\nMemFree:          100000 kB\n"
                                "MemAvailable:    2000000 kB\nBuffers:           10000 kB\n";
    EXPECT_EQ(memAvailableBytes(meminfo), 2000000.0 * 1024);
    EXPECT_EQ(memAvailableBytes("MemTotal: 100 kB\n"), std::nullopt);
    EXPECT_EQ(memAvailableBytes("MemAvailable: lots\n"), std::nullopt);
    EXPECT_GT(availableMemoryBytes(), 0.0);

    // Six transitions over four octants at n = 1000 take 4 * 6 * 1001 * 1001 * 12 = 288576288
    // bytes. An amount exactly equal to the need is enough, and one byte less is not.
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
    // A side divided into n steps has n + 1 points, hence 41 squared for n = 40. With n = 0 one
    // point per octant is left: 4 * 6 * 12 = 288 bytes, not 0.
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

TEST(AvailableMemory, AddressSpaceRoomFromTheStatmText)
{
    struct Case {
        double limit;
        const char* statm;
        std::optional<double> room;
    };
    // The first statm number is the total program size in pages, and the rest of the line is not
    // needed: 1510 pages of 4096 bytes are 6184960 bytes, which leaves 993815040 of 1e9. A size at
    // or past the limit gives 0, never a negative room. Text without a usable count gives no
    // value, which must stay distinct from having no room.
    const double page = 4096;
    const Case cases[] = {
        {1e9, "1510 460 431 5 0 123 0\n", 1e9 - 1510 * page},
        {1510 * page, "1510 460 431 5 0 123 0\n", 0.0},
        {1000 * page, "1510 460 431 5 0 123 0\n", 0.0}, // already beyond it
        {1e9, "1510", 1e9 - 1510 * page},
        {1e9, "", std::nullopt},
        {1e9, "x 460", std::nullopt},
        {1e9, "-5 460", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statm);
        EXPECT_EQ(addressSpaceRoom(c.limit, c.statm, page), c.room);
    }
}

// The limit files of the process's cgroup and of each one above it, in the
// unified hierarchy and in v1's memory hierarchy, wherever they are mounted.
TEST(AvailableMemory, CgroupFilesOfTheCgroupAndItsAncestors)
{
    // The optional field "shared:4" before the lone dash is missing from the other mount lines, so
    // the file system type cannot be found by counting fields from the start; the dash marks where
    // it follows.
    const std::string v2Mount = "29 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    // Under the hybrid layout the v1 memory hierarchy is told from the cpu one by the controller
    // name in the last field, while cgroup2 is told by its type. The tmpfs and cpu mounts must
    // yield nothing.
    const std::string hybrid =
        "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
        "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
        "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::string procCgroup, mountinfo;
        Files files;
    };
    // The order is part of the contract: the process's own cgroup first, then each parent up to
    // the mount point, and v1's files before the unified ones. "\\040" is mountinfo's octal escape
    // for a space. When only /docker/abc is mounted, that prefix is cut from the path, so
    // /docker/abc/job becomes /job below the mount. /docker/abcd shares the letters but not the
    // directory, and so gives no files.
    const Case cases[] = {
        {"unified", "0::/user.slice/app.scope\n", v2Mount,
         {{"/sys/fs/cgroup/user.slice/app.scope/memory.max", "/sys/fs/cgroup/user.slice/app.scope/memory.current"},
          {"/sys/fs/cgroup/user.slice/memory.max", "/sys/fs/cgroup/user.slice/memory.current"},
          {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"}}},
        {"a container's own namespace", "0::/\n", v2Mount,
         {{"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"}}},
        {"hybrid", "4:memory:/jobs/a\n1:cpu:/\n0::/\n", hybrid,
         {{"/sys/fs/cgroup/memory/jobs/a/memory.limit_in_bytes", "/sys/fs/cgroup/memory/jobs/a/memory.usage_in_bytes"},
          {"/sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "/sys/fs/cgroup/memory/jobs/memory.usage_in_bytes"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.usage_in_bytes"},
          {"/sys/fs/cgroup/unified/memory.max", "/sys/fs/cgroup/unified/memory.current"}}},
        {"v1 with controllers joined", "3:cpu,memory:/b/\n",
         "40 36 0:36 / /cg\\040mem rw - cgroup cgroup rw,cpu,memory\n",
         {{"/cg mem/b/memory.limit_in_bytes", "/cg mem/b/memory.usage_in_bytes"},
          {"/cg mem/memory.limit_in_bytes", "/cg mem/memory.usage_in_bytes"}}},
        {"part of the hierarchy mounted", "0::/docker/abc/job\n",
         "29 23 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"/sys/fs/cgroup/job/memory.max", "/sys/fs/cgroup/job/memory.current"},
          {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"}}},
        {"outside the mounted part", "0::/docker/abcd\n",
         "29 23 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", {}},
        {"nothing mounted", "0::/user.slice\n4:memory:/x\n",
         "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n", {}},
        {"no memory controller in v1", "1:cpu:/x\n", hybrid, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files got;
        for (const CgroupMemoryFiles& f : cgroupMemoryFiles(c.procCgroup, c.mountinfo)) got.emplace_back(f.limit, f.usage);
        EXPECT_EQ(got, c.files);
    }
}

TEST(AvailableMemory, CgroupRoomIsTheTightestLimitLeft)
{
    EXPECT_EQ(cgroupBytes("1073741824\n"), 1073741824.0);
    EXPECT_EQ(cgroupBytes("9223372036854771712"), 9223372036854771712.0); // v1 without a limit: huge
    EXPECT_EQ(cgroupBytes("max\n"), std::nullopt);
    EXPECT_EQ(cgroupBytes(""), std::nullopt);
    EXPECT_EQ(cgroupBytes("12k"), std::nullopt);

    const std::vector<CgroupMemoryFiles> chain = {{"a/max", "a/current"}, {"b/max", "b/current"}, {"c/max", "c/current"}};
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::optional<double> room;
    };
    const Case cases[] = {
        {"own limit tightest", {{"a/max", "1000\n"}, {"a/current", "400\n"}, {"b/max", "5000"}, {"b/current", "800"}}, 600.0},
        {"an ancestor tighter", {{"a/max", "max\n"}, {"a/current", "400\n"}, {"b/max", "5000"}, {"b/current", "4900"},
                                 {"c/max", "100000"}, {"c/current", "5000"}}, 100.0},
        {"used up", {{"a/max", "1000"}, {"a/current", "1200"}}, 0.0},
        {"no limit anywhere", {{"a/max", "max"}, {"a/current", "400"}, {"b/max", "max"}, {"b/current", "900"}}, std::nullopt},
        {"v1's no limit", {{"a/max", "9223372036854771712\n"}, {"a/current", "400"}}, std::nullopt},
        {"unreadable usage", {{"a/max", "1000"}, {"b/max", "5000"}, {"b/current", "1000"}}, 4000.0},
        {"no files", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cgroupRoom(chain, readerOf(c.files)), c.room);
    }
}

TEST(AvailableMemory, TheCgroupsRoomBoundsWhatTheSystemHasAvailable)
{
    const double GiB = 1024.0 * 1024 * 1024;
    const std::string meminfo8 = "MemTotal: 16777216 kB\nMemFree: 1000 kB\nMemAvailable: 8388608 kB\n";
    const std::string meminfo1 = "MemTotal: 16777216 kB\nMemAvailable: 1048576 kB\n";
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        double most;  // bytes
    };
    const std::map<std::string, std::string> unified = {
        {"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
        {"/proc/self/mountinfo", "29 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n"},
    };
    auto with = [&](std::map<std::string, std::string> files, const std::string& meminfo) {
        files.insert(unified.begin(), unified.end());
        files["/proc/meminfo"] = meminfo;
        return files;
    };
    const Case cases[] = {
        {"8 GB available, the cgroup 1 GB",
         with({{"/sys/fs/cgroup/user.slice/app.scope/memory.max", "1073741824\n"},
               {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "0\n"}},
              meminfo8),
         1 * GiB},
        {"an ancestor's room, half used",
         with({{"/sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
               {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "0\n"},
               {"/sys/fs/cgroup/user.slice/memory.max", "2147483648\n"},
               {"/sys/fs/cgroup/user.slice/memory.current", "1073741824\n"}},
              meminfo8),
         1 * GiB},
        {"1 GB available, the cgroup 8 GB",
         with({{"/sys/fs/cgroup/user.slice/app.scope/memory.max", "8589934592\n"},
               {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "0\n"}},
              meminfo1),
         1 * GiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double available = availableMemoryBytesFrom(readerOf(c.files));
        EXPECT_LE(available, c.most);
        EXPECT_GT(available, 0.0);
    }
}

TEST(AvailableMemory, TheSystemReaderReadsWholeFiles)
{
    ScratchDir dir("tamris-system-text");
    std::string big;
    for (int i = 0; big.size() < 10000; ++i) big += std::to_string(i) + " ";
    put(dir.path() / "big", big); // more than one read takes
    put(dir.path() / "empty", "");
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"big", dir.path() / "big", big},
        {"empty", dir.path() / "empty", std::string()},
        {"missing", dir.path() / "missing", std::nullopt},
        {"a folder", dir.path(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readSystemText(c.path.string()), c.text);
    }
    // A /proc file reports no size, but has its text.
    const std::optional<std::string> statm = readSystemText("/proc/self/statm");
    ASSERT_TRUE(statm.has_value());
    EXPECT_TRUE(addressSpaceRoom(1e30, *statm, 4096).has_value()) << *statm;
}

// Binds each (file, over) pair, in a mount namespace of its own (and, for
// an ordinary user, a user namespace), so that this process alone sees the
// file in place of `over`.  False where the system allows no such namespace.
bool privateView(const std::vector<std::pair<std::string, std::string>>& binds)
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        auto write = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return done;
        };
        if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !write("/proc/self/gid_map", gid + " " + gid + " 1"))
            return false;
    }
    // Nothing mounted here reaches the system's own view.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    for (const auto& [file, over] : binds)
        if (::mount(file.c_str(), over.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    return true;
}

// A unified hierarchy in a scratch folder, mounted at dir/cgroup as the mount
// table dir/mountinfo says (a table longer than one read): its root without
// a limit, cgroup "job" with 1 MiB left under its limit and "tight" with
// 256 KiB.  dir/in-job and dir/in-tight are the /proc/self/cgroup texts of a
// process in each.
void putCgroupHierarchy(const std::filesystem::path& dir)
{
    const std::filesystem::path hierarchy = dir / "cgroup";
    const struct {
        const char* name;
        const char* limit;
        const char* usage;
    } groups[] = {{"", "max\n", "734003200\n"}, {"job", "2097152\n", "1048576\n"}, {"tight", "1048576\n", "786432\n"}};
    for (const auto& g : groups) {
        std::filesystem::create_directories(hierarchy / g.name);
        put(hierarchy / g.name / "memory.max", g.limit);
        put(hierarchy / g.name / "memory.current", g.usage);
        if (*g.name) put(dir / (std::string("in-") + g.name), std::string("0::/") + g.name + "\n");
    }
    std::string mountinfo;
    for (int i = 0; i < 200; ++i)
        mountinfo += std::to_string(100 + i) + " 1 0:" + std::to_string(100 + i) + " / /mnt/m" + std::to_string(i) +
                     " rw,relatime - tmpfs tmpfs rw\n";
    mountinfo += "400 1 0:400 / " + hierarchy.string() + " rw,nosuid - cgroup2 cgroup2 rw\n";
    put(dir / "mountinfo", mountinfo);
}

// The program's own check, availableMemoryBytes(), reads the cgroups of the
// process: shown with a process in the scratch hierarchy's cgroup "job".
TEST(AvailableMemory, TheProgramsCheckHoldsToItsCgroup)
{
    ScratchDir dir("tamris-cgroup");
    putCgroupHierarchy(dir.path());
    const int code = runInChild({false, {}}, [&] {
        if (!privateView({{(dir.path() / "in-job").string(), "/proc/self/cgroup"},
                          {(dir.path() / "mountinfo").string(), "/proc/self/mountinfo"}}))
            return 77;
        const double available = availableMemoryBytes();
        std::printf("available: %.17g bytes\n", available);
        return available == 1048576.0 ? 0 : 1;
    });
    if (code == 77) GTEST_SKIP() << "no mount namespace to show the process a cgroup of its own";
    EXPECT_EQ(code, 0);
}

// A process can be moved to another cgroup while it runs: each check holds
// to the limit of the cgroup the process is in at that moment, a tighter one
// and a looser one again.
TEST(AvailableMemory, TheProgramsCheckFollowsTheProcessToAnotherCgroup)
{
    ScratchDir dir("tamris-cgroup-move");
    putCgroupHierarchy(dir.path());
    const std::pair<const char*, double> moves[] = {{"in-job", 1048576.0}, {"in-tight", 262144.0}, {"in-job", 1048576.0}};
    const int code = runInChild({false, {}}, [&] {
        if (!privateView({{(dir.path() / "mountinfo").string(), "/proc/self/mountinfo"}})) return 77;
        int wrong = 0;
        for (const auto& [group, room] : moves) {
            // Each bind covers the one before it.
            if (::mount((dir.path() / group).c_str(), "/proc/self/cgroup", nullptr, MS_BIND, nullptr) != 0) return 77;
            const double available = availableMemoryBytes();
            std::printf("%s: available %.17g bytes, %.17g expected\n", group, available, room);
            wrong += available != room;
        }
        return wrong == 0 ? 0 : 1;
    });
    if (code == 77) GTEST_SKIP() << "no mount namespace to show the process a cgroup of its own";
    EXPECT_EQ(code, 0);
}

// Under an address-space limit the memory the program may take is what is
// left of it, however much the machine has free: a grid beyond it is
// refused with the memory message before it is made, and the process goes on
// to calculate what fits.
TEST(AvailableMemory, TheAddressSpaceLimitBoundsTheMemoryCheck)
{
    // This branch is the child's half of the test. The limit stays with the process that sets it,
    // so it is set in a child and cannot starve the tests that follow in the parent.
    if (inTestChild()) {
        std::ifstream statm("/proc/self/statm");
        double pages = 0;
        statm >> pages;
        const double budget = 64.0 * 1024 * 1024;
        // The limit is put 64 MiB above the address space already in use, not at a fixed size,
        // because the starting size differs greatly between builds; a sanitizer alone may reserve
        // far more than any sensible fixed limit.
        const double limit = pages * static_cast<double>(sysconf(_SC_PAGESIZE)) + budget;
        ASSERT_TRUE(applyChildSetup({false, {{RLIMIT_AS, static_cast<rlim_t>(limit)}}}));
        const double available = availableMemoryBytes();
        EXPECT_LE(available, budget);
        // The lower bound keeps an answer of 0 from passing, and leaves slack for what the process
        // itself maps between reading statm and asking.
        EXPECT_GT(available, 0.5 * budget);

        // Spin 9/2 over four octants at n = 200: 87 MB of tables.
        FakeForm heavy = smallForm(200);
        heavy.fields["Spin"] = "4.5";
        heavy.fields["Span"] = "100";
        heavy.fields["Beta"] = "30";
        // Guards the premise: 4 * 45 * 201 * 201 * 12 = 87266160 bytes against a budget of
        // 67108864. If the table layout shrank below the budget, the refusal expected next would
        // no longer be due.
        ASSERT_GT(gridTableBytes(45, 200, true), budget);
        SpectrumResult r;
        EXPECT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, heavy, r),
                  CalculationStatus::OutOfMemory);
        EXPECT_EQ(heavy.messages, std::vector<std::string>{kOutOfMemoryMessage});
        // No progress at all shows that the refusal comes before grid work starts, not from an
        // allocation that fails halfway.
        EXPECT_EQ(heavy.progressCalls, 0);

        // The same result object is used again, so a refused run must leave it fit for the next
        // one.
        FakeForm light = smallForm(40);
        EXPECT_EQ(calculateSpectrum(500, kCalculateSpectrumTexts, CalculationModes{}, light, r), CalculationStatus::Done);
        EXPECT_TRUE(light.messages.empty());
        return;
    }
    // Leak detection is off, a failed allocation returns null instead of ending the process, and
    // freed blocks are not held in quarantine, where they would go on using up the limited address
    // space. A build without AddressSanitizer ignores the variable.
    EXPECT_EQ(runTestInChild({"ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=0"}), 0);
}

} // namespace
