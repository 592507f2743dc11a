/*
 * Sizes one site's grids and weighs them against what the process may still take.
 * availableMemoryBytesFrom drives the work: it passes the texts of the /proc files to functions
 * that parse text alone and answer nullopt where they find no usable number. A source without an
 * answer drops out or is replaced by a coarser one, so the check still gives a figure. Byte counts
 * are held as doubles, which round at large sizes where integers would overflow.
 */
#include "grid_memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

const char* const kOutOfMemoryMessage = "The powder average quality is too large for this computer's memory.";

double gridTableBytes(int NT, int n, bool allOctants)
{
    // Converted before the 1 is added, so the largest int does not overflow.
    const double side = static_cast<double>(n) + 1.0;
    // Each entry takes a double and a float, 12 bytes where these are 8 and 4. NT = 10 and n = 100
    // give 10 * 101 * 101 * 12 = 1,224,120 bytes, and four times that, 4,896,480, with allOctants.
    const double perOctant = static_cast<double>(NT) * side * side * (sizeof(double) + sizeof(float));
    return perOctant * (allOctants ? 4.0 : 1.0);
}

std::optional<double> memAvailableBytes(std::string_view meminfo)
{
    std::istringstream in{std::string(meminfo)};
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests the start of the line only, so the name is not matched
        // further along.
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        // 13 is the length of "MemAvailable:"; a change of the name must change both.
        std::istringstream fields(line.substr(13));
        double kB = 0.0;
        std::string unit;
        // A malformed line ends the search, and the caller then falls back to the free pages.
        // "2048 kB" gives 2,097,152 bytes.
        if (!(fields >> kB >> unit) || unit != "kB" || !(kB >= 0.0)) return std::nullopt;
        return kB * 1024.0;
    }
    return std::nullopt;
}

namespace {

// A whole number of the text, blanks around it allowed.
std::optional<double> wholeNumber(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (begin == end) return std::nullopt;
    // Signs, points and words such as "max" end here, so strtod sees digits alone and the locale's
    // decimal separator plays no part.
    for (std::size_t i = begin; i < end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    return std::strtod(std::string(text.substr(begin, end - begin)).c_str(), nullptr);
}

// Empty parts are kept: "a,,b" gives three, and an empty text gives one. A text that ends in a
// newline therefore yields an empty last line, which the callers must pass over.
std::vector<std::string> splitOn(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string unescapeMountPath(const std::string& field)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // All three digits must be there, otherwise the backslash is copied as it stands. "\040"
        // is octal for 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            path += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// Both paths have their escapes undone, so they can be compared with cgroup paths and opened.
struct Mount {
    std::string root;  // the folder of the hierarchy that is mounted
    std::string point; // where
};

// The first mount of a cgroup hierarchy: the unified one, or the v1 one
// that holds the memory controller.
std::optional<Mount> cgroupMount(std::string_view mountinfo, bool unified)
{
    for (const std::string& line : splitOn(mountinfo, '\n')) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string f; in >> f;) fields.push_back(f);
        // The number of optional fields before the lone "-" varies, so the type and the options
        // are counted from the dash and not from the start of the line.
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // Guards the reads below: fields[3] and fields[4] need five fields, and dash[3] needs
        // three after the dash.
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
        const std::string& type = dash[1];
        const std::vector<std::string> options = splitOn(dash[3], ',');
        const bool match = unified ? type == "cgroup2"
                                   : type == "cgroup" && std::find(options.begin(), options.end(), "memory") != options.end();
        // Unescaping comes after the split at blanks, since a path with a real blank would fall
        // into two fields.
        if (match) return Mount{unescapeMountPath(fields[3]), unescapeMountPath(fields[4])};
    }
    return std::nullopt;
}

// The folders of the cgroup at `path` of the hierarchy mounted at `mount`,
// and of each cgroup above it, up to the mounted root.
void addCgroupFolders(const Mount& mount, std::string path, const char* limit, const char* usage,
                      std::vector<CgroupMemoryFiles>& files)
{
    // A path outside the mounted part of the hierarchy cannot be reached.
    if (mount.root != "/") {
        // The second test refuses a match that ends inside a folder name: with the root "/a",
        // "/a/b" goes on as "/b", but "/ab" is turned away.
        if (path.compare(0, mount.root.size(), mount.root) != 0 ||
            (path.size() > mount.root.size() && path[mount.root.size()] != '/'))
            return;
        path.erase(0, mount.root.size());
    }
    while (!path.empty() && path.back() == '/') path.pop_back();
    // Goes from the process's own cgroup upwards: "/a/b" gives the files of point/a/b, then of
    // point/a, then of the mount point itself, where the path is empty.
    for (;;) {
        const std::string folder = mount.point + path;
        files.push_back({folder + "/" + limit, folder + "/" + usage});
        if (path.empty()) return;
        // rfind finds a slash because a path that is not empty begins with one. The caller checks
        // this, and cutting off the root keeps it so.
        path.erase(path.rfind('/'));
    }
}

} // namespace

