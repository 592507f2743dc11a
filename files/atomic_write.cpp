#include "atomic_write.h"

#include "extended_attributes.h"
#include "message_path.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Where a path leads once the symbolic links in its last place are followed.
struct Place {
    int folder = -1;      // descriptor of the folder the node is in
    std::string name;     // the node's name in that folder
    fs::path shown;       // that node as messages name it
    bool exists = false;  // a node stands there
    struct stat node {};  // that node, itself (a link is not followed)
    int links = 0;        // the links followed to get there
};

struct StagedFile : Place {
    const FileToWrite* file = nullptr;
    std::string temporary;    // the new bytes, until renamed into place
    std::string backup;       // the old file, until all are in place; empty: none kept
    std::vector<ExtendedAttribute> attributes;  // the old file's, for the new one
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

// The kernel's rule for links in shared folders (fs.protected_symlinks): in a
// folder that is sticky and writable by all, /tmp say, a link is followed only
// when it belongs to the user who follows it or to the folder's owner.  Anyone
// may put a link there, and another user's would lead the save to a file of
// that user's choosing: a system file for root, one of the user's own files
// for the user.  A save follows the links in the last place of its paths
// itself, where the kernel's rule never sees them, so it applies the rule
// itself, whatever the system's setting.  The user is the effective one, as
// for every other right of the save.
bool mayFollow(int folder, const struct stat& link)
{
    if (link.st_uid == ::geteuid()) return true;
    struct stat dir {};
    if (::fstat(folder, &dir) != 0) return false;
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (dir.st_mode & shared) != shared || dir.st_uid == link.st_uid;
}

// Why a link of the place is not followed, to follow its path (or "it") in a
// sentence.
std::string sharedLinkRefusal(const Place& p)
{
    const std::string link = "another user's symbolic link in a shared folder (sticky and writable by all), "
                             "which a save does not follow";
    return p.links == 0 ? "is " + link : "leads to " + pathForMessage(p.shown) + ", " + link;
}

// Finds the node a plain write of the path would reach: a symbolic link in the
// last place is followed, and so is each link it leads to, a relative one from
// the folder of its link; another user's link in a shared folder is not (see
// mayFollow), and `refusal` then says why.  A link that leads nowhere names
// the node to create.  False with errno.
bool resolve(const fs::path& path, Place& p, Folders& folders, std::string& refusal)
{
    p.name = path.filename().native();
    p.shown = path;
    p.links = 0;
    p.folder = folders.open(AT_FDCWD, path.parent_path(), path.has_parent_path() ? path.parent_path() : ".");
    for (;;) {
        if (p.folder < 0) return false;
        if (p.name.empty() || p.name == "." || p.name == "..") {
            errno = EISDIR;
            return false;
        }
        if (::fstatat(p.folder, p.name.c_str(), &p.node, AT_SYMLINK_NOFOLLOW) != 0) {
            p.exists = false;
            return errno == ENOENT;
        }
        p.exists = true;
        if (!S_ISLNK(p.node.st_mode)) return true;
        if (p.links == kMostLinks) {
            errno = ELOOP;
            return false;
        }
        if (!mayFollow(p.folder, p.node)) {
            refusal = sharedLinkRefusal(p);
            errno = EACCES;
            return false;
        }
        std::string text;
        if (!readLink(p.folder, p.name, text)) return false;
        const fs::path target(text);
        const fs::path shownFolder = target.is_absolute() ? target.parent_path()
                                     : target.has_parent_path() ? beside(p.shown, target.parent_path())
                                                                : p.shown.parent_path();
        p.folder = folders.open(target.is_absolute() ? AT_FDCWD : p.folder, target.parent_path(),
                                shownFolder.empty() ? fs::path(".") : shownFolder);
        p.name = target.filename().native();
        p.shown = shownFolder / p.name;
        ++p.links;
    }
}

// An old file stands there, which the new one replaces (a folder is left to
// the rename, which refuses it).
bool isReplacement(const Place& p)
{
    return p.exists && !S_ISDIR(p.node.st_mode);
}

// Only a regular file is replaced.  A write into a device, a FIFO or a
// socket would not leave a file of these bytes behind, and a rename over one
// would take the node away from whatever uses it (/dev/null of the whole
// system, say).  A folder is left to the rename, which refuses it.
bool isReplaceable(const StagedFile& s)
{
    return !s.exists || S_ISREG(s.node.st_mode) || S_ISDIR(s.node.st_mode);
}

// A plain write opens a file for writing only if its user may write it: the
// same file is not replaced otherwise.  A folder is left to the rename, which
// refuses it as a plain write would.
bool mayReplace(const StagedFile& s)
{
    if (!isReplacement(s)) return true;
    return ::faccessat(s.folder, s.name.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new bytes go to a new file beside the old one, so a file is replaced
// only in a folder that takes new files, even where the file itself may be
// written.  Other failures are left to the staging, which names them.
bool folderTakesNewFiles(const StagedFile& s)
{
    return !isReplacement(s) || ::faccessat(s.folder, ".", W_OK, AT_EACCESS) == 0 || errno != EACCES;
}

std::string noNewFileRefusal(const StagedFile& s)
{
    const fs::path folder = s.shown.has_parent_path() ? s.shown.parent_path() : fs::path(".");
    return "its folder " + pathForMessage(folder) +
           " does not allow a new file to be made there, which a save needs to replace the file whole. "
           "Nothing was changed";
}

// The old file's access list and extended attributes, read before anything
// is staged.  False with `why` set.
bool readOldAttributes(StagedFile& s, std::string& why)
{
    const int fd = ::openat(s.folder, s.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool done = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!done) why = "it is not a regular file";
    if (done) done = readCarriedAttributes(fd, s.attributes, why);
    ::close(fd);
    if (done && faults.otherAccessList) s.attributes.push_back({faults.otherAccessList, std::string(4, '\0')});
    return done;
}

// A file system that takes no access list, as some shares are, for tests.
int refusingAccessLists(int fd, const char* name, const void* value, std::size_t size, int flags)
{
    if (!isAccessList(name)) return ::fsetxattr(fd, name, value, size, flags);
    errno = ENOTSUP;
    return -1;
}

// A file system that keeps no permission bits of its own, for tests.
int changeMode(int fd, mode_t mode)
{
    if (!faults.noPermissionBits) return ::fchmod(fd, mode);
    errno = EPERM;
    return -1;
}

// A group as messages name it: by its name, or by its number where it has none.
std::string groupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

std::string groupRefusal(const StagedFile& s, int error)
{
    return "its group " + groupName(s.node.st_gid) +
           " cannot be given to the new file, and the rights of the new file's group and others could not be "
           "narrowed so that no one gains access (" +
           std::strerror(error) + "). Nothing was changed";
}

// The new file takes over the owner and the group of the old one and, after
// its bytes, its permission bits (a write or a change of owner clears the
// set-user and set-group bits), then its access list and extended attributes
// (the list sets the group bits to its mask).  Only root may give a file to
// another user: an ordinary user's save of another user's file would take it
// over, and is refused.  A group the user may not give leaves the new file in
// the user's own group, with rights narrowed so that no one gains any (see
// narrowForAnotherGroup); where they cannot be, the save is refused.  False
// with `why` set.
bool takeOverAttributes(StagedFile& s, int fd, std::string& why)
{
    struct stat now;
    if (::fstat(fd, &now) != 0) {
        why = std::strerror(errno);
        return false;
    }
    mode_t mode = s.node.st_mode & 07777;
    bool groupKept = true;
    if (now.st_uid != s.node.st_uid) {
        if (::fchown(fd, s.node.st_uid, s.node.st_gid) != 0) {
            why = "it belongs to another user";
            return false;
        }
    } else if (now.st_gid != s.node.st_gid && ::fchown(fd, static_cast<uid_t>(-1), s.node.st_gid) != 0) {
        groupKept = false;
        if (!narrowForAnotherGroup(s.attributes, mode)) {
            why = groupRefusal(s, errno);
            return false;
        }
    }
    if (!dropInheritedAccessList(fd, why)) return false;
    // A file system that keeps no permission bits of its own (FAT, many
    // network shares) may refuse the change: the file then stays as private
    // as it was made.  Not so where the rights had to be narrowed for another
    // group: the file as made may hold less than they leave.
    if ((now.st_mode & 07777) != mode && changeMode(fd, mode) != 0 && !groupKept) {
        why = groupRefusal(s, errno);
        return false;
    }
    return giveAttributes(fd, s.attributes, faults.noAccessList ? refusingAccessLists : ::fsetxattr, why);
}

// Writes the bytes into a new temporary file beside the target.  False with
// `what` and `why` set.
bool stage(StagedFile& s, const char*& what, std::string& why)
{
    const bool replacing = isReplacement(s);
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
    if (isReplacement(s)) {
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
            s.exists = false;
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
        } else if (s->inPlace && !s->exists) {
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
        std::string refusal;
        if (!resolve(s.file->path, s, folders, refusal))
            return refusal.empty() ? fail(s, "created", std::strerror(errno)) : fail(s, "written", "it " + refusal);
        if (!isReplaceable(s)) return fail(s, "written", "it is not a regular file");
        if (!mayReplace(s)) return fail(s, "written", std::strerror(errno));
        if (!folderTakesNewFiles(s)) return fail(s, "written", noNewFileRefusal(s));
        std::string why;
        if (isReplacement(s) && !readOldAttributes(s, why)) return fail(s, "written", why);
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

namespace {

// What a node that is no folder is, to follow "but" in a sentence.
std::string nodeKind(const Place& p)
{
    const mode_t mode = p.node.st_mode;
    const char* kind = S_ISREG(mode)    ? "a file"
                       : S_ISFIFO(mode) ? "a FIFO (named pipe)"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                                        : "no folder";
    return p.links == 0 ? kind : std::string("a symbolic link to ") + kind;
}

} // namespace

Status makeFolder(const fs::path& folder, bool& made, std::string_view refused)
{
    made = false;
    // "tree/" is the folder "tree".
    fs::path path = folder;
    while (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
    const std::string shown = pathForMessage(folder);
    auto notMade = [&](int error) {
        return Status::failure("The folder " + shown + " could not be made: " + std::strerror(error) + ".");
    };
    auto notAFolder = [&](const std::string& what) {
        return Status::failure(std::string(refused) + shown + " is not a folder but " + what + ".");
    };
    const std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..") {
        // The root folder, or one named by dots: never a link, never made here.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return notMade(errno);
        return S_ISDIR(st.st_mode) ? Status::success() : notMade(ENOTDIR);
    }
    Folders folders;
    Place p;
    // A second look when another process made the node in the meantime.
    for (int look = 0; look < 2; ++look) {
        std::string refusal;
        if (!resolve(path, p, folders, refusal)) {
            if (!refusal.empty()) return Status::failure(std::string(refused) + shown + " " + refusal + ".");
            if (errno == ELOOP) return notAFolder("a loop of symbolic links");
            if (errno == ENOENT && p.links > 0) return notAFolder("a symbolic link that leads nowhere");
            return notMade(errno);
        }
        if (p.exists) return S_ISDIR(p.node.st_mode) ? Status::success() : notAFolder(nodeKind(p));
        // A link that leads nowhere is not made a folder: a plain mkdir does not follow it either.
        if (p.links > 0) return notAFolder("a symbolic link that leads nowhere");
        if (::mkdirat(p.folder, p.name.c_str(), 0777) == 0) {
            made = true;
            return Status::success();
        }
        if (errno != EEXIST) return notMade(errno);
    }
    return notMade(EEXIST);
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void setWriteFaults(const WriteFaults& chosen)
{
    faults = chosen;
}
