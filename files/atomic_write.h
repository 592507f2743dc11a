#pragma once
// Every file the program writes is written whole or not at all, and so is a
// set of files that belong together: each file's bytes go to a temporary file
// beside its target, and only when every one of them is written and on the
// disk are they renamed over their targets.  A reader sees the old files or
// the new ones, never half of one; a failure leaves the old ones as they were
// and no temporary file behind.

#include "file_status.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct FileToWrite {
    std::filesystem::path path;
    std::string bytes;
};

// The files in order; their folders must exist.  The message of a failure
// names the file and the reason.
Status writeFilesAtomically(const std::vector<FileToWrite>& files);

Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
