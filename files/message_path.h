#pragma once
// How a message names a path: whole while it takes a few lines of the
// message box, shortened in the middle beyond that, so that a message about
// a path of thousands of bytes still shows its reason without scrolling.

#include <filesystem>
#include <string>

// Bytes of a path that a message shows whole: five lines of the box.
constexpr std::size_t kLongestWholePath = 320;

// The path's bytes, or, when it is longer, its beginning and its end (where
// the file's own name stands) joined by "…"; never cut inside a UTF-8 character.
std::string pathForMessage(const std::filesystem::path& path);
