#include "atomic_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {
std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(AtomicWrite, ReplacesTheFileWholeAndLeavesNoTemporary)
{
    const fs::path dir = fs::temp_directory_path() / ("tamris-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir);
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
    fs::remove_all(dir);
}
