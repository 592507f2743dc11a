// Saves of a spectrum tree and of a parameter file where they used to lose,
// expose or half-write what was there: a rename that fails once others have
// happened, symbolic links, a file-size limit, a folder that may not be listed,
// a device, a FIFO or a socket where a file was expected, another user's link
// in a shared folder, a node that is no folder where a folder of a tree goes,
// an access list on the files of a tree.
#include "atomic_write.h"
#include "parameter_file.h"
#include "processed_data.h"
#include "processed_tree.h"
#include "save_checks.h"
#include "scratch_files.h"
#include "special_files.h"
#include "tree_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two sets made here differ only in entry 0, so a test can tell which save a file holds by the
// larmor it passed.
ParameterValues parameters(double larmor)
{
    ParameterValues v{};
    v.fill(1.5);
    v[0] = larmor;
    v[5] = 40;
    return v;
}

const char* swapText(bool swap)
{
    return swap ? "names swapped" : "no swap, old files moved aside";
}

} // namespace

// The export runs once with names swapped and once with old files moved aside, since each way has
// to undo the files already replaced when a later one fails.
TEST(SaveSafety, AReExportWhoseLastRenameFailsLeavesTheEarlierTree)
{
    for (const bool swap : {true, false}) {
        SCOPED_TRACE(swapText(swap));
        // The first fault is on exactly when swap is false, which forces the save onto the path
        // that moves old files aside.
        const ScopedWriteFaults faults({!swap, false});
        const ScratchDir scratch("tamris-save-acqu");
        const fs::path root = scratch.path() / "tree";
        ASSERT_TRUE(writeProcessedTree(root, rampTree(500, 1.0f, 100000)).ok());
        // acqu, the last file written, cannot be renamed over.
        fs::remove(root / "1" / "acqu");
        // A file cannot be renamed over a folder, so the save fails at this name after the others
        // have been dealt with. The note inside must survive as well.
        fs::create_directory(root / "1" / "acqu");
        put(root / "1" / "acqu" / "note", "a folder in the way");
        // Taken after the obstacle is in place and over the whole scratch folder, so the
        // comparison also catches temporary files left beside the tree.
        const auto earlier = treeWithLinks(scratch.path());

        const Status s = writeProcessedTree(root, rampTree(2000, 1.0f, 70000));
        EXPECT_EQ(s.error, "The file " + (root / "1" / "acqu").string() + " could not be written: Is a directory.");
        EXPECT_EQ(treeWithLinks(scratch.path()), earlier);

        // Out of the way, the same export replaces the whole tree and leaves nothing else.
        fs::remove_all(root / "1" / "acqu");
        const ProcessedTreeInput later = rampTree(2000, 1.0f, 70000);
        ASSERT_TRUE(writeProcessedTree(root, later).ok());
        const auto written = treeWithLinks(root);
        // Folders count as entries: 1, 1/pdata and 1/pdata/1, plus the five files acqu, acqus, 1r,
        // proc and procs. A leftover would make it nine.
        EXPECT_EQ(written.size(), 8u);
        EXPECT_EQ(written.at("1/pdata/1/1r"), encodeOneR(later.points));
        EXPECT_EQ(written.at("1/acqu"), written.at("1/acqus"));
    }
}