std::optional<std::string> readSystemText(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt a read before it delivers a byte; that is no failure, so it is
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            // An error part way drops the text gathered so far, so a cut-off file is not parsed as
            // a whole one.
            if (got < 0) return std::nullopt;
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<double> addressSpaceRoom(double limitBytes, std::string_view statm, double pageBytes)
{
    const std::size_t end = statm.find_first_of(" \t\n");
    const std::optional<double> pages = wholeNumber(statm.substr(0, end));
    if (!pages) return std::nullopt;
    // With a limit of 1,000,000 bytes and 100 pages of 4096 in use, 590,400 are left. Use above
    // the limit gives 0, not a negative room.
    return std::max(0.0, limitBytes - *pages * pageBytes);
}

std::vector<CgroupMemoryFiles> cgroupMemoryFiles(std::string_view procCgroup, std::string_view mountinfo)
{
    std::vector<CgroupMemoryFiles> files;
    // Both hierarchies can be mounted side by side, so each is looked up and either may add files.
    const std::optional<Mount> unified = cgroupMount(mountinfo, true);
    const std::optional<Mount> memoryV1 = cgroupMount(mountinfo, false);
    for (const std::string& line : splitOn(procCgroup, '\n')) {
        // hierarchy:controllers:path; the path may itself hold colons.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        // Also passes over the empty last line that splitOn returns.
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        // The unified hierarchy's entry has the form "0::/path"; a v1 entry names its controllers,
        // as in "5:memory:/path".
        if (id == "0" && controllers.empty()) {
            if (unified) addCgroupFolders(*unified, path, "memory.max", "memory.current", files);
        } else {
            const std::vector<std::string> names = splitOn(controllers, ',');
            if (memoryV1 && std::find(names.begin(), names.end(), "memory") != names.end())
                addCgroupFolders(*memoryV1, path, "memory.limit_in_bytes", "memory.usage_in_bytes", files);
        }
    }
    return files;
}

std::optional<double> cgroupBytes(std::string_view text)
{
    return wholeNumber(text);
}

std::optional<double> cgroupRoom(const std::vector<CgroupMemoryFiles>& files, const TextReader& read)
{
    // Half of the v1 marker's size, so the marker's exact value, which depends on the page size,
    // need not be known.
    constexpr double kNoV1Limit = 4611686018427387904.0; // 2^62 bytes
    std::optional<double> room;
    for (const CgroupMemoryFiles& f : files) {
        const std::optional<std::string> limitText = read(f.limit);
        const std::optional<double> limit = limitText ? cgroupBytes(*limitText) : std::nullopt;
        // v1 writes "no limit" as the largest count of pages it can hold,
        // near 2^63 bytes.
        if (!limit || *limit >= kNoV1Limit) continue;
        const std::optional<std::string> usageText = read(f.usage);
        const std::optional<double> usage = usageText ? cgroupBytes(*usageText) : std::nullopt;
        if (!usage) continue;
        const double left = std::max(0.0, *limit - *usage);
        // A cgroup further up can be the tighter one: 8 GiB with 7 in use leaves 1, its parent's 4
        // GiB with 3.5 in use leaves 0.5, and 0.5 is returned.
        room = room ? std::min(*room, left) : left;
    }
    return room;
}

double availableMemoryBytesFrom(const TextReader& read)
{
    const std::optional<std::string> meminfo = read("/proc/meminfo");
    const std::optional<double> memAvailable = meminfo ? memAvailableBytes(*meminfo) : std::nullopt;
    double available = 0.0;
    if (memAvailable) {
        available = *memAvailable;
    } else {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        // sysconf answers -1 for a value it cannot give, so both are tested before they are
        // multiplied.
        available = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize)
                                              : 2.0 * 1024 * 1024 * 1024; // unknown: stay modest
    }

    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
        const std::optional<std::string> statm = read("/proc/self/statm");
        const double limit = static_cast<double>(as.rlim_cur);
        const std::optional<double> room =
            statm ? addressSpaceRoom(limit, *statm, static_cast<double>(sysconf(_SC_PAGESIZE))) : std::nullopt;
        // Where the use cannot be read, the limit itself bounds what is left.
        available = std::min(available, room.value_or(limit));
    }

    // The cgroups are looked up at every check: a process can be moved to
    // another cgroup while it runs, and the check comes once a site.
    const std::optional<std::string> procCgroup = read("/proc/self/cgroup");
    const std::optional<std::string> mountinfo = read("/proc/self/mountinfo");
    // One text names the process's cgroups, the other tells where they are mounted; without both,
    // the cgroup limits are left out of the minimum.
    if (procCgroup && mountinfo)
        if (const std::optional<double> room = cgroupRoom(cgroupMemoryFiles(*procCgroup, *mountinfo), read))
            available = std::min(available, *room);
    return available;
}

double availableMemoryBytes()
{
    return availableMemoryBytesFrom(readSystemText);
}

bool gridTablesFit(int NT, int n, bool allOctants, double availableBytes)
{
    // Tables that take exactly the available bytes still count as fitting.
    return gridTableBytes(NT, n, allOctants) <= availableBytes;
}

bool gridTablesFit(int NT, int n, bool allOctants)
{
    // Measures the memory anew at each call and reserves nothing, so the answer holds for that
    // moment only.
    return gridTablesFit(NT, n, allOctants, availableMemoryBytes());
}
