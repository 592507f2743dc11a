#pragma once
// The memory check before a site is gridded: the size of its tables against
// the memory the system has available now.

#include <optional>
#include <string_view>

extern const char* const kOutOfMemoryMessage;

// Table size in bytes of one site's grids, and whether it fits the memory
// available now (or the given number of bytes).
double gridTableBytes(int NT, int n, bool allOctants);
bool gridTablesFit(int NT, int n, bool allOctants);
bool gridTablesFit(int NT, int n, bool allOctants, double availableBytes);

// Memory available to the program now: MemAvailable of /proc/meminfo where
// the system reports it, else the free physical pages.
double availableMemoryBytes();
// The MemAvailable line of a /proc/meminfo text, in bytes.
std::optional<double> memAvailableBytes(std::string_view meminfo);
