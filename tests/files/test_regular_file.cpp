// The reader of the files a user names: regular files only, a bounded number
// of bytes, and what anything else is, said at once.
#include "regular_file.h"
#include "child_process.h"
#include "scratch_files.h"
#include "special_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The size must come out as 10 whatever the limit, so a caller can tell a cut read from a whole
// one: limit 4 gives "0123" with size 10. Limit 0 still yields bytes, present but empty, which is
// different from a refusal.
TEST(RegularFile, ReadsAtMostTheLimitAndTellsTheSize)
{
    const ScratchDir dir("tamris-regular-file");
    put(dir.path() / "f", "0123456789");
    const struct {
        std::uintmax_t limit;
        const char* bytes;
    } cases[] = {{100, "0123456789"}, {10, "0123456789"}, {4, "0123"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const FileRead r = readRegularFile(dir.path() / "f", c.limit);
        ASSERT_TRUE(r.bytes) << r.problem;
        EXPECT_EQ(*r.bytes, c.bytes);
        EXPECT_EQ(r.size, 10u);
        EXPECT_FALSE(r.missing);
        EXPECT_TRUE(r.problem.empty());
    }
    // Through a link, too.
    fs::create_symlink(dir.path() / "f", dir.path() / "link");
    const FileRead linked = readRegularFile(dir.path() / "link", 100);
    ASSERT_TRUE(linked.bytes);
    EXPECT_EQ(*linked.bytes, "0123456789");
}

TEST(RegularFile, AnythingElseIsRefusedAtOnceWithWhatItIs)
{
    const ScratchDir dir("tamris-not-regular");
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_TRUE(makeFifo(fifo));
    fs::create_symlink("/dev/zero", dir.path() / "zero");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    fs::create_directory(dir.path() / "folder");
    // A regular file standing where a folder is needed: "file/below" cannot exist, and it has to
    // count as missing, just like an absent name.
    put(dir.path() / "file", "x");

    const struct {
        fs::path path;
        bool missing;
        const char* problem;
    } cases[] = {
        {fifo, false, "is a FIFO (named pipe)"},
        {dir.path() / "zero", false, "is a character device"},
        {dir.path() / "folder", false, "is a folder"},
        {dir.path() / "absent", true, "does not exist"},
        {dir.path() / "dangling", true, "does not exist"},
        {dir.path() / "file" / "below", true, "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Opening a FIFO to read normally blocks until a writer appears. The guard is made before
        // the read, and released() must still be false afterwards, which shows that the reader
        // came back by itself.
        const FifoRelease release(fifo);
        // The limit matters for the link to /dev/zero, which has no end: a reader that took it for
        // a file would stop after 1 MiB and fail the checks below instead of running on.
        const FileRead r = readRegularFile(c.path, 1u << 20);
        EXPECT_FALSE(release.released()) << "the reader waited for a writer";
        EXPECT_FALSE(r.bytes);
        EXPECT_EQ(r.missing, c.missing);
        EXPECT_EQ(r.problem, c.problem);
    }
}

TEST(RegularFile, AFileWithoutReadPermissionSaysSo)
{
    // Root reads every file: the reader runs as an ordinary user.
    const ScratchDir dir("tamris-unreadable");
    put(dir.path() / "secret", "x");
    fs::permissions(dir.path() / "secret", fs::perms::none);
    // The three conditions are folded into the child's exit code, 0 if all hold and 1 otherwise,
    // which is what the parent checks.
    const int code = runInChild({}, [&] {
        const FileRead r = readRegularFile(dir.path() / "secret", 100);
        return !r.bytes && !r.missing && r.problem == "cannot be opened (Permission denied)" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}
