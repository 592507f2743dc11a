#pragma once
// For the save-safety tests: a write run in a child process (as an ordinary
// user, under limits) whose message comes back to the test, the writer's
// fault seam for the length of a scope, a file's owner, group and mode, its
// access list and extended attributes, what another user may do with it, a
// tree listed with its symbolic links as links and its special files
// unopened, and folders dated back so that a save that made anything in them
// shows.

#include "atomic_write.h"
#include "child_process.h"
#include "scratch_files.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ChildWrite {
    int code = -1;        // 0: written, 1: refused with `message`; else how the child ended
    std::string message;  // the write's message, empty on success
};

// The write in a child set up as asked; its message is sent back through a pipe.
inline ChildWrite writeInChild(const ChildSetup& setup, const std::function<Status()>& write)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    ChildWrite result;
    result.code = runInChild(setup, [&] {
        ::close(channel[0]);
        const Status s = write();
        std::string_view rest = s.error;
        while (!rest.empty()) {
            const ssize_t n = ::write(channel[1], rest.data(), rest.size());
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        return s.ok() ? 0 : 1;
    });
    ::close(channel[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) result.message.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    return result;
}

// What a process of the user `uid`, in the groups `groups` (the first its own),
// may do with a file as open() finds: "rw", "r-", "-w" or "--"; "<not run>"
// where the process could not be made one of that user (only root can).
inline std::string rightsOf(const std::filesystem::path& file, uid_t uid, const std::vector<gid_t>& groups)
{
    ChildSetup setup;
    setup.ordinaryUser = false;
    const int code = runInChild(setup, [&] {
        if (groups.empty() || ::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 ||
            ::setuid(uid) != 0)
            return kChildSetupFailed;
        int may = 0;
        for (const auto& [flags, right] : {std::pair{O_RDONLY, 1}, std::pair{O_WRONLY, 2}}) {
            const int fd = ::open(file.c_str(), flags | O_NOCTTY | O_CLOEXEC);
            if (fd >= 0) may |= right;
            if (fd >= 0) ::close(fd);
        }
        return may;
    });
    if (code < 0 || code > 3) return "<not run>";
    return std::string(code & 1 ? "r" : "-") + (code & 2 ? "w" : "-");
}

// The writer fails the chosen steps while this lives.
class ScopedWriteFaults {
public:
    explicit ScopedWriteFaults(const WriteFaults& faults) { setWriteFaults(faults); }
    ~ScopedWriteFaults() { setWriteFaults({}); }
    ScopedWriteFaults(const ScopedWriteFaults&) = delete;
    ScopedWriteFaults& operator=(const ScopedWriteFaults&) = delete;
};

struct FileMark {
    mode_t mode = 0;  // permission bits, set-id bits included
    uid_t owner = 0;
    gid_t group = 0;
    bool operator==(const FileMark& o) const { return mode == o.mode && owner == o.owner && group == o.group; }
};

inline FileMark markOf(const std::filesystem::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// An access list as the kernel keeps it in the attribute
// system.posix_acl_access (or _default, of a folder): a version, then each
// entry's tag, rights (r 4, w 2, x 1) and id, little-endian, in the order of
// their tags and ids.  The entries of the owner, the owning group, the mask
// and the others carry no id.
enum AclTag : std::uint16_t { kAclOwner = 0x01, kAclUser = 0x02, kAclGroup = 0x04, kAclMask = 0x10, kAclOthers = 0x20 };
struct AclEntry {
    AclTag tag;
    std::uint16_t rights;
    std::uint32_t id = 0xFFFFFFFF;
};

inline std::string aclBytes(const std::vector<AclEntry>& entries)
{
    std::string bytes;
    auto add = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    add(2, 4);
    for (const AclEntry& e : entries) {
        add(e.tag, 2);
        add(e.rights, 2);
        add(e.id, 4);
    }
    return bytes;
}

// An extended attribute of a file (a link is not followed), or "<none>".
inline std::string attributeOf(const std::filesystem::path& path, const char* name)
{
    std::string value(65536, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) return errno == ENODATA ? "<none>" : std::string("<") + std::strerror(errno) + ">";
    value.resize(static_cast<std::size_t>(n));
    return value;
}

inline bool setAttribute(const std::filesystem::path& path, const char* name, const std::string& value)
{
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

inline std::ostream& operator<<(std::ostream& out, const FileMark& m)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(m.mode));
    return out << mode << " " << m.owner << ":" << m.group;
}

// What a node that is no regular file is, never opened: a FIFO would hold
// the reader, a device may do anything.  A device with its numbers.
inline std::string specialNode(const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "<gone>";
    if (S_ISFIFO(st.st_mode)) return "<FIFO>";
    if (S_ISSOCK(st.st_mode)) return "<socket>";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return std::string(S_ISCHR(st.st_mode) ? "<character" : "<block") + " device " +
               std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev)) + ">";
    return "<not a file>";
}

// Every entry below `root`: a folder as "name/", a symbolic link as "-> " and
// what it holds (never followed), a file with its bytes, any other node as
// what it is.
inline std::map<std::string, std::string> treeWithLinks(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            tree[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            tree[name + "/"];
        else if (entry.is_regular_file())
            tree[name] = contents(entry.path());
        else
            tree[name] = specialNode(entry.path());
    }
    return tree;
}

// A time long past (2001-09-09), to which backdateFolders() sets the
// modification time of folders.
constexpr time_t kBackdated = 1000000000;

// Sets the modification time of `root` and of every folder below it (links
// not followed) to kBackdated.  A folder's time changes with every entry made,
// renamed or removed in it, so a save that staged a file there shows, even
// after it took the file back.
inline void backdateFolders(const std::filesystem::path& root)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {kBackdated, 0}};
    ::utimensat(AT_FDCWD, root.c_str(), times, AT_SYMLINK_NOFOLLOW);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_symlink() && entry.is_directory())
            ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The folders, of `root` and below it, whose modification time is no longer
// kBackdated: "." for `root` itself.
inline std::vector<std::string> foldersChangedSinceBackdated(const std::filesystem::path& root)
{
    std::vector<std::string> changed;
    auto look = [&](const std::filesystem::path& folder, const std::string& name) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || st.st_mtim.tv_sec != kBackdated || st.st_mtim.tv_nsec != 0)
            changed.push_back(name);
    };
    look(root, ".");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_symlink() && entry.is_directory())
            look(entry.path(), entry.path().lexically_relative(root).string());
    return changed;
}
