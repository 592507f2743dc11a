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
