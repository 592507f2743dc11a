#pragma once
// The memory check before a site is gridded: the size of its tables against
// the memory the program may still take now.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern const char* const kOutOfMemoryMessage;

// Table size in bytes of one site's grids, and whether it fits the memory
// available now (or the given number of bytes).
double gridTableBytes(int NT, int n, bool allOctants);
bool gridTablesFit(int NT, int n, bool allOctants);
bool gridTablesFit(int NT, int n, bool allOctants, double availableBytes);

// Reads a small system file whole; nullopt when it cannot be read.
using TextReader = std::function<std::optional<std::string>(const std::string& path)>;

// The TextReader of the running system: the file's bytes as its reads give
// them (files under /proc report no size), nullopt when it cannot be opened
// or read.
std::optional<std::string> readSystemText(const std::string& path);

// Memory the program may still take now: the least of what the system has
// available (MemAvailable of /proc/meminfo, else the free physical pages),
// the room left under the address-space limit (RLIMIT_AS), and the room left
// under the memory limit of the process's cgroup and of every cgroup above
// it, where the process would be killed rather than refused.  Every file
// (/proc/meminfo, /proc/self/statm, /proc/self/cgroup, /proc/self/mountinfo
// and the cgroup files) is read through `read`; availableMemoryBytes() is
// availableMemoryBytesFrom(readSystemText).
double availableMemoryBytes();
double availableMemoryBytesFrom(const TextReader& read);

// The MemAvailable line of a /proc/meminfo text, in bytes.
std::optional<double> memAvailableBytes(std::string_view meminfo);

// Room left under an address-space limit of `limitBytes`, with the address
// space in use read from a /proc/self/statm text (its first field, in pages
// of pageBytes); 0 when none is left.  nullopt when the text has no number.
std::optional<double> addressSpaceRoom(double limitBytes, std::string_view statm, double pageBytes);

// The memory limit and usage files of one cgroup.
struct CgroupMemoryFiles {
    std::string limit; // memory.max (v2) or memory.limit_in_bytes (v1)
    std::string usage; // memory.current (v2) or memory.usage_in_bytes (v1)
};

// The files of every cgroup whose memory limit applies to the process: its
// own cgroup and each one above it, up to the root of the mounted
// hierarchy, in the unified (v2) hierarchy and in the v1 hierarchy of the
// memory controller, wherever /proc/self/cgroup (procCgroup) names one that
// /proc/self/mountinfo shows mounted.
std::vector<CgroupMemoryFiles> cgroupMemoryFiles(std::string_view procCgroup, std::string_view mountinfo);

// The bytes a cgroup memory file holds; nullopt for "max" (no limit) and for
// a text that is no number.
std::optional<double> cgroupBytes(std::string_view text);

// Room left under the tightest of the limits: the least limit - usage over
// the cgroups whose two files read (through `read`) as numbers, 0 when none
// is left; nullopt when no limit applies.
std::optional<double> cgroupRoom(const std::vector<CgroupMemoryFiles>& files, const TextReader& read);
