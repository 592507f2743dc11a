#pragma once
// Every file the program writes is written whole or not at all, and so is a
// set of files that belong together: each file's bytes go to a temporary file
// beside its target, and only when every one of them is written and on the
// disk are they renamed over their targets.  A reader sees the old files or
// the new ones, never half of one; a failure leaves the old ones as they were
// and no temporary file behind.
//
// A save does what a plain write of the file would do to it, and no more: a
// symbolic link is followed to the file it names, which is replaced in its own
// folder while the link stays; another user's link in a shared folder (/tmp,
// say) is not followed but refused, before anything is written, as the
// kernel's rule for such links would refuse it.  The new file keeps the owner,
// group and permission bits of the one it replaces, and its access list and
// extended attributes (where the list cannot be given, the save is refused
// before anything is replaced); where the user may not give it the old group,
// its group and others get only the rights that the old group and others both
// had, or the save is refused.  A file its user may not write is refused and
// left alone, and so is a file in a folder that takes no new file.  Only a
// regular file is replaced: a device, a FIFO or a socket is refused too,
// before anything is written, since neither a write into it nor a rename over
// it leaves the saved file there.  The old
// file is kept, until every new one is in place, by swapping names with its
// replacement or, where the file system cannot swap, by moving it aside first.

#include "file_status.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct FileToWrite {
    std::filesystem::path path;
    std::string bytes;
};

// The files in order; their folders must exist.  The message of a failure
// names the file and the reason, and where an old file that could not be put
// back is kept.
Status writeFilesAtomically(const std::vector<FileToWrite>& files);

Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Makes the folder unless there is one already, for the files of a save:
// `made` learns whether this call made it.  A symbolic link in its last place
// is followed as a save follows it, never another user's in a shared folder;
// a node in the way that is no folder (a file, a FIFO, a link that leads
// nowhere, a loop of links) is refused, with `refused` in front of the words
// that name it, and left as it was.
Status makeFolder(const std::filesystem::path& folder, bool& made, std::string_view refused);

// Called first in main(): a write past the file-size limit (RLIMIT_FSIZE) then
// fails with "File too large", which a save reports and takes back, instead of
// the signal ending the program in the middle of the save.
void ignoreFileSizeSignal();

// For tests: steps that some file systems or failing disks refuse, made to
// fail on any file system so that the way taken then can be tested.
struct WriteFaults {
    bool noExchange = false;   // names cannot be swapped (FAT, exFAT, many network shares)
    bool noRestore = false;    // putting an old file back fails
    bool noAccessList = false; // a file cannot be given an access list (some shares, FUSE file systems)
    bool noPermissionBits = false;          // permission bits cannot be changed (FAT, many network shares)
    const char* otherAccessList = nullptr;  // the old file holds a list of this kind too, as on a
                                            // network share (system.nfs4_acl, say), of no entries
};
void setWriteFaults(const WriteFaults& faults);
