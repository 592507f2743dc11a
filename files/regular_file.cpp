/*
 * Reads a file's leading bytes into memory and reports failure as a phrase rather than an
 * exception for the system-call errors it meets. The path's type is tested before opening and
 * again on the open descriptor, so the second test concerns the very file that is then read. Bytes
 * collect in a local string and reach the result only after the loop ends without error, so a
 * failed read hands over no partial content.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

std::string reason(int error)
{
    return std::generic_category().message(error);
}

// ENOTDIR counts as missing too: a component on the way, such as a in a/b, exists but is no
// folder.
bool missingError(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// Owns the descriptor, so every early return closes it; a copy would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileRead readRegularFile(const std::filesystem::path& path, std::uintmax_t limit)
{
    FileRead r;
    // Looked at before it is opened: opening a device may already do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Saved at once, because later library calls may overwrite errno.
        const int error = errno;
        r.missing = missingError(error);
        r.problem = r.missing ? "does not exist" : "cannot be reached (" + reason(error) + ")";
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.problem = kindOf(st.st_mode);
        return r;
    }
    // Should the path have become a FIFO since, O_NONBLOCK keeps open() from
    // waiting for a writer, and the second look refuses it.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        r.missing = missingError(error);
        r.problem = r.missing ? "does not exist" : "cannot be opened (" + reason(error) + ")";
        return r;
    }
    if (::fstat(fd.get(), &st) != 0) {
        r.problem = "cannot be opened (" + reason(errno) + ")";
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.problem = kindOf(st.st_mode);
        return r;
    }
    r.size = static_cast<std::uintmax_t>(st.st_size);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min(limit, r.size)));
    constexpr std::size_t kChunk = 1u << 16;
    // With a limit of 100000 the requests are 65536 and then 34464 bytes; a limit of 0 yields an
    // empty but set string.
    while (bytes.size() < limit) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(kChunk, limit - bytes.size()));
        const std::size_t had = bytes.size();
        bytes.resize(had + want);
        const ssize_t got = ::read(fd.get(), &bytes[had], want);
        if (got < 0) {
            const int error = errno;
            // Drops the unfilled tail, so a retry after EINTR continues at the same offset.
            bytes.resize(had);
            if (error == EINTR) continue;
            r.problem = "could not be read to its end (" + reason(error) + ")";
            return r;
        }
        bytes.resize(had + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    r.bytes = std::move(bytes);
    return r;
}
