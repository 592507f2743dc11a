// Whether one site's grid tables fit the memory available now.
#include "grid_memory.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

const char* const kOutOfMemoryMessage = "The powder average quality is too large for this computer's memory.";

double gridTableBytes(int NT, int n, bool allOctants)
{
    const double side = static_cast<double>(n) + 1.0;
    const double perOctant = static_cast<double>(NT) * side * side * (sizeof(double) + sizeof(float));
    return perOctant * (allOctants ? 4.0 : 1.0);
}

std::optional<double> memAvailableBytes(std::string_view meminfo)
{
    std::istringstream in{std::string(meminfo)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(13));
        double kB = 0.0;
        std::string unit;
        if (!(fields >> kB >> unit) || unit != "kB" || !(kB >= 0.0)) return std::nullopt;
        return kB * 1024.0;
    }
    return std::nullopt;
}

double availableMemoryBytes()
{
    std::ifstream file("/proc/meminfo");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        if (const std::optional<double> bytes = memAvailableBytes(text.str())) return *bytes;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 2.0 * 1024 * 1024 * 1024; // unknown: stay modest
    return static_cast<double>(pages) * static_cast<double>(pageSize);
}

bool gridTablesFit(int NT, int n, bool allOctants, double availableBytes)
{
    return gridTableBytes(NT, n, allOctants) <= availableBytes;
}

bool gridTablesFit(int NT, int n, bool allOctants)
{
    return gridTablesFit(NT, n, allOctants, availableMemoryBytes());
}

