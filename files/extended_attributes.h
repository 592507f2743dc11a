#pragma once
// The access list (POSIX ACL) and the extended attributes of a file, as a save
// carries them from the file it replaces to the new one: the users named in
// the list keep their rights, the notes a user attached stay, and the new file
// is never more open than the old one was.  The access list is carried as the
// bytes of its attribute, which the kernel reads and writes as it stores them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ExtendedAttribute {
    std::string name;
    std::string value;
};

// An attribute that grants or withholds access (system.posix_acl_access,
// or a network file system's list): one that cannot be carried refuses the save.
bool isAccessList(std::string_view name);

// The attributes that a save carries, of the file open at `fd` (a descriptor
// opened with O_PATH will do): all but those bound to the old bytes, which a
// plain write of the file would drop.  An attribute that its user may not read
// (a user.* attribute of a file the user may not read) is left out.  False
// with `why` set, to follow "could not be written: " in a message.
bool readCarriedAttributes(int fd, std::vector<ExtendedAttribute>& attributes, std::string& why);

// How an attribute is set: fsetxattr, or a stand-in that fails as some file
// systems do.
using SetAttribute = int (*)(int fd, const char* name, const void* value, std::size_t size, int flags);

// Gives the attributes to the new file open at `fd`, after its owner, group
// and mode: setting the access list sets the mode's group bits to its mask.
// A new file without an access list of the old one loses the one it took
// from its folder's default.  `groupKept` is false where the new file could
// not be given the old one's group: the list's entry for the owning group
// then loses its rights, as the mode's group bits do.  The kernel refusing an
// attribute other than an access list (EPERM, EACCES, ENOTSUP: a trusted.* or
// security.* one the user may not set) leaves it out; any other failure,
// and any failure of an access list, is false with `why` set.
bool giveAttributes(int fd, const std::vector<ExtendedAttribute>& attributes, bool groupKept, SetAttribute set,
                    std::string& why);
