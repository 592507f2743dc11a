#include "atomic_write.h"
#include "scratch_files.h"
#include "save_checks.h"
#include "small_file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

TEST(AtomicWrite, ReplacesTheFileWholeAndLeavesNoTemporary)
{
    const ScratchDir scratch("tamris-atomic");
    const fs::path& dir = scratch.path();
    const fs::path file = dir / "räume 1r";
    // The length is passed because the literal holds a null byte; without it the string would end
    // after the 5 bytes of "first".
    ASSERT_TRUE(writeFileAtomically(file, std::string("first\0x", 7)).ok());
    EXPECT_EQ(contents(file), std::string("first\0x", 7));
    ASSERT_TRUE(writeFileAtomically(file, "second").ok());
    EXPECT_EQ(contents(file), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    const Status missing = writeFileAtomically(dir / "no such folder" / "procs", "x");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("no such folder"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, AWriteThatFailsMidwayLeavesTheEarlierFilesAndNoTemporary)
{
    const ScratchDir scratch("tamris-atomic-full");
    const fs::path& dir = scratch.path();
    const std::string earlier(3000, 'a');
    ASSERT_TRUE(writeFileAtomically(dir / "parameters", earlier).ok());
    ASSERT_TRUE(writeFileAtomically(dir / "second", "b").ok());
    const auto before = treeContents(dir);
    {
        // The 3000 bytes of "parameters" are on disk before the limit of 2048 starts. In this
        // block 4000 bytes exceed it and the 3 bytes of "new" do not, so the set fails at its
        // second file.
        const FileSizeLimit limit(2048);
        // One file too large, and a set whose second file fails after the first was staged.
        const Status one = writeFileAtomically(dir / "parameters", std::string(4000, 'x'));
        EXPECT_FALSE(one.ok());
        EXPECT_NE(one.error.find((dir / "parameters").string() + " could not be written"), std::string::npos)
            << one.error;
        const Status set = writeFilesAtomically({{dir / "second", "new"}, {dir / "parameters", std::string(4000, 'x')}});
        EXPECT_FALSE(set.ok());
    }
    EXPECT_EQ(treeContents(dir), before);
}

TEST(AtomicWrite, ATargetWhosePathJustFitsIsWritten)
{
    // Temporary names do not grow with the target's: a path one byte short of
    // the limit can be staged and renamed.
    const ScratchDir scratch("tamris-atomic-long");
    fs::path dir = scratch.path();
    // Each turn adds a slash and 200 characters, as long as more than 10 stay free for the file
    // name. From a scratch path of 40 bytes, 20 folders give 4060, and 4095 - 4060 - 1 leaves a
    // name of 34. It cannot exceed 211, within the 255 asserted below.
    while (dir.string().size() + 1 + 200 + 1 + 10 < 4095) {
        dir /= std::string(200, 'd');
        ASSERT_TRUE(fs::create_directory(dir));
    }
    const std::size_t nameLength = 4095 - dir.string().size() - 1;
    ASSERT_LE(nameLength, 255u);
    const fs::path file = dir / std::string(nameLength, 'f');
    ASSERT_EQ(file.string().size(), 4095u);
    const Status s = writeFileAtomically(file, "long");
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(contents(file), "long");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {

bool asRoot()
{
    return ::geteuid() == 0;
}

// umask() tells the mask only while setting a new one, so it is 0 for a moment and then put back.
// It belongs to the whole process: a file made by another thread in between would go unmasked.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

TEST(AtomicWrite, TheNewFileKeepsTheOwnerGroupAndPermissionBitsOfTheOldOne)
{
    // What a user's save does to the user's own files: root could do more.
    const ScratchDir scratch("tamris-atomic-modes");
    const fs::path& dir = scratch.path();
    const mode_t modes[] = {0600, 0640, 0604, 0666, 0700, 0200, 04755, 02750};
    auto nameOf = [](mode_t mode) {
        char name[16];
        std::snprintf(name, sizeof name, "mode %04o", static_cast<unsigned>(mode));
        return std::string(name);
    };
    for (mode_t mode : modes) put(dir / nameOf(mode), "old");
    put(dir / "foreign group", "old");
    giveToChildUser(dir);
    const FileMark ownFile = markOf(dir / "foreign group");
    // After the change of owner, which clears the set-id bits.
    for (mode_t mode : modes) ASSERT_EQ(::chmod((dir / nameOf(mode)).c_str(), mode), 0);
    // A group the user is not in cannot be given to the new file: the user's
    // own group and others get what the old group and others both had.  Only
    // root makes such a file.
    if (asRoot()) {
        ASSERT_EQ(::chown((dir / "foreign group").c_str(), ordinaryUserId(), otherUserId()), 0);
    }
    ASSERT_EQ(::chmod((dir / "foreign group").c_str(), 0664), 0);

    const ChildWrite w = writeInChild({}, [&] {
        ::umask(022);
        std::vector<FileToWrite> set;
        for (mode_t mode : modes) set.push_back({dir / nameOf(mode), "new"});
        set.push_back({dir / "foreign group", "new"});
        set.push_back({dir / "created", "new"});
        return writeFilesAtomically(set);
    });
    ASSERT_EQ(w.code, 0) << w.message;
    for (mode_t mode : modes) {
        SCOPED_TRACE(nameOf(mode));
        EXPECT_EQ(markOf(dir / nameOf(mode)), (FileMark{mode, ownFile.owner, ownFile.group}));
        // Readable to a test that does not run as root.
        fs::permissions(dir / nameOf(mode), fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(contents(dir / nameOf(mode)), "new");
    }
    const FileMark foreign = markOf(dir / "foreign group");
    if (asRoot()) {
        EXPECT_EQ(foreign, (FileMark{0644, ordinaryUserId(), ordinaryGroupId()}));
    } else {
        EXPECT_EQ(foreign, (FileMark{0664, ownFile.owner, ownFile.group}));
    }
    // A new file is made as any new file of the user.
    EXPECT_EQ(markOf(dir / "created"), (FileMark{0644, ownFile.owner, ownFile.group}));
    EXPECT_EQ(treeContents(dir).size(), std::size(modes) + 2);
}

TEST(AtomicWrite, TheNewFileKeepsTheAccessListAndTheAttributesOfTheOldOne)
{
    // A colleague named in the old file's list keeps the rights it gave, the
    // group keeps no more than its own (the mode's group bits are the list's
    // mask), and a note on the file stays, but for one its owner may not
    // read.  A replacement takes no list from its folder's default, which a
    // new file takes.
    const std::uint32_t colleague = otherUserId() + 7;
    const std::string shared =
        aclBytes({{kAclOwner, 6}, {kAclUser, 6, colleague}, {kAclGroup, 4}, {kAclMask, 6}, {kAclOthers, 0}});
    const std::string sharedWithoutGroup =
        aclBytes({{kAclOwner, 6}, {kAclUser, 6, colleague}, {kAclGroup, 0}, {kAclMask, 6}, {kAclOthers, 0}});
    const std::string folderDefault =
        aclBytes({{kAclOwner, 7}, {kAclUser, 7, colleague}, {kAclGroup, 5}, {kAclMask, 7}, {kAclOthers, 0}});
    const std::string madeFromDefault =
        aclBytes({{kAclOwner, 6}, {kAclUser, 7, colleague}, {kAclGroup, 5}, {kAclMask, 6}, {kAclOthers, 0}});
    struct Case {
        const char* what;
        bool earlier;             // an old file with attributes stands there
        mode_t earlierMode;       // of that mode
        const std::string* list;  // its access list; null: none
        bool foreignGroup;        // its group is one the saver is not in
        bool folderDefault;       // the folder has a default list
        const std::string* kept;  // the new file's access list; null: none
        mode_t mode;              // the new file's mode
    };
    const Case cases[] = {
        {"a colleague in the list", true, 0640, &shared, false, false, &shared, 0660},
        {"a colleague in the list, a group the saver may not give", true, 0640, &shared, true, false,
         &sharedWithoutGroup, 0660},
        {"no list, in a folder with a default one", true, 0640, nullptr, false, true, nullptr, 0640},
        {"made anew in a folder with a default list", false, 0640, nullptr, false, true, &madeFromDefault, 0660},
        {"a file its owner may write but not read", true, 0200, nullptr, false, false, nullptr, 0200},
    };
    for (const bool asChild : {false, true}) {
        if (!asChild && !asRoot()) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(asChild ? "as an ordinary user, " : "as root, ") + c.what);
            // Only root makes such a file, and only a user meets it.
            if (c.foreignGroup && !(asChild && asRoot())) continue;
            const ScratchDir scratch("tamris-atomic-acl");
            const fs::path dir = scratch.path() / "shared";
            fs::create_directory(dir);
            const fs::path file = dir / "fit.par";
            // trusted.* and security.* only root may set: kept where root
            // saves, but for the capabilities and the integrity hash, which
            // belong to the old bytes.  A user.* one is the owner's to read
            // only where the file is.
            struct Attribute {
                const char* name;
                std::string value;
                bool kept;
            };
            std::vector<Attribute> attributes = {{"user.note", "fit of sample 7", !asChild || (c.earlierMode & 0400)}};
            if (asRoot()) {
                attributes.push_back({"trusted.tamris", "t", !asChild});
                attributes.push_back({"security.tamris", "s", !asChild});
                // Revision 2: CAP_NET_BIND_SERVICE permitted.
                const std::string capability = std::string("\0\0\0\2\0\4", 6) + std::string(14, '\0');
                attributes.push_back({"security.capability", capability, false});
                attributes.push_back({"security.ima", "\4\4" + std::string(32, '\x5a'), false});
            }
            if (c.earlier) put(file, "old");
            if (asChild) giveToChildUser(scratch.path());
            if (c.earlier) {
                if (c.foreignGroup) {
                    ASSERT_EQ(::chown(file.c_str(), ordinaryUserId(), otherUserId()), 0);
                }
                ASSERT_EQ(::chmod(file.c_str(), c.earlierMode), 0);
                if (c.list) {
                    ASSERT_TRUE(setAttribute(file, "system.posix_acl_access", *c.list)) << std::strerror(errno);
                }
                for (const Attribute& a : attributes)
                    ASSERT_TRUE(setAttribute(file, a.name, a.value)) << a.name << ": " << std::strerror(errno);
            }
            if (c.folderDefault) {
                ASSERT_TRUE(setAttribute(dir, "system.posix_acl_default", folderDefault));
            }
            const FileMark saver = markOf(dir);

            ChildSetup setup;
            setup.ordinaryUser = asChild;
            const ChildWrite w = writeInChild(setup, [&] {
                ::umask(022);
                return writeFileAtomically(file, "new");
            });
            ASSERT_EQ(w.code, 0) << w.message;
            EXPECT_EQ(attributeOf(file, "system.posix_acl_access"), c.kept ? *c.kept : "<none>");
            EXPECT_EQ(markOf(file), (FileMark{c.mode, saver.owner, saver.group}));
            // Readable to a test that does not run as root.
            fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
            for (const Attribute& a : attributes)
                EXPECT_EQ(attributeOf(file, a.name), c.earlier && a.kept ? a.value : "<none>") << a.name;
            EXPECT_EQ(treeContents(dir).size(), 1u);
        }
    }
}

TEST(AtomicWrite, TheListANewFileTakesFromItsFolderLeavesRoomForTheOldFilesAttributes)
{
    // The temporary file takes the folder's default list, which the new file
    // does not keep: gone before the old file's attributes are given, it
    // takes none of the little room a file system keeps for them.  On ext4 of
    // 1 KiB blocks the four notes fit beside no list, not beside this one.
    const ScratchDir scratch("tamris-atomic-ext4");
    const SmallExt4 small(scratch.path());
    if (!small.mounted()) GTEST_SKIP() << small.why();
    const fs::path dir = small.root() / "shared";
    fs::create_directory(dir);
    const fs::path file = dir / "fit.par";
    put(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const std::string note(210, 'n');
    for (const char* name : {"user.k0", "user.k1", "user.k2", "user.k3"})
        ASSERT_TRUE(setAttribute(file, name, note)) << name << ": " << std::strerror(errno);
    std::vector<AclEntry> thirteen = {{kAclOwner, 7}};
    for (std::uint32_t i = 0; i < 9; ++i) thirteen.push_back({kAclUser, 7, otherUserId() + 10 + i});
    thirteen.insert(thirteen.end(), {{kAclGroup, 5}, {kAclMask, 7}, {kAclOthers, 0}});
    ASSERT_TRUE(setAttribute(dir, "system.posix_acl_default", aclBytes(thirteen))) << std::strerror(errno);

    const Status s = writeFileAtomically(file, "new");
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(markOf(file).mode, 0640u);
    EXPECT_EQ(attributeOf(file, "system.posix_acl_access"), "<none>");
    for (const char* name : {"user.k0", "user.k1", "user.k2", "user.k3"})
        EXPECT_EQ(attributeOf(file, name), note) << name;
    EXPECT_EQ(treeContents(dir).size(), 1u);
}

TEST(AtomicWrite, AnAccessListThatCannotBeGivenRefusesTheSaveBeforeAnythingIsReplaced)
{
    // As on a share that takes no list: a replacement without it would open
    // the file to its group and shut out the users the list names.  So too
    // a list of another kind (a network share's) that the file system where
    // the new file is made refuses.
    const std::string listed = aclBytes({{kAclOwner, 6}, {kAclUser, 6, otherUserId() + 7}, {kAclGroup, 4},
                                         {kAclMask, 6}, {kAclOthers, 0}});
    struct Case {
        const char* what;
        WriteFaults faults;
        const char* refused;  // the file the message names
        bool plainSaved;      // a file without a list is saved then
    };
    WriteFaults noList;
    noList.noAccessList = true;
    WriteFaults otherList;
    otherList.otherAccessList = "system.nfs4_acl";
    const Case cases[] = {
        {"a share that takes no access list", noList, "listed", true},
        {"a list of another kind on each old file", otherList, "plain", false},
    };
    for (const bool asChild : {false, true}) {
        if (!asChild && !asRoot()) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(asChild ? "as an ordinary user, " : "as root, ") + c.what);
            const ScopedWriteFaults faults(c.faults);
            const ScratchDir scratch("tamris-atomic-no-acl");
            const fs::path& dir = scratch.path();
            put(dir / "plain", "old plain");
            put(dir / "listed", "old listed");
            if (asChild) giveToChildUser(dir);
            ASSERT_EQ(::chmod((dir / "plain").c_str(), 0640), 0);
            ASSERT_TRUE(setAttribute(dir / "listed", "system.posix_acl_access", listed));
            const auto before = treeWithLinks(dir);
            const FileMark mark = markOf(dir / "listed");
            ChildSetup setup;
            setup.ordinaryUser = asChild;

            const ChildWrite refused = writeInChild(
                setup, [&] { return writeFilesAtomically({{dir / "plain", "new"}, {dir / "listed", "new"}}); });
            EXPECT_EQ(refused.code, 1);
            EXPECT_EQ(refused.message, "The file " + (dir / c.refused).string() +
                                           " could not be written: its access list (ACL) could not be given to the "
                                           "new file (Operation not supported).");
            EXPECT_EQ(treeWithLinks(dir), before);
            EXPECT_EQ(markOf(dir / "listed"), mark);
            EXPECT_EQ(attributeOf(dir / "listed", "system.posix_acl_access"), listed);
            if (!c.plainSaved) continue;

            // A file without a list has none to give.
            const ChildWrite plain = writeInChild(setup, [&] { return writeFileAtomically(dir / "plain", "new"); });
            EXPECT_EQ(plain.code, 0) << plain.message;
            EXPECT_EQ(markOf(dir / "plain").mode, 0640u);
        }
    }
}

TEST(AtomicWrite, RightsThatCannotBeNarrowedForAnotherGroupRefuseTheSave)
{
    // Where the old group cannot be given, a file system that keeps no
    // permission bits, or a list of another kind (a network share's, whose
    // rights for the group are not read here), would leave the saver's
    // group or others more, or less, than is theirs: the save is refused
    // with the group named, and no file of it is made or replaced.  In the
    // saver's own group the same file systems refuse no save they did not.
    struct Case {
        const char* what;
        WriteFaults faults;
        bool foreignGroup;
        const char* refusal;  // empty: saved
        mode_t mode;          // the new file's, where saved
    };
    WriteFaults bits;
    bits.noPermissionBits = true;
    WriteFaults nfs;
    nfs.otherAccessList = "system.nfs4_acl";
    const char* narrowed = "cannot be given to the new file, and the rights of the new file's group and others "
                           "could not be narrowed so that no one gains access";
    const Case cases[] = {
        {"permission bits that cannot be changed", bits, true, "(Operation not permitted)", 0},
        {"permission bits that cannot be changed, the saver's group", bits, false, "", 0600},
        {"a list of another kind", nfs, true, "(Operation not supported)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreignGroup && !asRoot()) {
            std::fprintf(stderr, "  (%s: a group the user is not in needs the tests to run as root)\n", c.what);
            continue;
        }
        const ScratchDir scratch("tamris-atomic-narrow");
        const fs::path& dir = scratch.path();
        put(dir / "fit.par", "old fit");
        giveToChildUser(dir);
        const gid_t group = c.foreignGroup ? static_cast<gid_t>(otherUserId()) : markOf(dir).group;
        ASSERT_EQ(::chown((dir / "fit.par").c_str(), static_cast<uid_t>(-1), group), 0);
        ASSERT_EQ(::chmod((dir / "fit.par").c_str(), 0644), 0);
        const auto before = treeWithLinks(dir);
        const FileMark mark = markOf(dir / "fit.par");

        const ScopedWriteFaults faults(c.faults);
        const ChildWrite w = writeInChild(
            {}, [&] { return writeFilesAtomically({{dir / "made", "new"}, {dir / "fit.par", "new"}}); });
        if (!*c.refusal) {
            ASSERT_EQ(w.code, 0) << w.message;
            EXPECT_EQ(markOf(dir / "fit.par"), (FileMark{c.mode, mark.owner, mark.group}));
            continue;
        }
        EXPECT_EQ(w.code, 1);
        EXPECT_EQ(w.message, "The file " + (dir / "fit.par").string() + " could not be written: its group " +
                                 std::to_string(group) + " " + narrowed + " " + c.refusal + ". Nothing was changed.");
        EXPECT_EQ(treeWithLinks(dir), before);
        EXPECT_EQ(markOf(dir / "fit.par"), mark);
    }
}

TEST(AtomicWrite, AGroupTheUserBelongsToIsKeptWithItsRights)
{
    // A file shared through one of the user's supplementary groups stays
    // shared: the group is given back to the new file, and its rights with it.
    gid_t shared = 0;
    if (asRoot()) {
        shared = static_cast<gid_t>(otherUserId());
    } else {
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
        const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end()) GTEST_SKIP() << "the user belongs to no group besides its own";
        shared = *other;
    }
    const ScratchDir scratch("tamris-atomic-shared");
    const fs::path& dir = scratch.path();
    const mode_t modes[] = {0664, 0660, 02775};
    std::vector<FileToWrite> set;
    for (mode_t mode : modes) {
        const fs::path file = dir / std::to_string(mode);
        put(file, "old");
        set.push_back({file, "new"});
    }
    giveToChildUser(dir);
    for (const FileToWrite& f : set) ASSERT_EQ(::chown(f.path.c_str(), static_cast<uid_t>(-1), shared), 0);
    for (std::size_t i = 0; i < set.size(); ++i) ASSERT_EQ(::chmod(set[i].path.c_str(), modes[i]), 0);
    const uid_t owner = markOf(dir).owner;

    ChildSetup setup;
    setup.groups = {shared};
    const ChildWrite w = writeInChild(setup, [&] { return writeFilesAtomically(set); });
    ASSERT_EQ(w.code, 0) << w.message;
    for (std::size_t i = 0; i < set.size(); ++i) {
        SCOPED_TRACE(set[i].path.filename().string());
        EXPECT_EQ(markOf(set[i].path), (FileMark{modes[i], owner, shared}));
        EXPECT_EQ(contents(set[i].path), "new");
    }
}

TEST(AtomicWrite, WhereTheOldGroupCannotBeGivenNoOneGainsAccess)
{
    // The saver is not in the old file's group, so the new file is in the
    // saver's own: members of the old group count as others on it, and
    // members of the saver's group, who counted as others, as its group.
    // Both get what the old group and the old others both had, no more and
    // no less; a colleague named in a list keeps what it had.  Each row is
    // checked by processes of those users, before the save and after it.
    if (!asRoot()) GTEST_SKIP() << "a file in a group its owner is not in needs the tests to run as root";
    const gid_t oldGroup = static_cast<gid_t>(otherUserId());
    const uid_t colleague = otherUserId() + 7;
    // What a member of the old file's group, a member of the saver's own
    // group and the colleague (named in the list, if there is one; else one
    // of the others) may do.
    using Access = std::vector<std::string>;
    struct Case {
        const char* what;
        mode_t mode;                  // the old file's, where it has no list
        std::vector<AclEntry> list;   // the old file's list; empty: none
        Access before;
        mode_t newMode;
        std::vector<AclEntry> newList;
        Access after;
    };
    const Case cases[] = {
        {"0604: the old group may not read, others may", 0604, {}, {"--", "r-", "r-"}, 0600, {}, {"--", "--", "--"}},
        {"0644: both may read", 0644, {}, {"r-", "r-", "r-"}, 0644, {}, {"r-", "r-", "r-"}},
        {"0664: the old group may write, others may read", 0664, {}, {"rw", "r-", "r-"}, 0644, {},
         {"r-", "r-", "r-"}},
        // Set to the saver's group, the bit would run the program in it.
        {"02755: a program that runs in the old group", 02755, {}, {"r-", "r-", "r-"}, 0755, {}, {"r-", "r-", "r-"}},
        {"a list: a colleague rw, the group none, others r",
         0,
         {{kAclOwner, 6}, {kAclUser, 6, colleague}, {kAclGroup, 0}, {kAclMask, 6}, {kAclOthers, 4}},
         {"--", "r-", "rw"},
         0660,
         {{kAclOwner, 6}, {kAclUser, 6, colleague}, {kAclGroup, 0}, {kAclMask, 6}, {kAclOthers, 0}},
         {"--", "--", "rw"}},
        {"a list: a colleague rw, the group r, the mask rw, others r",
         0,
         {{kAclOwner, 6}, {kAclUser, 6, colleague}, {kAclGroup, 4}, {kAclMask, 6}, {kAclOthers, 4}},
         {"r-", "r-", "rw"},
         0664,
         {{kAclOwner, 6}, {kAclUser, 6, colleague}, {kAclGroup, 4}, {kAclMask, 6}, {kAclOthers, 4}},
         {"r-", "r-", "rw"}},
        // The mask, the mode's group bits, would show the saver's group a
        // right that neither the colleague nor the group now has.
        {"a list: a colleague r, the group rw, the mask rw, others r",
         0,
         {{kAclOwner, 6}, {kAclUser, 4, colleague}, {kAclGroup, 6}, {kAclMask, 6}, {kAclOthers, 4}},
         {"rw", "r-", "r-"},
         0644,
         {{kAclOwner, 6}, {kAclUser, 4, colleague}, {kAclGroup, 4}, {kAclMask, 4}, {kAclOthers, 4}},
         {"r-", "r-", "r-"}},
    };
    auto accessOf = [&](const fs::path& file) {
        return Access{rightsOf(file, otherUserId() + 3, {oldGroup}),
                      rightsOf(file, otherUserId() + 4, {ordinaryGroupId()}),
                      rightsOf(file, colleague, {static_cast<gid_t>(colleague)})};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDir scratch("tamris-atomic-lost-group");
        const fs::path file = scratch.path() / "fit.par";
        put(file, "old");
        giveToChildUser(scratch.path());
        ASSERT_EQ(::chown(file.c_str(), ordinaryUserId(), oldGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (!c.list.empty()) {
            ASSERT_TRUE(setAttribute(file, "system.posix_acl_access", aclBytes(c.list))) << std::strerror(errno);
        }
        EXPECT_EQ(accessOf(file), c.before) << "the old file";

        const ChildWrite w = writeInChild({}, [&] { return writeFileAtomically(file, "new"); });
        ASSERT_EQ(w.code, 0) << w.message;
        EXPECT_EQ(contents(file), "new");
        EXPECT_EQ(markOf(file), (FileMark{c.newMode, ordinaryUserId(), ordinaryGroupId()}));
        EXPECT_EQ(attributeOf(file, "system.posix_acl_access"), c.newList.empty() ? "<none>" : aclBytes(c.newList));
        EXPECT_EQ(accessOf(file), c.after) << "the new file";
    }
}

TEST(AtomicWrite, AFileTheUserMayNotWriteIsRefusedAndLeftAsItWas)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool foreign;       // owned by another user
        bool throughLink;   // saved through a symbolic link to it
        const char* reason;
    };
    // A rename asks for write permission on the folder alone, which the user has here, so the
    // refusals must come from looking at the file itself. With 0666 the user may even write the
    // other user's file, but could not give a replacement back to that owner; hence the different
    // reason.
    const Case cases[] = {
        {"read-only", 0444, false, false, "Permission denied"},
        {"read-only, behind a link", 0444, false, true, "Permission denied"},
        {"another user's", 0644, true, false, "Permission denied"},
        {"another user's, open to all", 0666, true, false, "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreign && !asRoot()) {
            std::fprintf(stderr, "  (%s: another user's file needs the tests to run as root)\n", c.what);
            continue;
        }
        const ScratchDir scratch("tamris-atomic-refused");
        const fs::path& dir = scratch.path();
        put(dir / "free", "old free");
        put(dir / "target", "old target");
        if (c.throughLink) fs::create_symlink("target", dir / "link");
        giveToChildUser(dir);
        if (c.foreign) {
            ASSERT_EQ(::chown((dir / "target").c_str(), otherUserId(), otherUserId()), 0);
        }
        ASSERT_EQ(::chmod((dir / "target").c_str(), c.mode), 0);
        const auto before = treeWithLinks(dir);
        const FileMark mark = markOf(dir / "target");

        const fs::path named = dir / (c.throughLink ? "link" : "target");
        // With a file the user may write before it: the set is refused whole.
        const ChildWrite w =
            writeInChild({}, [&] { return writeFilesAtomically({{dir / "free", "new"}, {named, "new"}}); });
        EXPECT_EQ(w.code, 1);
        // The message names the path as it was passed in, so behind a link it says "link" and not
        // "target".
        EXPECT_EQ(w.message, "The file " + named.string() + " could not be written: " + c.reason + ".");
        EXPECT_EQ(treeWithLinks(dir), before);
        EXPECT_EQ(markOf(dir / "target"), mark);
    }
}

TEST(AtomicWrite, AFileInAFolderThatTakesNoNewFileIsRefusedAndTheFolderNamed)
{
    // The user may write the file but not make one beside it, which a save
    // does to replace it whole: the set is refused before anything is staged.
    // A file that could not be written anyway, or made, says so instead.
    struct Case {
        const char* what;
        const char* named;        // below the scratch folder; from the closed folder, as it stands
        bool fromClosed;          // the save runs with the closed folder as its current one
        const char* says;         // what follows the path; null: the folder's refusal
        bool refusedBeforeStaging;
    };
    const Case cases[] = {
        {"named", "closed/fit.par", false, nullptr, true},
        {"behind a link", "link", false, nullptr, true},
        {"a bare name in the current folder", "fit.par", true, nullptr, true},
        {"a read-only file", "closed/read-only.par", false, " could not be written: Permission denied.", true},
        {"a new file", "closed/new.par", false, " could not be created: Permission denied.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDir scratch("tamris-atomic-closed");
        const fs::path& dir = scratch.path();
        const fs::path closed = dir / "closed";
        fs::create_directory(closed);
        put(dir / "free", "old free");
        put(closed / "fit.par", "old fit");
        put(closed / "read-only.par", "old read-only");
        fs::create_symlink("closed/fit.par", dir / "link");
        giveToChildUser(dir);
        ASSERT_EQ(::chmod((closed / "read-only.par").c_str(), 0444), 0);
        ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
        const auto before = treeWithLinks(dir);
        backdateFolders(dir);

        const fs::path named = c.fromClosed ? fs::path(c.named) : dir / c.named;
        const ChildWrite w = writeInChild({}, [&] {
            if (c.fromClosed && ::chdir(closed.c_str()) != 0) return Status::failure(std::strerror(errno));
            return writeFilesAtomically({{dir / "free", "new"}, {named, "new"}});
        });
        ::chmod(closed.c_str(), 0700);
        const std::string folder = c.fromClosed ? "." : closed.string();
        EXPECT_EQ(w.code, 1);
        EXPECT_EQ(w.message, "The file " + named.string() +
                                 (c.says ? c.says
                                         : " could not be written: its folder " + folder +
                                               " does not allow a new file to be made there, which a save needs to "
                                               "replace the file whole. Nothing was changed."));
        EXPECT_EQ(treeWithLinks(dir), before);
        if (c.refusedBeforeStaging) {
            EXPECT_EQ(foldersChangedSinceBackdated(dir), std::vector<std::string>{});
        }
    }
}

TEST(AtomicWrite, RootKeepsTheOwnerOfAnotherUsersFile)
{
    // As a plain write would: root may write any file, and it stays its owner's.
    if (!asRoot()) GTEST_SKIP() << "another user's file needs the tests to run as root";
    const ScratchDir scratch("tamris-atomic-root");
    const fs::path& dir = scratch.path();
    const mode_t modes[] = {0666, 0444, 0640};
    std::vector<FileToWrite> set;
    for (mode_t mode : modes) {
        // std::to_string writes the mode in decimal: 0666 becomes "438", 0444 "292" and 0640
        // "416". The names only have to differ.
        const fs::path file = dir / std::to_string(mode);
        put(file, "old");
        // The group is one more than the owner, so a save that used one id for both would fail the
        // comparison below.
        ASSERT_EQ(::chown(file.c_str(), otherUserId(), otherUserId() + 1), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        set.push_back({file, "new"});
    }
    const Status s = writeFilesAtomically(set);
    ASSERT_TRUE(s.ok()) << s.error;
    for (std::size_t i = 0; i < set.size(); ++i) {
        EXPECT_EQ(contents(set[i].path), "new");
        EXPECT_EQ(markOf(set[i].path), (FileMark{modes[i], otherUserId(), otherUserId() + 1}));
    }
    EXPECT_EQ(treeContents(dir).size(), std::size(modes));
}

TEST(AtomicWrite, AFolderThatMayBeWrittenButNotListedIsWrittenLikeAnyOther)
{
    const ScratchDir scratch("tamris-atomic-0300");
    const fs::path drop = scratch.path() / "drop";
    fs::create_directory(drop);
    put(drop / "kept", "old");
    fs::create_directory(drop / "in the way");
    giveToChildUser(scratch.path());
    ASSERT_EQ(::chmod((drop / "kept").c_str(), 0640), 0);
    // 0300 lets the user create, rename and remove names in the folder but not list it, so a save
    // that looked for its temporaries by listing would fail here.
    ASSERT_EQ(::chmod(drop.c_str(), 0300), 0);

    // A new file and a replaced one; then a set that fails at its second file
    // after the first was staged, which must be taken back.
    const ChildWrite w = writeInChild({}, [&] {
        const Status first = writeFilesAtomically({{drop / "kept", "new"}, {drop / "created", "new"}});
        // A failure of the first set would also give code 1, so it is the message compared below
        // that shows the second set was the one refused.
        if (!first.ok()) return first;
        return writeFilesAtomically({{drop / "kept", "newer"}, {drop / "in the way", "x"}});
    });
    ASSERT_EQ(::chmod(drop.c_str(), 0700), 0);
    EXPECT_EQ(w.code, 1);
    EXPECT_EQ(w.message, "The file " + (drop / "in the way").string() + " could not be written: Is a directory.");
    // "kept" holds "new" and not "newer": the first set stands, the second is undone.
    const std::map<std::string, std::string> expected = {{"kept", "new"}, {"created", "new"}, {"in the way/", ""}};
    EXPECT_EQ(treeContents(drop), expected);
    EXPECT_EQ(markOf(drop / "kept").mode, 0640u);
}

TEST(AtomicWrite, ASymbolicLinkIsFollowedAndStays)
{
    const ScratchDir scratch("tamris-atomic-links");
    const fs::path dir = scratch.path() / "here";
    const fs::path other = scratch.path() / "other";
    fs::create_directories(dir);
    fs::create_directories(other);
    struct Case {
        const char* what;
        std::vector<std::pair<fs::path, fs::path>> links;  // link, what it holds
        fs::path file;                                      // the file written; empty: refused
        const char* refusal;
    };
    const Case cases[] = {
        {"relative, into another folder", {{dir / "relative", "../other/relative"}}, other / "relative", ""},
        {"absolute", {{dir / "absolute", other / "absolute"}}, other / "absolute", ""},
        {"a link to a link", {{dir / "chain", "../other/chain"}, {other / "chain", "chained"}}, other / "chained", ""},
        {"to a file still to be made", {{dir / "dangling", "../other/made"}}, other / "made", ""},
        {"in a loop", {{dir / "loop", "loop back"}, {dir / "loop back", "loop"}}, {},
         "could not be created: Too many levels of symbolic links."},
        {"to a folder", {{dir / "folder", "../other/"}}, {}, "could not be created: Is a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A relative target counts from the folder of the link, not from the working directory:
        // "../other/relative" held by here/relative leads to other/relative.
        for (const auto& [link, target] : c.links) fs::create_symlink(target, link);
        const bool existed = !c.file.empty() && c.file.filename() != "made";
        if (existed) {
            put(c.file, "old");
            fs::permissions(c.file, fs::perms(0640));
        }
        // The cases share both folders, so the tree is recorded anew for each, with what earlier
        // cases left in it.
        const auto before = treeWithLinks(scratch.path());
        const fs::path named = c.links.front().first;
        const Status s = writeFileAtomically(named, "new");
        // The links as they were, the file they lead to written, nothing else.
        auto after = before;
        if (c.file.empty()) {
            EXPECT_EQ(s.error, "The file " + named.string() + " " + c.refusal);
        } else {
            ASSERT_TRUE(s.ok()) << s.error;
            // The one entry that may differ: it replaces "old", or for "made" adds a name the tree
            // did not have. In a refused case after stays equal to before.
            after[c.file.lexically_relative(scratch.path()).string()] = "new";
            // A replaced file keeps its 0640; a new one gets the default mode, which is 0644 under
            // a mask of 022.
            EXPECT_EQ(markOf(c.file).mode, existed ? 0640u : 0666u & ~currentUmask());
        }
        EXPECT_EQ(treeWithLinks(scratch.path()), after);
    }
}

TEST(AtomicWrite, LinksOfTheSameTextInTwoFoldersLeadEachToItsOwnFile)
{
    // a/link and b/link both hold "data/f": a/data/f and b/data/f, each
    // from the folder of its own link.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "files replaced" : "files made");
        const ScratchDir scratch("tamris-atomic-same-link");
        const fs::path& dir = scratch.path();
        for (const char* folder : {"a", "b"}) {
            fs::create_directories(dir / folder / "data");
            fs::create_symlink("data/f", dir / folder / "link");
            if (earlier) put(dir / folder / "data" / "f", std::string("old ") + folder);
        }
        const Status s = writeFilesAtomically({{dir / "a" / "link", "new a"}, {dir / "b" / "link", "new b"}});
        ASSERT_TRUE(s.ok()) << s.error;
        const std::map<std::string, std::string> expected = {
            {"a/", ""}, {"a/link", "-> data/f"}, {"a/data/", ""}, {"a/data/f", "new a"},
            {"b/", ""}, {"b/link", "-> data/f"}, {"b/data/", ""}, {"b/data/f", "new b"}};
        EXPECT_EQ(treeWithLinks(dir), expected);
    }
}

TEST(AtomicWrite, WhereNamesCannotBeSwappedTheOldFileIsMovedAsideAndPutBack)
{
    for (const bool swap : {true, false}) {
        SCOPED_TRACE(swap ? "names swapped" : "old file moved aside");
        // With the first flag true, names cannot be swapped, so both ways of setting the old file
        // aside go through the same checks.
        const ScopedWriteFaults faults({!swap, false});
        const ScratchDir scratch("tamris-atomic-aside");
        const fs::path& dir = scratch.path();
        put(dir / "a", "old a");
        put(dir / "b", "old b");
        fs::permissions(dir / "b", fs::perms(0600));
        fs::create_directory(dir / "c");
        // This link leads to "a", so the failing set below writes that file twice. Undoing only
        // the later write would leave "new a", which the comparison with before would catch.
        fs::create_symlink("a", dir / "also a");
        const auto before = treeWithLinks(dir);
        // The last rename cannot succeed: the others are taken back, and a
        // file written twice gets its first old version back.
        const Status failed = writeFilesAtomically(
            {{dir / "a", "new a"}, {dir / "b", "new b"}, {dir / "also a", "newer a"}, {dir / "c", "x"}});
        // The message ends after the reason. A sentence about a kept backup, as in the next test,
        // would mean an old file was not put back.
        EXPECT_EQ(failed.error, "The file " + (dir / "c").string() + " could not be written: Is a directory.");
        EXPECT_EQ(treeWithLinks(dir), before);
        EXPECT_EQ(markOf(dir / "b").mode, 0600u);
        fs::remove(dir / "also a");

        const Status written = writeFilesAtomically({{dir / "a", "new a"}, {dir / "b", "new b"}, {dir / "d", "d"}});
        ASSERT_TRUE(written.ok()) << written.error;
        const std::map<std::string, std::string> expected = {
            {"a", "new a"}, {"b", "new b"}, {"c/", ""}, {"d", "d"}};
        EXPECT_EQ(treeContents(dir), expected);
        EXPECT_EQ(markOf(dir / "b").mode, 0600u);
    }
}

TEST(AtomicWrite, AnOldFileThatCannotBePutBackIsKeptAndNamed)
{
    for (const bool swap : {true, false}) {
        SCOPED_TRACE(swap ? "names swapped" : "old file moved aside");
        // The second flag makes putting an old file back fail, which the message reports as
        // "Input/output error".
        const ScopedWriteFaults faults({!swap, true});
        const ScratchDir scratch("tamris-atomic-restore");
        const fs::path& dir = scratch.path();
        put(dir / "a", "old a");
        fs::create_directory(dir / "in the way");
        const Status s = writeFilesAtomically({{dir / "a", "new a"}, {dir / "fresh", "f"}, {dir / "in the way", "x"}});
        const std::string failed =
            "The file " + (dir / "in the way").string() + " could not be written: Is a directory.";
        const std::string kept = " The earlier " + (dir / "a").string() +
                                 " could not be put back (Input/output error) and is kept as ";
        // Only the start is compared, because the backup's name is not known beforehand. A message
        // too short ends the test here, where the substr below could throw.
        ASSERT_EQ(s.error.substr(0, failed.size() + kept.size()), failed + kept) << s.error;
        const std::string backup = s.error.substr(failed.size() + kept.size());
        // An empty rest has to stop the test: backup.size() - 1 would wrap around, and back() of
        // an empty string is undefined.
        ASSERT_FALSE(backup.empty());
        const fs::path backupPath = backup.substr(0, backup.size() - 1);
        EXPECT_EQ(backup.back(), '.');
        EXPECT_EQ(backupPath.parent_path(), dir);
        // The old bytes under the name the message gives, the new ones in
        // place of them; the new file that had no earlier version is gone.
        const std::map<std::string, std::string> expected = {
            {"a", "new a"}, {backupPath.filename().string(), "old a"}, {"in the way/", ""}};
        EXPECT_EQ(treeContents(dir), expected);
    }
}
