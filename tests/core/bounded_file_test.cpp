// The one reader of outside files: what it refuses, at once and with a reason
// that names the path, and where its limit lies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/bounded_file.h"
#include "support/scratch_folder.h"

using namespace ondaris;
namespace fs = std::filesystem;

namespace {

class BoundedFile : public test::ScratchFolder {};

// A pipe without a writer would block an open for reading, and a device could
// never end: neither is opened. A symbolic link counts as what it names.
TEST_F(BoundedFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
    const fs::path fifo = dir_ / "pipe.cfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.cfg");
    fs::create_symlink(fifo, dir_ / "link-to-pipe.cfg");
    // A missing file and a missing folder on the way to it give the same reason.
    const struct {
        fs::path path;
        std::string why;
    } cases[] = {
        {fifo, "is not a regular file"},
        {dir_ / "link-to-pipe.cfg", "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {dir_ / "folder.cfg", "is a folder"},
        {dir_ / "missing.cfg", "does not exist"},
        {dir_ / "missing" / "a.cfg", "does not exist"},
    };
    for (const auto& c : cases) {
        const FileBytes result = readFileBounded(c.path, 1 << 20);
        EXPECT_FALSE(result) << c.path;
        EXPECT_EQ(result.kind, FileRefusal::cannotRead) << c.path;
        // The whole message is compared, so for the link it must name the link's own path and not
        // the pipe behind it.
        EXPECT_EQ(result.error, "'" + c.path.string() + "' " + c.why);
    }
}

TEST_F(BoundedFile, AFileThatCannotBeOpenedGivesTheSystemsReason) {
    // The system does not apply read permission to root, so the open would succeed and there would
    // be no reason to check.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const fs::path file = put("locked.cfg", "x");
    // The clean-up still works, since removing a file needs permission on its folder and not on
    // the file.
    fs::permissions(file, fs::perms::none);
    const FileBytes result = readFileBounded(file, 1 << 20);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "cannot open '" + file.string() + "': Permission denied");
}

}  // namespace