TEST(SaveSafety, LinksInAnEarlierTreeAreFollowedAndStay)
{
    struct Case {
        const char* what;
        const char* acqu;  // what the link at 1/acqu holds
        bool written;
    };
    const Case cases[] = {
        {"acqu a link to acqus", "acqus", true},
        {"acqu a link to a folder", "pdata", false},
    };
    for (const bool swap : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(swapText(swap)) + ", " + c.what);
            const ScopedWriteFaults faults({!swap, false});
            const ScratchDir scratch("tamris-save-links");
            const fs::path root = scratch.path() / "tree";
            ASSERT_TRUE(writeProcessedTree(root, rampTree(500, 1.0f, 100000)).ok());
            // 1r kept outside the tree, acqu a link beside its target.
            fs::create_directory(scratch.path() / "outside");
            fs::rename(root / "1" / "pdata" / "1" / "1r", scratch.path() / "outside" / "kept 1r");
            // A relative link is resolved from the folder that holds it: four steps up from
            // tree/1/pdata/1 is the scratch folder, where "outside" lies.
            fs::create_symlink("../../../../outside/kept 1r", root / "1" / "pdata" / "1" / "1r");
            fs::remove(root / "1" / "acqu");
            fs::create_symlink(c.acqu, root / "1" / "acqu");
            const auto earlier = treeWithLinks(scratch.path());

            const ProcessedTreeInput later = rampTree(2000, 1.0f, 70000);
            const Status s = writeProcessedTree(root, later);
            // Only the link targets and plain files that a save rewrites are changed in this copy.
            // The entries of the links stay as they were, so a save that replaced a link with a
            // file would fail the comparison. If the save fails, nothing is changed, and the 1r
            // outside the tree must also keep its old contents.
            auto expected = earlier;
            if (c.written) {
                ASSERT_TRUE(s.ok()) << s.error;
                expected["outside/kept 1r"] = encodeOneR(later.points);
                expected["tree/1/acqus"] = acqusText(later, (root / "1" / "acqus").string());
                expected["tree/1/pdata/1/procs"] =
                    procsText(later, (root / "1" / "pdata" / "1" / "procs").string(), true);
                expected["tree/1/pdata/1/proc"] =
                    procsText(later, (root / "1" / "pdata" / "1" / "proc").string(), false);
                const Result<ProcessedSpectrum> back = readProcessedSpectrum(root / "1" / "pdata" / "1" / "1r");
                ASSERT_TRUE(back.ok()) << back.error;
                EXPECT_EQ(back.value->values.size(), 2000u);
            } else {
                EXPECT_EQ(s.error,
                          "The file " + (root / "1" / "acqu").string() + " could not be written: Is a directory.");
            }
            EXPECT_EQ(treeWithLinks(scratch.path()), expected);
        }
    }
}

TEST(SaveSafety, AParameterFileIsSavedThroughItsLink)
{
    const ScratchDir scratch("tamris-save-parameter-link");
    const fs::path& dir = scratch.path();
    fs::create_directory(dir / "saved");
    put(dir / "saved" / "params.txt", formatParameterLine(parameters(100)));
    fs::permissions(dir / "saved" / "params.txt", fs::perms(0600));
    fs::create_symlink("saved/params.txt", dir / "params");
    // This link dangles until the save: writing through it has to create saved/new.txt and not put
    // a file in the link's place.
    fs::create_symlink(dir / "saved" / "new.txt", dir / "new params");
    const auto earlier = treeWithLinks(dir);

    ASSERT_TRUE(writeParameterFile(dir / "params", parameters(200)).ok());
    ASSERT_TRUE(writeParameterFile(dir / "new params", parameters(300)).ok());
    auto expected = earlier;
    expected["saved/params.txt"] = formatParameterLine(parameters(200));
    expected["saved/new.txt"] = formatParameterLine(parameters(300));
    EXPECT_EQ(treeWithLinks(dir), expected);
    // The replaced file keeps the narrow mode set above, so a save does not open a private file to
    // other users.
    EXPECT_EQ(markOf(dir / "saved" / "params.txt").mode, 0600u);
    const Result<ParameterValues> back = readParameterFile(dir / "params");
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(*back.value, parameters(200));
}

