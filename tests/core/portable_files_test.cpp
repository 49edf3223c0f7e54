// Saving and reading files as both systems do them; what only POSIX can make
// (FIFOs, sockets, devices, modes, links, other processes) is tested in
// atomic_file_test.cpp and bounded_file_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/atomic_file.h"
#include "base/bounded_file.h"
#include "support/scratch_folder.h"

using namespace ondaris;
namespace fs = std::filesystem;

namespace {

class SavedFile : public test::ScratchFolder {};
class ReadFile : public test::ScratchFolder {};

}  // namespace

TEST_F(SavedFile, CreatesAndReplaces) {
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

TEST_F(SavedFile, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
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

TEST_F(SavedFile, RefusesAFolderAndAMissingFolder) {
    fs::create_directory(dir_ / "sub");
    EXPECT_FALSE(writeFileAtomically(dir_ / "sub", "x"));
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
    EXPECT_FALSE(writeFileAtomically(dir_ / "missing" / "a.cfg", "x"));
    EXPECT_EQ(entries(), 1u);
    EXPECT_FALSE(readFileBounded(dir_ / "missing.cfg", 1 << 20));
    EXPECT_FALSE(readFileBounded(dir_ / "sub", 1 << 20));
}

TEST_F(ReadFile, ReadsARegularFileUpToItsLimit) {
    const std::string bytes("\x80\x04\x00 with a NUL and\r\nline ends", 30);
    const fs::path file = put("a.cfg", bytes);
    const struct {
        std::uintmax_t limit;
        bool read;
    } cases[] = {{1 << 20, true}, {bytes.size(), true}, {bytes.size() - 1, false}, {0, false}};
    for (const auto& c : cases) {
        const FileBytes result = readFileBounded(file, c.limit);
        EXPECT_EQ(static_cast<bool>(result), c.read) << c.limit;
        if (c.read) {
            EXPECT_EQ(*result, bytes);
        } else {
            EXPECT_EQ(result.kind, FileRefusal::tooLarge);
            EXPECT_NE(result.error.find("larger than"), std::string::npos) << result.error;
        }
    }
    const FileBytes empty = readFileBounded(put("empty.cfg", ""), 0);
    ASSERT_TRUE(empty) << empty.error;
    EXPECT_EQ(*empty, "");
}
