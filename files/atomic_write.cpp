#include "atomic_write.h"

#include "message_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace {

// None but in tests.
WriteFaults faults;

// As many links as the kernel follows in one path before it gives up.
constexpr int kMostLinks = 40;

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

std::string failure(const fs::path& path, const char* what, const std::string& why)
{
    return "The file " + pathForMessage(path) + " could not be " + what + ": " + why + ".";
}

// A name beside a file, as messages show it.
fs::path beside(const fs::path& file, const std::string& name)
{
    return file.has_parent_path() ? file.parent_path() / name : fs::path(name);
}

// The folders of a set of files, each opened once.  They are opened as paths
// only, which needs no permission on the folder itself: a folder that may be
// written but not listed is written like any other.
class Folders {
public:
    ~Folders()
    {
        for (const auto& entry : open_) ::close(entry.second);
    }
    // The folder `relative` to `base` (a descriptor, or AT_FDCWD), known to
    // messages as `shown`; -1 with errno set.
    int open(int base, const fs::path& relative, const fs::path& shown)
    {
        const auto found = open_.find(shown.native());
        if (found != open_.end()) return found->second;
        const int fd = ::openat(base, relative.empty() ? "." : relative.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) open_.emplace(shown.native(), fd);
        return fd;
    }
    // The renames are on the disk too once their folders are.  That needs a
    // folder open for reading: one that may not be read is left to the
    // system's own timing.
    void sync()
    {
        for (const auto& entry : open_) {
            const int readable = ::openat(entry.second, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (readable < 0) continue;
            ::fsync(readable);
            ::close(readable);
        }
    }

private:
    std::map<std::string, int> open_;
};

struct StagedFile {
    const FileToWrite* file = nullptr;
    int folder = -1;          // descriptor of the folder the file is replaced in
    std::string name;         // the file's name in that folder
    fs::path shown;           // that file as messages name it
    bool hadOld = false;      // a file stood there before
    struct stat old {};       // that file
    std::string temporary;    // the new bytes, until renamed into place
    std::string backup;       // the old file, until all are in place; empty: none kept
    bool inPlace = false;
};

bool readLink(int folder, const std::string& name, std::string& target)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Finds the file a plain write of the path would write: a symbolic link in the
// last place is followed, and so is each link it leads to, a relative one from
// the folder of its link.  A link that leads nowhere names the file to create.
// False with errno.
bool resolve(StagedFile& s, Folders& folders)
{
    const fs::path& path = s.file->path;
    s.name = path.filename().native();
    s.shown = path;
    s.folder = folders.open(AT_FDCWD, path.parent_path(), path.has_parent_path() ? path.parent_path() : ".");
    for (int hop = 0;; ++hop) {
        if (s.folder < 0) return false;
        if (s.name.empty() || s.name == "." || s.name == "..") {
            errno = EISDIR;
            return false;
        }
        if (::fstatat(s.folder, s.name.c_str(), &s.old, AT_SYMLINK_NOFOLLOW) != 0) {
            s.hadOld = false;
            return errno == ENOENT;
        }
        s.hadOld = true;
        if (!S_ISLNK(s.old.st_mode)) return true;
        if (hop == kMostLinks) {
            errno = ELOOP;
            return false;
        }
        std::string text;
        if (!readLink(s.folder, s.name, text)) return false;
        const fs::path target(text);
        const fs::path shownFolder = target.is_absolute() ? target.parent_path()
                                     : target.has_parent_path() ? beside(s.shown, target.parent_path())
                                                                : s.shown.parent_path();
        s.folder = folders.open(target.is_absolute() ? AT_FDCWD : s.folder, target.parent_path(),
                                shownFolder.empty() ? fs::path(".") : shownFolder);
        s.name = target.filename().native();
        s.shown = shownFolder / s.name;
    }
}

// Only a regular file is replaced.  A write into a device, a FIFO or a
// socket would not leave a file of these bytes behind, and a rename over one
// would take the node away from whatever uses it (/dev/null of the whole
// system, say).  A folder is left to the rename, which refuses it.
bool isReplaceable(const StagedFile& s)
{
    return !s.hadOld || S_ISREG(s.old.st_mode) || S_ISDIR(s.old.st_mode);
}

// A plain write opens a file for writing only if its user may write it: the
// same file is not replaced otherwise.  A folder is left to the rename, which
// refuses it as a plain write would.
bool mayReplace(const StagedFile& s)
{
    if (!s.hadOld || S_ISDIR(s.old.st_mode)) return true;
    return ::faccessat(s.folder, s.name.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new file takes over the owner and the group of the old one and, after
// its bytes, its permission bits (a write or a change of owner clears the
// set-user and set-group bits).  Only root may give a file to another user: an ordinary
// user's save of another user's file would take it over, and is refused.  A
// group the user may not give loses its rights rather than handing them to
// the user's own group.  False with `why` set.
bool takeOverAttributes(const StagedFile& s, int fd, std::string& why)
{
    struct stat now;
    if (::fstat(fd, &now) != 0) {
        why = std::strerror(errno);
        return false;
    }
    mode_t mode = s.old.st_mode & 07777;
    if (now.st_uid != s.old.st_uid) {
        if (::fchown(fd, s.old.st_uid, s.old.st_gid) != 0) {
            why = "it belongs to another user";
            return false;
        }
    } else if (now.st_gid != s.old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), s.old.st_gid) != 0) {
        mode &= ~mode_t{02070};
    }
    // A file system that keeps no permission bits of its own (FAT, many
    // network shares) may refuse the change: the file then stays as private
    // as it was made.
    if ((now.st_mode & 07777) != mode) ::fchmod(fd, mode);
    return true;
}

// Writes the bytes into a new temporary file beside the target.  False with
// `what` and `why` set.
bool stage(StagedFile& s, const char*& what, std::string& why)
{
    const bool replacing = s.hadOld && !S_ISDIR(s.old.st_mode);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        s.temporary = freshName();
        // A new file gets the permissions any new file of the user gets; the
        // replacement of an old one is the user's alone until it has the old
        // file's permissions.
        fd = ::openat(s.folder, s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        s.temporary.clear();
        what = "created";
        why = std::strerror(errno);
        return false;
    }
    what = "written";
    // On the disk before any rename, so that a crash or a power loss leaves the
    // old files or all of the new ones.
    bool done = writeAll(fd, s.file->bytes);
    if (done) done = !replacing || takeOverAttributes(s, fd, why);
    else why = std::strerror(errno);
    if (done && ::fsync(fd) != 0) {
        done = false;
        why = std::strerror(errno);
    }
    if (::close(fd) != 0 && done) {
        done = false;
        why = std::strerror(errno);
    }
    return done;
}

bool nameIsFree(int folder, const std::string& name)
{
    struct stat st;
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Puts the new file in place of the old one, which is kept under another name
// until the whole set is in place.  Swapped in one step, the name always holds
// one of the two; where the file system cannot swap, the old file is moved
// aside first.  False with errno.
bool replace(StagedFile& s)
{
    if (s.hadOld && !S_ISDIR(s.old.st_mode)) {
        if (!faults.noExchange &&
            ::renameat2(s.folder, s.temporary.c_str(), s.folder, s.name.c_str(), RENAME_EXCHANGE) == 0) {
            s.backup = s.temporary;
            s.temporary.clear();
            s.inPlace = true;
            return true;
        }
        std::string aside = freshName();
        for (int attempt = 0; attempt < 100 && !nameIsFree(s.folder, aside); ++attempt) aside = freshName();
        if (::renameat(s.folder, s.name.c_str(), s.folder, aside.c_str()) == 0)
            s.backup = aside;
        else if (errno == ENOENT)
            s.hadOld = false;
        else
            return false;
    }
    if (::renameat(s.folder, s.temporary.c_str(), s.folder, s.name.c_str()) != 0) return false;
    s.temporary.clear();
    s.inPlace = true;
    return true;
}

// Takes back what a failed set did, the last file first (a file named twice
// gets its first old version back): the old files into place, every staged
// file removed.  An old file that cannot be put back is kept, never removed;
// the words returned say where it is.
std::string undo(std::vector<StagedFile>& staged)
{
    std::string kept;
    for (auto s = staged.rbegin(); s != staged.rend(); ++s) {
        if (!s->backup.empty()) {
            errno = EIO;
            if (!faults.noRestore && ::renameat(s->folder, s->backup.c_str(), s->folder, s->name.c_str()) == 0)
                s->backup.clear();
            else
                kept += " The earlier " + pathForMessage(s->shown) + " could not be put back (" +
                        std::strerror(errno) + ") and is kept as " + pathForMessage(beside(s->shown, s->backup)) + ".";
        } else if (s->inPlace && !s->hadOld) {
            ::unlinkat(s->folder, s->name.c_str(), 0);
        }
        if (!s->temporary.empty()) ::unlinkat(s->folder, s->temporary.c_str(), 0);
    }
    return kept;
}

} // namespace

Status writeFilesAtomically(const std::vector<FileToWrite>& files)
{
    Folders folders;
    std::vector<StagedFile> staged(files.size());
    auto fail = [&staged](const StagedFile& s, const char* what, const std::string& why) {
        const std::string message = failure(s.file->path, what, why);
        return Status::failure(message + undo(staged));
    };
    // Nothing is staged before every file is one that a plain write could open.
    for (std::size_t i = 0; i < files.size(); ++i) {
        StagedFile& s = staged[i];
        s.file = &files[i];
        if (!resolve(s, folders)) return fail(s, "created", std::strerror(errno));
        if (!isReplaceable(s)) return fail(s, "written", "it is not a regular file");
        if (!mayReplace(s)) return fail(s, "written", std::strerror(errno));
    }
    for (StagedFile& s : staged) {
        const char* what = "";
        std::string why;
        if (!stage(s, what, why)) return fail(s, what, why);
    }
    for (StagedFile& s : staged)
        if (!replace(s)) return fail(s, "written", std::strerror(errno));
    for (StagedFile& s : staged)
        if (!s.backup.empty()) ::unlinkat(s.folder, s.backup.c_str(), 0);
    folders.sync();
    return Status::success();
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    return writeFilesAtomically({{path, std::string(bytes)}});
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void setWriteFaults(const WriteFaults& chosen)
{
    faults = chosen;
}