TEST(SaveSafety, UnderAFileSizeLimitASaveSaysSoAndLeavesNothing)
{
    // The program's own handling of the limit's signal, in a child under the limit.
    struct Case {
        const char* what;
        fs::path file;  // the file that meets the limit, below the scratch folder
        bool tree;
        bool earlier;   // an earlier file stands there
    };
    const Case cases[] = {
        {"a new tree", "tree/1/pdata/1/1r", true, false},
        {"a new parameter file", "params", false, false},
        {"an earlier parameter file", "params", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDir scratch("tamris-save-limit");
        const fs::path& dir = scratch.path();
        if (c.earlier) put(dir / c.file, formatParameterLine(parameters(100)));
        // Ownership is handed over before the snapshot and the save, because the child has to be
        // able to write in this folder.
        giveToChildUser(dir);
        const auto earlier = treeWithLinks(dir);
        ChildSetup setup;
        setup.limits = {{RLIMIT_FSIZE, 100}};
        const ChildWrite w = writeInChild(setup, [&] {
            // By default SIGXFSZ ends the process at the limit. Once it is ignored, the write
            // fails with an error instead, and the save can report it and clean up.
            ignoreFileSizeSignal();
            return c.tree ? writeProcessedTree(dir / "tree", rampTree(500, 1.0f, 100000))
                          : writeParameterFile(dir / c.file, parameters(200));
        });
        EXPECT_EQ(w.code, 1) << "128 + 25: the signal ended the save";
        EXPECT_EQ(w.message, "The file " + (dir / c.file).string() + " could not be written: File too large.");
        // For a new tree the snapshot is empty, so the folders made before 1r hit the 100 bytes
        // must be gone too. For an earlier parameter file, its old text must still be there.
        EXPECT_EQ(treeWithLinks(dir), earlier);
    }
}

TEST(SaveSafety, SavesWorkInAFolderThatMayBeWrittenButNotListed)
{
    const ScratchDir scratch("tamris-save-0300");
    const fs::path drop = scratch.path() / "drop";
    fs::create_directory(drop);
    giveToChildUser(scratch.path());
    // Mode 0300 lets the owner create, rename and enter but not list, so a save that has to read
    // the folder to do its work would fail here.
    ASSERT_EQ(::chmod(drop.c_str(), 0300), 0);
    const fs::path root = drop / "tree";
    const std::vector<fs::path> treeFolders = {root, root / "1", root / "1" / "pdata", root / "1" / "pdata" / "1"};
    const ProcessedTreeInput later = rampTree(2000, 1.0f, 70000);

    // A parameter file made and replaced; a tree made, its folders closed to
    // listing, and written again.
    const ChildWrite w = writeInChild({}, [&] {
        // The first pass creates the file and the second replaces it, which covers both ways of
        // saving in the closed folder.
        for (const double larmor : {100.0, 200.0}) {
            const Status s = writeParameterFile(drop / "params", parameters(larmor));
            if (!s.ok()) return s;
        }
        const Status first = writeProcessedTree(root, rampTree(500, 1.0f, 100000));
        if (!first.ok()) return first;
        for (const fs::path& folder : treeFolders) ::chmod(folder.c_str(), 0300);
        return writeProcessedTree(root, later);
    });
    // Listing is restored before the first assertion that can leave the test, and parents come
    // before children. The tree walks below need to read these folders.
    for (const fs::path& folder : {drop, root, root / "1", root / "1" / "pdata", root / "1" / "pdata" / "1"})
        ::chmod(folder.c_str(), 0700);
    ASSERT_EQ(w.code, 0) << w.message;
    EXPECT_EQ(contents(drop / "params"), formatParameterLine(parameters(200)));
    const auto tree = treeWithLinks(root);
    EXPECT_EQ(tree.size(), 8u);
    EXPECT_EQ(tree.at("1/pdata/1/1r"), encodeOneR(later.points));
    // One for params, eight for the contents of the tree and one for the tree folder itself: ten
    // in all, so a temporary file left in drop would show.
    EXPECT_EQ(treeWithLinks(drop).size(), 1u + tree.size() + 1u);
}

TEST(SaveSafety, EveryFileOfARewrittenTreeKeepsItsAccessListAndAttributes)
{
    // Each file of the tree a colleague may write through the list; the
    // group may only read, and the note stays on each.
    const std::string list = aclBytes({{kAclOwner, 6}, {kAclUser, 6, otherUserId() + 7}, {kAclGroup, 4},
                                       {kAclMask, 6}, {kAclOthers, 0}});
    const ScratchDir scratch("tamris-save-acl");
    const fs::path root = scratch.path() / "tree";
    ASSERT_TRUE(writeProcessedTree(root, rampTree(500, 1.0f, 100000)).ok());
    giveToChildUser(scratch.path());
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 5u);
    for (const fs::path& file : files) {
        ASSERT_TRUE(setAttribute(file, "system.posix_acl_access", list)) << std::strerror(errno);
        ASSERT_TRUE(setAttribute(file, "user.note", "sample 7")) << std::strerror(errno);
    }
    const ProcessedTreeInput later = rampTree(2000, 1.0f, 70000);
    const ChildWrite w = writeInChild({}, [&] { return writeProcessedTree(root, later); });
    ASSERT_EQ(w.code, 0) << w.message;
    EXPECT_EQ(contents(root / "1" / "pdata" / "1" / "1r"), encodeOneR(later.points));
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.lexically_relative(root).string());
        EXPECT_EQ(attributeOf(file, "system.posix_acl_access"), list);
        EXPECT_EQ(attributeOf(file, "user.note"), "sample 7");
        EXPECT_EQ(markOf(file).mode, 0660u);
    }
}

