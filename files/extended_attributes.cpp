#include "extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kAccessList = "system.posix_acl_access";

// Attributes that belong to the old bytes rather than to the file: the kernel
// drops a file's capabilities at any write of it, so a plain write would too,
// and the integrity hash and signature vouch for bytes the new file does not have.
constexpr std::string_view kBoundToTheBytes[] = {"security.capability", "security.ima", "security.evm"};

// The attribute calls need a path; that of the descriptor reaches the very
// file it was opened on, whatever was renamed since, and needs no right to
// open the file, which a save may not have (a file of mode 0200).
std::string pathOf(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// What `call` gives (the value of an attribute, or the names of them all),
// asked for its size first; one that grows between the two calls is asked
// for again.  False with errno.
template <class Call>
bool readWhole(Call call, std::string& bytes)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<std::size_t>(size));
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    errno = ERANGE;
    return false;
}

bool readValue(const std::string& path, const std::string& name, std::string& value)
{
    return readWhole([&](char* to, std::size_t size) { return ::getxattr(path.c_str(), name.c_str(), to, size); },
                     value);
}

// The names, each ended by a zero byte.
bool readNames(const std::string& path, std::string& names)
{
    return readWhole([&](char* to, std::size_t size) { return ::listxattr(path.c_str(), to, size); }, names);
}

std::string accessListFailure(const char* what, int error)
{
    return std::string("its access list (ACL) could not be ") + what + " (" + std::strerror(error) + ")";
}

std::string attributeFailure(const std::string& name, const char* what, int error)
{
    return "its extended attribute " + name + " could not be " + what + " (" + std::strerror(error) + ")";
}

// The list as the kernel keeps it in its attribute: a version (2), then
// entries of a tag, rights (16 bits each) and an id (32 bits), all little-endian.
constexpr std::size_t kListHeader = 4;
constexpr std::size_t kListEntry = 8;
constexpr unsigned kListVersion = 2;
enum ListTag : unsigned {
    kNamedUserTag = 0x02,
    kOwningGroupTag = 0x04,
    kNamedGroupTag = 0x08,
    kMaskTag = 0x10,
    kOthersTag = 0x20,
};

unsigned littleEndian16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// The list's rights of its entry with `tag` (one that carries no id), or -1
// where it has none.
int rightsOf(const std::string& list, unsigned tag)
{
    for (std::size_t at = kListHeader; at < list.size(); at += kListEntry)
        if (littleEndian16(list, at) == tag) return static_cast<int>(littleEndian16(list, at + 2));
    return -1;
}

void setRights(std::string& list, unsigned tag, unsigned rights)
{
    for (std::size_t at = kListHeader; at < list.size(); at += kListEntry) {
        if (littleEndian16(list, at) != tag) continue;
        list[at + 2] = static_cast<char>(rights & 0xFF);
        list[at + 3] = static_cast<char>(rights >> 8);
    }
}

// The rights of the owning group and of others given only as both had them,
// and the mask narrowed to what the entries it limits still use; the mode as
// the list makes it.  False where the bytes are no list of a form known here.
bool narrowList(std::string& list, mode_t& mode)
{
    if (list.size() < kListHeader || (list.size() - kListHeader) % kListEntry != 0) return false;
    if (littleEndian16(list, 0) != kListVersion || littleEndian16(list, 2) != 0) return false;
    const int group = rightsOf(list, kOwningGroupTag);
    const int others = rightsOf(list, kOthersTag);
    if (group < 0 || others < 0) return false;
    const unsigned both = static_cast<unsigned>(group & others) & 07;
    unsigned named = 0;
    for (std::size_t at = kListHeader; at < list.size(); at += kListEntry) {
        const unsigned tag = littleEndian16(list, at);
        if (tag == kNamedUserTag || tag == kNamedGroupTag) named |= littleEndian16(list, at + 2);
    }
    setRights(list, kOwningGroupTag, both);
    setRights(list, kOthersTag, both);
    // The mode's group bits are the mask where the list has one.
    unsigned groupBits = both;
    const int mask = rightsOf(list, kMaskTag);
    if (mask >= 0) {
        groupBits = static_cast<unsigned>(mask) & (named | both) & 07;
        setRights(list, kMaskTag, groupBits);
    }
    mode = (mode & ~mode_t{02077}) | static_cast<mode_t>(groupBits << 3 | both);
    return true;
}

} // namespace

bool isAccessList(std::string_view name)
{
    return name.substr(0, 7) == "system.";
}

bool readCarriedAttributes(int fd, std::vector<ExtendedAttribute>& attributes, std::string& why)
{
    attributes.clear();
    const std::string path = pathOf(fd);
    std::string names;
    if (!readNames(path, names)) {
        // A file system without attributes has none to carry.
        if (errno == ENOTSUP) return true;
        why = "its extended attributes could not be read (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        bool bound = false;
        for (const std::string_view b : kBoundToTheBytes) bound = bound || name == b;
        if (name.empty() || bound) continue;
        std::string value;
        if (readValue(path, name, value)) {
            attributes.push_back({name, std::move(value)});
            continue;
        }
        // Gone since the names were read; or not the user's to read.
        if (errno == ENODATA) continue;
        if (isAccessList(name)) {
            why = accessListFailure("read", errno);
            return false;
        }
        if (errno == EACCES || errno == EPERM || errno == ENOTSUP) continue;
        why = attributeFailure(name, "read", errno);
        return false;
    }
    return true;
}

bool narrowForAnotherGroup(std::vector<ExtendedAttribute>& attributes, mode_t& mode)
{
    bool listed = false;
    for (ExtendedAttribute& a : attributes) {
        if (!isAccessList(a.name)) continue;
        if (a.name != kAccessList) {
            errno = ENOTSUP;
            return false;
        }
        if (!narrowList(a.value, mode)) {
            errno = EINVAL;
            return false;
        }
        listed = true;
    }
    if (!listed) {
        const mode_t both = (mode >> 3) & mode & 07;
        mode = (mode & ~mode_t{02077}) | both << 3 | both;
    }
    return true;
}

bool dropInheritedAccessList(int fd, std::string& why)
{
    if (::fremovexattr(fd, kAccessList) == 0 || errno == ENODATA || errno == ENOTSUP) return true;
    why = accessListFailure("given to the new file", errno);
    return false;
}

bool giveAttributes(int fd, const std::vector<ExtendedAttribute>& attributes, SetAttribute set, std::string& why)
{
    // The access lists last, so that the rights on the new file change once
    // its other attributes are there.
    for (const bool lists : {false, true}) {
        for (const ExtendedAttribute& a : attributes) {
            if (isAccessList(a.name) != lists) continue;
            if (set(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) == 0) continue;
            if (lists) {
                why = accessListFailure("given to the new file", errno);
                return false;
            }
            if (errno == EPERM || errno == EACCES || errno == ENOTSUP) continue;
            why = attributeFailure(a.name, "given to the new file", errno);
            return false;
        }
    }
    return true;
}
