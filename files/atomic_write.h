#pragma once
// Every file the program writes is written whole or not at all: the bytes go
// to a temporary file beside the target, which is renamed over it only when
// everything has been written, so a reader of the folder sees the old file or
// the new one, never half of one.

#include "file_status.h"

#include <filesystem>
#include <string_view>

Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