namespace {

enum class Node { Fifo, Device, Socket, DevNull, File, Nowhere, Loop };

// Makes the node at `path`, or names /dev/null there; false when this user
// cannot (a device needs root).
bool makeNode(Node node, fs::path& path)
{
    std::error_code error;
    switch (node) {
    case Node::Fifo: return makeFifo(path);
    case Node::Device: return makeNullDevice(path);
    case Node::Socket: return makeSocket(path);
    case Node::DevNull: path = "/dev/null"; return true;
    case Node::File: put(path, "in the way"); return fs::is_regular_file(path);
    case Node::Nowhere: fs::create_symlink("nowhere", path, error); return !error;
    case Node::Loop: fs::create_symlink(path.filename(), path, error); return !error;  // a link to itself
    }
    return false;
}

} // namespace

TEST(SaveSafety, ADeviceAFifoOrASocketIsNeverReplaced)
{
    // A rename over such a node would take it from whatever uses it (the
    // system's /dev/null, say): the save is refused whole, and every file of
    // it is left as it was.
    struct Target {
        const char* what;
        Node node;
        bool throughLink;  // the save names a link to the node
    };
    // The real /dev/null last, and only by an ordinary user, who cannot
    // replace it: after the same save of nodes of the test's own was refused.
    const Target targets[] = {
        {"a FIFO", Node::Fifo, false},         {"a link to a FIFO", Node::Fifo, true},
        {"a device", Node::Device, false},     {"a link to a device", Node::Device, true},
        {"a socket", Node::Socket, false},     {"a link to a socket", Node::Socket, true},
        {"a link to /dev/null", Node::DevNull, true},
    };
    struct Save {
        const char* what;
        fs::path named;  // below the scratch folder: the node, or the link to it
        bool tree;
    };
    const Save saves[] = {
        {"parameter file", "params", false},
        {"tree with procs in the way", "tree/1/pdata/1/procs", true},
        {"tree with acqu in the way", "tree/1/acqu", true},
    };
    const bool root = ::geteuid() == 0;
    for (const bool asChild : {false, true}) {
        if (!asChild && !root) continue;
        for (const Save& save : saves) {
            for (const Target& target : targets) {
                SCOPED_TRACE(std::string(asChild ? "as an ordinary user, " : "as root, ") + save.what + ", " +
                             target.what);
                const bool devNull = target.node == Node::DevNull;
                if (devNull && !asChild) continue;
                if (devNull && HasFailure()) {
                    ADD_FAILURE() << "not tried: the nodes of the test were not all refused";
                    continue;
                }
                const ScratchDir scratch("tamris-save-special");
                const fs::path& dir = scratch.path();
                const fs::path named = dir / save.named;
                const fs::path tree = dir / "tree";
                if (save.tree) {
                    ASSERT_TRUE(writeProcessedTree(tree, rampTree(500, 1.0f, 100000)).ok());
                    fs::remove(named);
                }
                fs::path node = target.throughLink ? dir / "node" : named;
                if (!makeNode(target.node, node)) {
                    // Only root makes a device; the user's is /dev/null itself.
                    ASSERT_TRUE(target.node == Node::Device && !root) << std::strerror(errno);
                    continue;
                }
                if (target.throughLink) fs::create_symlink(node, named);
                if (asChild) giveToChildUser(dir);
                const auto before = treeWithLinks(dir);
                backdateFolders(dir);

                auto write = [&] {
                    return save.tree ? writeProcessedTree(tree, rampTree(2000, 1.0f, 70000))
                                     : writeParameterFile(named, parameters(200));
                };
                ChildWrite w;
                if (asChild) {
                    w = writeInChild({}, [&] {
                        if (devNull && ::faccessat(AT_FDCWD, "/dev", W_OK, AT_EACCESS) == 0)
                            return Status::failure("/dev may be written");
                        return write();
                    });
                    if (w.message == "/dev may be written") {
                        std::fprintf(stderr, "  (a link to /dev/null: not tried, the user may write /dev)\n");
                        continue;
                    }
                } else {
                    const Status s = write();
                    w = {s.ok() ? 0 : 1, s.error};
                }
                EXPECT_EQ(w.code, 1);
                EXPECT_EQ(w.message, "The file " + named.string() + " could not be written: it is not a regular file.");
                EXPECT_EQ(treeWithLinks(dir), before);
                // Refused before anything was staged: no temporary file came and went.
                EXPECT_EQ(foldersChangedSinceBackdated(dir), std::vector<std::string>{});
            }
        }
    }
    EXPECT_TRUE(devNullIsIntact());
}

