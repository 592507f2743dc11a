#pragma once
// The access list (POSIX ACL) and the extended attributes of a file, as a save
// carries them from the file it replaces to the new one: the users named in
// the list keep their rights, the notes a user attached stay, and the new file
// is never more open than the old one was.  The access list is carried as the
// bytes of its attribute, which the kernel reads and writes as it stores them.

#include <sys/types.h>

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

// Where the new file cannot be given the old one's group it keeps the
// saver's, whose members counted as others on the old file, while the old
// group's members count as others on the new one.  So that neither gains a
// right, the new file's group and its others get only the rights that the
// old file's owning group and its others both had: those of the access list
// where the old file has one (the mode's group bits are then its mask), of
// `mode` otherwise.  Narrows `mode` (its set-group bit dropped) to what the
// new file will have, and the list among `attributes`: its named entries
// stay, and its mask keeps only what they and the owning group still use.
// False with errno where the rights cannot be narrowed: a list of a form not
// known here (EINVAL), or another kind of list (ENOTSUP: a network file
// system's, whose rights for the group are not read here).
bool narrowForAnotherGroup(std::vector<ExtendedAttribute>& attributes, mode_t& mode);

// Removes the access list that a new file takes from its folder's default,
// which would add rights the old file did not give: before the old file's
// attributes are given, so that the little room some file systems keep for
// them is not taken by a list the new file does not keep.  False with `why` set.
bool dropInheritedAccessList(int fd, std::string& why);

// How an attribute is set: fsetxattr, or a stand-in that fails as some file
// systems do.
using SetAttribute = int (*)(int fd, const char* name, const void* value, std::size_t size, int flags);

// Gives the attributes to the new file open at `fd`, after its owner, group
// and mode: setting the access list sets the mode's group bits to its mask.
// The kernel refusing an attribute other than an access list (EPERM, EACCES,
// ENOTSUP: a trusted.* or security.* one the user may not set) leaves it out;
// any other failure, and any failure of an access list, is false with `why` set.
bool giveAttributes(int fd, const std::vector<ExtendedAttribute>& attributes, SetAttribute set, std::string& why);
