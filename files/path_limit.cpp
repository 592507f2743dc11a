/*
 * Compares a path's length in bytes, not characters, with PATH_MAX and turns any excess into a
 * failed Status that opens with the caller's words.
 */
#include "path_limit.h"

#include "message_path.h"

#include <climits>
#include <string>

std::size_t longestPathBytes()
{
    // PATH_MAX counts the terminating zero.
    return PATH_MAX - 1;
}

Status checkPathLength(const std::filesystem::path& path, std::string_view refused)
{
    const std::size_t bytes = path.native().size();
    // The limit itself passes: with a PATH_MAX of 4096, 4095 bytes are accepted and 4096 refused.
    if (bytes <= longestPathBytes()) return Status::success();
    return Status::failure(std::string(refused) + "the path " + pathForMessage(path) + " would be " + std::to_string(bytes) +
                           " bytes long, more than the " + std::to_string(longestPathBytes()) +
                           " bytes a path may have.");
}
