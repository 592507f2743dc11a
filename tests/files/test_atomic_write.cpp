#include "atomic_write.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(AtomicWrite, ReplacesTheFileWholeAndLeavesNoTemporary)
{
    const ScratchDir scratch("tamris-atomic");
    const fs::path& dir = scratch.path();
    const fs::path file = dir / "räume 1r";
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
