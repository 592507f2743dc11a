#pragma once
// The longest path the system opens.  A file whose path is longer can still
// be made, through its folder, but never be opened again by its name: a
// writer refuses such a path before it makes anything.

#include "file_status.h"

#include <filesystem>
#include <string_view>

// Bytes a path may have, its terminating zero not counted.
std::size_t longestPathBytes();

// Refused, with `refused` in front of the reason, when `path` is longer.
Status checkPathLength(const std::filesystem::path& path, std::string_view refused);