TEST(SaveSafety, AnotherUsersLinkInASharedFolderIsNeverFollowed)
{
    // In a folder that is sticky and writable by all (/tmp, say) anyone may
    // put a link, which would lead the save to a file of its owner's choosing.
    // A link there is followed only when it is the saver's or the folder
    // owner's, as the kernel's rule for such links has it (fs.protected_symlinks),
    // whatever the system's setting, which the test does not rely on: it may
    // well be off.  The folder belongs to a third user.  A sticky folder that
    // only its group may write is not shared with all, and the rule leaves it.
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users need the tests to run as root";
    enum class Owner { Other, Saver, FolderOwner };
    struct Link {
        const char* what;
        Owner owner;
        bool leads;      // its target exists
        mode_t folder;   // the mode of the folder of the link
        bool chained;    // the save names a link of the saver's own that leads to this one
        bool followed;
    };
    const Link links[] = {
        {"another user's link", Owner::Other, true, 01777, false, false},
        {"another user's link that leads nowhere", Owner::Other, false, 01777, false, false},
        {"the saver's own link", Owner::Saver, true, 01777, false, true},
        {"the folder owner's link", Owner::FolderOwner, true, 01777, false, true},
        {"another user's link in a folder that is not sticky", Owner::Other, true, 0777, false, true},
        {"another user's link in a sticky folder only its group may write", Owner::Other, true, 01775, false, true},
        {"the saver's link to another user's link", Owner::Other, true, 01777, true, false},
    };
    enum class Save { ParameterFile, TreeFile, TreeRoot };
    const struct {
        const char* what;
        Save save;
    } saves[] = {
        {"parameter file", Save::ParameterFile},
        {"tree whose 1/acqu is the link", Save::TreeFile},
        {"tree whose root is the link", Save::TreeRoot},
    };
    const std::string notFollowed =
        "another user's symbolic link in a shared folder (sticky and writable by all), which a save does not follow.";
    const ProcessedTreeInput later = rampTree(2000, 1.0f, 70000);
    for (const bool asChild : {false, true}) {
        for (const auto& save : saves) {
            for (const Link& link : links) {
                if (link.chained && save.save == Save::TreeFile) continue;
                SCOPED_TRACE(std::string(asChild ? "as an ordinary user, " : "as root, ") + save.what + ", " +
                             link.what);
                const ScratchDir scratch("tamris-save-shared-link");
                const fs::path& dir = scratch.path();
                const fs::path home = dir / "home";
                fs::create_directory(home);
                const bool toFolder = save.save == Save::TreeRoot;
                const fs::path target = home / (toFolder ? "folder" : "target");
                if (link.leads && toFolder) fs::create_directory(target);
                if (link.leads && !toFolder) put(target, "old");
                const fs::path tree = home / "tree";
                fs::path shared = dir / "shared";
                if (save.save == Save::TreeFile) {
                    ASSERT_TRUE(writeProcessedTree(tree, rampTree(500, 1.0f, 100000)).ok());
                    shared = tree / "1";
                    fs::remove(shared / "acqu");
                } else {
                    fs::create_directory(shared);
                }
                const fs::path sharedLink = shared / (save.save == Save::TreeFile ? "acqu" : "x");
                fs::create_symlink(target, sharedLink);
                const fs::path named = link.chained ? home / "chain" : sharedLink;
                if (link.chained) fs::create_symlink(sharedLink, named);
                if (asChild) giveToChildUser(dir);
                const uid_t saver = asChild ? childUserId() : 0;
                const uid_t folderOwner = otherUserId() + 1;
                const uid_t linkOwner = link.owner == Owner::Saver         ? saver
                                        : link.owner == Owner::FolderOwner ? folderOwner
                                                                           : otherUserId();
                // The folder's group is the saver's, which may write there.
                ASSERT_EQ(::chown(shared.c_str(), folderOwner, asChild ? ordinaryGroupId() : 0), 0);
                ASSERT_EQ(::chmod(shared.c_str(), link.folder), 0);
                ASSERT_EQ(::lchown(sharedLink.c_str(), linkOwner, linkOwner), 0);
                const auto before = treeWithLinks(dir);
                backdateFolders(dir);

                auto write = [&] {
                    switch (save.save) {
                    case Save::ParameterFile: return writeParameterFile(named, parameters(200));
                    case Save::TreeFile: return writeProcessedTree(tree, later);
                    case Save::TreeRoot: break;
                    }
                    return writeProcessedTree(named, later);
                };
                ChildWrite w;
                if (asChild) {
                    w = writeInChild({}, write);
                } else {
                    const Status s = write();
                    w = {s.ok() ? 0 : 1, s.error};
                }
                if (!link.followed) {
                    const std::string why =
                        (link.chained ? "leads to " + sharedLink.string() + ", " : std::string("is ")) + notFollowed;
                    EXPECT_EQ(w.code, 1);
                    EXPECT_EQ(w.message, toFolder ? "The spectrum is not saved: " + named.string() + " " + why
                                                  : "The file " + named.string() + " could not be written: it " + why);
                    EXPECT_EQ(treeWithLinks(dir), before);
                    EXPECT_EQ(foldersChangedSinceBackdated(dir), std::vector<std::string>{});
                    continue;
                }
                ASSERT_EQ(w.code, 0) << w.message;
                EXPECT_EQ(treeWithLinks(dir).at(sharedLink.lexically_relative(dir).string()), "-> " + target.string());
                switch (save.save) {
                case Save::ParameterFile: EXPECT_EQ(contents(target), formatParameterLine(parameters(200))); break;
                case Save::TreeFile: EXPECT_EQ(contents(target), contents(tree / "1" / "acqus")); break;
                case Save::TreeRoot:
                    EXPECT_EQ(contents(target / "1" / "pdata" / "1" / "1r"), encodeOneR(later.points));
                    break;
                }
            }
        }
    }
}

