#include "atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace {

// A name no other writer of the same folder picks at the same time.  It is
// short and does not grow with the target's name, so that a target whose name
// or path just fits the file system's limits can still be staged; the folder
// is reached through a descriptor, so the temporary's path is only its name.
std::string freshName()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".tamris-%08llx", static_cast<unsigned long long>(generator() & 0xFFFFFFFFu));
    return name;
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

std::string failure(const fs::path& path, const char* what, int error)
{
    return "The file " + path.string() + " could not be " + what + ": " + std::strerror(error) + ".";
}

struct StagedFile {
    const FileToWrite* file = nullptr;
    int folder = -1;          // descriptor of the folder the file is in
    std::string name;         // the target's name in that folder
    std::string temporary;    // the new bytes, until renamed into place
    std::string backup;       // the old file, until all are in place; empty: none kept
    bool hadOld = false;      // the target existed before
    bool inPlace = false;
};

// The folders of a set of files, each opened once.
class Folders {
public:
    ~Folders()
    {
        for (const auto& entry : open_) ::close(entry.second);
    }
    // A descriptor of the folder, or -1 with errno set.
    int of(const fs::path& file)
    {
        const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
        const auto found = open_.find(parent.native());
        if (found != open_.end()) return found->second;
        const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) open_.emplace(parent.native(), fd);
        return fd;
    }
    // The renames are on the disk too once their folders are.
    void sync()
    {
        for (const auto& entry : open_) ::fsync(entry.second);
    }

private:
    std::map<std::string, int> open_;
};

// Writes the bytes into a new temporary file beside the target; errno is kept
// on failure.
bool stage(StagedFile& s)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        s.temporary = freshName();
        // Created new, with the permissions any new file of the user gets.
        fd = ::openat(s.folder, s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        s.temporary.clear();
        return false;
    }
    // On the disk before any rename, so that a crash or a power loss leaves the
    // old files or all of the new ones.
    const bool written = writeAll(fd, s.file->bytes) && ::fsync(fd) == 0;
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    errno = written ? errno : error;
    return false;
}

// Keeps the file the target replaces under a second name, so that a later
// rename that fails can put it back.  A file system without hard links keeps
// none; errno is kept on any other failure.
bool keepOld(StagedFile& s)
{
    struct stat st;
    if (::fstatat(s.folder, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    s.hadOld = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = freshName();
        if (::linkat(s.folder, s.name.c_str(), s.folder, name.c_str(), 0) == 0) {
            s.backup = name;
            return true;
        }
        if (errno == EEXIST) continue;
        return errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS || errno == EXDEV;
    }
    return false;
}

// Takes back what a failed set did: the old files into place, every staged
// and kept file removed.
void undo(std::vector<StagedFile>& staged)
{
    for (StagedFile& s : staged) {
        if (s.inPlace) {
            if (!s.backup.empty()) {
                if (::renameat(s.folder, s.backup.c_str(), s.folder, s.name.c_str()) == 0) s.backup.clear();
            } else if (!s.hadOld) {
                ::unlinkat(s.folder, s.name.c_str(), 0);
            }
        }
        if (!s.temporary.empty() && !s.inPlace) ::unlinkat(s.folder, s.temporary.c_str(), 0);
        if (!s.backup.empty()) ::unlinkat(s.folder, s.backup.c_str(), 0);
    }
}

} // namespace

Status writeFilesAtomically(const std::vector<FileToWrite>& files)
{
    Folders folders;
    std::vector<StagedFile> staged(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        StagedFile& s = staged[i];
        s.file = &files[i];
        s.name = files[i].path.filename().native();
        s.folder = folders.of(files[i].path);
        if (s.folder < 0 || s.name.empty()) {
            const int error = s.name.empty() ? EISDIR : errno;
            undo(staged);
            return Status::failure(failure(files[i].path, "created", error));
        }
        if (!stage(s)) {
            const int error = errno;
            const bool created = !s.temporary.empty();
            undo(staged);
            return Status::failure(failure(files[i].path, created ? "written" : "created", error));
        }
    }
    for (StagedFile& s : staged) {
        if (!keepOld(s)) {
            const int error = errno;
            undo(staged);
            return Status::failure(failure(s.file->path, "written", error));
        }
    }
    for (StagedFile& s : staged) {
        if (::renameat(s.folder, s.temporary.c_str(), s.folder, s.name.c_str()) != 0) {
            const int error = errno;
            undo(staged);
            return Status::failure(failure(s.file->path, "written", error));
        }
        s.inPlace = true;
    }
    for (StagedFile& s : staged)
        if (!s.backup.empty()) ::unlinkat(s.folder, s.backup.c_str(), 0);
    folders.sync();
    return Status::success();
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    return writeFilesAtomically({{path, std::string(bytes)}});
}
