#pragma once
// Reading a file that the user named.  Only a regular file is opened: a FIFO
// would block the reader until someone writes to it, and a device such as
// /dev/zero never ends; a folder holds no bytes.  At most a given number of
// bytes is read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct FileRead {
    std::optional<std::string> bytes; // set on success: at most `limit` bytes from the start
    std::uintmax_t size = 0;          // the file's size when it was opened
    bool missing = false;             // nothing at the path (a missing folder on the way included)
    // Why it was not read, to follow the path in a sentence: "is a folder",
    // "is a FIFO (named pipe)", "cannot be opened (Permission denied)", ...
    std::string problem;
};

FileRead readRegularFile(const std::filesystem::path& path, std::uintmax_t limit);