TEST(SaveSafety, ANodeInThePlaceOfAFolderOfATreeIsNamedAndLeftAsItWas)
{
    struct Kind {
        const char* what;
        Node node;
        bool throughLink;  // a link to the node stands in the folder's place
        const char* says;  // what the message calls it
    };
    const Kind kinds[] = {
        {"a FIFO", Node::Fifo, false, "a FIFO (named pipe)"},
        {"a socket", Node::Socket, false, "a socket"},
        {"a device", Node::Device, false, "a character device"},
        {"a file", Node::File, false, "a file"},
        {"a link to a FIFO", Node::Fifo, true, "a symbolic link to a FIFO (named pipe)"},
        {"a link that leads nowhere", Node::Nowhere, false, "a symbolic link that leads nowhere"},
        {"a loop of links", Node::Loop, false, "a loop of symbolic links"},
    };
    for (const char* place : {"", "1", "1/pdata", "1/pdata/1"}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.what) + " at the folder " + (*place ? place : "of the root"));
            const ScratchDir scratch("tamris-save-not-a-folder");
            const fs::path& dir = scratch.path();
            const fs::path root = dir / "tree";
            const fs::path at = *place ? root / place : root;
            fs::create_directories(at.parent_path());
            fs::path node = kind.throughLink ? dir / "node" : at;
            if (!makeNode(kind.node, node)) {
                ASSERT_TRUE(kind.node == Node::Device && ::geteuid() != 0) << std::strerror(errno);
                continue;
            }
            if (kind.throughLink) fs::create_symlink(node, at);
            const auto before = treeWithLinks(dir);
            backdateFolders(dir);

            const Status s = writeProcessedTree(root, rampTree(500, 1.0f, 100000));
            EXPECT_EQ(s.error, "The spectrum is not saved: " + at.string() + " is not a folder but " + kind.says + ".");
            EXPECT_EQ(treeWithLinks(dir), before);
            EXPECT_EQ(foldersChangedSinceBackdated(dir), std::vector<std::string>{});
        }
    }
}
