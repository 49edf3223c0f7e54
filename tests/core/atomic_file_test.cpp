// Saving replaces a file whole or not at all.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/bounded_file.h"
#include "support/scratch_folder.h"

using namespace ondaris;
namespace fs = std::filesystem;

namespace {

class AtomicFile : public test::ScratchFolder {};

}  // namespace

TEST_F(AtomicFile, KeepsPermissionsAndFollowsSymbolicLinks) {
    const fs::path real = dir_ / "real.cfg";
    put(real, "old");
    // chmod is not subject to the umask, so the file has exactly this mode before the save,
    // whatever the umask of the test run.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The link's text is relative and counts from the link's own folder. The save must replace
    // what it leads to and leave the link itself a link.
    fs::create_symlink("real.cfg", dir_ / "link.cfg");
    ASSERT_TRUE(writeFileAtomically(dir_ / "link.cfg", "new"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.cfg"));
    EXPECT_EQ(read(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

namespace {

/// A process id that certainly ran once and has ended.
pid_t endedProcessId() {
    // The child leaves by _exit, so it runs none of the test program's exit handlers. Waiting for
    // it matters: until then it stays a zombie, whose process id still exists for the system.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace

TEST_F(AtomicFile, RefusesEveryTargetThatIsNotARegularFileAndLeavesItAsItWas) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;     ///< makes the thing at the target; false: cannot here
        std::function<bool(const fs::path&)> unchanged;
    };
    // symlink_status looks at the entry itself and does not follow it. With status, a link would
    // pass for whatever it points to, and a replaced link could go unnoticed.
    const auto isFifo = [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); };
    const auto isLink = [](const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); };
    const std::vector<Case> cases = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, isFifo},
        {"link-to-fifo",
         [this](const fs::path& p) {
             return ::mkfifo((dir_ / "pipe").c_str(), 0666) == 0 && ::symlink("pipe", p.c_str()) == 0;
         },
         [&](const fs::path& p) { return isLink(p) && isFifo(dir_ / "pipe"); }},
        {"link-loop",
         [this](const fs::path& p) {
             // The two links name each other, so following either of them never reaches a file.
             return ::symlink("other-link", p.c_str()) == 0 && ::symlink(p.filename().c_str(), (dir_ / "other-link").c_str()) == 0;
         },
         isLink},
        {"self-loop", [](const fs::path& p) { return ::symlink(p.filename().c_str(), p.c_str()) == 0; }, isLink},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)); }},
        {"socket",
         [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             // Closing the descriptor does not remove the name that bind made in the folder, so
             // the socket stays there as the target.
             if (fd >= 0) ::close(fd);
             return bound;
         },
         [](const fs::path& p) { return fs::is_socket(fs::symlink_status(p)); }},
        // A private twin of /dev/null (same device numbers), so that a fault replaces
        // nothing of the system's. Making one needs the super-user.
        {"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; },
         [](const fs::path& p) { return fs::is_character_file(fs::symlink_status(p)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases make extra entries such as "pipe" and "other-link", so each starts from an
        // empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path target = dir_ / (std::string(c.name) + ".cfg");
        if (!c.make(target)) {
            // Only the device case may fail to make its target. With any other name the assertion
            // ends the test, so a broken setup does not pass as a skipped case.
            ASSERT_STREQ(c.name, "device") << "cannot make the target";
            continue;  // not the super-user
        }
        // Counted after the target is made, because some cases make two entries and others one.
        const std::size_t before = entries();
        const auto r = writeFileAtomically(target, "must not be written");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.kind, SaveRefusal::notRegularFile);
        EXPECT_EQ(r.error, "'" + target.string() + "' is not a regular file; nothing was saved");
        EXPECT_TRUE(c.unchanged(target));
        EXPECT_EQ(entries(), before) << "a temporary file was left";
    }
}

