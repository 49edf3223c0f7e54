// Saving replaces a file whole or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/atomic_file.h"
#include "files/bounded_file.h"

using namespace ondaris;
namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ondaris-atomic-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string read(const fs::path& p) {
        auto bytes = readFileBounded(p, 1 << 20);
        EXPECT_TRUE(bytes) << bytes.error;
        return bytes.value.value_or("");
    }
    void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

    fs::path dir_;
};

}  // namespace

TEST_F(AtomicFile, CreatesAndReplaces) {
    const fs::path target = dir_ / "radio.cfg";
    const std::string first("\x80\x04\x00 first", 9);
    ASSERT_TRUE(writeFileAtomically(target, first));
    EXPECT_EQ(read(target), first);
    ASSERT_TRUE(writeFileAtomically(target, "second"));
    EXPECT_EQ(read(target), "second");
    ASSERT_TRUE(writeFileAtomically(target, ""));
    EXPECT_EQ(read(target), "");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path target = dir_ / "radio.cfg";
    put(target, "old contents");
    for (const auto fault : {AtomicWriteFault::Write, AtomicWriteFault::Sync, AtomicWriteFault::Rename}) {
        const auto r = writeFileAtomically(target, "new contents that must not appear", fault);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(read(target), "old contents");
        EXPECT_EQ(entries(), 1u);
    }
    // A new file that fails is not created at all.
    EXPECT_FALSE(writeFileAtomically(dir_ / "new.cfg", "x", AtomicWriteFault::Sync));
    EXPECT_FALSE(fs::exists(dir_ / "new.cfg"));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, RefusesAFolderAndAMissingFolder) {
    fs::create_directory(dir_ / "sub");
    EXPECT_FALSE(writeFileAtomically(dir_ / "sub", "x"));
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
    EXPECT_FALSE(writeFileAtomically(dir_ / "missing" / "a.cfg", "x"));
    EXPECT_EQ(entries(), 1u);
    EXPECT_FALSE(readFileBounded(dir_ / "missing.cfg", 1 << 20));
    EXPECT_FALSE(readFileBounded(dir_ / "sub", 1 << 20));
}

TEST_F(AtomicFile, KeepsPermissionsAndFollowsSymbolicLinks) {
    const fs::path real = dir_ / "real.cfg";
    put(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink("real.cfg", dir_ / "link.cfg");
    ASSERT_TRUE(writeFileAtomically(dir_ / "link.cfg", "new"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.cfg"));
    EXPECT_EQ(read(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
