#include "atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path temporaryBeside(const fs::path& path)
{
    // A name no other writer of the same folder picks at the same time.
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(generator()));
    fs::path temporary = path;
    temporary += suffix;
    return temporary;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

Status writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    const fs::path temporary = temporaryBeside(path);
    // Created new, with the permissions any new file of the user gets.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return Status::failure("The file " + path.string() + " could not be created: " + std::strerror(errno) + ".");
    // On the disk before the rename, so that a crash or a power loss leaves the
    // old file or the whole new one.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    std::error_code ignored;
    if (!written || !closed) {
        fs::remove(temporary, ignored);
        return Status::failure("The file " + path.string() + " could not be written: " +
                               std::strerror(written ? errno : writeError) + ".");
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ignored);
        return Status::failure("The file " + path.string() + " could not be written: " + ec.message() + ".");
    }
    return Status::success();
}