TEST_F(AtomicFile, RefusesAFileWithoutWritePermissionEvenForTheSuperUser) {
    // None of these modes has a write bit for anyone. The system would let the super-user write
    // all the same, so the refusal has to come from the mode and not from a failed open.
    for (const mode_t mode : {0444, 0400, 0000}) {
        SCOPED_TRACE(mode);
        const fs::path real = dir_ / "locked.cfg";
        fs::remove(real);
        put(real, "kept");
        ASSERT_EQ(::chmod(real.c_str(), mode), 0);
        for (const fs::path& target : {real, dir_ / "link.cfg"}) {
            fs::remove(dir_ / "link.cfg");
            fs::create_symlink("locked.cfg", dir_ / "link.cfg");
            const auto r = writeFileAtomically(target, "new");
            EXPECT_FALSE(r);
            EXPECT_EQ(r.kind, SaveRefusal::readOnly);
            // The message names the path the caller gave: for the link that is link.cfg, not the
            // locked.cfg it leads to.
            EXPECT_EQ(r.error, "'" + target.string() + "' is read-only; nothing was saved");
        }
        // Mode 0000 would keep an ordinary user from reading the file back, so read permission
        // returns before the contents are compared.
        ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
        EXPECT_EQ(read(real), "kept");
        EXPECT_EQ(entries(), 2u);
    }
    // One write bit is enough: the owner may still be allowed.
    ASSERT_EQ(::chmod((dir_ / "locked.cfg").c_str(), 0644), 0);
    EXPECT_TRUE(writeFileAtomically(dir_ / "locked.cfg", "new"));
}

TEST_F(AtomicFile, SavesUnderTheLongestNameAFolderTakes) {
    const long longest = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 0);
    // These lengths leave 0, 14 and 1 characters up to the folder's limit. A temporary name made
    // by adding a longer ending to the target's name would not fit.
    for (const long length : {longest, longest - 14, longest - 1}) {
        const fs::path target = dir_ / std::string(static_cast<std::size_t>(length), 'n');
        ASSERT_TRUE(writeFileAtomically(target, "first")) << length;
        // The first save creates the file and the second replaces it, so both ways are tried at
        // each length.
        const auto again = writeFileAtomically(target, "second");
        ASSERT_TRUE(again) << length << ": " << again.error;
        EXPECT_EQ(read(target), "second");
        fs::remove(target);
        EXPECT_EQ(entries(), 0u);
    }
}

TEST_F(AtomicFile, RemovesOnlyItsOwnAbandonedTemporaryFilesOfTheSameTarget) {
    const fs::path target = dir_ / "radio.cfg";
    put(target, "old");
    const std::string prefix = temporaryNamePrefix(target.filename());
    ASSERT_LT(prefix.size() + 40, 255u) << "the temporary name must stay short";
    const std::string ended = std::to_string(endedProcessId());
    // The parent process is still running and is not this one, so it stands for another program
    // that may be saving.
    const std::string alive = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());

    // The age is set to 61 minutes, just past the hour after which a temporary file counts as
    // abandoned.
    const auto makeFile = [&](const std::string& name, bool anHourAgo) {
        put(dir_ / name, "partial save");
        if (anHourAgo)
            fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - std::chrono::minutes(61));
        return name;
    };
    // Each of these meets one condition alone: the first is new but its writer has ended, the
    // second has a living writer but is old. Either is enough for removal.
    const std::vector<std::string> removed = {
        makeFile(prefix + ended + "-k1lled00.tmp", false),  // its writer has ended
        makeFile(prefix + alive + "-0ldf11e0.tmp", true),    // no save takes an hour
    };
    // The last four are an hour old as well, so age alone must not remove a file: the prefix, the
    // process id and the ending have to match too.
    const std::vector<std::string> kept = {
        makeFile(prefix + alive + "-inuse000.tmp", false),  // a save under way in another program
        makeFile(prefix + self + "-inuse111.tmp", false),   // one of this program's own
        makeFile(temporaryNamePrefix("other.cfg") + ended + "-k1lled00.tmp", true),  // another file's
        makeFile(prefix + "notapid-x.tmp", true),                                   // not our pattern
        makeFile(prefix + ended + "-k1lled00.bak", true),
        makeFile(".radio.cfg.abcdefghij.tmp", true),
    };
    ASSERT_TRUE(writeFileAtomically(target, "new"));
    EXPECT_EQ(read(target), "new");
    for (const auto& name : removed) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_EQ(entries(), 1 + kept.size());
}
